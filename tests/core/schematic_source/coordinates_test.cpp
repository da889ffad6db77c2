// Exact conversion of decimal millimetre texts to internal units.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/schematic_source/coordinates.h"
#include "schematic_fixture.h"

namespace sarvel {
namespace {

using testing::kFixturePath;

// One millimetre is 10,000 units, so the largest value is the text 922337203685477.5807. The
// negative end reaches one unit further, to .5808, and the range test below steps one unit past
// both ends.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::string_view kRange = "schematic coordinate is outside the internal-unit range";

// Half units go to the even neighbour: 0.00025 mm is 2.5 units and gives 2, while 0.00015 mm is
// 1.5 units and also gives 2. A later non-zero digit breaks the tie, so 0.000050001 gives 1 where
// 0.00005 gives 0. An exponent of a hundred nines must neither overflow nor fail when the value is
// zero or vanishingly small.
TEST(SchematicCoordinate, ConvertsExactlyWithTiesToEven) {
  const struct {
    std::string text;
    std::int64_t units;
  } cases[] = {
      {"1.27", 12'700},
      {"2.54E1", 254'000},
      {"1.", 10'000},
      {".5", 5'000},
      {"+3", 30'000},
      {"00012.7000", 127'000},
      {"1.e1", 100'000},
      {"-0", 0},
      {"0.0", 0},
      {"1e-4", 1},
      {"0.00005", 0},
      {"0.00025", 2},
      {"0.00015", 2},
      {"-0.00015", -2},
      {"0.000050001", 1},
      {"0.00004999", 0},
      {"0.00006", 1},
      {"-12.5", -125'000},
      {"922337203685477.5807", kMax},
      {"-922337203685477.5808", kMin},
      {"0e" + std::string(100, '9'), 0},
      {"5e-" + std::string(100, '9'), 0},
      {"0.000000000000000000000000001e27", 10'000},
      {"1000000000000000e-19", 1},
  };
  for (const auto& c : cases) {
    auto result = parse_schematic_coordinate(c.text, kFixturePath);
    // ASSERT stops the test here because the next line dereferences the result, which is undefined
    // without a value. The streamed error() runs only when the assertion fails, so it is not
    // called on a success.
    ASSERT_TRUE(result.has_value()) << c.text << ": " << result.error().message;
    EXPECT_EQ(*result, c.units) << c.text;
  }
}

// The limit applies to the scaled value: 1e15 mm becomes 1e19 units, above the limit of about
// 9.22e18. Large positive exponents must be refused rather than wrapped or clamped.
TEST(SchematicCoordinate, RefusesMagnitudesOutsideTheSignedRange) {
  const std::string cases[] = {
      "922337203685477.5808",
      "-922337203685477.5809",
      "5e" + std::string(100, '9'),
      "1e15",
      "99999999999999999999",
      // Kept digits of 2^64 - 1 with a dropped digit that rounds them up.
      "1844674407370955.16159",
      // Kept digits beyond 64 bits, and more digits than fit at a positive scale.
      "1844674407370955.16160",
      "18446744073709551616e-4",
  };
  for (const std::string& text : cases) {
    auto result = parse_schematic_coordinate(text, kFixturePath);
    ASSERT_FALSE(result.has_value()) << text;
    // Overflow and underflow share one message, so a caller cannot tell from it which end was
    // passed.
    EXPECT_EQ(result.error().message, kRange) << text;
    EXPECT_EQ(result.error().kind, CoreErrorKind::Schematic);
    EXPECT_EQ(result.error().source_path, std::string(kFixturePath));
  }
}

// A number needs at least one digit before the exponent, and an exponent needs digits of its own
// without a point. The whole text must match, so a leading blank or a trailing letter is refused.
TEST(SchematicCoordinate, RefusesTextsOutsideTheGrammarQuotingThem) {
  const struct {
    std::string text;
    // The expected message holds the text in escaped form, so quotes, backslashes and control
    // characters cannot break the quoting. The row with control characters gives its length, 5,
    // because a plain literal would end at the NUL.
    std::string message;
  } cases[] = {
      {"", R"(invalid schematic coordinate "")"},
      {"-", R"(invalid schematic coordinate "-")"},
      {".", R"(invalid schematic coordinate ".")"},
      {"1e", R"(invalid schematic coordinate "1e")"},
      {"1e+", R"(invalid schematic coordinate "1e+")"},
      {"1.2.3", R"(invalid schematic coordinate "1.2.3")"},
      {"1,5", R"(invalid schematic coordinate "1,5")"},
      {" 1", R"(invalid schematic coordinate " 1")"},
      {"5.x", R"(invalid schematic coordinate "5.x")"},
      {"+-1", R"(invalid schematic coordinate "+-1")"},
      {"1e5.0", R"(invalid schematic coordinate "1e5.0")"},
      {"inf", R"(invalid schematic coordinate "inf")"},
      {"a\"b\\c", R"(invalid schematic coordinate "a\"b\\c")"},
      {std::string("\t\r\n\0\x01", 5), R"(invalid schematic coordinate "\t\r\n\0\u{1}")"},
  };
  for (const auto& c : cases) {
    auto result = parse_schematic_coordinate(c.text, kFixturePath);
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().message, c.message);
    EXPECT_EQ(result.error().kind, CoreErrorKind::Schematic);
  }
}

}  // namespace
}  // namespace sarvel
