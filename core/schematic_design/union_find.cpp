#include "core/schematic_design/union_find.h"

#include "core/budget.h"
#include "core/core_result.h"

namespace sarvel {

UnionFind new_union_find(std::uint64_t count) {
  UnionFind sets;
  sets.parent.resize(count);
  for (std::uint64_t i = 0; i < count; ++i) sets.parent[i] = i;
  sets.rank.assign(count, 0);
  return sets;
}

RootGroups group_by_root(UnionFind& sets) {
  RootGroups groups;
  const std::uint64_t count = sets.parent.size();
  if (count == 0) return groups;
  // By root, its group's position: an input picks which numbers become
  // roots, so a list over all numbers, not a hash table, finds them.
  constexpr std::uint64_t kNoGroup = ~std::uint64_t{0};
  std::vector<std::uint64_t> group_of_root(count, kNoGroup);
  // First the size of each group, in the order of its smallest element ...
  for (std::uint64_t x = 0; x < count; ++x) {
    std::uint64_t& group = group_of_root[find_root(sets, x)];
    if (group == kNoGroup) {
      group = groups.bounds.size();
      groups.bounds.push_back(0);
    }
    ++groups.bounds[group];
  }
  // ... then where each starts, and each element in its place, ascending.
  std::uint64_t start = 0;
  for (std::uint64_t& bound : groups.bounds) {
    const std::uint64_t size = bound;
    bound = start;
    start += size;
  }
  groups.bounds.push_back(start);
  groups.elements.resize(count);
  std::vector<std::uint64_t> next(groups.bounds.begin(), groups.bounds.end() - 1);
  for (std::uint64_t x = 0; x < count; ++x) groups.elements[next[group_of_root[find_root(sets, x)]]++] = x;
  return groups;
}

std::expected<void, CoreError> union_counted(UnionFind& sets, std::uint64_t& work, std::uint64_t limit,
                                             std::optional<std::string_view> source_path, std::uint64_t a,
                                             std::uint64_t b) {
  SARVEL_TRY(charge_budget(work, 1, limit, source_path, kDesignUnionWorkOverflowMessage, kDesignUnionWorkLimitMessage));
  union_by_rank(sets, a, b);
  return {};
}

}  // namespace sarvel
