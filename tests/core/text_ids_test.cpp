#include "core/text_ids.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace sarvel {
namespace {

// Each text is its own copy, so that no two pairs share a view: equal
// pairs are found by their bytes alone.
TEST(DistinctPairs, CountsPairsOfEqualBytesOnceInEachGroup) {
  const std::string long_a(40, 'r');
  const std::string long_b = long_a.substr(1) + "s";  // the same size, one byte apart at the end
  const std::string sixteen(16, 'n');
  const std::string seventeen(17, 'n');
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  const struct {
    std::string_view what;
    Pairs pairs;
    std::size_t count;
  } cases[] = {
      {"none", {}, 0},
      {"one", {{"U1", "1"}}, 1},
      {"a repeat", {{"U1", "1"}, {"U1", "1"}}, 1},
      {"another number", {{"U1", "1"}, {"U1", "2"}}, 2},
      {"another reference", {{"U1", "1"}, {"U2", "1"}}, 2},
      {"the two texts swapped", {{"U1", "1"}, {"1", "U1"}}, 2},
      {"one text moved across", {{"U1", "1"}, {"U", "11"}}, 2},
      {"empty texts", {{"U1", ""}, {"U1", ""}, {"", "U1"}}, 2},
      {"long, repeated", {{long_a, "1"}, {long_a, "1"}, {"U1", long_a}, {"U1", long_a}}, 2},
      {"long, one byte apart", {{long_a, "1"}, {long_b, "1"}, {"U1", long_a}, {"U1", long_b}}, 4},
      {"at and past the short size", {{sixteen, "1"}, {seventeen, "1"}, {sixteen, "1"}, {seventeen, "1"}}, 2},
  };
  DistinctPairs pairs;
  for (const auto& c : cases) {
    for (const auto& [a, b] : c.pairs) pairs.add(a, b);
    EXPECT_EQ(pairs.take_count(), c.count) << c.what;
  }
}

TEST(DistinctPairs, AViewSeenAgainIsTheSameText) {
  // One long text viewed by many pins, beside a copy of it: both one text.
  const std::string reference(100, 'q');
  const std::string copy = reference;
  std::vector<std::string> numbers;
  for (int i = 0; i < 1000; ++i) numbers.push_back(std::to_string(i % 250));
  DistinctPairs pairs;
  for (const std::string& number : numbers) pairs.add(reference, number);
  for (const std::string& number : numbers) pairs.add(copy, number);
  EXPECT_EQ(pairs.take_count(), 250u);
  pairs.add(copy, numbers.front());
  EXPECT_EQ(pairs.take_count(), 1u);
}

}  // namespace
}  // namespace sarvel
