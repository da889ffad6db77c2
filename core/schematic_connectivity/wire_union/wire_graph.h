// The wire point graph of one hierarchy occurrence: every point that is
// electrically one wire net inside the sheet ends in one set.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "core/core_error.h"
#include "core/schematic_connectivity/point_graph.h"

namespace sarvel {

inline constexpr std::string_view kWireGraphPointLimitMessage = "schematic wire graph point count exceeds its limit";

struct WireGraph : PointGraph {};

inline std::expected<std::uint64_t, CoreError> intern_wire_point(WireGraph& graph, std::int64_t x, std::int64_t y,
                                                                 std::uint64_t limit, std::string_view source_path) {
  return intern_graph_point(graph, x, y, limit, source_path, kWireGraphPointLimitMessage);
}

inline std::optional<std::uint64_t> find_wire_root(WireGraph& graph, std::int64_t x, std::int64_t y) {
  return find_graph_point_root(graph, x, y);
}

inline void union_wire_roots(WireGraph& graph, std::uint64_t a, std::uint64_t b) { union_graph_roots(graph, a, b); }

// Joins two points when both are in the graph; otherwise does nothing.
inline void union_wire_points(WireGraph& graph, SchematicPoint p, SchematicPoint q) {
  const auto a = find_graph_point(graph, p.x, p.y);
  const auto b = find_graph_point(graph, q.x, q.y);
  if (a && b) union_graph_roots(graph, *a, *b);
}

}  // namespace sarvel
