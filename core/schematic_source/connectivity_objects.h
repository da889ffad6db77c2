// Records of the electrical drawing objects of one sheet and their point index.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/schematic_source/coordinates.h"

namespace sarvel {

// One wire or one bus.
struct SchematicPolyline {
  std::string uuid;
  std::vector<SchematicPoint> points;
};

inline constexpr SchematicCoordinate kDefaultBusEntrySize = 25'400;  // 2.54 mm

struct SchematicBusEntry {
  std::string uuid;
  SchematicPoint at;
  SchematicPoint size{kDefaultBusEntrySize, kDefaultBusEntrySize};  // second end is at + size
};

// A junction or a no-connect marker.
struct SchematicMarker {
  std::string uuid;
  SchematicPoint at;
};

enum class LabelKind : std::uint8_t {
  Local = 0,         // head "label"
  Global = 1,        // head "global_label"
  Hierarchical = 2,  // head "hierarchical_label"
};

struct SchematicLabel {
  std::string text;
  std::string shape;  // as written; empty (local) or "input" (others) by default
  std::string uuid;
  SchematicPoint at;  // the angle is dropped
  LabelKind kind = LabelKind::Local;
};

// The distinct points of wires, buses, bus-entry ends and junctions, grouped
// by the wires that join them. Groups and their points are ascending.
struct ConnectivityPointIndex {
  std::vector<SchematicPoint> points;
  std::vector<std::vector<SchematicPoint>> groups;
  std::map<SchematicPoint, std::uint64_t> group_of_point;
};

struct ConnectivityObjects {
  std::vector<SchematicPolyline> wires;
  std::vector<SchematicPolyline> buses;
  std::vector<SchematicBusEntry> bus_entries;
  std::vector<SchematicMarker> junctions;
  std::vector<SchematicMarker> no_connects;
  std::vector<SchematicLabel> labels;  // all three kinds, in source order
  ConnectivityPointIndex point_index;
};

// True exactly for the eight heads of connectivity forms.
bool is_connectivity_keyword(std::optional<std::string_view> head);

// "" for a local label, "input" for global and hierarchical labels.
std::string_view default_label_shape(LabelKind kind);

}  // namespace sarvel
