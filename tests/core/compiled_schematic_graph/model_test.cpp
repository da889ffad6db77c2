#include "core/compiled_schematic_graph/model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace sarvel {
namespace {

TEST(RetainedStringBudgetTest, ChargesUpToTheLimitAndNeverPast) {
  struct Case {
    std::uint64_t used, limit;
    std::initializer_list<std::uint64_t> counts;
    std::string error;  // empty: the charge passes
    std::uint64_t used_after;
  } cases[] = {
      {93, 93, {}, "", 93},
      {93, 100, {1, 2, 4}, "", 100},
      {93, 100, {1, 2, 5}, "ResourceLimit: compiled graph retained string bytes exceed their limit", 93},
      {10, UINT64_MAX, {UINT64_MAX - 10}, "", UINT64_MAX},
      // The overflow is found even though a later count would have been zero.
      {10, UINT64_MAX, {UINT64_MAX - 9, 0}, "ResourceLimit: compiled graph retained string bytes overflow", 10},
  };
  for (const Case& c : cases) {
    RetainedStringBudget budget{c.used, c.limit};
    auto r = check_graph_string_budget(budget, c.counts);
    EXPECT_EQ(r ? "" : r.error().display(), c.error);
    EXPECT_EQ(budget.used, c.used_after);
  }
  EXPECT_EQ(RetainedStringBudget{}.used, 93u);
}

// Blocks of 16, 32, ... 4096 rows hold the first 8,176 rows, then 4,096
// rows each: every row read back where it was made, and rows adjacent
// within each block, over four blocks past the growing ones.
TEST(RowTableTest, RowsKeepTheirPlacePastTheGrowingBlocks) {
  constexpr std::size_t kRows = 8176 + 3 * 4096 + 5;
  std::vector<std::size_t> block_starts;
  for (std::size_t start = 0, rows = 16; start < kRows; start += rows, rows = std::min<std::size_t>(rows * 2, 4096)) {
    block_starts.push_back(start);
  }
  ASSERT_EQ(block_starts.back(), 8176u + 3 * 4096);

  RowTable<std::uint64_t> table;
  std::vector<const std::uint64_t*> made;
  for (std::uint64_t i = 0; i < kRows; ++i) made.push_back(&table.emplace_back(i));
  ASSERT_EQ(table.size(), kRows);

  // The first index that breaks a rule, or kRows.
  const auto first_bad = [&](auto bad) {
    std::size_t i = 0;
    while (i < kRows && !bad(i)) ++i;
    return i;
  };
  EXPECT_EQ(first_bad([&](std::size_t i) { return table[i] != i || &table[i] != made[i]; }), kRows);
  EXPECT_EQ(first_bad([&](std::size_t i) {
              const bool starts_block = std::ranges::binary_search(block_starts, i);
              return i > 0 && !starts_block && made[i] != made[i - 1] + 1;
            }),
            kRows);
}

}  // namespace
}  // namespace sarvel
