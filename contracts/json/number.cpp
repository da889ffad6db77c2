// Number classification and the shortest and plain forms of a double, all on std::to_chars and
// std::from_chars, which give the same digits in every locale.
#include "contracts/json/number.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

namespace sarvel::json {
namespace {

// Shortest digits and the decimal exponent of the first digit of a finite,
// nonzero double.
struct Digits {
  char buf[32];
  int count = 0;
  int exponent = 0;
  bool negative = false;
};

Digits shortest_digits(double x) {
  Digits d;
  char tmp[64];
  auto r = std::to_chars(tmp, tmp + sizeof tmp, x, std::chars_format::scientific);
  const char* p = tmp;
  if (*p == '-') {
    d.negative = true;
    ++p;
  }
  for (; p < r.ptr && *p != 'e'; ++p) {
    if (*p != '.') d.buf[d.count++] = *p;
  }
  ++p;  // 'e'
  bool neg_exp = *p == '-';
  ++p;
  int e = 0;
  for (; p < r.ptr; ++p) e = e * 10 + (*p - '0');
  d.exponent = neg_exp ? -e : e;
  return d;
}

void append_fixed(std::string& out, const Digits& d, bool point_zero) {
  int n = d.count;
  int g = d.exponent;
  if (g >= n - 1) {
    out.append(d.buf, n);
    out.append(static_cast<std::size_t>(g - n + 1), '0');
    if (point_zero) out.append(".0");
  } else if (g >= 0) {
    out.append(d.buf, g + 1);
    out.push_back('.');
    out.append(d.buf + g + 1, n - g - 1);
  } else {
    out.append("0.");
    out.append(static_cast<std::size_t>(-g - 1), '0');
    out.append(d.buf, n);
  }
}

bool fits_128(std::string_view digits, bool negative) {
  std::string_view bound = negative ? std::string_view("170141183460469231731687303715884105728")
                                    : std::string_view("340282366920938463463374607431768211455");
  return digits.size() < bound.size() || (digits.size() == bound.size() && digits <= bound);
}

// The power of ten just above the first nonzero digit of a number text:
// positive for a value of at least 1, otherwise zero or less. Only its sign
// is used, to tell an overflow from an underflow.
std::int64_t decimal_magnitude(std::string_view text) {
  std::size_t i = !text.empty() && text.front() == '-' ? 1 : 0;
  std::int64_t magnitude = 0;
  bool seen = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (text[i] != '0') seen = true;
    if (seen) ++magnitude;
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      if (seen) continue;
      if (text[i] != '0') seen = true;
      else --magnitude;
    }
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const bool minus = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    std::int64_t exponent = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      // Far beyond any double's range; saturating keeps the sum exact in sign.
      if (exponent < 1000000) exponent = exponent * 10 + (text[i] - '0');
    }
    magnitude += minus ? -exponent : exponent;
  }
  return magnitude;
}

}  // namespace

double nearest_double(std::string_view text) {
  // from_chars reads the same digits in every locale, unlike strtod.
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)end;
  if (ec != std::errc::result_out_of_range) return value;
  const bool negative = !text.empty() && text.front() == '-';
  if (decimal_magnitude(text) > 0) {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  return negative ? -0.0 : 0.0;
}

std::string shortest_form(double x) {
  if (x == 0) return std::signbit(x) ? "-0.0" : "0.0";
  Digits d = shortest_digits(x);
  std::string out;
  if (d.negative) out.push_back('-');
  if (d.exponent >= -5 && d.exponent <= 15) {
    append_fixed(out, d, true);
    return out;
  }
  out.push_back(d.buf[0]);
  if (d.count > 1) {
    out.push_back('.');
    out.append(d.buf + 1, d.count - 1);
  }
  out.push_back('e');
  out.push_back(d.exponent < 0 ? '-' : '+');
  out.append(std::to_string(d.exponent < 0 ? -d.exponent : d.exponent));
  return out;
}

std::string plain_form(double x) {
  if (x == 0) return std::signbit(x) ? "-0" : "0";
  Digits d = shortest_digits(x);
  std::string out;
  if (d.negative) out.push_back('-');
  append_fixed(out, d, false);
  return out;
}

NumberInfo classify_number(std::string_view text) {
  bool negative = !text.empty() && text[0] == '-';
  std::string_view digits = negative ? text.substr(1) : text;
  bool integer_text = digits.find_first_of(".eE") == std::string_view::npos;
  if (integer_text) {
    std::optional<std::uint64_t> v = parse_digits_u64(digits);
    if (!negative && v) return {NumberClass::Unsigned, *v};
    if (negative && v && *v <= (std::uint64_t{1} << 63)) {
      return {NumberClass::Signed, static_cast<std::uint64_t>(0) - *v};
    }
    if (fits_128(digits, negative)) return {NumberClass::Wide, 0};
  }
  double x = nearest_double(text);
  if (!std::isfinite(x)) return {NumberClass::ExactText, 0};
  if (text == shortest_form(x) || text == plain_form(x)) return {NumberClass::Float, std::bit_cast<std::uint64_t>(x)};
  return {NumberClass::ExactText, 0};
}

}  // namespace sarvel::json
