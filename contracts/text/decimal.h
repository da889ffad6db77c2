// Plain decimal integer texts, as JSON numbers, limits and schematic atoms
// carry them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace sarvel {

// One or more ASCII digits (leading zeros allowed) whose value fits 64 bits.
std::optional<std::uint64_t> parse_digits_u64(std::string_view digits);

// An optional "+" or "-", then digits; the value must fit a signed 64-bit integer.
std::optional<std::int64_t> parse_decimal_i64(std::string_view text);

// An optional "+", then digits; the value must fit 64 bits unsigned.
std::optional<std::uint64_t> parse_decimal_u64(std::string_view text);

// Number of decimal digits of a value without leading zeros (1 for 0).
std::uint64_t decimal_digit_count(std::uint64_t value);

// Sum of decimal_digit_count over every value from `low` to `high`
// inclusive, in closed form; nothing when it does not fit 64 bits or when
// `low` is above `high`.
std::optional<std::uint64_t> decimal_digit_total(std::uint64_t low, std::uint64_t high);

}  // namespace sarvel
