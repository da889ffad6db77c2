// The nearest double of a number text, at the edges of the double range.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "contracts/json/number.h"

namespace sarvel::json {
namespace {

TEST(NearestDouble, RoundsAndSaturatesAtTheRangeEdges) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double smallest = std::numeric_limits<double>::denorm_min();
  struct Case {
    const char* text;
    double want;
  } cases[] = {
      {"0.1", 0.1},
      {"-0", -0.0},
      {"1E+2", 100.0},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
      {"2.5e-324", smallest},
      // Past the range: an overflow is an infinity, an underflow a zero,
      // each with the text's sign.
      {"1.7976931348623159e308", inf},
      {"1e400", inf},
      {"-1e400", -inf},
      {"100000000000000000000000e300", inf},
      {"0.00000000001e-314", 0.0},
      {"2.4e-324", 0.0},
      {"-1e-400", -0.0},
      {"0e999999", 0.0},
      {"0.0000000001e99999999999999999999", inf},
  };
  for (const Case& c : cases) {
    const double got = nearest_double(c.text);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(c.want)) << c.text << " gave " << got;
  }
}

}  // namespace
}  // namespace sarvel::json
