// Dense numbering of distinct points with a union-find forest over the
// numbers. The wire and bus graphs are this shape under their own names and
// point-limit messages.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/core_error.h"
#include "core/schematic_source/coordinates.h"

namespace sarvel {

struct SchematicPointHash {
  std::size_t operator()(const SchematicPoint& p) const noexcept;
};

struct PointGraph {
  std::vector<SchematicPoint> points;  // point n is entry n
  std::vector<std::uint64_t> parents;
  std::vector<std::uint8_t> ranks;
  std::unordered_map<SchematicPoint, std::uint64_t, SchematicPointHash> index;  // lookups only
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
