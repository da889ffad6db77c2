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

// 16 bytes at a time: the bytes that need a closer look (controls other
// than tab, LF and CR, and every non-ASCII byte), and the five escaped
// characters.
inline __m128i load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

inline unsigned suspect_mask(__m128i b) {
  // Signed compare: non-ASCII bytes are negative and so also "below 0x20".
  const __m128i low = _mm_cmplt_epi8(b, _mm_set1_epi8(0x20));
  const __m128i allowed = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(0x09)), _mm_cmpeq_epi8(b, _mm_set1_epi8(0x0A))),
      _mm_cmpeq_epi8(b, _mm_set1_epi8(0x0D)));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(allowed, low)));
}

// Per byte, what its entity adds over the one character: 4 for "&", 3 for
// "<" and ">", 5 for the two quotes, 0 otherwise.
inline __m128i extra_bytes(__m128i b) {
  const __m128i amp = _mm_and_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('&')), _mm_set1_epi8(4));
  const __m128i angle = _mm_and_si128(
      _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('<')), _mm_cmpeq_epi8(b, _mm_set1_epi8('>'))), _mm_set1_epi8(3));
  const __m128i quote = _mm_and_si128(
      _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('"')), _mm_cmpeq_epi8(b, _mm_set1_epi8('\''))), _mm_set1_epi8(5));
  return _mm_or_si128(_mm_or_si128(amp, angle), quote);
}

inline unsigned special_mask(__m128i b) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(extra_bytes(b), _mm_setzero_si128())));
}



// Checks and escapes text[begin, end) into `out` in one pass; `out` has
// room for six bytes per input byte plus 32 of slack for the wide stores.
// Returns the end of the output, or null when a character fails its check.
// A multi-byte sequence may run past `end`; `begin` is set to where the
// next segment starts.
char* check_and_escape(std::string_view text, std::size_t& begin, std::size_t end, char* out) {
  const char* const base = text.data();
  const char* p = base + begin;
  const char* const stop = base + end;
  // Two chunks of the text ahead, so that a run is always loaded whole.
  const char* const wide_end = text.size() >= 32 ? base + text.size() - 32 : base;
  auto put_entity = [&out](unsigned char c) {
    const Entity& e = kEntities[c];
    std::memcpy(out, e.text.data(), 8);
    out += e.length;
  };
  while (p < stop) {
    if (p <= wide_end && stop - p >= 16) {
      const __m128i chunk = load16(p);
      if (suspect_mask(chunk) == 0) {
        unsigned special = special_mask(chunk);
        unsigned pos = 0;
        while (special != 0) {
          const unsigned at = static_cast<unsigned>(__builtin_ctz(special));
          special &= special - 1;
          // Store 16 bytes, keep only the run before the special character.
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out), load16(p + pos));
          out += at - pos;
          put_entity(static_cast<unsigned char>(p[at]));
          pos = at + 1;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), load16(p + pos));
        out += 16 - pos;
        p += 16;
        continue;
      }
    }
    // One character at a time: near the end, and around controls and
    // non-ASCII text.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      if (!is_xml_char(c)) return nullptr;
      if (kEntities[c].length != 0) {
        put_entity(c);
      } else {
        *out++ = static_cast<char>(c);
      }
      ++p;
      continue;
    }
    const std::size_t at = static_cast<std::size_t>(p - base);
    const std::size_t n = utf8_sequence_length(text, at);
    if (n == 0) return nullptr;
    std::size_t len = 0;
    if (!is_xml_char(decode_valid_utf8(text, at, len))) return nullptr;
    std::memcpy(out, p, n);
    out += n;
    p += n;
  }
  begin = static_cast<std::size_t>(p - base);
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
  // Checking and escaping go straight into the output in one pass. A text
  // that fails its check, or whose writes would not all fit, is taken back
  // out, so nothing of it remains; then the writes of the rule are made one
  // by one to fail at the same place and with the same message. When every
  // write of the rule fits, their sum fits too, and the other way round.
  constexpr std::size_t kSegment = 64 * 1024;
  const std::size_t start = sink.output.size();
  std::size_t next = 0;
  bool valid = true;
  while (valid && next < text.size()) {
    const std::size_t end = std::min(text.size(), next + kSegment);
    const std::size_t at = sink.output.size();
    sink.output.resize_and_overwrite(at + 6 * (end - next) + 32, [&](char* data, std::size_t) {
      char* stop = check_and_escape(text, next, end, data + at);
      if (stop == nullptr) {
        valid = false;
        return at;
      }
      return static_cast<std::size_t>(stop - data);
    });
  }
  if (!valid) {
    sink.output.resize(start);
    return std::unexpected(sink_error(SvgErrorKind::Serialization, kXmlControlCharacter));
  }
  const std::uint64_t escaped = sink.output.size() - start;
  const std::uint64_t length = start;
  const bool fits = sink.render_work <= sink.render_work_budget &&
                    escaped <= sink.render_work_budget - sink.render_work && length <= sink.max_svg_bytes &&
                    escaped <= sink.max_svg_bytes - length;
  if (!fits) {
    sink.output.resize(start);
    return write_escaped_runs(sink, text);
  }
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
