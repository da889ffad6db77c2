// Records of the electrical drawing objects of one sheet and their point index.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/core_error.h"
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

// Its texts view the sheet's label texts (ConnectivityObjects::label_texts,
// then SchematicSource::label_texts): one block per sheet instead of three
// strings per label.
struct SchematicLabel {
  std::string_view text;
  std::string_view shape;  // as written; empty (local) or "input" (others) by default
  std::string_view uuid;
  SchematicPoint at;  // the angle is dropped
  LabelKind kind = LabelKind::Local;
};

// Point to group position, as one sorted array: a sheet has hundreds of
// thousands of points, and a node per point cost more than the parse.
class PointGroupMap {
 public:
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // The group of `point`, or null.
  const std::uint64_t* find(const SchematicPoint& point) const;
  // The group of a point that is in the map; any other point ends the process.
  std::uint64_t at(const SchematicPoint& point) const;
  // Points must come in ascending order, each once.
  void append(const SchematicPoint& point, std::uint64_t group) { entries_.emplace_back(point, group); }
  void reserve(std::size_t count) { entries_.reserve(count); }

  friend bool operator==(const PointGroupMap&, const PointGroupMap&) = default;

 private:
  std::vector<std::pair<SchematicPoint, std::uint64_t>> entries_;
};

// The distinct points of wires, buses, bus-entry ends and junctions, grouped
// by the wires that join them. Groups and their points are ascending. Built
// when asked for (index_connectivity_points), not kept with the sheet: the
// design stages join the points themselves, and for a sheet of many small
// objects the index weighs several times the text.
struct ConnectivityPointIndex {
  std::vector<SchematicPoint> points;
  std::vector<std::vector<SchematicPoint>> groups;
  PointGroupMap group_of_point;
};

struct ConnectivityObjects {
  std::vector<SchematicPolyline> wires;
  std::vector<SchematicPolyline> buses;
  std::vector<SchematicBusEntry> bus_entries;
  std::vector<SchematicMarker> junctions;
  std::vector<SchematicMarker> no_connects;
  std::vector<SchematicLabel> labels;  // all three kinds, in source order
  std::shared_ptr<const std::string> label_texts;  // what the labels view, sized once
};

// The point index of a sheet's wires, buses, bus entries and junctions.
std::expected<ConnectivityPointIndex, CoreError> index_connectivity_points(
    const std::vector<SchematicPolyline>& wires, const std::vector<SchematicPolyline>& buses,
    const std::vector<SchematicBusEntry>& bus_entries, const std::vector<SchematicMarker>& junctions,
    std::string_view source_path);

// True exactly for the eight heads of connectivity forms.
bool is_connectivity_keyword(std::optional<std::string_view> head);

// "" for a local label, "input" for global and hierarchical labels.
std::string_view default_label_shape(LabelKind kind);

}  // namespace sarvel
