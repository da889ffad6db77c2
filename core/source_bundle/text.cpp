/*
 * Measures valid UTF-8 and white space at the ends of a text. The white space functions decode
 * code points, so they rely on text that the validity scan accepts in full.
 */
#include "core/source_bundle/text.h"

#include "contracts/text/unicode.h"

#include <cstdint>
#include <cstring>

namespace sarvel {

std::size_t valid_utf8_prefix_length(std::string_view bytes) {
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // ASCII runs are the common case: test eight bytes at a time.
    while (n - i >= 8) {
      std::uint64_t v;
      std::memcpy(&v, bytes.data() + i, 8);
      // The mask picks each byte's top bit, which ASCII leaves clear, so the test works in either
      // byte order. On a hit, i stays at the block's start and the bytes are taken singly.
      if ((v & 0x8080808080808080ULL) != 0) break;
      i += 8;
    }
    if (i >= n) break;
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = utf8_sequence_length(bytes, i);
    if (len == 0) return i;
    i += len;
  }
  return n;
}

std::size_t unicode_whitespace_prefix_length(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t len = 0;
    char32_t cp = decode_valid_utf8(text, i, len);
    if (!is_unicode_white_space(cp)) break;
    i += len;
  }
  return i;
}

std::string_view trim_unicode_whitespace(std::string_view text) {
  // The front is trimmed first, so a text of white space alone is already empty and the loop below
  // does not run.
  text.remove_prefix(unicode_whitespace_prefix_length(text));
  // Walk back over whole code points: find each one's first byte.
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t len = 0;
    char32_t cp = decode_valid_utf8(text, start, len);
    if (!is_unicode_white_space(cp)) break;
    end = start;
  }
  return text.substr(0, end);
}

}  // namespace sarvel
