#include "svg/sink.h"

#include <immintrin.h>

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

// The two masks of one chunk of text, for both widths: the bytes that need
// a closer look (controls other than tab, LF and CR, and every non-ASCII
// byte) and the five escaped characters, each byte all ones or zero. `V` is
// a generic vector of 16 or 32 signed bytes; each escaper inlines this into
// its own instruction set and reduces the masks with its own movemask. The
// vectors go by reference: a 32-byte one by value would need AVX's calling
// convention where this is compiled.
template <class V>
[[gnu::always_inline]] inline void chunk_masks(const char* p, V& suspect, V& special) {
  V b;
  std::memcpy(&b, p, sizeof b);
  // Signed compare: non-ASCII bytes are negative and so also "below 0x20".
  suspect = (b < 0x20) & ~((b == 0x09) | (b == 0x0A) | (b == 0x0D));
  special = (b == '&') | (b == '<') | (b == '>') | (b == '"') | (b == '\'');
}
using Bytes16 = signed char __attribute__((vector_size(16)));
using Bytes32 = signed char __attribute__((vector_size(32)));

inline __m128i load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

inline void put_entity(char*& out, unsigned char c) {
  const Entity& e = kEntities[c];
  std::memcpy(out, e.text.data(), 8);
  out += e.length;
}

// One character (all its bytes) checked and escaped; false when it fails.
inline bool escape_one(std::string_view text, const char*& p, char*& out) {
  const unsigned char c = static_cast<unsigned char>(*p);
  if (c < 0x80) {
    if (!is_xml_char(c)) return false;
    if (kEntities[c].length != 0) {
      put_entity(out, c);
    } else {
      *out++ = static_cast<char>(c);
    }
    ++p;
    return true;
  }
  const std::size_t at = static_cast<std::size_t>(p - text.data());
  const std::size_t n = utf8_sequence_length(text, at);
  if (n == 0) return false;
  std::size_t len = 0;
  if (!is_xml_char(decode_valid_utf8(text, at, len))) return false;
  std::memcpy(out, p, n);
  out += n;
  p += n;
  return true;
}

// The wide loop: whole chunks of plain text, each run before a special
// character copied with one wide store (the text must hold two chunks from
// p on, so a run is always loaded whole) and each special character
// replaced by its entity. It stops at the first chunk holding a control
// or a non-ASCII byte, or when fewer than a chunk is left before `stop`.
void escape_wide(const char*& p_ref, const char* stop, const char* text_end, char*& out_ref) {
  // Locals: stores through `out` could otherwise alias the two pointers.
  const char* p = p_ref;
  char* out = out_ref;
  while (stop - p >= 16 && text_end - p >= 32) {
    Bytes16 suspect, specials;
    chunk_masks(p, suspect, specials);
    if (_mm_movemask_epi8(reinterpret_cast<__m128i>(suspect)) != 0) break;
    unsigned special = static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<__m128i>(specials)));
    unsigned pos = 0;
    while (special != 0) {
      const unsigned at = static_cast<unsigned>(__builtin_ctz(special));
      special &= special - 1;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), load16(p + pos));
      out += at - pos;
      put_entity(out, static_cast<unsigned char>(p[at]));
      pos = at + 1;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), load16(p + pos));
    out += 16 - pos;
    p += 16;
  }
  p_ref = p;
  out_ref = out;
}

// The same 32 bytes at a time, where the processor has AVX2.
__attribute__((target("avx2,bmi"))) void escape_wide_avx2(const char*& p_ref, const char* stop,
                                                         const char* text_end, char*& out_ref) {
  const char* p = p_ref;
  char* out = out_ref;
  while (stop - p >= 32 && text_end - p >= 64) {
    Bytes32 suspect, specials;
    chunk_masks(p, suspect, specials);
    if (_mm256_movemask_epi8(reinterpret_cast<__m256i>(suspect)) != 0) break;
    unsigned special = static_cast<unsigned>(_mm256_movemask_epi8(reinterpret_cast<__m256i>(specials)));
    unsigned pos = 0;
    while (special != 0) {
      const unsigned at = static_cast<unsigned>(__builtin_ctz(special));
      special &= special - 1;
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + pos)));
      out += at - pos;
      put_entity(out, static_cast<unsigned char>(p[at]));
      pos = at + 1;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + pos)));
    out += 32 - pos;
    p += 32;
  }
  p_ref = p;
  out_ref = out;
}

// Room the wide stores may write past the end of the escaped text.
constexpr std::size_t kEscapeSlack = 64;

// Checks and escapes text[begin, end) into `out` in one pass; `out` has
// room for six bytes per input byte plus kEscapeSlack. Returns the end of
// the output, or null when a character fails its check. A multi-byte
// sequence may run past `end`; `begin` is set to where the next segment
// starts.
char* check_and_escape(std::string_view text, std::size_t& begin, std::size_t end, char* out) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  const char* p = text.data() + begin;
  const char* const stop = text.data() + end;
  const char* const text_end = text.data() + text.size();
  while (p < stop) {
    // The narrow loop also takes what the wide one leaves near the end.
    if (avx2) escape_wide_avx2(p, stop, text_end, out);
    escape_wide(p, stop, text_end, out);
    // A chunk the wide loop left (or the tail), one character at a time.
    const char* const chunk_end = std::min(stop, p + 16);
    while (p < chunk_end) {
      if (!escape_one(text, p, out)) return nullptr;
    }
  }
  begin = static_cast<std::size_t>(p - text.data());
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
  // What the budgets leave for this text; escaping stops growing the
  // output past it (the rest of the text is only checked).
  const std::uint64_t work_left =
      sink.render_work <= sink.render_work_budget ? sink.render_work_budget - sink.render_work : 0;
  const std::uint64_t bytes_left = start <= sink.max_svg_bytes ? sink.max_svg_bytes - start : 0;
  const std::uint64_t room = std::min(work_left, bytes_left);
  PageBuffer scratch;  // output of the check-only rest, dropped
  std::size_t next = 0;
  bool valid = true;
  bool fits = true;
  while (valid && next < text.size()) {
    const std::size_t end = std::min(text.size(), next + kSegment);
    PageBuffer& into = fits ? sink.output : scratch;
    if (!fits) scratch.clear();
    char* const out = into.grow_tail(6 * (end - next) + kEscapeSlack);
    char* const stop = check_and_escape(text, next, end, out);
    if (stop == nullptr) {
      valid = false;
      break;
    }
    into.commit_tail(static_cast<std::size_t>(stop - out));
    if (fits && sink.output.size() - start > room) fits = false;
  }
  if (!valid || !fits) sink.output.truncate(start);
  if (!valid) return std::unexpected(sink_error(SvgErrorKind::Serialization, kXmlControlCharacter));
  if (!fits) return write_escaped_runs(sink, text);
  sink.render_work += sink.output.size() - start;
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

namespace {

// Bytes an attribute value may hold to be written as it is: printable
// ASCII but the five escaped characters.
constexpr std::array<bool, 256> make_plain_bytes() {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x7F; ++c) t[c] = kEntities[c].length == 0;
  return t;
}
constexpr std::array<bool, 256> kPlainBytes = make_plain_bytes();

constexpr std::size_t kShortValue = 64;

// The attribute in one append, when its value is short and needs no
// escape and the whole of it fits both budgets. Then each of the writes
// the rule makes would fit too, and their sum is what they would write
// and count; otherwise nothing is written and false is returned.
bool write_plain_attribute(SvgSink& sink, std::string_view name, std::string_view value) {
  if (value.size() > kShortValue) return false;
  for (char c : value) {
    if (!kPlainBytes[static_cast<unsigned char>(c)]) return false;
  }
  const std::size_t n = name.size() + value.size() + 4;
  const std::uint64_t work_left =
      sink.render_work <= sink.render_work_budget ? sink.render_work_budget - sink.render_work : 0;
  const std::uint64_t bytes_left = sink.output.size() <= sink.max_svg_bytes ? sink.max_svg_bytes - sink.output.size() : 0;
  if (n > work_left || n > bytes_left) return false;
  char* out = sink.output.grow_tail(n);
  *out++ = ' ';
  std::memcpy(out, name.data(), name.size());
  out += name.size();
  *out++ = '=';
  *out++ = '"';
  if (!value.empty()) std::memcpy(out, value.data(), value.size());
  out[value.size()] = '"';
  sink.output.commit_tail(n);
  sink.render_work += n;
  return true;
}

}  // namespace

SvgStatus write_svg_attribute(SvgSink& sink, std::string_view name, std::string_view value) {
  if (!is_safe_attribute_name(name))
    return std::unexpected(sink_error(SvgErrorKind::Serialization,
                                      "SVG attribute name may hold only ASCII letters, digits, \"-\", \"_\", \".\" and \":\""));
  if (write_plain_attribute(sink, name, value)) return {};
  SVG_TRY(write_svg_text(sink, " "));
  SVG_TRY(write_svg_text(sink, name));
  SVG_TRY(write_svg_text(sink, "=\""));
  SVG_TRY(write_escaped_xml(sink, value));
  return write_svg_text(sink, "\"");
}

SvgStatus register_svg_id(SvgSink& sink, std::string_view id) {
  if (id.empty()) return {};
  if (!sink.used_ids.insert(id)) {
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
