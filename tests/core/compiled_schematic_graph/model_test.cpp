#include "core/compiled_schematic_graph/model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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

}  // namespace
}  // namespace sarvel
