// Unicode character classes the lexer and the diagnostics rely on.
#pragma once

#include "contracts/text/unicode.h"

namespace sarvel::sexpr {

using sarvel::is_unicode_white_space;

// True for characters that a quoted literal writes as \u{hex}: controls and
// other unprintable characters, and combining marks.
bool is_escaped_in_literal(char32_t c);

}  // namespace sarvel::sexpr
