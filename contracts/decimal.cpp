/*
 * Turns a whole decimal text into a 64-bit integer or nullopt, with no clamping and no partial
 * result. The signed and unsigned entry points strip at most one sign and share one digit parser,
 * so they differ only in range.
 */
#include "contracts/decimal.h"

#include <charconv>
#include <limits>

namespace sarvel {

// from_chars reports empty input and overflow through ec; the ptr test refuses trailing
// characters, as in "12x".
std::optional<std::uint64_t> parse_digits_u64(std::string_view digits) {
  std::uint64_t value = 0;
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> parse_decimal_i64(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '+' || negative)) text.remove_prefix(1);
  auto magnitude = parse_digits_u64(text);
  if (!magnitude) return std::nullopt;
  constexpr auto kMaxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (*magnitude > kMaxPositive + 1) return std::nullopt;
    // Negating in unsigned arithmetic lets 9223372036854775808 become the lowest int64 without
    // signed overflow.
    return static_cast<std::int64_t>(std::uint64_t{0} - *magnitude);
  }
  if (*magnitude > kMaxPositive) return std::nullopt;
  return static_cast<std::int64_t>(*magnitude);
}

std::optional<std::uint64_t> parse_decimal_u64(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return parse_digits_u64(text);
}

}  // namespace sarvel
