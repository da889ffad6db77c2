#include "core/schematic_connectivity/stacked_pins/stacked_pins.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace sarvel {
namespace {

constexpr std::string_view kCount = "custom count message";
constexpr std::uint64_t kRoomy = 1'000'000;

std::string show(const std::expected<std::vector<std::string>, CoreError>& result) {
  if (!result) {
    EXPECT_EQ(result.error().kind, CoreErrorKind::ResourceLimit);
    EXPECT_EQ(result.error().source_path, "lib/p.vodur_sch");
    return "error " + result.error().message;
  }
  std::string out;
  for (std::size_t i = 0; i < result->size(); ++i) out += (i ? "|" : "") + (*result)[i];
  return "[" + out + "]";
}

// The items joined by "|", or "error <message>"; the compact form of the
// number must give the same under the same budgets.
std::string expand(std::string_view number, std::uint64_t items = kRoomy, std::uint64_t bytes = kRoomy) {
  const std::string written = show(expand_stacked_pins(number, items, bytes, "lib/p.vodur_sch", kCount));
  const std::string compact = compact_stacked_pins(number);
  EXPECT_EQ(show(expand_compact_stacked_pins(compact, number, items, bytes, "lib/p.vodur_sch", kCount)), written)
      << number << " as " << compact;
  return written;
}

TEST(StackedPins, Expansion) {
  struct Case {
    std::string_view number;
    std::string_view expected;
  } cases[] = {
      {"7", "[7]"},
      {"", "[]"},  // one empty item
      {"[7", "[[7]"},
      {"7]", "[7]]"},
      {"[1,2,5-8]", "[1|2|5|6|7|8]"},
      {"[ A1 - A3 , B ]", "[A1|A2|A3|B]"},
      {"[A01-A03]", "[A1|A2|A3]"},
      {"[\xE2\x80\x83" "9\xC2\xA0]", "[9]"},  // em space and no-break space trimmed
      {"[3-1]", "[[3-1]]"},
      {"[A1-B2]", "[[A1-B2]]"},
      {"[1-X]", "[[1-X]]"},
      {"[-]", "[[-]]"},
      {"[1-2-3]", "[[1-2-3]]"},
      {"[1,3-1]", "[[1,3-1]]"},  // a malformed range drops what came before it
      {"[5-5]", "[5]"},
      {"[]", "[]"},
      {"[ , ]", "[]"},
      {"[1,1]", "[1|1]"},
      {"[9-11]", "[9|10|11]"},
      {"[0-99999999999999999999]", "[[0-99999999999999999999]]"},  // the bound does not fit 64 bits
  };
  for (const Case& c : cases) EXPECT_EQ(expand(c.number), c.expected) << c.number;
}

TEST(StackedPins, CompactForm) {
  struct Case {
    std::string_view number;
    std::string_view compact;
  } cases[] = {
      {"7", "7"},
      {"[1-3]", "[1-3]"},
      {"[ , ]", "[]"},
      {"[1,, 2 ,A01 - A03,x-y,4]", "[1,2,A1-A3,-]"},  // nothing after a malformed range
      {"[3-1]", "[-]"},
      {"[,,,,9,,,,]", "[9]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compact_stacked_pins(c.number), c.compact) << c.number;
    expand(c.number, 3, 5);  // checks the compact form against the written one under tight budgets
  }
  // Budgets are met part by part, before a malformed range is seen.
  EXPECT_EQ(expand("[1,,2,,3,x-y]", 2), "error custom count message");
  EXPECT_EQ(expand("[1,,2,x-y]", 2), "[[1,,2,x-y]]");
}

TEST(StackedPins, Budgets) {
  struct Case {
    std::string_view number;
    std::uint64_t items;
    std::uint64_t bytes;
    std::string_view expected;
  } cases[] = {
      {"[1-3]", 3, 3, "[1|2|3]"},
      {"[1-3]", 2, kRoomy, "error custom count message"},
      {"[1-3]", kRoomy, 2, "error expanded pin bytes exceed their limit"},
      {"[9-10]", kRoomy, 3, "[9|10]"},
      {"[9-10]", kRoomy, 2, "error expanded pin bytes exceed their limit"},
      {"[P9-P10]", kRoomy, 5, "[P9|P10]"},
      {"[P9-P10]", kRoomy, 4, "error expanded pin bytes exceed their limit"},
      {"[1,2]", 1, kRoomy, "error custom count message"},
      {"[ab,c]", kRoomy, 2, "error expanded pin bytes exceed their limit"},
      {"7", 0, kRoomy, "error custom count message"},
      {"77", 1, 1, "error expanded pin bytes exceed their limit"},
      {"[3-1]", 0, kRoomy, "error custom count message"},
      {"[3-1]", 1, 4, "error expanded pin bytes exceed their limit"},
      {"[]", 0, 0, "[]"},
      // Every 64-bit value, and nearly every one: sized, never walked.
      {"[0-18446744073709551615]", kRoomy, kRoomy, "error stacked pin range overflows"},
      {"[1-18446744073709551615]", kRoomy, kRoomy, "error expanded pin bytes overflow"},
      {"[0-18446744073709551614]", kRoomy, kRoomy, "error expanded pin bytes overflow"},
      // 1 to 10^18 take 17,888,888,888,888,888,908 digits, which still fit;
      // 1 to 2 * 10^18 take 36,888,888,888,888,888,908, which do not.
      {"[1-1000000000000000000]", UINT64_MAX, 17'888'888'888'888'888'907u, "error expanded pin bytes exceed their limit"},
      {"[1-2000000000000000000]", UINT64_MAX, UINT64_MAX, "error expanded pin bytes overflow"},
      {"[1-100000000000000000]", kRoomy, UINT64_MAX, "error custom count message"},
      {"[1-100000000000000000]", UINT64_MAX, kRoomy, "error expanded pin bytes exceed their limit"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand(c.number, c.items, c.bytes), c.expected) << c.number;
}

// The closed-form size of a range must be the bytes its items really take:
// the exact total passes the byte limit, one byte less fails.
TEST(StackedPins, RangeSizeIsExact) {
  for (std::string_view number : {"[0-9]", "[8-12]", "[95-105]", "[P998-P1001]", "[x0-x0]", "[1,9-10,AB]",
                                  "[99999-100000]", "[A9999999999999999999-A10000000000000000000]"}) {
    auto items = expand_stacked_pins(number, kRoomy, kRoomy, "p", kCount);
    ASSERT_TRUE(items) << number;
    std::uint64_t bytes = 0;
    for (const std::string& item : *items) bytes += item.size();
    EXPECT_TRUE(expand_stacked_pins(number, kRoomy, bytes, "p", kCount)) << number;
    auto short_by_one = expand_stacked_pins(number, kRoomy, bytes - 1, "p", kCount);
    ASSERT_FALSE(short_by_one) << number;
    EXPECT_EQ(short_by_one.error().message, kExpandedPinBytesMessage) << number;
    EXPECT_TRUE(expand_stacked_pins(number, items->size(), kRoomy, "p", kCount)) << number;
    EXPECT_FALSE(expand_stacked_pins(number, items->size() - 1, kRoomy, "p", kCount)) << number;
  }
}

// The item need is where the count error ends: one item fewer fails with
// the count message, the need itself and any larger limit give the
// expansion the largest limit gives.
TEST(StackedPins, ItemNeedIsWhereTheCountErrorEnds) {
  struct Case {
    std::string_view number;
    std::uint64_t bytes;
    std::uint64_t need;
  } cases[] = {
      {"7", kRoomy, 1},
      {"", kRoomy, 1},
      {"77", 1, 1},                 // the count is checked before the bytes
      {"[]", kRoomy, 0},
      {"[ , ]", kRoomy, 0},
      {"[1,1,1]", kRoomy, 3},       // repeats count
      {"[1,2,5-8]", kRoomy, 6},
      {"[1,2,3,x-y]", kRoomy, 3},   // malformed: the items before it are met first
      {"[x-y]", kRoomy, 1},
      {"[ab,c,d]", 2, 2},           // ends at the bytes of its second item
      {"[1,5-8,9]", 3, 5},          // the range's count is met before its bytes
      {"[1,0-18446744073709551615]", kRoomy, 1},  // ends at the range's overflow
      {"[1,1-18446744073709551615]", kRoomy, 1},  // and at its bytes' overflow
      {"[5,0-18446744073709551614]", UINT64_MAX, 1},  // its digits overflow before its count is met
  };
  for (const Case& c : cases) {
    const std::uint64_t need = stacked_pin_item_need(c.number, c.bytes);
    EXPECT_EQ(need, c.need) << c.number;
    const std::string largest = expand(c.number, UINT64_MAX, c.bytes);
    if (need > 0) {
      EXPECT_EQ(expand(c.number, need - 1, c.bytes), "error custom count message") << c.number;
    }
    if (need < UINT64_MAX) {
      EXPECT_EQ(expand(c.number, need, c.bytes), largest) << c.number;
      EXPECT_EQ(expand(c.number, need + 1, c.bytes), largest) << c.number;
    }
  }
}

TEST(StackedPins, SplitSuffix) {
  using Split = std::optional<std::pair<std::string_view, std::uint64_t>>;
  EXPECT_EQ(split_pin_number_suffix("A01"), (Split{{"A", 1}}));
  EXPECT_EQ(split_pin_number_suffix("12"), (Split{{"", 12}}));
  EXPECT_EQ(split_pin_number_suffix("1A"), Split{});
  EXPECT_EQ(split_pin_number_suffix(""), Split{});
  EXPECT_EQ(split_pin_number_suffix("\xD9\xA3" "5"), (Split{{"\xD9\xA3", 5}}));  // Arabic-Indic three is no digit
  EXPECT_EQ(split_pin_number_suffix("18446744073709551615"), (Split{{"", UINT64_MAX}}));
  EXPECT_EQ(split_pin_number_suffix("18446744073709551616"), Split{});
}

}  // namespace
}  // namespace sarvel
