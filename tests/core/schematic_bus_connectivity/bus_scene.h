// Bus connectivity inputs made from a SchematicSource the way the design
// inputs stage makes them: one segment per polyline step, the bus points
// interned and joined along each bus.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/schematic_bus/bus_members.h"
#include "core/schematic_bus_connectivity/bus_connectivity.h"

namespace sarvel::testing {

struct BusScene {
  SchematicSource source;
  std::unique_ptr<BusMemberTable> members;  // what the members of the last run refer to
  BusGraph graph;
  SegmentIndex bus_index;
  SegmentIndex wire_index;
};

inline std::vector<Segment> polyline_segments(const std::vector<SchematicPolyline>& polylines) {
  std::vector<Segment> segments;
  for (const SchematicPolyline& line : polylines) {
    for (std::size_t i = 1; i < line.points.size(); ++i) {
      const SchematicPoint a = line.points[i - 1];
      const SchematicPoint b = line.points[i];
      segments.push_back(Segment{a.x, a.y, b.x, b.y, segments.size()});
    }
  }
  return segments;
}

// Fills the graph and both indexes from `scene.source`; false when a limit stops it.
inline bool prepare_bus_scene(BusScene& scene, std::uint64_t limit = 10'000'000) {
  for (const SchematicPolyline& bus : scene.source.buses) {
    std::optional<std::uint64_t> previous;
    for (const SchematicPoint& p : bus.points) {
      auto n = intern_bus_point(scene.graph, p.x, p.y, limit, scene.source.path);
      if (!n) return false;
      if (previous) union_bus_roots(scene.graph, *previous, *n);
      previous = *n;
    }
  }
  auto bus_index = build_segment_index(polyline_segments(scene.source.buses), limit, scene.source.path);
  auto wire_index = build_segment_index(polyline_segments(scene.source.wires), limit, scene.source.path);
  if (!bus_index || !wire_index) return false;
  scene.bus_index = std::move(*bus_index);
  scene.wire_index = std::move(*wire_index);
  return true;
}

inline std::expected<std::vector<BusSubgraph>, CoreError> connect_scene(BusScene& scene, const BusLimits& limits,
                                                                        const DesignBusAliases& aliases) {
  scene.members = std::make_unique<BusMemberTable>(aliases);
  return connect_buses(scene.source, limits, *scene.members, {scene.bus_index, scene.wire_index, scene.graph});
}

}  // namespace sarvel::testing
