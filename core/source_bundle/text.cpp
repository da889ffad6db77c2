#include "core/source_bundle/text.h"

#include <cstdint>
#include <cstring>

namespace sarvel {
namespace {

// Length of the valid sequence that starts with the non-ASCII byte at `pos`,
// or 0 (overlong, surrogate, above U+10FFFF, or cut short).
std::size_t sequence_length(std::string_view s, std::size_t pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = byte(pos);
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (s.size() - pos < n) return 0;
  unsigned char c1 = byte(pos + 1);
  if (c1 < lo || c1 > hi) return 0;
  for (std::size_t i = 2; i < n; ++i) {
    unsigned char ci = byte(pos + i);
    if (ci < 0x80 || ci > 0xBF) return 0;
  }
  return n;
}

bool is_unicode_whitespace(std::uint32_t cp) {
  if (cp == 0x20 || (cp >= 0x09 && cp <= 0x0D)) return true;
  if (cp < 0x85) return false;
  return cp == 0x85 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 ||
         cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

// Decodes the code point at `pos` of valid UTF-8 text; sets `len`.
std::uint32_t decode_at(std::string_view s, std::size_t pos, std::size_t& len) {
  auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])); };
  std::uint32_t c = b(pos);
  if (c < 0x80) {
    len = 1;
    return c;
  }
  if (c < 0xE0) {
    len = 2;
    return ((c & 0x1F) << 6) | (b(pos + 1) & 0x3F);
  }
  if (c < 0xF0) {
    len = 3;
    return ((c & 0x0F) << 12) | ((b(pos + 1) & 0x3F) << 6) | (b(pos + 2) & 0x3F);
  }
  len = 4;
  return ((c & 0x07) << 18) | ((b(pos + 1) & 0x3F) << 12) | ((b(pos + 2) & 0x3F) << 6) | (b(pos + 3) & 0x3F);
}

}  // namespace

std::size_t valid_utf8_prefix_length(std::string_view bytes) {
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // ASCII runs are the common case: test eight bytes at a time.
    while (n - i >= 8) {
      std::uint64_t v;
      std::memcpy(&v, bytes.data() + i, 8);
      if ((v & 0x8080808080808080ULL) != 0) break;
      i += 8;
    }
    if (i >= n) break;
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = sequence_length(bytes, i);
    if (len == 0) return i;
    i += len;
  }
  return n;
}

std::size_t unicode_whitespace_prefix_length(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t len = 0;
    std::uint32_t cp = decode_at(text, i, len);
    if (!is_unicode_whitespace(cp)) break;
    i += len;
  }
  return i;
}

std::string_view trim_unicode_whitespace(std::string_view text) {
  text.remove_prefix(unicode_whitespace_prefix_length(text));
  // Walk back over whole code points: find each one's first byte.
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t len = 0;
    std::uint32_t cp = decode_at(text, start, len);
    if (!is_unicode_whitespace(cp)) break;
    end = start;
  }
  return text.substr(0, end);
}

}  // namespace sarvel
