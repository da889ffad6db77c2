// Rank, tie and path rules of the design's disjoint sets, and the counted union.
#include "core/schematic_design/union_find.h"

#include <gtest/gtest.h>

#include <vector>

namespace sarvel {
namespace {

using Parents = std::vector<std::uint64_t>;

// Copies each span that group_by_root yields into an owned vector, so a whole grouping can be
// compared by value. The order of groups and of the elements within them is kept, so the callers
// check both.
std::vector<Parents> groups_of(UnionFind& sets) {
  std::vector<Parents> out;
  for (std::span<const std::uint64_t> group : group_by_root(sets)) out.emplace_back(group.begin(), group.end());
  return out;
}
using Ranks = std::vector<std::uint8_t>;

TEST(UnionFind, NewSetsAreSingletonsOfRankZero) {
  UnionFind empty = new_union_find(0);
  EXPECT_TRUE(empty.parent.empty());
  EXPECT_TRUE(empty.rank.empty());
  UnionFind sets = new_union_find(3);
  EXPECT_EQ(sets.parent, (Parents{0, 1, 2}));
  EXPECT_EQ(sets.rank, (Ranks{0, 0, 0}));
}

TEST(UnionFind, TieGoesToTheFirstArgumentAndRaisesItsRank) {
  UnionFind sets = new_union_find(2);
  // Both ranks are 0, a tie, so element 0 leads and only its rank rises to 1. The swapped case
  // below shows that argument order decides, not the element number.
  union_by_rank(sets, 0, 1);
  EXPECT_EQ(sets.parent, (Parents{0, 0}));
  EXPECT_EQ(sets.rank, (Ranks{1, 0}));

  UnionFind swapped = new_union_find(2);
  union_by_rank(swapped, 1, 0);
  EXPECT_EQ(swapped.parent, (Parents{1, 1}));
  EXPECT_EQ(swapped.rank, (Ranks{0, 1}));
}

TEST(UnionFind, HigherRankWinsInEitherOrderAndRanksStay) {
  for (bool low_first : {true, false}) {
    // Two hand-built roots with ranks 0 and 2. Hanging the lower tree under the higher one adds no
    // height, so neither rank may change, whichever comes first.
    UnionFind sets{{0, 1}, {0, 2}};
    if (low_first) {
      union_by_rank(sets, 0, 1);
    } else {
      union_by_rank(sets, 1, 0);
    }
    EXPECT_EQ(sets.parent, (Parents{1, 1})) << low_first;
    EXPECT_EQ(sets.rank, (Ranks{0, 2})) << low_first;
  }
}

TEST(UnionFind, RankSaturatesAt255) {
  // A tie would raise the winner to 256, which wraps to 0 in a uint8_t and would make the tallest
  // root look like the lowest. The rank must stay at 255 while the join still happens.
  UnionFind sets{{0, 1}, {255, 255}};
  union_by_rank(sets, 0, 1);
  EXPECT_EQ(sets.parent, (Parents{0, 0}));
  EXPECT_EQ(sets.rank[0], 255);
}

TEST(UnionFind, FourElementsEndUnderZero) {
  UnionFind sets = new_union_find(4);
  union_by_rank(sets, 0, 1);
  union_by_rank(sets, 2, 3);
  // 0 and 2 are both roots of rank 1 here, so this is a second tie: 2 goes under 0 and the rank of
  // 0 reaches 2. Element 3 is then found through 2.
  union_by_rank(sets, 0, 2);
  for (std::uint64_t i = 0; i < 4; ++i) EXPECT_EQ(find_root(sets, i), 0u) << i;
  EXPECT_EQ(sets.rank[0], 2);
}

TEST(UnionFind, FindHalvesThePathWithoutVisitingEveryNode) {
  // The chain is 3 -> 2 -> 1 -> 0. The search points 3 at its grandparent 1 and moves there, so it
  // passes over 2, which keeps its parent 1. Full compression would have left 3 directly under 0.
  UnionFind sets{{0, 0, 1, 2}, {3, 2, 1, 0}};
  EXPECT_EQ(find_root(sets, 3), 0u);
  EXPECT_EQ(sets.parent, (Parents{0, 0, 1, 1}));
}

TEST(UnionFind, CountedUnionChargesEveryRequest) {
  UnionFind sets = new_union_find(3);
  std::uint64_t work = 0;
  // Joining 1 with itself changes no parent but still costs one unit of work.
  ASSERT_TRUE(union_counted(sets, work, 1, "root.vodur_sch", 1, 1));
  EXPECT_EQ(work, 1u);
  // The counter moves to 2 before it is compared with the limit of 1, so a refused request is
  // counted too, and the sets stay as they were.
  auto refused = union_counted(sets, work, 1, "root.vodur_sch", 0, 2);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "design union work exceeds its limit");
  EXPECT_EQ(refused.error().kind, CoreErrorKind::ResourceLimit);
  EXPECT_EQ(refused.error().source_path, "root.vodur_sch");
  EXPECT_EQ(work, 2u);
  EXPECT_EQ(sets.parent, (Parents{0, 1, 2}));  // nothing joined
}

TEST(UnionFind, CountedUnionAtZeroAndAtTheCounterEnd) {
  UnionFind sets = new_union_find(2);
  std::uint64_t work = 0;
  auto first = union_counted(sets, work, 0, std::nullopt, 0, 1);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().message, "design union work exceeds its limit");
  EXPECT_FALSE(first.error().source_path.has_value());
  EXPECT_EQ(work, 1u);

  std::uint64_t full = UINT64_MAX;
  // The counter cannot go up from its largest value, so this is reported as an overflow rather
  // than an exceeded limit, and the counter keeps its value.
  auto overflow = union_counted(sets, full, UINT64_MAX, std::nullopt, 0, 1);
  ASSERT_FALSE(overflow);
  EXPECT_EQ(overflow.error().message, "design union work overflows");
  EXPECT_EQ(full, UINT64_MAX);
}

TEST(UnionFind, CountedUnionJoinsWithinItsBudget) {
  UnionFind sets = new_union_find(2);
  std::uint64_t work = 0;
  ASSERT_TRUE(union_counted(sets, work, 250000, std::nullopt, 1, 0));
  EXPECT_EQ(find_root(sets, 0), 1u);
}

TEST(UnionFind, GroupsFollowTheirSmallestElementNotTheirRoot) {
  UnionFind none = new_union_find(0);
  EXPECT_TRUE(group_by_root(none).empty());
  // Roots 4 and 3 lead the groups of 0 and 1; 2 stays alone.
  UnionFind sets = new_union_find(6);
  // 4 leads 0 and 3 leads 1, both reaching rank 1. Element 5 joins 3 without raising it, and the
  // last call is a tie that 4 wins. Root 4 still comes before the lone 2, because its group holds
  // 0.
  union_by_rank(sets, 4, 0);
  union_by_rank(sets, 3, 1);
  union_by_rank(sets, 3, 5);
  union_by_rank(sets, 4, 3);
  EXPECT_EQ(groups_of(sets), (std::vector<Parents>{{0, 1, 3, 4, 5}, {2}}));
  UnionFind apart = new_union_find(5);
  // Ordering by root would give {2}, {1, 3}, {0, 4}; ordering by smallest element gives the
  // reverse.
  union_by_rank(apart, 4, 0);
  union_by_rank(apart, 3, 1);
  EXPECT_EQ(groups_of(apart), (std::vector<Parents>{{0, 4}, {1, 3}, {2}}));
}

}  // namespace
}  // namespace sarvel
