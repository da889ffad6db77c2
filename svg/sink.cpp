#include "svg/sink.h"

#include <emmintrin.h>

#include <array>
#include <cstring>
#include <utility>

#include "contracts/unicode.h"

namespace sarvel::svg {

namespace {

SvgError sink_error(SvgErrorKind kind, std::string_view text) { return SvgError{kind, std::string(text)}; }

// Entities of the five characters XML text and attribute values escape;
// the length is 0 for every other byte.
struct Entity {
  std::array<char, 8> text;
  std::uint8_t length;
};
constexpr std::array<Entity, 256> make_entities() {
  std::array<Entity, 256> t{};
  t['&'] = {{'&', 'a', 'm', 'p', ';'}, 5};
  t['<'] = {{'&', 'l', 't', ';'}, 4};
  t['>'] = {{'&', 'g', 't', ';'}, 4};
  t['"'] = {{'&', 'q', 'u', 'o', 't', ';'}, 6};
  t['\''] = {{'&', 'a', 'p', 'o', 's', ';'}, 6};
  return t;
}
constexpr std::array<Entity, 256> kEntities = make_entities();

bool is_xml_char(char32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  return c != 0xFFFE && c != 0xFFFF;
}

// 16 bytes at a time: the bytes of the five escaped characters and the
// bytes that need a closer look (controls other than tab, LF and CR, and
// every non-ASCII byte).
struct ChunkMasks {
  unsigned special;
  unsigned suspect;
  unsigned extra;  // bytes the entities add over the characters they replace
};
inline ChunkMasks scan_chunk(const char* p) {
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Signed compare: non-ASCII bytes are negative and so also "below 0x20".
  const __m128i low = _mm_cmplt_epi8(b, _mm_set1_epi8(0x20));
  const __m128i allowed = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(0x09)), _mm_cmpeq_epi8(b, _mm_set1_epi8(0x0A))),
      _mm_cmpeq_epi8(b, _mm_set1_epi8(0x0D)));
  const unsigned suspect = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(allowed, low)));
  const unsigned amp = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8('&'))));
  const unsigned angle = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('<')), _mm_cmpeq_epi8(b, _mm_set1_epi8('>')))));
  const unsigned quote = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('"')), _mm_cmpeq_epi8(b, _mm_set1_epi8('\'')))));
  const unsigned extra = 4 * static_cast<unsigned>(__builtin_popcount(amp)) +
                         3 * static_cast<unsigned>(__builtin_popcount(angle)) +
                         5 * static_cast<unsigned>(__builtin_popcount(quote));
  return {amp | angle | quote, suspect, extra};
}

// Checks the characters of text[begin, end) one by one; adds the entity
// overhead of the ASCII specials to `extra`.
bool check_bytes(std::string_view text, std::size_t begin, std::size_t end, std::uint64_t& extra,
                 std::size_t& resume) {
  std::size_t i = begin;
  while (i < end) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (!is_xml_char(c)) return false;
      if (kEntities[c].length != 0) extra += kEntities[c].length - 1u;
      ++i;
      continue;
    }
    const std::size_t n = utf8_sequence_length(text, i);
    if (n == 0) return false;
    std::size_t len = 0;
    if (!is_xml_char(decode_valid_utf8(text, i, len))) return false;
    i += n;
  }
  // A multi-byte sequence may run past the chunk's end.
  resume = i;
  return true;
}

// The whole text's check and its escaped length, in one pass.
bool check_xml_text(std::string_view text, std::uint64_t& escaped_length) {
  std::uint64_t extra = 0;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i + 16 <= n) {
    const ChunkMasks m = scan_chunk(text.data() + i);
    if (m.suspect == 0) {
      extra += m.extra;
      i += 16;
      continue;
    }
    if (!check_bytes(text, i, i + 16, extra, i)) return false;
  }
  std::size_t resume = i;
  if (!check_bytes(text, i, n, extra, resume)) return false;
  escaped_length = n + extra;
  return true;
}

// Writes the escaped text into `out`, which has room for it plus 16 bytes
// of slack for the wide stores. Returns the end.
char* escape_into(std::string_view text, char* out) {
  const char* p = text.data();
  const char* const end = p + text.size();
  // Two chunks ahead, so that a run can always be loaded whole from p.
  while (p + 32 <= end) {
    unsigned special = scan_chunk(p).special;
    if (special == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
      p += 16;
      out += 16;
      continue;
    }
    unsigned pos = 0;
    while (special != 0) {
      const unsigned at = static_cast<unsigned>(__builtin_ctz(special));
      special &= special - 1;
      // Store 16 bytes, keep only the run before the special character.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + pos)));
      out += at - pos;
      const Entity& e = kEntities[static_cast<unsigned char>(p[at])];
      std::memcpy(out, e.text.data(), 8);
      out += e.length;
      pos = at + 1;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + pos)));
    out += 16 - pos;
    p += 16;
  }
  for (; p < end; ++p) {
    const Entity& e = kEntities[static_cast<unsigned char>(*p)];
    if (e.length == 0) {
      *out++ = *p;
    } else {
      std::memcpy(out, e.text.data(), e.length);
      out += e.length;
    }
  }
  return out;
}

// The writes of the escaping rule one by one: each run and each entity is
// its own write, so a budget fails at exactly the write that crosses it.
SvgStatus write_escaped_runs(SvgSink& sink, std::string_view text) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Entity& e = kEntities[static_cast<unsigned char>(text[i])];
    if (e.length == 0) continue;
    if (i > run) SVG_TRY(write_svg_text(sink, text.substr(run, i - run)));
    SVG_TRY(write_svg_text(sink, std::string_view(e.text.data(), e.length)));
    run = i + 1;
  }
  if (text.size() > run) SVG_TRY(write_svg_text(sink, text.substr(run)));
  return {};
}

}  // namespace

SvgSink create_svg_sink(std::uint64_t max_svg_bytes, std::uint64_t max_svg_elements,
                        std::uint64_t render_work_budget) {
  SvgSink sink;
  sink.max_svg_bytes = max_svg_bytes;
  sink.max_svg_elements = max_svg_elements;
  sink.render_work_budget = render_work_budget;
  return sink;
}

SvgStatus write_svg_text(SvgSink& sink, std::string_view bytes) {
  const std::uint64_t n = bytes.size();
  std::uint64_t w = 0;
  if (__builtin_add_overflow(sink.render_work, n, &w))
    return std::unexpected(make_fixed_svg_error(FixedSvgError::SinkRenderWorkOverflowed));
  sink.render_work = w;
  if (w > sink.render_work_budget)
    return std::unexpected(sink_error(SvgErrorKind::ResourceLimit, "SVG render work exceeds the configured limit"));
  std::uint64_t l = 0;
  if (__builtin_add_overflow(static_cast<std::uint64_t>(sink.output.size()), n, &l))
    return std::unexpected(make_fixed_svg_error(FixedSvgError::SinkByteCountOverflowed));
  if (l > sink.max_svg_bytes)
    return std::unexpected(sink_error(SvgErrorKind::ResourceLimit, "SVG bytes exceed the configured limit"));
  sink.output.append(bytes);
  return {};
}

SvgStatus count_svg_element(SvgSink& sink) {
  if (sink.element_count == UINT64_MAX)
    return std::unexpected(make_fixed_svg_error(FixedSvgError::ElementCountOverflowed));
  const std::uint64_t c = sink.element_count;
  sink.element_count = c + 1;
  if (c >= sink.max_svg_elements)
    return std::unexpected(sink_error(SvgErrorKind::ResourceLimit, "SVG elements exceed the configured limit"));
  return {};
}

SvgStatus write_escaped_xml(SvgSink& sink, std::string_view text) {
  std::uint64_t escaped = 0;
  if (!check_xml_text(text, escaped)) return std::unexpected(sink_error(SvgErrorKind::Serialization, kXmlControlCharacter));
  if (escaped == 0) return {};
  // When every write of the rule fits, their sum fits too (and the other way
  // round), so the text goes in as one block. Otherwise the writes are made
  // one by one to fail at the same place and with the same message.
  const std::uint64_t length = sink.output.size();
  const bool fits = sink.render_work <= sink.render_work_budget && escaped <= sink.render_work_budget - sink.render_work &&
                    length <= sink.max_svg_bytes && escaped <= sink.max_svg_bytes - length;
  if (!fits) return write_escaped_runs(sink, text);
  sink.output.resize_and_overwrite(length + escaped + 16, [&](char* data, std::size_t) {
    char* end = escape_into(text, data + length);
    return static_cast<std::size_t>(end - data);
  });
  sink.render_work += escaped;
  return {};
}

bool is_safe_attribute_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.' || c == ':';
    if (!ok) return false;
  }
  return true;
}

SvgStatus write_svg_attribute(SvgSink& sink, std::string_view name, std::string_view value) {
  if (!is_safe_attribute_name(name))
    return std::unexpected(sink_error(SvgErrorKind::Serialization,
                                      "SVG attribute name may hold only ASCII letters, digits, \"-\", \"_\", \".\" and \":\""));
  SVG_TRY(write_svg_text(sink, " "));
  SVG_TRY(write_svg_text(sink, name));
  SVG_TRY(write_svg_text(sink, "=\""));
  SVG_TRY(write_escaped_xml(sink, value));
  return write_svg_text(sink, "\"");
}

SvgStatus register_svg_id(SvgSink& sink, std::string_view id) {
  if (id.empty()) return {};
  auto [it, inserted] = sink.used_ids.emplace(id);
  if (!inserted) {
    std::string m = "duplicate nonempty SVG id ";
    m += id;
    return std::unexpected(SvgError{SvgErrorKind::Serialization, std::move(m)});
  }
  return write_svg_attribute(sink, "id", id);
}

SvgResult<FinishedSvg> finish_svg_sink(SvgSink&& sink) {
  SvgSink owned = std::move(sink);
  if (owned.output.empty())
    return std::unexpected(sink_error(SvgErrorKind::Serialization, "SVG serializer produced no output"));
  return FinishedSvg{std::move(owned.output), owned.element_count, owned.render_work};
}

}  // namespace sarvel::svg
