// UTF-8 and Unicode character rules shared by the JSON reader, the
// S-expression lexer and the source checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sarvel {

// Length of the valid UTF-8 sequence that starts with the non-ASCII byte at
// `pos`, or 0 when it is not valid (overlong, surrogate, above U+10FFFF, or
// cut short).
std::size_t utf8_sequence_length(std::string_view text, std::size_t pos);

// The code point at `pos` of text known to be valid UTF-8; sets `length`.
char32_t decode_valid_utf8(std::string_view text, std::size_t pos, std::size_t& length);

// White space in the Unicode sense: tab, LF, VT, FF, CR, space, U+0085,
// U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_unicode_white_space(char32_t c);

// A Unicode scalar value: at most U+10FFFF and not a surrogate.
bool is_unicode_scalar(std::uint32_t c);

// Writes the UTF-8 form of a Unicode scalar value (one to four bytes) at
// `out`; returns its length.
std::size_t write_utf8(char* out, char32_t c);

// Appends the UTF-8 form of a Unicode scalar value.
void append_utf8(std::string& out, char32_t c);

// Every "{slash}" back to "/", left to right without overlap.
std::string unescape_slash(std::string_view text);

}  // namespace sarvel
