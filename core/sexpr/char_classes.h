// Unicode character classes the lexer and the diagnostics rely on.
#pragma once

namespace sarvel::sexpr {

// White space in the Unicode sense: tab, LF, VT, FF, CR, space, U+0085,
// U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_unicode_white_space(char32_t c);

// True for characters that a quoted literal writes as \u{hex}: controls and
// other unprintable characters, and combining marks.
bool is_escaped_in_literal(char32_t c);

}  // namespace sarvel::sexpr
