/*
 * Builds a tree of bounding boxes by splitting the segments in half along the wider side of their
 * box, then answers point queries by descending only into boxes that hold the point. One walk
 * serves all the queries, which differ in what they do at a hit: join points in the wire graph,
 * stop at once, or keep the lowest index. The build reorders the segments so that each leaf is a
 * contiguous range of them, so positions in the list mean nothing to callers and `Segment::index`
 * carries the identity. Work and node limits end a query or build with an error.
 */
#include "core/schematic_segment_index/segment_index.h"

#include <algorithm>
#include <array>

#include "core/budget.h"
#include "core/core_result.h"

namespace sarvel {
namespace {

using Wide = __int128;

struct Box {
  std::int64_t min_x, min_y, max_x, max_y;
};

Box segment_box(const Segment& s) {
  return {std::min(s.x1, s.x2), std::min(s.y1, s.y2), std::max(s.x1, s.x2), std::max(s.y1, s.y2)};
}

// The range must not be empty, since its first segment seeds the box.
Box range_box(const std::vector<Segment>& segments, std::uint64_t start, std::uint64_t end) {
  Box box = segment_box(segments[start]);
  for (std::uint64_t i = start + 1; i < end; ++i) {
    const Box b = segment_box(segments[i]);
    box.min_x = std::min(box.min_x, b.min_x);
    box.min_y = std::min(box.min_y, b.min_y);
    box.max_x = std::max(box.max_x, b.max_x);
    box.max_y = std::max(box.max_y, b.max_y);
  }
  return box;
}

bool inside(std::int64_t x, std::int64_t y, const Box& box) {
  return box.min_x <= x && x <= box.max_x && box.min_y <= y && y <= box.max_y;
}

// A half-open range waiting for its node; `parent` gets the node as its right
// child when `right` is set (a left child is always the node after its parent).
struct BuildTask {
  std::uint64_t start;
  std::uint64_t end;
  std::uint64_t parent;
  bool right;
};

// Halves keep the tree at most 64 levels deep, and a depth-first walk that
// pushes the right child before the left keeps one pending entry per level.
constexpr std::size_t kQueryStackCapacity = 130;

// Visits every segment through (x, y) in traversal order, endpoints included,
// until `on_hit` answers false. Work is counted per node popped and per
// segment examined.
template <class OnHit>
std::expected<void, CoreError> walk_segments_at(const SegmentIndex& index, std::int64_t x, std::int64_t y,
                                                std::uint64_t& work, std::uint64_t work_limit,
                                                std::string_view source_path, OnHit&& on_hit) {
  if (!index.root) return {};
  const auto count_unit = [&] {
    return charge_budget(work, 1, work_limit, source_path, kSegmentQueryWorkOverflowMessage,
                         kSegmentQueryWorkLimitMessage);
  };
  std::array<std::uint64_t, kQueryStackCapacity> stack;
  std::size_t depth = 0;
  stack[depth++] = *index.root;
  while (depth > 0) {
    const SegmentIndexNode& node = index.nodes[stack[--depth]];
    // Charged before the box test, so a node that misses the point still costs one unit.
    SARVEL_TRY(count_unit());
    if (!inside(x, y, Box{node.min_x, node.min_y, node.max_x, node.max_y})) continue;
    if (node.kind == SegmentIndexNodeKind::Branch) {
      stack[depth++] = node.right();
      stack[depth++] = node.left();
      continue;
    }
    for (std::uint64_t i = node.start(); i < node.end(); ++i) {
      SARVEL_TRY(count_unit());
      auto on = point_on_segment(index.segments[i], x, y, source_path);
      if (!on) return std::unexpected(std::move(on.error()));
      // A visitor that answers false ends the walk as a success; the work counted so far stays
      // counted.
      if (*on && !on_hit(index.segments[i])) return {};
    }
  }
  return {};
}

}  // namespace

// Compares the cross products dy * sx and dx * sy, which are equal when the point lies on the
// segment's line. For (0,0)-(4,2), point (2,1) gives 4 and 4, so it is on; (2,2) gives 8 and 4, so
// it is off.
std::expected<bool, CoreError> point_on_segment(const Segment& segment, std::int64_t x, std::int64_t y,
                                                std::string_view source_path) {
  // The line runs past the segment's ends: on (0,0)-(4,2), point (6,3) gives 12 and 12, and only
  // this box test rejects it. It also settles a segment of zero length, where both products are 0.
  if (!inside(x, y, segment_box(segment))) return false;
  const Wide dx = static_cast<Wide>(x) - segment.x1;
  const Wide dy = static_cast<Wide>(y) - segment.y1;
  const Wide sx = static_cast<Wide>(segment.x2) - segment.x1;
  const Wide sy = static_cast<Wide>(segment.y2) - segment.y1;
  Wide left = 0;
  Wide right = 0;
  // A difference of two 64-bit coordinates can need 65 bits, so a product can pass even the signed
  // 128-bit range.
  if (__builtin_mul_overflow(dy, sx, &left) || __builtin_mul_overflow(dx, sy, &right)) {
    return std::unexpected(make_core_error(CoreErrorKind::Schematic, source_path, kSegmentCrossProductMessage));
  }
  return left == right;
}

std::expected<SegmentIndex, CoreError> build_segment_index(std::vector<Segment> segments, std::uint64_t node_limit,
                                                           std::string_view source_path) {
  SegmentIndex index;
  index.segments = std::move(segments);
  index.source_path = std::string(source_path);
  index.node_limit = node_limit;
  if (index.segments.empty()) return index;

  std::vector<Segment>& items = index.segments;
  // The root has no parent; the 0 given here is never used, because the node with id 0 skips the
  // link below.
  std::vector<BuildTask> tasks{{0, items.size(), 0, false}};
  while (!tasks.empty()) {
    const BuildTask task = tasks.back();
    tasks.pop_back();
    if (index.nodes.size() >= node_limit) {
      return std::unexpected(make_core_error(CoreErrorKind::ResourceLimit, source_path, kSegmentIndexNodeLimitMessage));
    }
    const Box box = range_box(items, task.start, task.end);
    const std::uint64_t id = index.nodes.size();
    index.nodes.push_back({SegmentIndexNodeKind::Leaf, task.start, task.end, box.min_x, box.min_y, box.max_x,
                           box.max_y});
    if (id != 0 && task.right) index.nodes[task.parent].second = id;
    const std::uint64_t count = task.end - task.start;
    // The node was pushed as a leaf over its range, so a small range is already finished.
    if (count <= kSegmentLeafCapacity) continue;

    // Widened because the extent of a box can exceed 64 bits. Equal extents split on x.
    const bool on_y = static_cast<Wide>(box.max_y) - box.min_y > static_cast<Wide>(box.max_x) - box.min_x;
    const auto key = [on_y](const Segment& s) {
      // Twice the midpoint, which sorts like the midpoint but loses no half: ends 2 and 5 give 7.
      return on_y ? static_cast<Wide>(s.y1) + s.y2 : static_cast<Wide>(s.x1) + s.x2;
    };
    const auto before = [&key](const Segment& a, const Segment& b) {
      const Wide ka = key(a);
      const Wide kb = key(b);
      // With distinct indexes no two segments tie, so which ones fall in each half does not depend
      // on their incoming order.
      return ka != kb ? ka < kb : a.index < b.index;
    };
    // A split range has at least 9 segments, here 4 on the left and 5 on the right, so neither
    // child is ever empty.
    const std::uint64_t half = count / 2;
    const auto first = items.begin() + static_cast<std::ptrdiff_t>(task.start);
    std::nth_element(first, first + static_cast<std::ptrdiff_t>(half), first + static_cast<std::ptrdiff_t>(count),
                     before);

    // Looked up again by id, as a reference into `nodes` would not survive the push of a later
    // node.
    SegmentIndexNode& node = index.nodes[id];
    node.kind = SegmentIndexNodeKind::Branch;
    node.first = id + 1;  // the left child is built next
    node.second = 0;      // set when the right child is made
    // The last task pushed is taken first, so the left half must go second: its node then gets id
    // + 1, as `first` already claims. The right child's id is known only after the whole left
    // subtree is built.
    tasks.push_back({task.start + half, task.end, id, true});
    tasks.push_back({task.start, task.start + half, id, false});
  }
  index.root = 0;
  return index;
}

// Joins made before an error stay in the graph, so a caller must not take a failed query for one
// that changed nothing.
std::expected<void, CoreError> query_segment_index(ConnectivityContext& context, WireGraph& graph, std::int64_t x,
                                                   std::int64_t y, const SegmentIndex& index) {
  const SchematicPoint point{x, y};
  return walk_segments_at(index, x, y, context.wire_query_work, context.limits.max_wire_query_work,
                          context.source.path, [&](const Segment& s) {
                            const SchematicPoint a{s.x1, s.y1};
                            const SchematicPoint b{s.x2, s.y2};
                            // At an endpoint the point is already one end of the segment, so
                            // nothing is joined here.
                            if (point != a && point != b) {
                              union_wire_points(graph, point, a);
                              union_wire_points(graph, point, b);
                            }
                            return true;
                          });
}

std::expected<bool, CoreError> point_on_any_segment(const SegmentIndex& index, std::int64_t x, std::int64_t y,
                                                    std::uint64_t& work, std::uint64_t work_limit) {
  bool found = false;
  auto walked = walk_segments_at(index, x, y, work, work_limit, index.source_path, [&](const Segment&) {
    found = true;
    // One hit settles the answer, so the walk stops and spends no more work.
    return false;
  });
  if (!walked) return std::unexpected(std::move(walked.error()));
  return found;
}

std::expected<std::optional<Segment>, CoreError> lowest_segment_at_point(const SegmentIndex& index, std::int64_t x,
                                                                         std::int64_t y, std::uint64_t& work,
                                                                         std::uint64_t work_limit) {
  std::optional<Segment> lowest;
  auto walked = walk_segments_at(index, x, y, work, work_limit, index.source_path, [&](const Segment& s) {
    // Tree order is not index order, so every hit has to be compared before the lowest is known.
    if (!lowest || s.index < lowest->index) lowest = s;
    return true;
  });
  if (!walked) return std::unexpected(std::move(walked.error()));
  return lowest;
}

// The parameters come as bus, wire, bus entry, but wires are searched first. All three share one
// type, so swapped arguments would still compile. Every query draws on the same work counter in
// the context.
std::expected<void, CoreError> query_segment_indexes(ConnectivityContext& context, WireGraph& graph,
                                                     const std::vector<NetDriver>& drivers,
                                                     const SegmentIndex& bus_index, const SegmentIndex& wire_index,
                                                     const SegmentIndex& bus_entry_index) {
  for (const NetDriver& driver : drivers) {
    for (const SegmentIndex* index : {&wire_index, &bus_index, &bus_entry_index}) {
      SARVEL_TRY(query_segment_index(context, graph, driver.x, driver.y, *index));
    }
  }
  return {};
}

}  // namespace sarvel
