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

std::vector<std::vector<std::uint64_t>> group_by_root(UnionFind& sets) {
  std::vector<std::vector<std::uint64_t>> groups;
  // By root, its group's position: an input picks which numbers become
  // roots, so a list over all numbers, not a hash table, finds them.
  constexpr std::uint64_t kNoGroup = ~std::uint64_t{0};
  std::vector<std::uint64_t> group_of_root(sets.parent.size(), kNoGroup);
  for (std::uint64_t x = 0; x < sets.parent.size(); ++x) {
    std::uint64_t& group = group_of_root[find_root(sets, x)];
    if (group == kNoGroup) {
      group = groups.size();
      groups.emplace_back();
    }
    groups[group].push_back(x);
  }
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
