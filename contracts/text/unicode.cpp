// UTF-8 validation, decoding and encoding, the Unicode white-space set and "{slash}" unescaping.
#include "contracts/text/unicode.h"

namespace sarvel {

// The lead byte sets the length and, for four leads, a narrower range for the second byte; later
// bytes need only be 0x80 to 0xBF. `pos` must lie inside the text. An ASCII byte also gives 0, so
// callers handle ASCII first.
std::size_t utf8_sequence_length(std::string_view text, std::size_t pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char c = byte(pos);
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    // Below E0 A0 the value would fit two bytes (overlong); from ED A0 on it would be a surrogate.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    // F0 90 opens U+10000, the first value that needs four bytes; F4 8F is the last second byte
    // within U+10FFFF.
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // Must come before the reads of the following bytes, which would otherwise run past the end.
  if (text.size() - pos < n) return 0;
  unsigned char c1 = byte(pos + 1);
  if (c1 < lo || c1 > hi) return 0;
  for (std::size_t i = 2; i < n; ++i) {
    unsigned char ci = byte(pos + i);
    if (ci < 0x80 || ci > 0xBF) return 0;
  }
  return n;
}

// Checks nothing, so a cut sequence would be read past its end. E2 82 AC gives 2 << 12 | 2 << 6 |
// 0x2C = U+20AC.
char32_t decode_valid_utf8(std::string_view text, std::size_t pos, std::size_t& length) {
  auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[i])); };
  char32_t c = b(pos);
  if (c < 0x80) {
    length = 1;
    return c;
  }
  if (c < 0xE0) {
    length = 2;
    return ((c & 0x1F) << 6) | (b(pos + 1) & 0x3F);
  }
  if (c < 0xF0) {
    length = 3;
    return ((c & 0x0F) << 12) | ((b(pos + 1) & 0x3F) << 6) | (b(pos + 2) & 0x3F);
  }
  length = 4;
  return ((c & 0x07) << 18) | ((b(pos + 1) & 0x3F) << 12) | ((b(pos + 2) & 0x3F) << 6) | (b(pos + 3) & 0x3F);
}

bool is_unicode_white_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool is_unicode_scalar(std::uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// `out` needs room for the whole sequence, up to four bytes, and no terminator is written. U+00E9
// becomes C3 A9. A surrogate would be encoded as it stands, hence the scalar value precondition.
std::size_t write_utf8(char* out, char32_t c) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

void append_utf8(std::string& out, char32_t c) {
  char bytes[4];
  out.append(bytes, write_utf8(bytes, c));
}

// The output is not searched again: "{sl{slash}ash}" becomes "{sl/ash}". An escape shrinks from
// seven bytes to one, so the reserved size suffices.
std::string unescape_slash(std::string_view text) {
  constexpr std::string_view kEscape = "{slash}";
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hit = text.find(kEscape, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.push_back('/');
    pos = hit + kEscape.size();
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace sarvel
