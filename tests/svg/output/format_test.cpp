// The number forms: the fixed cases, then property runs against exact
// references built here from decimal digit strings.
#include "svg/output/format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace sarvel::svg {
namespace {

// Compares the number formatters for integers, halves, floats and millimetres with fixed strings,
// then with reference results on many generated values. The references work on decimal digits, by
// long multiplication or division or by shifting the point, so they share no floating-point
// rounding with the code under test. The random engines have fixed seeds, which makes a failing
// value come back on the next run.
TEST(Format, Integers) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0"}, {7, "7"}, {-7, "-7"}, {1000, "1000"},
      {INT64_MAX, "9223372036854775807"}, {INT64_MIN, "-9223372036854775808"}};
  for (auto [v, want] : cases) EXPECT_EQ(format_integer(v), want) << v;
}

TEST(Format, HalfValues) {
  // All bits set and shifted right once gives 2^127 - 1. The shift is done unsigned, so a zero
  // enters at the sign bit.
  const __int128 max128 = static_cast<__int128>((~static_cast<unsigned __int128>(0)) >> 1);
  // Negating the maximum fits, and one less is then the minimum; writing it as a negated 2^127
  // would overflow.
  const __int128 min128 = -max128 - 1;
  // The minimum is even, so its half has no fraction, while the odd values on either side of the
  // range end in .5. For -1 the whole part is 0, which has no sign of its own, yet the text must
  // be -0.5.
  const std::pair<__int128, const char*> cases[] = {
      {0, "0"}, {10, "5"}, {-10, "-5"}, {7, "3.5"}, {-7, "-3.5"}, {1, "0.5"}, {-1, "-0.5"}, {-3, "-1.5"},
      {max128, "85070591730234615865843651857942052863.5"},
      {min128, "-85070591730234615865843651857942052864"},
      {min128 + 1, "-85070591730234615865843651857942052863.5"}};
  for (auto [v, want] : cases) EXPECT_EQ(format_half_value(v), want);
}

TEST(Format, Floats) {
  // 1/128 is 0.0078125 and stays at 0.007812 because 2 is even; 3/128 is 0.0234375 and goes up to
  // 0.023438 because 7 is odd. Negative values that round to zero lose their sign.
  const std::pair<double, const char*> cases[] = {
      {0.5, "0.5"},         {2.0, "2"},          {100.0, "100"},     {-90.0, "-90"},
      {12.3456789, "12.345679"}, {1e-6, "0.000001"}, {4e-7, "0"},     {-4e-7, "0"},
      {-0.0, "0"},          {1000000.0, "1000000"}, {0.0000004, "0"},
      // Exact ties at the seventh decimal go to the even digit.
      {1.0 / 128, "0.007812"}, {3.0 / 128, "0.023438"}, {-1.0 / 128, "-0.007812"},
      {0.501960784313725, "0.501961"}};
  for (auto [v, want] : cases) EXPECT_EQ(format_float(v), want) << v;
}

TEST(Format, Millimetres) {
  // The input counts millionths of a millimetre, so the point goes six digits from the right and
  // trailing zeros go: 1000010 becomes 1.000010 and then 1.00001.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {210000000, "210"}, {0, "0"},         {1500000, "1.5"},      {123456789, "123.456789"},
      {1, "0.000001"},    {297100000, "297.1"}, {1000000, "1"},    {1000010, "1.00001"},
      {UINT64_MAX, "18446744073709.551615"}};
  for (auto [v, want] : cases) EXPECT_EQ(format_millimetres(v), want) << v;
}

// ---- Exact references ----

// Decimal digits, most significant first, of a non-negative big integer.
using Digits = std::vector<int>;

Digits digits_of(std::uint64_t v) {
  Digits d;
  // The body runs once even for 0, which therefore gives one digit and not an empty list.
  do {
    d.insert(d.begin(), static_cast<int>(v % 10));
    v /= 10;
  } while (v != 0);
  return d;
}

// Multiplies from the last digit upwards. For 25 times 5: 25 writes 5 and carries 2, 12 writes 2
// and carries 1, and the 1 left over goes in front, giving 125.
void multiply(Digits& d, int factor) {
  int carry = 0;
  for (auto it = d.rbegin(); it != d.rend(); ++it) {
    const int x = *it * factor + carry;
    *it = x % 10;
    carry = x / 10;
  }
  while (carry != 0) {
    d.insert(d.begin(), carry % 10);
    carry /= 10;
  }
}

// The exact value of a finite double as integer digits and fraction digits,
// rounded to six decimals with ties to even, in the text form of the
// formatter's rule.
std::string reference_float(double value) {
  if (std::fabs(value) < 5e-7) return "0";
  const bool negative = std::signbit(value);
  // The magnitude has a clear sign bit, so the shift by 52 leaves the exponent field alone.
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(std::fabs(value));
  const int biased = static_cast<int>(bits >> 52);
  std::uint64_t mantissa = bits & ((1ull << 52) - 1);
  int exponent = 0;
  // A subnormal has no implied leading bit and a fixed exponent. For normal values that bit is
  // added back, and 1075 is the bias 1023 plus the 52 fraction bits.
  if (biased == 0) {
    exponent = -1074;
  } else {
    mantissa |= 1ull << 52;
    exponent = biased - 1075;
  }
  // value = mantissa * 2^exponent = digits / 10^scale
  Digits d = digits_of(mantissa);
  std::size_t scale = 0;
  if (exponent >= 0) {
    for (int i = 0; i < exponent; ++i) multiply(d, 2);
  } else {
    // Dividing by 2^k equals multiplying by 5^k and dividing by 10^k, so the digits stay exact:
    // 3/4 is 3 * 25 / 100, digits 75 with scale 2.
    for (int i = 0; i < -exponent; ++i) multiply(d, 5);
    scale = static_cast<std::size_t>(-exponent);
  }
  while (d.size() <= scale) d.insert(d.begin(), 0);
  // Keep six fraction digits, rounding on the rest.
  Digits kept(d.begin(), d.end() - static_cast<std::ptrdiff_t>(scale));
  // The zeros put in front above guarantee at least one integer digit, so this split stays inside
  // the list even for tiny values.
  Digits frac(d.end() - static_cast<std::ptrdiff_t>(scale), d.end());
  while (frac.size() < 6) frac.push_back(0);
  Digits head(frac.begin(), frac.begin() + 6);
  Digits tail(frac.begin() + 6, frac.end());
  // Integer and fraction digits form one run from here on, so a carry out of the fraction moves
  // straight into the integer part.
  kept.insert(kept.end(), head.begin(), head.end());
  bool up = false;
  if (!tail.empty()) {
    const bool rest_zero = std::all_of(tail.begin() + 1, tail.end(), [](int x) { return x == 0; });
    if (tail[0] > 5 || (tail[0] == 5 && !rest_zero)) up = true;
    // An exact half goes up only from an odd last digit. For 1/128 the tail is 5 followed by zeros
    // and the last kept digit is 2, so nothing changes.
    if (tail[0] == 5 && rest_zero) up = (kept.back() % 2) == 1;
  }
  if (up) {
    std::size_t i = kept.size();
    while (i > 0) {
      --i;
      if (kept[i] == 9) {
        kept[i] = 0;
      } else {
        ++kept[i];
        break;
      }
      // Reached with i at 0 only when every digit was 9: 9.999999 rounded up turns to zeros and
      // gains a leading 1, giving 10.000000.
      if (i == 0) kept.insert(kept.begin(), 1);
    }
  }
  std::string text;
  // Taken after the carry, so a digit gained in front counts as part of the integer.
  const std::size_t int_len = kept.size() - 6;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i == int_len) text += '.';
    text += static_cast<char>('0' + kept[i]);
  }
  // Drop the leading zeros of the integer part, keeping one.
  std::size_t lead = 0;
  while (lead + 1 < int_len && text[lead] == '0') ++lead;
  text.erase(0, lead);
  while (text.back() == '0') text.pop_back();
  // The zero trimming above stops at the point, which keeps the zeros of 100 when 100.000000 is
  // cut down.
  if (text.back() == '.') text.pop_back();
  if (negative && text != "0") text.insert(text.begin(), '-');
  return text;
}

TEST(FormatProperty, FloatMatchesTheCorrectlyRoundedExpansion) {
  std::mt19937_64 rng(20261215);
  // The exponent is drawn evenly, not the value, so small and large magnitudes come up equally
  // often and some fall below the cut-off to zero.
  std::uniform_real_distribution<double> exponent(-9.0, 15.0);
  for (int i = 0; i < 4000; ++i) {
    double v = std::pow(10.0, exponent(rng));
    if (rng() & 1) v = -v;
    ASSERT_EQ(format_float(v), reference_float(v)) << std::hexfloat << v;
  }
  // Every exact tie k/128 and values on both sides of the cut-off.
  for (int k = -1000; k <= 1000; ++k) {
    // An odd k gives seven decimals ending in 5, a true tie. An even k needs at most six and comes
    // out exact, as 2/128 = 0.015625 does.
    const double v = k / 128.0;
    ASSERT_EQ(format_float(v), reference_float(v)) << v;
  }
  for (double v : {5e-7, std::nextafter(5e-7, 0.0), -5e-7, 4.9999999e-7, 5.000001e-7, 0.9999995, 0.99999949999,
                   1e300, -1.7976931348623157e308, 4.9e-324}) {
    ASSERT_EQ(format_float(v), reference_float(v)) << v;
  }
}

// The decimal text of a random 128-bit value, and that value.
struct Wide {
  std::string text;
  __int128 value;
};

Wide random_wide(std::mt19937_64& rng) {
  // At most 38 digits, since the 128-bit maximum has 39 and begins with 17; any value built here
  // fits without overflow.
  const int length = 1 + static_cast<int>(rng() % 38);
  std::string digits;
  for (int i = 0; i < length; ++i) digits += static_cast<char>('0' + rng() % 10);
  while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
  __int128 v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  const bool negative = (rng() & 1) && digits != "0";
  return {negative ? "-" + digits : digits, negative ? -v : v};
}

// value / 2 by long division of its decimal text.
std::string reference_half(const std::string& text) {
  const bool negative = text[0] == '-';
  const std::string digits = negative ? text.substr(1) : text;
  std::string q;
  int rem = 0;
  // For 13: 1 gives quotient digit 0 and remainder 1, then 13 gives 6 and remainder 1, so q is 06,
  // trimmed to 6, and the remainder adds .5.
  for (char c : digits) {
    const int x = rem * 10 + (c - '0');
    q += static_cast<char>('0' + x / 2);
    rem = x % 2;
  }
  while (q.size() > 1 && q[0] == '0') q.erase(0, 1);
  std::string out = q;
  if (rem != 0) out += ".5";
  if (negative && out != "0") out.insert(out.begin(), '-');
  return out;
}

TEST(FormatProperty, HalfValueMatchesLongDivision) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    const Wide w = random_wide(rng);
    ASSERT_EQ(format_half_value(w.value), reference_half(w.text)) << w.text;
  }
  // The cast comes first so that the doubling happens in 128 bits; the result lies just beyond
  // -2^64.
  ASSERT_EQ(format_half_value(static_cast<__int128>(INT64_MIN) * 2 - 1), reference_half("-18446744073709551617"));
}

TEST(FormatProperty, MillimetresMatchTheDecimalShift) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 20000; ++i) {
    // The random shift spreads the values over all bit lengths; without it nearly all would have
    // 19 or 20 digits.
    const std::uint64_t v = rng() >> (rng() % 64);
    std::string digits = std::to_string(v);
    while (digits.size() < 7) digits.insert(digits.begin(), '0');
    // Padding to seven digits leaves one in front of the point: 1 becomes 0000001 and then
    // 0.000001.
    std::string want = digits.substr(0, digits.size() - 6) + "." + digits.substr(digits.size() - 6);
    while (want.back() == '0') want.pop_back();
    if (want.back() == '.') want.pop_back();
    ASSERT_EQ(format_millimetres(v), want) << v;
  }
}

}  // namespace
}  // namespace sarvel::svg
