// The exact length of the JSON result the command layer writes for a
// render, computed from the texts without building it.
#pragma once

#include <cstdint>
#include <string_view>

#include "svg/errors.h"

namespace sarvel::svg {

// Two quotes and every code point as the JSON writer prints it: two bytes
// for the quote, the backslash and the five named controls, six for the
// other controls, the UTF-8 length for everything else.
std::uint64_t json_string_length(std::string_view text);

// The nine members of the result, every value a string, the digest counted
// as its 64 hexadecimal digits; "result bytes overflowed" on overflow.
SvgResult<std::uint64_t> estimate_result_size(std::string_view code, std::string_view document_id,
                                              std::string_view svg);

}  // namespace sarvel::svg
