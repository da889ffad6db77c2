// Decoding of quoted-string tokens into the text they stand for.
#include "core/sexpr/string_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace sarvel::sexpr {
namespace {

// Gives -1 for anything that is not a hex digit, which is what ends the digit loop of the \x
// escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_octal(char c) { return c >= '0' && c <= '7'; }

// Writes into a buffer that must never grow past its limit.
class LimitedOutput {
 public:
  // The capacity only sizes the first allocation; the limit is enforced by the put calls, which
  // leave the text unchanged when they refuse.
  LimitedOutput(std::uint64_t limit, std::uint64_t capacity) : limit_(limit) {
    text_.reserve(static_cast<std::size_t>(capacity));
  }
  bool put(char c) {
    if (text_.size() >= limit_) return false;
    text_.push_back(c);
    return true;
  }
  bool put(std::string_view bytes) {
    // The text is never longer than the limit, so this subtraction cannot wrap.
    if (bytes.size() > limit_ - text_.size()) return false;
    text_.append(bytes);
    return true;
  }
  // U+0000 to U+00FF in UTF-8.
  bool put_latin1(unsigned value) {
    // ASCII values take one byte, the others two: 0xE9 becomes 0xC3 0xA9. Both bytes go through
    // one put, so the limit never splits a character.
    if (value < 0x80) return put(static_cast<char>(value));
    const char bytes[2] = {static_cast<char>(0xC0 | (value >> 6)),
                           static_cast<char>(0x80 | (value & 0x3F))};
    return put(std::string_view(bytes, 2));
  }
  std::string take() { return std::move(text_); }

 private:
  std::uint64_t limit_;
  std::string text_;
};

}  // namespace

std::optional<std::string> decode_quoted_string(std::string_view token_text,
                                                std::uint64_t max_bytes) {
  // With fewer than two bytes the length computed below would wrap around.
  if (token_text.size() < 2) {
    std::fputs("quoted string token keeps both quotes\n", stderr);
    std::abort();
  }
  const std::string_view inner = token_text.substr(1, token_text.size() - 2);
  // No escape decodes to more bytes than it is written with, so the inner size is room enough;
  // taking the smaller value keeps an unlimited max_bytes from being reserved.
  LimitedOutput out(max_bytes, std::min<std::uint64_t>(max_bytes, inner.size()));
  const std::size_t n = inner.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = inner[i];
    // CR and CR LF both become one LF; a lone LF passes through in the plain run.
    if (c == '\r') {
      ++i;
      if (i < n && inner[i] == '\n') ++i;
      if (!out.put('\n')) return std::nullopt;
      continue;
    }
    if (c != '\\') {
      // Plain run, copied at once.
      std::size_t end = i + 1;
      while (end < n && inner[end] != '\\' && inner[end] != '\r') ++end;
      if (!out.put(inner.substr(i, end - i))) return std::nullopt;
      i = end;
      continue;
    }
    ++i;
    // A backslash with nothing after it stands for itself.
    if (i >= n) {
      if (!out.put('\\')) return std::nullopt;
      break;
    }
    const char e = inner[i];
    bool ok = true;
    switch (e) {
      case '"': ok = out.put('"'); ++i; break;
      case '\\': ok = out.put('\\'); ++i; break;
      case 'a': ok = out.put('\a'); ++i; break;
      case 'b': ok = out.put('\b'); ++i; break;
      case 'f': ok = out.put('\f'); ++i; break;
      case 'n': ok = out.put('\n'); ++i; break;
      case 'r': ok = out.put('\r'); ++i; break;
      case 't': ok = out.put('\t'); ++i; break;
      case 'v': ok = out.put('\v'); ++i; break;
      // At most two digits are read, so \x41B gives "A" and then a plain "B". Without a digit, the
      // x alone is written.
      case 'x': {
        ++i;
        unsigned value = 0;
        int digits = 0;
        while (digits < 2 && i < n && hex_value(inner[i]) >= 0) {
          value = value * 16 + static_cast<unsigned>(hex_value(inner[i]));
          ++i;
          ++digits;
        }
        ok = digits == 0 ? out.put('x') : out.put_latin1(value);
        break;
      }
      // The backslash stays before a line break, and the break is normalised to LF.
      case '\r':
        ++i;
        if (i < n && inner[i] == '\n') ++i;
        ok = out.put("\\\n");
        break;
      default:
        if (is_octal(e)) {
          unsigned value = 0;
          int digits = 0;
          // The index still stands on the first digit here, so \101 reads 1, 8, 65 and gives "A".
          while (digits < 3 && i < n && is_octal(inner[i])) {
            value = value * 8 + static_cast<unsigned>(inner[i] - '0');
            ++i;
            ++digits;
          }
          if (value <= 0xFF) ok = out.put_latin1(value);
        } else {
          // Backslash and the character, whole if it is not ASCII.
          std::size_t end = i + 1;
          while (end < n && (static_cast<unsigned char>(inner[end]) & 0xC0) == 0x80) ++end;
          ok = out.put('\\') && out.put(inner.substr(i, end - i));
          i = end;
        }
        break;
    }
    if (!ok) return std::nullopt;
  }
  return out.take();
}

}  // namespace sarvel::sexpr
