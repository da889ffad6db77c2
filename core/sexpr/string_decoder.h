// Decoding of quoted-string tokens into the text they stand for.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace sarvel::sexpr {

inline constexpr std::uint64_t kNoDecodedByteLimit = std::numeric_limits<std::uint64_t>::max();

// token_text is a String token as written, both quotes included (at least two
// bytes). Returns no text when the decoded text would be longer than
// max_bytes; kNoDecodedByteLimit means no limit.
std::optional<std::string> decode_quoted_string(std::string_view token_text,
                                                std::uint64_t max_bytes);

}  // namespace sarvel::sexpr
