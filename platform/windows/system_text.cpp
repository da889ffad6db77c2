/*
 * Converts text strictly between UTF-16 and UTF-8, and words system error codes in UTF-8.
 * Malformed input gives no result at all, rather than a replacement character or the part before
 * the fault. The error text goes through the same conversion, and falls back to the bare number
 * when that yields nothing.
 */
#include "platform/windows/system_text.h"

#include <windows.h>

#include <string>

namespace sarvel::platform::windows {
namespace {

bool is_high_surrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Expects a code point up to 0x10FFFF that is no surrogate, which the caller has ensured. For
// example, 0x20AC takes the three-byte branch and becomes E2 82 AC.
void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

std::optional<std::string> utf8_from_utf16(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t code = static_cast<std::uint16_t>(text[i]);
    if (is_high_surrogate(code)) {
      if (i + 1 == text.size()) return std::nullopt;
      const std::uint32_t low = static_cast<std::uint16_t>(text[i + 1]);
      if (!is_low_surrogate(low)) return std::nullopt;
      // Each half carries ten bits above the first 0x10000 codes: D83D DE00 gives 0x10000 + 0xF400
      // + 0x200 = 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    } else if (is_low_surrogate(code)) {
      return std::nullopt;
    }
    append_utf8(out, code);
  }
  return out;
}

std::optional<std::wstring> utf16_from_utf8(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    // The smallest code that needs this length. E0 80 80 decodes to 0, below 0x800, and is refused
    // by it.
    std::uint32_t least = 0;
    if (lead < 0x80) {
      length = 1;
      code = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
      least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
      least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
      least = 0x10000;
    } else {
      return std::nullopt;
    }
    // Checked before the loop reads ahead; i is below the size, so the subtraction cannot wrap.
    if (text.size() - i < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past the last are not text.
    if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return std::nullopt;
    // The reverse split: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give D83D and lower
    // ten bits 0x200 give DE00.
    if (code >= 0x10000) {
      out.push_back(static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<wchar_t>(code));
    }
    i += length;
  }
  return out;
}

std::string system_message(std::uint32_t code) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores a buffer of its own in the pointer, hence the cast of
  // its address. IGNORE_INSERTS leaves marks such as %1 as written, since no arguments are passed.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::optional<std::string> message;
  if (length != 0 && text != nullptr) {
    std::wstring_view view(text, length);
    // System messages usually end in a line break, which would split the caller's line.
    while (!view.empty() && (view.back() == L'\n' || view.back() == L'\r' || view.back() == L' ')) {
      view.remove_suffix(1);
    }
    message = utf8_from_utf16(view);
  }
  // The view points into this buffer, so it is freed only after the conversion has made its own
  // copy.
  if (text != nullptr) LocalFree(text);
  // A code the system has no text for is still named.
  if (!message || message->empty()) return "system error " + std::to_string(code);
  return *message;
}

}  // namespace sarvel::platform::windows
