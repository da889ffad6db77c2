#include "core/schematic_design/union_find.h"

#include <unordered_map>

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
  std::unordered_map<std::uint64_t, std::uint64_t> group_of_root;  // lookups only
  for (std::uint64_t x = 0; x < sets.parent.size(); ++x) {
    const auto [it, inserted] = group_of_root.try_emplace(find_root(sets, x), groups.size());
    if (inserted) groups.emplace_back();
    groups[it->second].push_back(x);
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
