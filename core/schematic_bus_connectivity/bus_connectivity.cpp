/*
 * Turns one occurrence's bus graph into subgraphs, each with its points, taps and drivers. Bus
 * entries go first, since they add points to the shared graph and merge roots; only then are the
 * points grouped by root, and a map from root to subgraph position lets taps and drivers find
 * their bus. Drivers on no bus are kept only if their text names one, and are gathered by name
 * into subgraphs appended after the drawn ones. Label expansion closes the run. One context
 * carries the running counters through all steps, and the first failure ends the run without a
 * result.
 */
#include "core/schematic_bus_connectivity/bus_connectivity.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/budget.h"
#include "core/core_result.h"
#include "core/schematic_bus/bus_expansion.h"
#include "core/schematic_bus/bus_grammar.h"

namespace sarvel {

namespace {

// Both ends of one entry, kept as points and not as a root, because a later entry may still merge
// the root found now.
struct Tap {
  SchematicPoint bus_side;
  SchematicPoint far_side;
};

std::unexpected<CoreError> failure(const BusContext& context, CoreErrorKind kind, std::string_view message) {
  return std::unexpected(make_core_error(kind, context.source_path, message));
}

std::expected<void, CoreError> charge_retained_points(BusContext& context, std::uint64_t points) {
  return charge_budget(context.retained_points, points, context.limits.max_bus_retained_points, context.source_path,
                       kBusRetainedPointOverflowMessage, kBusRetainedPointsMessage);
}

// False on overflow in either axis; `end` is then not a usable point, so callers must drop it.
bool sum_point(SchematicPoint at, SchematicPoint size, SchematicPoint& end) {
  return !__builtin_add_overflow(at.x, size.x, &end.x) && !__builtin_add_overflow(at.y, size.y, &end.y);
}

// Step 1: every bus entry joins the bus at its bus side; its other end is a tap.
std::expected<std::vector<Tap>, CoreError> attach_bus_entries(BusContext& context, const SchematicSource& source,
                                                              const BusConnectivityIndexes& indexes) {
  const std::uint64_t work_limit = context.limits.max_bus_query_work;
  std::vector<Tap> taps;
  for (const SchematicBusEntry& entry : source.bus_entries) {
    // Tested before the entry is handled, and each entry makes one tap: with a limit of 2, the
    // third entry fails.
    if (taps.size() >= context.limits.max_bus_taps) {
      return failure(context, CoreErrorKind::ResourceLimit, kBusTapCountMessage);
    }
    const SchematicPoint start = entry.at;
    SchematicPoint end;
    if (!sum_point(entry.at, entry.size, end)) return failure(context, CoreErrorKind::Schematic, kBusEntryEndpointMessage);

    auto start_on_bus = point_on_any_segment(indexes.bus_index, start.x, start.y, context.query_work, work_limit);
    if (!start_on_bus) return std::unexpected(std::move(start_on_bus.error()));
    auto end_on_bus = point_on_any_segment(indexes.bus_index, end.x, end.y, context.query_work, work_limit);
    if (!end_on_bus) return std::unexpected(std::move(end_on_bus.error()));
    bool start_on_wire = false;
    bool end_on_wire = false;
    // Wires matter only when both ends touch a bus; in the other cases the bus tests settle the
    // side, and no query work is spent on wires.
    if (*start_on_bus && *end_on_bus) {
      auto on_start = point_on_any_segment(indexes.wire_index, start.x, start.y, context.query_work, work_limit);
      if (!on_start) return std::unexpected(std::move(on_start.error()));
      auto on_end = point_on_any_segment(indexes.wire_index, end.x, end.y, context.query_work, work_limit);
      if (!on_end) return std::unexpected(std::move(on_end.error()));
      start_on_wire = *on_start;
      end_on_wire = *on_end;
    }
    bool bus_side_is_start = false;
    if (*start_on_bus && !*end_on_bus) bus_side_is_start = true;
    // With both ends on a bus, the start is the bus side unless it alone touches a wire. Wire at
    // the start only: the end is the bus side and the start becomes the tap. Wire at both ends or
    // at neither: the start stays the bus side. When the start is on no bus, the end is taken.
    if (*start_on_bus && *end_on_bus) bus_side_is_start = !(start_on_wire && !end_on_wire);
    const SchematicPoint bus_side = bus_side_is_start ? start : end;
    const SchematicPoint far_side = bus_side_is_start ? end : start;

    // The bus side gets a point in the graph even when no segment lies under it, so the tap's root
    // can be looked up later.
    auto point = intern_bus_point(indexes.graph, bus_side.x, bus_side.y, context.limits.max_bus_graph_points,
                                  context.source_path);
    if (!point) return std::unexpected(std::move(point.error()));
    auto segment = lowest_segment_at_point(indexes.bus_index, bus_side.x, bus_side.y, context.query_work, work_limit);
    if (!segment) return std::unexpected(std::move(segment.error()));
    if (*segment) {
      // The bus side may lie in the middle of a segment, so it is joined to the segment's first
      // end, which stands for the whole segment.
      auto first = intern_bus_point(indexes.graph, (*segment)->x1, (*segment)->y1,
                                    context.limits.max_bus_graph_points, context.source_path);
      if (!first) return std::unexpected(std::move(first.error()));
      union_bus_roots(indexes.graph, *point, *first);
    }
    taps.push_back(Tap{bus_side, far_side});
  }
  return taps;
}

// Counts one driver of `count` so far and charges its name and uuid to the
// context's retained string bytes.
std::expected<void, CoreError> charge_bus_driver(BusContext& context, std::uint64_t& count, std::string_view name,
                                                 std::string_view uuid) {
  if (count >= context.limits.max_bus_drivers) {
    return failure(context, CoreErrorKind::ResourceLimit, kBusDriverCountMessage);
  }
  std::uint64_t bytes = 0;
  if (__builtin_add_overflow(name.size(), uuid.size(), &bytes)) {
    return failure(context, CoreErrorKind::ResourceLimit, kBusDriverBytesOverflowMessage);
  }
  SARVEL_TRY(charge_bus_retained_strings(context, bytes));
  // Raised only after the bytes were accepted, so the count covers just the drivers that were
  // charged.
  ++count;
  return {};
}

}  // namespace

std::expected<std::vector<BusSubgraph>, CoreError> connect_buses(const SchematicSource& source,
                                                                 const BusLimits& limits, BusMemberTable& members,
                                                                 const BusConnectivityIndexes& indexes) {
  BusContext context{source.path, members, limits};
  // A reference into the indexes, so the points and merges made by the bus entries are seen here.
  BusGraph& graph = indexes.graph;

  auto taps = attach_bus_entries(context, source, indexes);
  if (!taps) return std::unexpected(std::move(taps.error()));
  // Charged after the entries are attached, so the points they added are counted too.
  SARVEL_TRY(charge_retained_points(context, graph.points.size()));

  // Group the points by root (ordered by root), then order the groups by
  // their smallest point.
  std::map<std::uint64_t, std::vector<SchematicPoint>> groups;
  for (std::uint64_t n = 0; n < graph.points.size(); ++n) {
    const std::uint64_t root = find_graph_root(graph, n);
    auto found = groups.find(root);
    if (found == groups.end()) {
      // Only a new root can break the limit; further points of a known root always join their
      // group.
      if (groups.size() >= limits.max_bus_subgraphs) {
        return failure(context, CoreErrorKind::ResourceLimit, kBusSubgraphCountMessage);
      }
      found = groups.emplace(root, std::vector<SchematicPoint>{}).first;
    }
    found->second.push_back(graph.points[n]);
  }
  std::vector<std::pair<std::uint64_t, std::vector<SchematicPoint>>> ordered;
  ordered.reserve(groups.size());
  for (auto& [root, points] : groups) {
    // Sorting first puts the smallest point at the front, which the ordering of the groups below
    // reads. No group is empty, as each is made together with its first point.
    std::sort(points.begin(), points.end());
    ordered.emplace_back(root, std::move(points));
  }
  // Root 0 with (5,0) and (9,0) and root 3 with (1,2): root 3 comes first, since (1,2) is smaller
  // than (5,0), and becomes subgraph 0.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a.second.front() < b.second.front(); });
  std::vector<BusSubgraph> subgraphs;
  subgraphs.reserve(ordered.size());
  // Point numbers follow the source's order, so an input picks the roots.
  std::unordered_map<std::uint64_t, std::size_t, KeyedWordHash> subgraph_of_root;
  for (auto& [root, points] : ordered) {
    // The size before the push is the position the subgraph is about to get. Positions are kept,
    // not pointers, because floating buses still grow the vector.
    subgraph_of_root.emplace(root, subgraphs.size());
    BusSubgraph subgraph;
    subgraph.points = std::move(points);
    subgraphs.push_back(std::move(subgraph));
  }

  // Roots are final by now, so each tap lands on the merged bus. Taps follow entry order within a
  // subgraph.
  for (const Tap& tap : *taps) {
    const std::optional<std::uint64_t> root = find_bus_root(graph, tap.bus_side.x, tap.bus_side.y);
    if (!root) return failure(context, CoreErrorKind::Schematic, kBusTapRootMessage);
    const auto position = subgraph_of_root.find(*root);
    if (position == subgraph_of_root.end()) return failure(context, CoreErrorKind::Schematic, kBusTapSubgraphMessage);
    subgraphs[position->second].taps.push_back(tap.far_side);
  }

  // The drivers: the labels, a pass per kind, then the sheet pins. All of
  // them are counted and charged first, then each is made and attached in
  // turn: only those on a bus or naming one are kept, where a list of them
  // all stood beside the sheet's labels.
  struct LabelPass {
    LabelKind label;
    BusDriverKind kind;
    std::uint8_t rank;
  };
  // The order of the passes sets the sequence numbers, not the precedence: rank is compared first,
  // and sequence only separates drivers of equal rank and name.
  constexpr LabelPass kLabelPasses[] = {
      {LabelKind::Local, BusDriverKind::LocalLabel, kBusLocalLabelRank},
      {LabelKind::Global, BusDriverKind::GlobalLabel, kBusGlobalLabelRank},
      {LabelKind::Hierarchical, BusDriverKind::HierarchicalLabel, kBusHierarchicalLabelRank},
  };
  // Used twice, for charging and for attaching, so both see the same drivers in the same order.
  // Labels global G, local A, local B and one pin are visited as A, B, G, pin. The first failure
  // from `take` ends the walk.
  const auto each_driver = [&](auto&& take) -> std::expected<void, CoreError> {
    for (const LabelPass& pass : kLabelPasses) {
      for (const SchematicLabel& label : source.labels) {
        if (label.kind != pass.label) continue;
        SARVEL_TRY(take(label.text, label.at, pass.rank, static_cast<std::uint8_t>(pass.kind), label.uuid));
      }
    }
    for (const SchematicSheet& sheet : source.sheets) {
      for (const SheetPin& pin : sheet.pins) {
        SARVEL_TRY(take(pin.name, pin.at, kBusSheetPinRank, static_cast<std::uint8_t>(BusDriverKind::SheetPin),
                        pin.uuid));
      }
    }
    return {};
  };
  std::uint64_t driver_count = 0;
  // Works on views only, so a design over the limits fails before any driver text is copied.
  // Drivers dropped later are charged as well.
  SARVEL_TRY(each_driver([&](std::string_view name, SchematicPoint, std::uint8_t, std::uint8_t,
                             std::string_view uuid) { return charge_bus_driver(context, driver_count, name, uuid); }));

  // Attach each driver to the bus under it; bus names away from buses float.
  std::vector<BusDriver> floating;
  std::uint64_t sequence = 0;
  SARVEL_TRY(each_driver([&](std::string_view name, SchematicPoint at, std::uint8_t rank, std::uint8_t kind,
                             std::string_view uuid) -> std::expected<void, CoreError> {
    // The number is used up even if the driver is then dropped, so kept sequences may have gaps:
    // if the second of three is dropped, 0 and 2 remain.
    BusDriver driver{std::string(name), std::string(uuid), at.x, at.y, sequence++, kind, rank};
    // A driver exactly on a graph point is found without query work; only the others go to the
    // segment index, where the segment's first end gives the root.
    std::optional<std::uint64_t> root = find_bus_root(graph, driver.x, driver.y);
    if (!root) {
      auto segment = lowest_segment_at_point(indexes.bus_index, driver.x, driver.y, context.query_work,
                                             limits.max_bus_query_work);
      if (!segment) return std::unexpected(std::move(segment.error()));
      if (*segment) {
        root = find_bus_root(graph, (*segment)->x1, (*segment)->y1);
        if (!root) return failure(context, CoreErrorKind::Schematic, kBusSegmentRootMessage);
      }
    }
    if (root) {
      const auto position = subgraph_of_root.find(*root);
      if (position == subgraph_of_root.end()) return failure(context, CoreErrorKind::Schematic, kBusSegmentRootMessage);
      // A driver on a bus is attached whatever its text says; the text is tested only for those
      // off every bus.
      subgraphs[position->second].drivers.push_back(std::move(driver));
      return {};
    }
    auto is_bus = lookup_bus_alias_members(context, driver.name);
    if (!is_bus) return std::unexpected(std::move(is_bus.error()));
    if (*is_bus) floating.push_back(std::move(driver));
    return {};
  }));

  // One bus made of equal floating names: its position in `subgraphs`, and the points already
  // added, so that a shared spot is stored once.
  struct FloatingBus {
    std::size_t subgraph = 0;
    std::unordered_set<SchematicPoint, SchematicPointHash> points;
  };
  // The keys are views into the names held by `floating`, so that vector must not change while
  // this map is in use. Names are matched byte for byte.
  std::unordered_map<std::string_view, FloatingBus, KeyedTextHash> floating_by_name;
  // Subgraphs before this position come from the graph and are already sorted.
  const std::size_t first_floating = subgraphs.size();
  for (const BusDriver& floating_driver : floating) {
    const BusDriver* driver = &floating_driver;
    const SchematicPoint at{driver->x, driver->y};
    auto found = floating_by_name.find(driver->name);
    if (found == floating_by_name.end()) {
      // Floating buses count against the same limit as the drawn ones.
      if (subgraphs.size() >= limits.max_bus_subgraphs) {
        return failure(context, CoreErrorKind::ResourceLimit, kBusSubgraphCountMessage);
      }
      SARVEL_TRY(charge_retained_points(context, 1));
      SARVEL_TRY(charge_bus_retained_strings(context, driver->name.size()));
      FloatingBus& bus = floating_by_name[driver->name];
      bus.subgraph = subgraphs.size();
      bus.points.insert(at);
      BusSubgraph subgraph;
      subgraph.points.push_back(at);
      subgraph.drivers.push_back(*driver);
      subgraphs.push_back(std::move(subgraph));
      continue;
    }
    BusSubgraph& subgraph = subgraphs[found->second.subgraph];
    // Three floating labels of one name at (1,1), (1,1) and (4,2) give one subgraph with two
    // points and three drivers; only two points are charged.
    if (found->second.points.insert(at).second) {
      SARVEL_TRY(charge_retained_points(context, 1));
      subgraph.points.push_back(at);
    }
    subgraph.drivers.push_back(*driver);
  }
  // Points were appended in driver order, so they are sorted here to keep the order by (x, y). The
  // floating subgraphs themselves stay in the order their names were first met.
  for (std::size_t i = first_floating; i < subgraphs.size(); ++i) {
    std::sort(subgraphs[i].points.begin(), subgraphs[i].points.end());
  }

  // Has to come last, when every subgraph holds all its drivers, since the choice of a label
  // compares them.
  SARVEL_TRY(expand_bus_labels(context, subgraphs));
  return subgraphs;
}

}  // namespace sarvel
