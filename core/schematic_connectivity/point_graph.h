// Dense numbering of distinct points with a union-find forest over the
// numbers. The wire and bus graphs are this shape under their own names and
// point-limit messages.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "core/core_error.h"
#include "core/schematic_source/coordinates.h"

namespace sarvel {

// Keyed per process: for lookups only, never for an order.
struct SchematicPointHash {
  std::size_t operator()(const SchematicPoint& p) const noexcept;
};

// Point number by point: an open-addressing table of point numbers whose
// keys are the graph's own point list, so a point costs one slot word (its
// number and 32 bits of its hash), not a map node. Lookups only; its order
// is never used.
class PointIndex {
 public:
  // Numbers must fit the lower half of a slot.
  static constexpr std::uint64_t kMaxPoints = 0xFFFFFFFFu - 1;
  static std::uint64_t hash(SchematicPoint point);

  // `hash` is hash(point).
  std::optional<std::uint64_t> find(const std::vector<SchematicPoint>& points, SchematicPoint point,
                                    std::uint64_t hash) const;
  // Records `number` (below kMaxPoints, not yet recorded) of the point whose hash is `hash`.
  void insert(std::uint64_t number, std::uint64_t hash);
  std::uint64_t size() const { return count_; }

 private:
  std::vector<std::uint64_t> slots_;  // hash bits << 32 | point number + 1; 0 is an empty slot
  std::uint64_t count_ = 0;
};

struct PointGraph {
  std::vector<SchematicPoint> points;  // point n is entry n
  std::vector<std::uint64_t> parents;
  std::vector<std::uint8_t> ranks;
  PointIndex index;
  // The number last found or added: symbols stacked at one point ask for it
  // pin after pin, found by one compare rather than a keyed hash. Any
  // number whose point is the one asked is its number, points being
  // distinct.
  mutable std::uint64_t last_number = ~std::uint64_t{0};
};

// The point's number; a new point needs room under `limit`, else
// `limit_message` with `source_path` and the graph unchanged.
std::expected<std::uint64_t, CoreError> intern_graph_point(PointGraph& graph, std::int64_t x, std::int64_t y,
                                                           std::uint64_t limit, std::string_view source_path,
                                                           std::string_view limit_message);

std::optional<std::uint64_t> find_graph_point(const PointGraph& graph, std::int64_t x, std::int64_t y);

// Root of point number n, compressing its path fully.
std::uint64_t find_graph_root(PointGraph& graph, std::uint64_t n);

// Root of the point's set, or none when the point was never added (it is not added).
std::optional<std::uint64_t> find_graph_point_root(PointGraph& graph, std::int64_t x, std::int64_t y);

void union_graph_roots(PointGraph& graph, std::uint64_t a, std::uint64_t b);

}  // namespace sarvel
