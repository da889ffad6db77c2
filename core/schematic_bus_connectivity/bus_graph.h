// The bus point graph of one hierarchy occurrence: the points joined along
// buses, in the same shape as the wire graph.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "core/core_error.h"
#include "core/schematic_connectivity/point_graph.h"

namespace sarvel {

inline constexpr std::string_view kBusGraphPointLimitMessage = "schematic bus graph point count exceeds its limit";

struct BusGraph : PointGraph {};

inline std::expected<std::uint64_t, CoreError> intern_bus_point(BusGraph& graph, std::int64_t x, std::int64_t y,
                                                                std::uint64_t limit, std::string_view source_path) {
  return intern_graph_point(graph, x, y, limit, source_path, kBusGraphPointLimitMessage);
}

inline std::optional<std::uint64_t> find_bus_root(BusGraph& graph, std::int64_t x, std::int64_t y) {
  return find_graph_point_root(graph, x, y);
}

inline void union_bus_roots(BusGraph& graph, std::uint64_t a, std::uint64_t b) { union_graph_roots(graph, a, b); }

}  // namespace sarvel
