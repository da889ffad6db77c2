// A bounding-box tree over the straight segments of one occurrence's wires,
// buses or bus entries, answering which segments pass through a point. Every
// on-segment test is exact on 128-bit integers, every query counts its work,
// and the build counts its nodes.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/core_error.h"
#include "core/schematic_connectivity/connectivity_context.h"
#include "core/schematic_connectivity/net_driver.h"
#include "core/schematic_connectivity/wire_union/wire_graph.h"

namespace sarvel {

inline constexpr std::string_view kSegmentIndexNodeLimitMessage =
    "schematic segment index node count exceeds its limit";
inline constexpr std::string_view kSegmentQueryWorkLimitMessage = "schematic segment query work exceeds its limit";
inline constexpr std::string_view kSegmentQueryWorkOverflowMessage = "schematic segment query work overflows";
inline constexpr std::string_view kSegmentCrossProductMessage = "segment cross product overflows";

// Leaves hold at most this many segments.
inline constexpr std::uint64_t kSegmentLeafCapacity = 8;

struct Segment {
  std::int64_t x1 = 0;
  std::int64_t y1 = 0;
  std::int64_t x2 = 0;
  std::int64_t y2 = 0;
  std::uint64_t index = 0;  // the caller's number; split tie-break and lowest-segment answer

  friend bool operator==(const Segment&, const Segment&) = default;
};

enum class SegmentIndexNodeKind : std::uint8_t { Leaf, Branch };

struct SegmentIndexNode {
  SegmentIndexNodeKind kind = SegmentIndexNodeKind::Leaf;
  std::uint64_t first = 0;   // leaf: start position in segments; branch: left child
  std::uint64_t second = 0;  // leaf: end position (exclusive); branch: right child
  std::int64_t min_x = 0;
  std::int64_t min_y = 0;
  std::int64_t max_x = 0;
  std::int64_t max_y = 0;

  std::uint64_t start() const { return first; }
  std::uint64_t end() const { return second; }
  std::uint64_t left() const { return first; }
  std::uint64_t right() const { return second; }
};

struct SegmentIndex {
  std::optional<std::uint64_t> root;     // absent over no segment
  std::vector<Segment> segments;         // reordered by the build
  std::vector<SegmentIndexNode> nodes;   // pre-order: root 0, left subtree before right
  std::string source_path;
  std::uint64_t node_limit = 0;
};

// Takes the segments over. Nodes are counted against `node_limit` before each
// is made; no segment builds an index without a root and without any check.
std::expected<SegmentIndex, CoreError> build_segment_index(std::vector<Segment> segments, std::uint64_t node_limit,
                                                           std::string_view source_path);

// T-connections: a point strictly inside a segment is joined with both of its
// endpoints in the wire graph (points missing from the graph are not joined).
// Work goes to the context's wire_query_work.
std::expected<void, CoreError> query_segment_index(ConnectivityContext& context, WireGraph& graph, std::int64_t x,
                                                   std::int64_t y, const SegmentIndex& index);

// True at the first segment through the point, endpoints included.
std::expected<bool, CoreError> point_on_any_segment(const SegmentIndex& index, std::int64_t x, std::int64_t y,
                                                    std::uint64_t& work, std::uint64_t work_limit);

// Of every segment through the point, endpoints included, the one with the
// lowest index.
std::expected<std::optional<Segment>, CoreError> lowest_segment_at_point(const SegmentIndex& index, std::int64_t x,
                                                                         std::int64_t y, std::uint64_t& work,
                                                                         std::uint64_t work_limit);

// Every driver position against the wire index, then the bus index, then the
// bus-entry index.
std::expected<void, CoreError> query_segment_indexes(ConnectivityContext& context, WireGraph& graph,
                                                     const std::vector<NetDriver>& drivers,
                                                     const SegmentIndex& bus_index, const SegmentIndex& wire_index,
                                                     const SegmentIndex& bus_entry_index);

// The exact on-segment test, endpoints included; an error when a cross
// product does not fit in 128 signed bits.
std::expected<bool, CoreError> point_on_segment(const Segment& segment, std::int64_t x, std::int64_t y,
                                                std::string_view source_path);

}  // namespace sarvel
