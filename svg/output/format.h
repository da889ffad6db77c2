// The four number forms of the SVG text. All of them are exact and do not
// depend on the locale.
#pragma once

#include <cstdint>
#include <string>

namespace sarvel::svg {

// Plain decimal; "-9223372036854775808" in full.
std::string format_integer(std::int64_t value);

// The exact decimal form of value / 2: 7 -> "3.5", -1 -> "-0.5", 10 -> "5".
// The argument is a doubled coordinate (2·centre − size), so it needs the
// whole 128-bit range.
std::string format_half_value(__int128 value);

// Six decimals, correctly rounded from the binary value (ties to even),
// trailing zeros and a trailing point removed; magnitudes below 5e-7 are 0.
std::string format_float(double value);

// Nanometres as millimetres: 1500000 -> "1.5", 1 -> "0.000001".
std::string format_millimetres(std::uint64_t value_nm);

// Unsigned decimal, for view-box sizes and counts.
std::string format_unsigned(std::uint64_t value);

}  // namespace sarvel::svg
