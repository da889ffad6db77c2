// The number forms, written through std::to_chars or a 128-bit digit writer, with the trailing
// zeros of fractions stripped.
#include "svg/output/format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace sarvel::svg {

namespace {

// Digits of an unsigned 128-bit magnitude, written backwards from `end`.
char* write_digits_backwards(unsigned __int128 v, char* end) {
  do {
    *--end = static_cast<char>('0' + static_cast<unsigned>(v % 10));
    v /= 10;
  } while (v != 0);
  return end;
}

void strip_fraction_zeros(std::string& text) {
  const std::size_t point = text.find('.');
  if (point == std::string::npos) return;
  std::size_t end = text.size();
  while (end > point + 1 && text[end - 1] == '0') --end;
  if (end == point + 1) end = point;
  text.resize(end);
}

}  // namespace

std::string format_integer(std::int64_t value) {
  std::array<char, 24> buf{};
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  (void)ec;
  return std::string(buf.data(), end);
}

std::string format_unsigned(std::uint64_t value) {
  std::array<char, 24> buf{};
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  (void)ec;
  return std::string(buf.data(), end);
}

std::string format_half_value(__int128 value) {
  // Division truncates toward zero, which is the q of the rule.
  const __int128 q = value / 2;
  const bool odd = (value % 2) != 0;
  const bool negative = value < 0;
  // 2^127 has 39 digits; a sign and ".5" make 42.
  std::array<char, 48> buf{};
  char* end = buf.data() + buf.size();
  if (odd) {
    *--end = '5';
    *--end = '.';
  }
  // The magnitude of q, taken without negating the most negative value.
  const unsigned __int128 magnitude =
      negative ? static_cast<unsigned __int128>(-(q + 1)) + 1 : static_cast<unsigned __int128>(q);
  char* begin = write_digits_backwards(magnitude, end);
  // -1 halves to q = 0, whose sign would otherwise be lost.
  if (negative) *--begin = '-';
  return std::string(begin, buf.data() + buf.size());
}

std::string format_float(double value) {
  // Documents carry finite numbers only; these keep the function total.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Also turns -0.0 into 0.
  if (std::fabs(value) < 5e-7) return "0";
  // The largest double has 309 integer digits; six decimals, a sign and the
  // point fit easily.
  std::array<char, 400> buf{};
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, 6);
  (void)ec;
  std::string out(buf.data(), end);
  strip_fraction_zeros(out);
  // -5e-7 itself may round to "-0.000000"; no lone sign is kept.
  if (out == "-0") out = "0";
  return out;
}

std::string format_millimetres(std::uint64_t value_nm) {
  const std::uint64_t m = value_nm / 1000000;
  const std::uint64_t r = value_nm % 1000000;
  std::string out = format_unsigned(m);
  if (r == 0) return out;
  std::array<char, 7> frac{'.', '0', '0', '0', '0', '0', '0'};
  std::uint64_t rest = r;
  for (int i = 6; i >= 1; --i) {
    frac[static_cast<std::size_t>(i)] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  std::size_t len = 7;
  while (frac[len - 1] == '0') --len;
  out.append(frac.data(), len);
  return out;
}

}  // namespace sarvel::svg
