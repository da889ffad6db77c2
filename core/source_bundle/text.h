// Byte-level text checks shared by the source bundle and the project readers:
// UTF-8 validity and Unicode white space.
#pragma once

#include <cstddef>
#include <string_view>

namespace sarvel {

// Length of the longest prefix of `bytes` that is valid UTF-8; equal to
// bytes.size() exactly when the whole text is valid.
std::size_t valid_utf8_prefix_length(std::string_view bytes);

// Number of leading bytes of the UTF-8 text `text` that are Unicode white
// space (space, tab, LF, VT, FF, CR, U+0085, U+00A0, U+1680, U+2000 to U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000).
std::size_t unicode_whitespace_prefix_length(std::string_view text);

// `text` without Unicode white space at either end. `text` must be UTF-8.
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace sarvel
