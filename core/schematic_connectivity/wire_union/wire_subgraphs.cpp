#include "core/schematic_connectivity/wire_union/wire_subgraphs.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "core/core_result.h"
#include "core/schematic_bus/bus_grammar.h"

namespace sarvel {
namespace {

constexpr std::uint64_t kNoSlot = std::numeric_limits<std::uint64_t>::max();

CoreError schematic_error(const ConnectivityContext& context, std::string_view message) {
  return make_core_error(CoreErrorKind::Schematic, context.source.path, message);
}

CoreError limit_error(const ConnectivityContext& context, std::string_view message) {
  return make_core_error(CoreErrorKind::ResourceLimit, context.source.path, message);
}

// The texts of one kind that a group gathers; repeats are dropped when the
// list is retained.
struct TextList {
  std::vector<std::string_view> texts;
  void add(std::string_view text) {
    if (!text.empty()) texts.push_back(text);
  }
};

// Everything attached to one root before its subgraph is made.
struct Group {
  std::vector<SchematicPoint> points;
  std::vector<PinRecord> pins;
  std::vector<NetDriver> drivers;
  TextList wires;
  TextList junctions;
};

std::string pin_candidate_name(const PinRecord& pin) {
  if (pin.is_power && !pin.driver_name.empty()) return pin.driver_name;
  std::string name;
  name.reserve(pin.reference.size() + 1 + pin.number.size());
  name += pin.reference;
  name += '-';
  name += pin.number;
  return name;
}

}  // namespace

void link_label_by_name(LabelRootMap& names, WireGraph& graph, std::string_view text, std::int64_t x,
                        std::int64_t y) {
  if (text.empty()) return;
  const auto root = find_wire_root(graph, x, y);
  if (!root) return;
  auto [entry, inserted] = names.try_emplace(std::string(text), *root);
  if (!inserted) union_wire_roots(graph, entry->second, *root);
}

void join_labels_by_name(WireGraph& graph, const std::vector<NetDriver>& drivers,
                         const std::vector<PinRecord>& pins) {
  LabelRootMap names;
  for (const NetDriver& driver : drivers) {
    if (driver.kind == kLocalLabelDriver || driver.kind == kHierarchicalLabelDriver) {
      link_label_by_name(names, graph, driver.name, driver.x, driver.y);
    }
  }
  for (const PinRecord& pin : pins) {
    if (pin.is_power && !pin.driver_name.empty()) link_label_by_name(names, graph, pin.driver_name, pin.x, pin.y);
  }
}

void join_bus_tap_labels(WireGraph& graph, const std::vector<NetDriver>& drivers,
                         const std::vector<BusSubgraph>& buses) {
  std::unordered_map<std::uint64_t, std::string> first_label;
  for (const NetDriver& driver : drivers) {
    if (driver.kind != kLocalLabelDriver) continue;
    const auto root = find_wire_root(graph, driver.x, driver.y);
    if (root && !first_label.contains(*root)) first_label.emplace(*root, unescape_slash(driver.name));
  }
  for (const BusSubgraph& bus : buses) {
    if (bus.members.empty()) continue;
    std::unordered_set<std::string> members;
    for (const std::string& member : bus.members) members.insert(unescape_slash(member));
    std::unordered_map<std::string_view, std::uint64_t> tapped;
    for (const SchematicPoint& tap : bus.taps) {
      const auto root = find_wire_root(graph, tap.x, tap.y);
      if (!root) continue;
      const auto label = first_label.find(*root);
      if (label == first_label.end() || !members.contains(label->second)) continue;
      auto [entry, inserted] = tapped.try_emplace(label->second, *root);
      if (!inserted) union_wire_roots(graph, *root, entry->second);
    }
  }
}

void keep_preferred_candidate(std::optional<NameCandidate>& preferred, NameCandidate candidate) {
  if (!preferred) {
    preferred = std::move(candidate);
    return;
  }
  const NameCandidate& p = *preferred;
  bool replace = false;
  if (candidate.rank != p.rank) {
    replace = candidate.rank > p.rank;
  } else if (candidate.implicit_power != p.implicit_power) {
    replace = !candidate.implicit_power;
  } else if (candidate.name != p.name) {
    replace = candidate.name < p.name;
  } else {
    replace = candidate.ordinal < p.ordinal;
  }
  if (replace) preferred = std::move(candidate);
}

std::expected<void, CoreError> retain_connectivity_strings(ConnectivityContext& context,
                                                           std::vector<std::string>& target,
                                                           const std::vector<std::string_view>& texts) {
  std::unordered_set<std::string_view> present(target.begin(), target.end());
  std::vector<std::string_view> fresh;
  std::uint64_t bytes = 0;
  for (std::string_view text : texts) {
    if (!present.insert(text).second) continue;
    if (text.size() > std::numeric_limits<std::uint64_t>::max() - bytes) {
      return std::unexpected(limit_error(context, kConnectivityStringBytesOverflowMessage));
    }
    bytes += text.size();
    fresh.push_back(text);
  }
  SARVEL_TRY(charge_connectivity_strings(context, bytes));
  target.reserve(target.size() + fresh.size());
  for (std::string_view text : fresh) target.emplace_back(text);
  return {};
}

std::expected<std::vector<WireSubgraph>, CoreError> build_wire_subgraphs(ConnectivityContext& context,
                                                                         WireGraph& graph,
                                                                         std::vector<PinRecord> pins,
                                                                         std::vector<NetDriver> drivers) {
  const std::uint64_t count = graph.points.size();
  if (count > context.limits.max_retained_subgraph_points) {
    return std::unexpected(limit_error(context, kRetainedSubgraphPointsMessage));
  }
  // Every root is its own parent once each point has been found, so the roots
  // counted here are the groups, numbered in ascending root order.
  std::uint64_t roots = 0;
  for (std::uint64_t n = 0; n < count; ++n) {
    if (find_graph_root(graph, n) != n) continue;
    if (roots == context.limits.max_wire_subgraphs) {
      return std::unexpected(limit_error(context, kWireSubgraphCountMessage));
    }
    ++roots;
  }
  std::vector<std::uint64_t> slot_of(count, kNoSlot);
  std::vector<Group> groups(roots);
  {
    std::uint64_t next = 0;
    for (std::uint64_t n = 0; n < count; ++n) {
      if (graph.parents[n] == n) slot_of[n] = next++;
    }
  }
  const auto slot_at = [&](std::int64_t x, std::int64_t y) -> std::uint64_t {
    const auto root = find_wire_root(graph, x, y);
    return root ? slot_of[*root] : kNoSlot;
  };

  for (PinRecord& pin : pins) {
    const std::uint64_t slot = slot_at(pin.x, pin.y);
    if (slot == kNoSlot) return std::unexpected(schematic_error(context, kPinRootMissingMessage));
    groups[slot].pins.push_back(std::move(pin));
  }
  for (NetDriver& driver : drivers) {
    const std::uint64_t slot = slot_at(driver.x, driver.y);
    if (slot == kNoSlot) return std::unexpected(schematic_error(context, kLabelRootMissingMessage));
    groups[slot].drivers.push_back(std::move(driver));
  }
  std::unordered_set<SchematicPoint, SchematicPointHash> no_connects;
  for (const SchematicMarker& marker : context.source.no_connects) no_connects.insert(marker.at);

  for (const SchematicPolyline& wire : context.source.wires) {
    if (wire.points.empty()) continue;
    const std::uint64_t slot = slot_at(wire.points.front().x, wire.points.front().y);
    if (slot != kNoSlot) groups[slot].wires.add(wire.uuid);
  }
  for (const SchematicMarker& junction : context.source.junctions) {
    const std::uint64_t slot = slot_at(junction.at.x, junction.at.y);
    if (slot != kNoSlot) groups[slot].junctions.add(junction.uuid);
  }

  std::vector<WireSubgraph> subgraphs(roots);
  for (std::uint64_t slot = 0; slot < roots; ++slot) {
    SARVEL_TRY(retain_connectivity_strings(context, subgraphs[slot].wire_uuids, groups[slot].wires.texts));
    if (auto kept =
            retain_connectivity_strings(context, subgraphs[slot].junction_uuids, groups[slot].junctions.texts);
        !kept) {
      return std::unexpected(std::move(kept.error()));
    }
  }
  for (std::uint64_t n = 0; n < count; ++n) {
    groups[slot_of[find_graph_root(graph, n)]].points.push_back(graph.points[n]);
  }

  for (std::uint64_t slot = 0; slot < roots; ++slot) {
    Group& group = groups[slot];
    WireSubgraph& subgraph = subgraphs[slot];
    std::sort(group.points.begin(), group.points.end());

    TextList labels;
    TextList hierarchical;
    TextList sheet_pins;
    TextList power_symbols;
    for (const NetDriver& driver : group.drivers) {
      if (driver.kind == kLocalLabelDriver || driver.kind == kGlobalLabelDriver) {
        labels.add(driver.source_key);
      } else if (driver.kind == kHierarchicalLabelDriver) {
        hierarchical.add(driver.source_key);
      } else if (driver.kind == kSheetPinDriver) {
        sheet_pins.add(driver.source_key);
      }
    }
    for (const PinRecord& pin : group.pins) {
      if (pin.is_power && pin.reference.starts_with('#')) power_symbols.add(pin.symbol_uuid);
    }
    for (auto [target, list] : {std::pair{&subgraph.sheet_pin_keys, &sheet_pins},
                                {&subgraph.hierarchical_label_uuids, &hierarchical},
                                {&subgraph.label_uuids, &labels},
                                {&subgraph.power_symbol_uuids, &power_symbols}}) {
      SARVEL_TRY(retain_connectivity_strings(context, *target, list->texts));
    }

    std::optional<NameCandidate> preferred;
    const std::uint64_t driver_count = group.drivers.size();
    for (std::uint64_t i = 0; i < driver_count; ++i) {
      const NetDriver& driver = group.drivers[i];
      keep_preferred_candidate(preferred, {driver.name, i, false, driver.kind, driver.rank});
    }
    for (std::uint64_t i = 0; i < group.pins.size(); ++i) {
      const PinRecord& pin = group.pins[i];
      keep_preferred_candidate(preferred,
                               {pin_candidate_name(pin), driver_count + i, pin.implicit_power, pin.kind, pin.rank});
    }
    SARVEL_TRY(charge_connectivity_strings(context, preferred ? preferred->name.size() : 0));
    subgraph.no_connect = std::any_of(group.points.begin(), group.points.end(),
                                      [&](const SchematicPoint& p) { return no_connects.contains(p); });
    if (preferred) {
      subgraph.driver_name = std::move(preferred->name);
      subgraph.driver_kind = preferred->kind;
      subgraph.driver_rank = preferred->rank;
    }
    // The texts above point into the group's records, which move last.
    subgraph.points = std::move(group.points);
    subgraph.pins = std::move(group.pins);
    subgraph.drivers = std::move(group.drivers);
  }
  std::stable_sort(subgraphs.begin(), subgraphs.end(), [](const WireSubgraph& a, const WireSubgraph& b) {
    if (a.driver_name != b.driver_name) return a.driver_name < b.driver_name;
    return a.points.front() < b.points.front();
  });
  return subgraphs;
}

}  // namespace sarvel
