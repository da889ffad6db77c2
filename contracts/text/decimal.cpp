// Decimal parsing on std::from_chars, and the digit total summed one digit-count band at a time.
#include "contracts/text/decimal.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace sarvel {

// An unsigned from_chars takes no sign or white space, and reports empty input and overflow
// through its error code.
std::optional<std::uint64_t> parse_digits_u64(std::string_view digits) {
  std::uint64_t value = 0;
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The end check refuses trailing characters: "12a" parses as 12 but stops at the "a".
  if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// One sign is dropped here and the digit parser refuses a second, so "+-5" fails.
std::optional<std::int64_t> parse_decimal_i64(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '+' || negative)) text.remove_prefix(1);
  auto magnitude = parse_digits_u64(text);
  if (!magnitude) return std::nullopt;
  constexpr auto kMaxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    // The negative side reaches one further, to 2^63.
    if (*magnitude > kMaxPositive + 1) return std::nullopt;
    // Negating while unsigned wraps cleanly, so a magnitude of 2^63 becomes the lowest signed
    // value without signed overflow.
    return static_cast<std::int64_t>(std::uint64_t{0} - *magnitude);
  }
  if (*magnitude > kMaxPositive) return std::nullopt;
  return static_cast<std::int64_t>(*magnitude);
}

std::optional<std::uint64_t> parse_decimal_u64(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return parse_digits_u64(text);
}

std::uint64_t decimal_digit_count(std::uint64_t value) {
  std::uint64_t digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

std::optional<std::uint64_t> decimal_digit_total(std::uint64_t low, std::uint64_t high) {
  if (low > high) return std::nullopt;
  // One band per digit count: [10^(d-1), 10^d - 1], the last band ending at 2^64 - 1.
  unsigned __int128 total = 0;
  // The first band starts at 0, not 1, so that 0 counts as one digit. For 8 to 12 the bands give 2
  // * 1 + 3 * 2 = 8. The bounds need 128 bits because they reach 10^20 and beyond when `high` is
  // near 2^64.
  unsigned __int128 band_low = 0;
  unsigned __int128 band_end = 10;  // one past the band's last value
  for (std::uint64_t digits = 1; band_low <= high; ++digits) {
    const unsigned __int128 from = std::max<unsigned __int128>(band_low, low);
    const unsigned __int128 to = std::min<unsigned __int128>(band_end - 1, high);
    // A band wholly below `low` has from above to; the unsigned difference would wrap without this
    // test.
    if (from <= to) total += (to - from + 1) * digits;
    band_low = band_end;
    band_end *= 10;
  }
  if (total > std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
  return static_cast<std::uint64_t>(total);
}

}  // namespace sarvel
