// Disjoint sets over dense element numbers. Two find rules share one union:
// the design's sets halve paths, the point graphs compress them fully. Both
// walk iteratively and allocate nothing.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/core_error.h"

namespace sarvel {

inline constexpr std::string_view kDesignUnionWorkOverflowMessage = "design union work overflows";
inline constexpr std::string_view kDesignUnionWorkLimitMessage = "design union work exceeds its limit";

enum class PathRule : std::uint8_t {
  Halving,          // each visited element skips to its grandparent
  FullCompression,  // every element on the path ends pointing at the root
};

template <PathRule rule>
std::uint64_t find_forest_root(std::vector<std::uint64_t>& parent, std::uint64_t x) {
  if constexpr (rule == PathRule::Halving) {
    while (parent[x] != x) {
      parent[x] = parent[parent[x]];
      x = parent[x];
    }
    return x;
  } else {
    std::uint64_t root = x;
    while (parent[root] != root) root = parent[root];
    while (parent[x] != root) {
      const std::uint64_t next = parent[x];
      parent[x] = root;
      x = next;
    }
    return root;
  }
}

// Finds a's root, then b's; the lower-ranked root goes under the other, and
// on equal ranks b's root goes under a's, whose rank rises (saturating at 255).
template <PathRule rule>
void union_forest_roots(std::vector<std::uint64_t>& parent, std::vector<std::uint8_t>& rank, std::uint64_t a,
                        std::uint64_t b) {
  const std::uint64_t ra = find_forest_root<rule>(parent, a);
  const std::uint64_t rb = find_forest_root<rule>(parent, b);
  if (ra == rb) return;
  if (rank[ra] < rank[rb]) {
    parent[ra] = rb;
    return;
  }
  parent[rb] = ra;
  if (rank[ra] == rank[rb] && rank[ra] != 255) ++rank[ra];
}

struct UnionFind {
  std::vector<std::uint64_t> parent;
  std::vector<std::uint8_t> rank;
};

UnionFind new_union_find(std::uint64_t count);

inline std::uint64_t find_root(UnionFind& sets, std::uint64_t x) {
  return find_forest_root<PathRule::Halving>(sets.parent, x);
}

inline void union_by_rank(UnionFind& sets, std::uint64_t a, std::uint64_t b) {
  union_forest_roots<PathRule::Halving>(sets.parent, sets.rank, a, b);
}

// Element numbers grouped by root, one group after another, each ascending
// and the groups in the order of their smallest element: a group of one
// costs a word and a bound, not a list of its own.
struct RootGroups {
  std::vector<std::uint64_t> elements;
  std::vector<std::uint64_t> bounds;  // where each group starts, then the end

  std::size_t size() const { return bounds.empty() ? 0 : bounds.size() - 1; }
  bool empty() const { return size() == 0; }
  std::span<const std::uint64_t> operator[](std::size_t g) const {
    return std::span(elements).subspan(bounds[g], bounds[g + 1] - bounds[g]);
  }

  class Iterator {
   public:
    Iterator(const RootGroups& groups, std::size_t at) : groups_(&groups), at_(at) {}
    std::span<const std::uint64_t> operator*() const { return (*groups_)[at_]; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    const RootGroups* groups_;
    std::size_t at_;
  };
  Iterator begin() const { return {*this, 0}; }
  Iterator end() const { return {*this, size()}; }
};

// Finds halve paths on the way.
RootGroups group_by_root(UnionFind& sets);

// One unit of work per request, charged even when a and b are already joined;
// the request that finds the counter at the limit fails and joins nothing.
std::expected<void, CoreError> union_counted(UnionFind& sets, std::uint64_t& work, std::uint64_t limit,
                                             std::optional<std::string_view> source_path, std::uint64_t a,
                                             std::uint64_t b);

}  // namespace sarvel
