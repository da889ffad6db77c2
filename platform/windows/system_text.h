// Text at the edge of the system: its UTF-16 and the engine's UTF-8, and
// the system's description of an error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sarvel::platform::windows {

// UTF-8 of UTF-16 text; none when it holds an unpaired surrogate.
std::optional<std::string> utf8_from_utf16(std::wstring_view text);

// UTF-16 of UTF-8 text; none when it is not well-formed UTF-8.
std::optional<std::wstring> utf16_from_utf8(std::string_view text);

// The system's message text for error `code` (a system error code), as
// UTF-8 without its trailing line break.
std::string system_message(std::uint32_t code);

}  // namespace sarvel::platform::windows
