// Classification of JSON number texts (done once per number while a tree
// is built) and the two canonical texts of a double.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "contracts/json/value.h"
#include "contracts/text/decimal.h"

namespace sarvel::json {

struct NumberInfo {
  NumberClass number_class = NumberClass::ExactText;
  std::uint64_t bits = 0;  // the u64, the i64 (two's complement) or the double's bits
};

// `text` is a valid JSON number text.
NumberInfo classify_number(std::string_view text);

// The nearest double of a JSON number text (infinity beyond the range).
double nearest_double(std::string_view text);

// The shortest form: the fewest digits that read back as `x`; fixed
// notation when the decimal exponent of the first digit is -5 to 15 (with
// ".0" after a whole value), else d[.ddd]e+N / e-N. Zero is 0.0 or -0.0.
std::string shortest_form(double x);
// The same digits without an exponent and without a trailing ".0".
std::string plain_form(double x);

}  // namespace sarvel::json
