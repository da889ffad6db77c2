// Exact schematic coordinates: decimal millimetres to signed 100 nm units.
#include "core/schematic_source/coordinates.h"

#include <cstdio>
#include <limits>
#include <optional>
#include <string>

namespace sarvel {
namespace {

// Converts decimal text to a whole number of 0.0001 mm units using integers only, so no binary
// floating-point error enters. parse_schematic_coordinate first tries a short path for plain
// numbers of few digits and falls back to a general one that also takes exponents and long digit
// strings. Both round half to even on dropped digits and must keep agreeing, as the length of the
// text alone can decide which one runs. Malformed text and values outside the signed 64-bit range
// give separate errors.
constexpr std::string_view kRangeMessage = "schematic coordinate is outside the internal-unit range";
constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t result = 0;
  // The sign of b tells the direction: subtracting a positive number can only overflow downwards.
  if (__builtin_sub_overflow(a, b, &result)) return b > 0 ? kI64Min : kI64Max;
  return result;
}

std::int64_t saturating_add_i64(std::int64_t a, std::int64_t b) {
  std::int64_t result = 0;
  if (__builtin_add_overflow(a, b, &result)) return b > 0 ? kI64Max : kI64Min;
  return result;
}

// The text between double quotes, with the escapes of the syntax error.
std::string quote_coordinate_text(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // char may be signed; as an unsigned byte, values from 0x80 up are not taken for control
    // characters and pass through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\0': out += "\\0"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char buffer[16];
          std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(byte));
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

CoreError syntax_error(std::string_view text, std::string_view source_path) {
  return make_core_error(CoreErrorKind::Schematic, source_path,
                         "invalid schematic coordinate " + quote_coordinate_text(text));
}

CoreError range_error(std::string_view source_path) {
  return make_core_error(CoreErrorKind::Schematic, source_path, kRangeMessage);
}

// The common short form, [sign] digits [. digits] with at most 14 digits,
// read without the general path; absent for any other text.
std::optional<SchematicCoordinate> parse_short_coordinate(std::string_view text) {
  // An absent result means "not handled here", not "invalid": "1e3", a 15-digit number and "1.2.3"
  // all go on to the general path, which decides.
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
  std::uint64_t value = 0;
  int digits = 0;
  int fraction_digits = 0;
  bool seen_point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !seen_point) {
      // The limit counts leading zeros as well. It keeps the scaled value below 10^18, so neither
      // the products nor the signed cast below can overflow.
      seen_point = true;
    } else if (is_digit(c) && digits < 14) {
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
      ++digits;
      if (seen_point) ++fraction_digits;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  std::uint64_t magnitude = 0;
  if (fraction_digits <= 4) {
    magnitude = value;
    // Pads to four decimals: "2.54" gives 254 with two fraction digits, then 25400.
    for (int k = fraction_digits; k < 4; ++k) magnitude *= 10;
  } else {
    // Round half to even on the dropped digits.
    std::uint64_t unit = 1;
    for (int k = 4; k < fraction_digits; ++k) unit *= 10;
    const std::uint64_t quotient = value / unit;
    const std::uint64_t remainder = value % unit;
    // "0.00125" leaves quotient 12 and remainder 5 of 10, a tie that stays at the even 12;
    // "0.00135" ties at 13 and goes up to 14.
    const bool up = 2 * remainder > unit || (2 * remainder == unit && quotient % 2 == 1);
    magnitude = quotient + (up ? 1 : 0);
  }
  const auto signed_magnitude = static_cast<SchematicCoordinate>(magnitude);
  return negative ? -signed_magnitude : signed_magnitude;
}

}  // namespace

std::expected<SchematicCoordinate, CoreError> parse_schematic_coordinate(std::string_view text,
                                                                         std::string_view source_path) {
  if (auto quick = parse_short_coordinate(text)) return *quick;
  std::string_view rest = text;
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  // Without an exponent mark this is npos, and the mantissa is the whole rest.
  const std::size_t exponent_mark = rest.find_first_of("eE");
  const std::string_view mantissa = rest.substr(0, exponent_mark);

  // Digits of the mantissa without the point, and how many follow it.
  std::string digits;
  digits.reserve(mantissa.size());
  std::uint64_t fraction_digits = 0;
  bool seen_point = false;
  for (char c : mantissa) {
    if (c == '.') {
      if (seen_point) return std::unexpected(syntax_error(text, source_path));
      seen_point = true;
    } else if (is_digit(c)) {
      digits += c;
      if (seen_point) ++fraction_digits;
    } else {
      return std::unexpected(syntax_error(text, source_path));
    }
  }
  // Catches empty text, a lone sign and a lone point.
  if (digits.empty()) return std::unexpected(syntax_error(text, source_path));

  std::int64_t exponent = 0;
  if (exponent_mark != std::string_view::npos) {
    std::string_view exponent_text = rest.substr(exponent_mark + 1);
    bool exponent_negative = false;
    if (!exponent_text.empty() && (exponent_text.front() == '+' || exponent_text.front() == '-')) {
      exponent_negative = exponent_text.front() == '-';
      exponent_text.remove_prefix(1);
    }
    if (exponent_text.empty()) return std::unexpected(syntax_error(text, source_path));
    for (char c : exponent_text) {
      if (!is_digit(c)) return std::unexpected(syntax_error(text, source_path));
      const std::int64_t digit = c - '0';
      // Clamps instead of wrapping, so an absurdly long exponent still ends as a range error or as
      // zero. The clamped value can be negated without overflow.
      exponent = exponent > (kI64Max - digit) / 10 ? kI64Max : exponent * 10 + digit;
    }
    if (exponent_negative) exponent = -exponent;
  }

  const std::size_t first_significant = digits.find_first_not_of('0');
  const std::string_view significant =
      first_significant == std::string::npos ? std::string_view{} : std::string_view(digits).substr(first_significant);
  // Returns before the scale is looked at, so "0e999" is 0 and not a range error.
  if (significant.empty()) return 0;

  const std::int64_t fraction = fraction_digits > static_cast<std::uint64_t>(kI64Max)
                                    ? kI64Max
                                    : static_cast<std::int64_t>(fraction_digits);
  // The power of ten that turns the digits into units. "1.5e2" has digits 15, one of them a
  // fraction digit, so the scale is 2 - 1 + 4 = 5 and the result 1500000, which is 150 mm.
  const std::int64_t scale = saturating_add_i64(saturating_sub(exponent, fraction), 4);

  std::uint64_t magnitude = 0;
  if (scale >= 0) {
    // At most 19 digits after scaling, which fits 64 unsigned bits; the signed range is tested at
    // the end. Testing scale first keeps 19 - scale from going negative before the cast.
    if (scale > 19 || significant.size() > static_cast<std::size_t>(19 - scale)) {
      return std::unexpected(range_error(source_path));
    }
    for (char c : significant) magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    for (std::int64_t i = 0; i < scale; ++i) magnitude *= 10;
  } else {
    // Number of trailing digits dropped; -scale without overflowing.
    const std::uint64_t dropped = static_cast<std::uint64_t>(-(scale + 1)) + 1;
    // All digits lie below the first dropped place, so the value is under a tenth of a unit.
    if (significant.size() < dropped) return 0;
    const std::size_t kept = significant.size() - static_cast<std::size_t>(dropped);
    std::uint64_t q = 0;
    for (std::size_t i = 0; i < kept; ++i) {
      const auto digit = static_cast<std::uint64_t>(significant[i] - '0');
      // Tested before multiplying, since unsigned overflow would wrap silently.
      if (q > (kU64Max - digit) / 10) return std::unexpected(range_error(source_path));
      q = q * 10 + digit;
    }
    // At least one digit is dropped, so this index exists. When all are dropped, q is 0: "5e-5" is
    // a tie and stays 0, while "51e-6" is beyond half and becomes 1.
    const char decider = significant[kept];
    bool round_up = false;
    if (decider > '5') {
      round_up = true;
    } else if (decider == '5') {
      const bool beyond_half = significant.substr(kept + 1).find_first_not_of('0') != std::string_view::npos;
      round_up = beyond_half || (q % 2 == 1);
    }
    if (round_up) {
      if (q == kU64Max) return std::unexpected(range_error(source_path));
      ++q;
    }
    magnitude = q;
  }

  constexpr std::uint64_t kMaxPositive = static_cast<std::uint64_t>(kI64Max);
  if (negative) {
    if (magnitude > kMaxPositive + 1) return std::unexpected(range_error(source_path));
    // The negative side reaches one further than the positive; this magnitude has no positive
    // signed counterpart to negate, so it is returned directly.
    if (magnitude == kMaxPositive + 1) return kI64Min;
    return -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > kMaxPositive) return std::unexpected(range_error(source_path));
  return static_cast<std::int64_t>(magnitude);
}

}  // namespace sarvel
