#include "core/schematic_design/design_inputs.h"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>

#include "core/budget.h"
#include "core/core_result.h"
#include "core/schematic_bundle/occurrence_paths.h"
#include "core/schematic_bundle_indexes/component_symbols.h"
#include "core/schematic_bundle_indexes/occurrence_definitions.h"
#include "core/schematic_bus/bus_grammar.h"
#include "core/schematic_bus_connectivity/bus_connectivity.h"
#include "core/schematic_bus_connectivity/bus_graph.h"
#include "core/schematic_connectivity/connectivity_context.h"
#include "core/schematic_connectivity/jumper_pins/jumper_pins.h"
#include "core/schematic_connectivity/label_drivers.h"
#include "core/schematic_connectivity/pin_naming/pin_naming.h"
#include "core/schematic_design/bus_promotion.h"
#include "core/schematic_design/placement_sharing.h"
#include "core/schematic_segment_index/segment_index.h"

namespace sarvel {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

constexpr std::string_view kSegmentCountMessage = "schematic segment count exceeds its limit";
constexpr std::string_view kBusEntrySegmentCountMessage = "schematic bus-entry segment count exceeds its limit";

// The occurrence numbered `number`, when it is at its place.
const HierarchyOccurrence* occurrence_numbered(const SchematicBundle& bundle, std::uint64_t number) {
  if (number == 0 || number > bundle.occurrences.size()) return nullptr;
  const HierarchyOccurrence& occurrence = bundle.occurrences[number - 1];
  return occurrence.id == number ? &occurrence : nullptr;
}

std::expected<SheetPinTargets, CoreError> collect_sheet_pin_targets(
    const SchematicBundle& bundle, const DesignLimits& limits) {
  SheetPinTargets targets;
  std::uint64_t count = 0;
  std::uint64_t bytes = 0;
  for (const HierarchyOccurrence& occurrence : bundle.occurrences) {
    if (!occurrence.parent || !occurrence.sheet_index) continue;
    const HierarchyOccurrence* parent = occurrence_numbered(bundle, *occurrence.parent);
    if (parent == nullptr) {
      return core_failure(CoreErrorKind::ResourceLimit, std::nullopt, "sheet-pin target parent is missing");
    }
    const std::string_view parent_path = occurrence_definition_path(bundle, *parent);
    const SchematicSource* definition = find_schematic_by_path(bundle, parent_path);
    if (definition == nullptr) {
      return core_failure(CoreErrorKind::ResourceLimit, parent_path, "sheet-pin target parent definition is missing");
    }
    if (*occurrence.sheet_index >= definition->sheets.size()) {
      return core_failure(CoreErrorKind::ResourceLimit, parent_path,
                          "sheet-pin target parent sheet index is out of range");
    }
    const SchematicSheet& sheet = definition->sheets[*occurrence.sheet_index];
    if (sheet.on_board) continue;
    std::optional<std::string> sheet_path;  // built at the first pin that needs it
    for (const SheetPin& pin : sheet.pins) {
      auto counted = check_design_count(count, 1, limits.max_sheet_pin_targets, parent_path, "sheet-pin target count");
      if (!counted) return std::unexpected(std::move(counted.error()));
      count = *counted;
      SheetPinTargetEntry& entry = targets[parent->id];
      TextMap& names = pin.uuid.empty() ? entry.by_position[pin.at] : entry.by_uuid;
      const std::string& key = pin.uuid.empty() ? pin.name : pin.uuid;
      if (names.contains(key)) continue;
      if (!sheet_path) sheet_path = occurrence_name_path(bundle, occurrence);
      for (std::uint64_t part : {static_cast<std::uint64_t>(key.size()), static_cast<std::uint64_t>(sheet_path->size())}) {
        if (auto charged = charge_design_bytes(bytes, part, limits.max_sheet_pin_target_string_bytes, parent_path,
                                               "sheet-pin target string bytes");
            !charged) {
          return std::unexpected(std::move(charged.error()));
        }
      }
      names.emplace(key, *sheet_path);
    }
  }
  return targets;
}

// The entry of `name`, made (and counted) when the name is new.
std::expected<DesignBusAliases::iterator, CoreError> alias_entry(DesignBusAliases& aliases, const std::string& name,
                                                                 const DesignLimits& limits,
                                                                 std::optional<std::string_view> source_path) {
  if (auto it = aliases.find(name); it != aliases.end()) return it;
  if (aliases.size() >= limits.max_design_bus_aliases) {
    return core_failure(CoreErrorKind::ResourceLimit, source_path, "design bus alias count exceeds its limit");
  }
  return aliases.emplace(name, std::vector<std::string>()).first;
}

// Every occurrence declares its definition's aliases in turn, so a name
// ends with the members of the last occurrence that declares it. A
// definition met again adds no new name: its names are counted at its
// first occurrence and its members copied once, in the order of the last
// occurrences.
std::expected<DesignBusAliases, CoreError> collect_design_bus_aliases(const SchematicBundle& bundle,
                                                                      const DesignLimits& limits) {
  DesignBusAliases aliases;
  // Keyed by the bundle's own addresses.
  std::unordered_map<const SchematicSource*, std::size_t> last_occurrence;
  for (std::size_t k = 0; k < bundle.occurrences.size(); ++k) {
    const std::string_view path = occurrence_definition_path(bundle, bundle.occurrences[k]);
    const SchematicSource* definition = find_schematic_by_path(bundle, path);
    if (definition == nullptr) {
      return core_failure(CoreErrorKind::Schematic, path, "design bus alias source definition is missing");
    }
    const auto [last, first] = last_occurrence.insert_or_assign(definition, k);
    if (!first) continue;
    for (const SchematicBusAlias& alias : definition->bus_aliases) {
      SARVEL_TRY(alias_entry(aliases, alias.name, limits, definition->path));
    }
  }
  std::vector<std::pair<std::size_t, const SchematicSource*>> by_last;
  by_last.reserve(last_occurrence.size());
  for (const auto& [definition, k] : last_occurrence) by_last.emplace_back(k, definition);
  std::sort(by_last.begin(), by_last.end());
  for (const auto& [k, definition] : by_last) {
    for (const SchematicBusAlias& alias : definition->bus_aliases) aliases.find(alias.name)->second = alias.members;
  }
  for (const ProjectBusAlias& alias : bundle.settings.bus_aliases) {
    auto entry = alias_entry(aliases, alias.name, limits, std::nullopt);
    if (!entry) return std::unexpected(std::move(entry.error()));
    (*entry)->second = alias.members;
  }
  return aliases;
}

bool far_end(const SchematicBusEntry& entry, SchematicPoint& end) {
  return !__builtin_add_overflow(entry.at.x, entry.size.x, &end.x) &&
         !__builtin_add_overflow(entry.at.y, entry.size.y, &end.y);
}

// The running design totals of the occurrence loop.
struct DesignTotals {
  std::uint64_t subgraphs = 0;
  std::uint64_t indexed_coordinates = 0;
  std::uint64_t bus_subgraphs = 0;
  std::uint64_t bus_members = 0;
  std::uint64_t bus_indexed_coordinates = 0;
};

std::expected<void, CoreError> count_into(std::uint64_t& total, std::uint64_t added, std::uint64_t limit,
                                          std::string_view path, std::string_view quantity) {
  auto counted = check_design_count(total, added, limit, path, quantity);
  if (!counted) return std::unexpected(std::move(counted.error()));
  total = *counted;
  return {};
}

// What an occurrence's connectivity takes from its definition alone: the
// wire graph before any pin joins it, the label and sheet-pin drivers, the
// buses, and what finding them charged to the occurrence's counters.
struct DefinitionConnectivity {
  WireGraph graph;
  std::vector<NetDriver> drivers;
  std::uint64_t wire_query_work = 0;
  std::uint64_t retained_string_bytes = 0;
};

std::uint64_t occurrence_sheet_depth(const SchematicBundle& bundle, const HierarchyOccurrence& occurrence) {
  std::string sheet_path;
  append_occurrence_name_path(sheet_path, bundle, occurrence);
  return sheet_depth(sheet_path);
}

// Per definition: its connectivity once its first occurrence built it, and
// the occurrences still to take it (the last one takes it over). What
// derives from its label texts alone is held here for every occurrence.
struct DefinitionEntry {
  std::optional<DefinitionConnectivity> connectivity;
  // How its placements find what they reuse of each other.
  PlacementSharing sharing;
  std::shared_ptr<const std::vector<BusSubgraph>> buses;
  LabelTextFacts label_facts;
  SheetElements elements;  // read in place by every occurrence
  std::uint64_t uses_left = 0;
  // The sheet's labels, released once the connectivity is built when the
  // caller gave the bundle over: nothing else reads them, and a sheet of
  // lone labels otherwise held them beside its subgraphs.
  std::vector<SchematicLabel>* labels = nullptr;
  // The sheet itself, given over the same way: once its last occurrence is
  // connected, the placed symbols that no later stage reads go.
  SchematicSource* sheet = nullptr;
};
using DefinitionCache = std::unordered_map<const SchematicSource*, DefinitionEntry>;

// Wires, buses, bus entries, junctions and labels are the same in every
// occurrence of a sheet: they are joined once per definition, with the
// checks and charges of the first occurrence, which every later one would
// repeat with the same outcome.
std::expected<std::pair<DefinitionConnectivity, std::vector<BusSubgraph>>, CoreError> connect_definition(
    ConnectivityContext& context, BusMemberTable& bus_members, const DesignLimits& limits) {
  const SchematicSource& source = context.source;
  const std::string& path = source.path;
  // Bus segments and the bus graph.
  BusGraph bus_graph;
  std::vector<Segment> bus_segments;
  for (const SchematicPolyline& bus : source.buses) {
    std::optional<std::uint64_t> previous;
    SchematicPoint before{};
    for (const SchematicPoint& p : bus.points) {
      auto n = intern_bus_point(bus_graph, p.x, p.y, limits.max_bus_graph_points, path);
      if (!n) return std::unexpected(std::move(n.error()));
      if (previous && before != p) {
        if (bus_segments.size() >= limits.max_schematic_segments) {
          return core_failure(CoreErrorKind::ResourceLimit, path, kSegmentCountMessage);
        }
        union_bus_roots(bus_graph, *previous, *n);
        bus_segments.push_back({before.x, before.y, p.x, p.y, bus_segments.size()});
      }
      previous = *n;
      before = p;
    }
  }
  // Wire segments, counted together with the bus segments.
  std::vector<Segment> wire_segments;
  const std::uint64_t bus_segment_count = bus_segments.size();
  for (const SchematicPolyline& wire : source.wires) {
    for (std::size_t i = 1; i < wire.points.size(); ++i) {
      const SchematicPoint a = wire.points[i - 1];
      const SchematicPoint b = wire.points[i];
      if (a == b) continue;
      if (wire_segments.size() + bus_segment_count >= limits.max_schematic_segments) {
        return core_failure(CoreErrorKind::ResourceLimit, path, kSegmentCountMessage);
      }
      wire_segments.push_back({a.x, a.y, b.x, b.y, wire_segments.size()});
    }
  }
  auto bus_index = build_segment_index(std::move(bus_segments), limits.max_segment_index_nodes, path);
  if (!bus_index) return std::unexpected(std::move(bus_index.error()));
  const std::uint64_t bus_nodes = bus_index->nodes.size();
  const std::uint64_t wire_node_limit =
      bus_nodes > limits.max_segment_index_nodes ? 0 : limits.max_segment_index_nodes - bus_nodes;
  auto wire_index = build_segment_index(std::move(wire_segments), wire_node_limit, path);
  if (!wire_index) return std::unexpected(std::move(wire_index.error()));

  auto buses = connect_buses(source, bus_limits(limits), bus_members, {*bus_index, *wire_index, bus_graph});
  if (!buses) return std::unexpected(std::move(buses.error()));

  // Bus-entry segments.
  if (source.bus_entries.size() > limits.max_bus_entry_segments) {
    return core_failure(CoreErrorKind::ResourceLimit, path, kBusEntrySegmentCountMessage);
  }
  std::vector<Segment> entry_segments;
  for (const SchematicBusEntry& entry : source.bus_entries) {
    SchematicPoint end;
    if (!far_end(entry, end)) return core_failure(CoreErrorKind::Schematic, path, kBusEntryEndpointMessage);
    if (entry.size.x == 0 && entry.size.y == 0) continue;
    entry_segments.push_back({entry.at.x, entry.at.y, end.x, end.y, entry_segments.size()});
  }
  auto entry_index = build_segment_index(std::move(entry_segments), limits.max_bus_entry_index_nodes, path);
  if (!entry_index) return std::unexpected(std::move(entry_index.error()));

  // The wire graph: wires joined along themselves, bus and bus-entry points alone.
  WireGraph graph;
  for (const SchematicPolyline& wire : source.wires) {
    std::optional<std::uint64_t> previous;
    for (const SchematicPoint& p : wire.points) {
      auto n = intern_wire_point(graph, p.x, p.y, limits.max_wire_graph_points, path);
      if (!n) return std::unexpected(std::move(n.error()));
      if (previous) union_wire_roots(graph, *previous, *n);
      previous = *n;
    }
  }
  for (const SchematicPolyline& bus : source.buses) {
    for (const SchematicPoint& p : bus.points) {
      SARVEL_TRY(intern_wire_point(graph, p.x, p.y, limits.max_wire_graph_points, path));
    }
  }
  for (const SchematicBusEntry& entry : source.bus_entries) {
    SchematicPoint end;
    if (!far_end(entry, end)) return core_failure(CoreErrorKind::Schematic, path, kBusEntryEndpointMessage);
    SARVEL_TRY(intern_wire_point(graph, entry.at.x, entry.at.y, limits.max_wire_graph_points, path));
    SARVEL_TRY(intern_wire_point(graph, end.x, end.y, limits.max_wire_graph_points, path));
  }
  for (const SchematicMarker& junction : source.junctions) {
    SARVEL_TRY(intern_wire_point(graph, junction.at.x, junction.at.y, limits.max_wire_graph_points, path));
    SARVEL_TRY(query_segment_index(context, graph, junction.at.x, junction.at.y, *wire_index));
  }
  auto drivers = collect_label_drivers(context, graph);
  if (!drivers) return std::unexpected(std::move(drivers.error()));
  SARVEL_TRY(query_segment_indexes(context, graph, *drivers, *bus_index, *wire_index, *entry_index));
  DefinitionConnectivity out;
  out.graph = std::move(graph);
  out.drivers = std::move(*drivers);
  out.wire_query_work = context.wire_query_work;
  out.retained_string_bytes = context.retained_string_bytes;
  return std::pair(std::move(out), std::move(*buses));
}

// The label-name map's work for a sheet without buses: its unescaped names,
// each once, in place of a map whose entries no one reads. The sum with
// repeats bounds it, so only a sum over the limit needs the names told
// apart: then as views sorted for the repeats (a copy only for a name the
// unescaping changes).
std::expected<void, CoreError> charge_label_names(const std::vector<WireSubgraph>& subgraphs,
                                                  const DesignLimits& limits, const std::string& path) {
  const auto each_name = [&](auto&& take) {
    for (const WireSubgraph& subgraph : subgraphs) {
      for (const NetDriver& driver : subgraph.drivers()) {
        if (driver.kind == kLocalLabelDriver || driver.kind == kHierarchicalLabelDriver) take(driver.name);
      }
    }
  };
  constexpr std::string_view kSlash = "{slash}";
  std::uint64_t names = 0;
  std::uint64_t bytes = 0;
  each_name([&](std::string_view name) {
    ++names;
    bytes += name.size();  // of texts in memory: no overflow
  });
  if (bytes <= limits.max_design_bus_mapping_work_bytes) return {};
  TextArena unescaped;
  std::vector<std::string_view> distinct;
  distinct.reserve(static_cast<std::size_t>(names));
  each_name([&](std::string_view name) {
    distinct.push_back(name.find(kSlash) == std::string_view::npos ? name : unescaped.add(unescape_slash(name)));
  });
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  std::uint64_t work = 0;
  for (std::string_view name : distinct) SARVEL_TRY(charge_mapping_work(work, name.size(), true, limits, path));
  return {};
}

// An occurrence's record, and what its pin stage gave when it built
// subgraphs of its own (none when it views its owner's, or lays its pins
// over them).
struct ConnectedOccurrence {
  ConnectivityRecord record;
  std::optional<PinStage> pins;
  std::optional<std::size_t> laid_over;  // the owner whose subgraphs it holds with its own pins
  // Laid over its sheet's bare subgraphs: by bare subgraph, whether its
  // place holds element lists of its own.
  std::vector<bool> bare_own_lists;
  // Laid over others' subgraphs as these path data ask, when resolved.
  std::optional<PathData> laid_path_data;
  std::uint64_t laid_path_hash = 0;
  // Laid over the fixed subgraphs: its varying pins, what laying them
  // charged and their places' hash, when it is the first of those places.
  struct FixedLaidPins {
    std::vector<PinRecord> named;
    std::uint64_t lay_charged = 0;
    std::uint64_t shape = 0;
  };
  std::optional<FixedLaidPins> fixed_laid = std::nullopt;
  // The record so laid whose subgraphs it views with its own pins' texts.
  std::optional<std::size_t> viewed_fixed = std::nullopt;
  // Where its subgraphs stand in another order than the viewed one's: by
  // position in that one's, the place each takes.
  std::vector<std::uint32_t> viewed_places = {};
};

// The design totals an occurrence's subgraphs and buses add, in the order
// they are counted; its subgraphs' points.
std::expected<std::uint64_t, CoreError> count_occurrence(DesignTotals& totals, std::span<const WireSubgraph> subgraphs,
                                                const std::vector<BusSubgraph>& buses, const DesignLimits& limits,
                                                const std::string& path) {
  SARVEL_TRY(count_into(totals.subgraphs, subgraphs.size(), limits.max_design_subgraphs, path,
                        "design subgraph count"));
  std::uint64_t points = 0;
  for (const WireSubgraph& subgraph : subgraphs) {
    if (subgraph.points().size() > kMax - points) {
      return std::unexpected(make_overflow_error(path, "indexed coordinate count"));
    }
    points += subgraph.points().size();
  }
  SARVEL_TRY(count_into(totals.indexed_coordinates, points, limits.max_indexed_coordinates, path,
                        "indexed coordinate count"));
  SARVEL_TRY(count_into(totals.bus_subgraphs, buses.size(), limits.max_design_bus_subgraphs, path,
                        "design bus subgraph count"));
  for (const BusSubgraph& bus : buses) {
    SARVEL_TRY(count_into(totals.bus_members, bus.members.size(), limits.max_design_bus_members, path,
                          "design bus member count"));
    SARVEL_TRY(count_into(totals.bus_indexed_coordinates, bus.points.size(),
                          limits.max_design_bus_indexed_coordinates, path, "design bus indexed coordinate count"));
  }
  return points;
}

std::expected<ConnectedOccurrence, CoreError> connect_occurrence(const SchematicBundle& bundle,
                                                                 const HierarchyOccurrence& occurrence,
                                                                 const SchematicSource& source,
                                                                 std::uint32_t subpart_first_id,
                                                                 std::uint32_t subpart_id_separator,
                                                                 BusMemberTable& bus_members,
                                                                 const DesignLimits& limits, DesignTotals& totals,
                                                                 const std::shared_ptr<TextArena>& texts,
                                                                 const std::shared_ptr<LongTextMemo>& long_texts,
                                                                 DefinitionEntry& definition,
                                                                 const LegacyKeyTails& legacy_tails,
                                                                 const std::vector<ConnectivityRecord>& records) {
  const std::string& path = source.path;
  ConnectivityContext context = make_connectivity_context(bundle, source, occurrence.id, limits);
  context.texts = texts;
  context.long_texts = long_texts;
  context.subpart_first_id = subpart_first_id;
  context.subpart_id_separator = subpart_id_separator;

  if (!definition.connectivity) {
    definition.sharing.find_varying_symbols(source, legacy_tails);
    auto built = connect_definition(context, bus_members, limits);
    if (!built) return std::unexpected(std::move(built.error()));
    definition.connectivity = std::move(built->first);
    definition.buses = std::make_shared<const std::vector<BusSubgraph>>(std::move(built->second));
    definition.label_facts = label_text_facts(definition.connectivity->drivers, *definition.buses, bus_members);
    definition.elements = gather_sheet_elements(source);
    if (definition.labels != nullptr) *definition.labels = std::vector<SchematicLabel>();
  }
  // The last occurrence of the definition takes its connectivity over; every
  // other one works on a copy, of its drivers only when it builds its own
  // subgraphs.
  const bool last_use = --definition.uses_left == 0;
  // The occurrence's record before it holds any subgraph.
  const auto new_record = [&] {
    ConnectivityRecord record;
    record.source_path = path;
    record.sheet_depth = occurrence_sheet_depth(bundle, occurrence);
    record.occurrence_number = occurrence.id;
    return record;
  };
  // A record over `kept`'s subgraphs (or `subgraphs` laid over them),
  // whose joins and charges would come out as its: it shares its
  // tables and adds the design totals its subgraphs add.
  const auto record_over = [&](const ConnectivityRecord& kept, std::optional<std::vector<WireSubgraph>> subgraphs)
      -> std::expected<ConnectivityRecord, CoreError> {
    if (last_use) definition.connectivity.reset();
    ConnectivityRecord record = new_record();
    SARVEL_TRY(count_occurrence(totals, subgraphs ? std::span<const WireSubgraph>(*subgraphs) : kept.wire_subgraphs.all(),
                                *definition.buses, limits, path));
    if (subgraphs) {
      record.wire_subgraphs = OccurrenceSubgraphs(std::move(*subgraphs));
    } else if (!kept.wire_subgraphs.empty()) {
      record.wire_subgraphs.share(kept.wire_subgraphs.all());
      record.wire_pools.shared_pins = kept.wire_pools.pin_pool();
    }
    record.point_subgraphs = kept.point_subgraphs;
    record.point_bus_subgraphs = kept.point_bus_subgraphs;
    record.bus_member_subgraphs = kept.bus_member_subgraphs;
    record.bus_subgraphs = definition.buses;
    return record;
  };
  PlacementSharing& sharing = definition.sharing;
  // What the instances of its symbols give it, once resolved.
  std::optional<PathData> path_data;
  std::uint64_t path_hash = 0;
  // Its subgraphs, pins and symbols are those of `kept`, a record laid over
  // others': it views them all, and what they view. Or its `subgraphs` are
  // those of `kept` renamed, and `symbols` name kept's pins as it does.
  // With `places`, its subgraphs stand in another order than kept's: by
  // position in kept's, the place each takes.
  const auto view_laid = [&](const ConnectivityRecord& kept, std::optional<std::vector<WireSubgraph>> subgraphs,
                             PinSymbolOverrides symbols,
                             std::span<const std::uint32_t> places = {}) -> std::expected<ConnectivityRecord, CoreError> {
    const bool renamed = subgraphs.has_value();
    auto record = record_over(kept, std::move(subgraphs));
    if (!record) return std::unexpected(std::move(record.error()));
    if (renamed) record->wire_pools.shared_pins = kept.wire_pools.pin_pool();
    record->wire_pools.later_pins = kept.wire_pools.later_pins;
    record->pin_symbols = std::move(symbols);
    record->base_places = kept.base_places;
    record->base_point_subgraphs = kept.base_point_subgraphs;
    record->bare = kept.bare;
    if (!places.empty()) {
      // Kept's lookups, each through the places.
      std::vector<std::uint32_t> base_places(kept.base_places->size());
      for (std::size_t b = 0; b < base_places.size(); ++b) base_places[b] = places[(*kept.base_places)[b]];
      record->base_places = SharedTable(std::move(base_places));
      record->point_subgraphs = SharedTable(kept.point_subgraphs->remapped(places));
    }
    return record;
  };
  // Its subgraphs are an owner's, viewed or with its own symbols in place of some.
  const auto reused = [&](OwnerReuse reuse) -> std::expected<ConnectedOccurrence, CoreError> {
    const SubgraphOwner& owner = sharing.owner(reuse.owner);
    const bool laid = reuse.subgraphs.has_value();
    auto record = record_over(records[owner.record], std::move(reuse.subgraphs));
    if (!record) return std::unexpected(std::move(record.error()));
    if (!laid) return ConnectedOccurrence{std::move(*record), std::nullopt, std::nullopt, {}, std::nullopt, 0};
    record->wire_pools.shared_pins = records[owner.record].wire_pools.pin_pool();
    record->pin_symbols = std::move(reuse.symbols);
    if (!reuse.owner_places.empty()) {
      // Its subgraphs stand in another order: the owner's lookup finds
      // them through their places.
      record->base_places = SharedTable(std::move(reuse.owner_places));
      record->base_point_subgraphs = std::move(record->point_subgraphs);
      record->point_subgraphs = {};
    }
    return ConnectedOccurrence{std::move(*record), std::nullopt, reuse.owner, {}, path_data, path_hash};
  };
  // Its pins would come out as the owner's, unmade.
  if (const auto owner = sharing.owner_for_every_path()) return reused(OwnerReuse{*owner, std::nullopt, {}, {}});
  // So would they when its symbols' instances resolve as an owner's did,
  // or as those of a placement laid over others.
  if ((path_data = sharing.resolve_path_data(bundle, occurrence))) {
    path_hash = path_data_hash(*path_data);
    if (const auto laid = sharing.laid_with_path_data(*path_data, path_hash)) {
      auto record = view_laid(records[*laid], std::nullopt, records[*laid].pin_symbols);
      if (!record) return std::unexpected(std::move(record.error()));
      return ConnectedOccurrence{std::move(*record), std::nullopt, std::nullopt, {}, std::nullopt, 0};
    }
    if (auto reuse = sharing.reuse_by_path_data(context, *path_data, path_hash, records)) {
      return reused(std::move(*reuse));
    }
  }
  DefinitionConnectivity& base = *definition.connectivity;
  const std::vector<BusSubgraph>& buses = *definition.buses;
  // The buses' points, and their members in `subgraphs` (the one at a point
  // found by `subgraph_at`), as `record` holds them.
  const auto look_up_buses =
      [&](ConnectivityRecord& record, const std::vector<WireSubgraph>& subgraphs,
          const std::function<std::optional<std::uint64_t>(SchematicPoint)>& subgraph_at) -> std::expected<void, CoreError> {
    PointIndexMap point_bus_subgraphs;
    for (std::uint64_t b = 0; b < buses.size(); ++b) {
      for (const SchematicPoint& p : buses[b].points) point_bus_subgraphs.try_emplace(p, b);
    }
    point_bus_subgraphs.finish();
    record.point_bus_subgraphs = SharedTable(std::move(point_bus_subgraphs));
    // By the definition's numbers of the unescaped names: each name's first
    // label in subgraph order, charged once.
    const LabelTextFacts& facts = definition.label_facts;
    std::vector<bool> named(facts.class_bytes.size(), false);
    LabelOfName label_of_name;
    std::uint64_t label_work = 0;
    for (std::uint64_t s = 0; s < subgraphs.size(); ++s) {
      for (const NetDriver& driver : subgraphs[s].drivers()) {
        if (driver.kind != kLocalLabelDriver && driver.kind != kHierarchicalLabelDriver) continue;
        const std::uint32_t name = facts.name_classes[driver.sequence];
        if (named[name]) continue;
        SARVEL_TRY(charge_mapping_work(label_work, facts.class_bytes[name], true, limits, path));
        named[name] = true;
        if (const std::optional<std::uint32_t> member = facts.class_member_names[name]) {
          label_of_name.emplace(*member, s);
        }
      }
    }
    auto members = expand_design_bus_members(
        subgraphs, subgraph_at, label_of_name, path, label_work, limits, buses, bus_members,
        [&](const NetDriver& driver) {
          const std::uint32_t name = facts.name_classes[driver.sequence];
          return TapLabel{facts.class_bytes[name], facts.class_member_names[name]};
        });
    if (!members) return std::unexpected(std::move(members.error()));
    record.bus_member_subgraphs = SharedTable(std::move(*members));
    return {};
  };
  // A record of `laid`, the pins whose `symbols` it names laid over `sheet`.
  const auto over_sheet = [&](const std::shared_ptr<const BareSheet>& sheet, PinsOverBare laid,
                              std::vector<PinSymbol> symbols) -> std::expected<ConnectedOccurrence, CoreError> {
    if (last_use) definition.connectivity.reset();
    ConnectivityRecord record = new_record();
    SARVEL_TRY(count_occurrence(totals, laid.subgraphs, buses, limits, path));
    PointIndexMap added_points;
    added_points.reserve(laid.added_points.size());
    for (const auto& [point, place] : laid.added_points) added_points.try_emplace(point, place);
    added_points.finish();
    record.point_subgraphs = SharedTable(std::move(added_points));
    record.bare = sheet;
    record.base_places = SharedTable(std::move(laid.bare_places));
    record.base_point_subgraphs = sheet->point_subgraphs;
    if (!buses.empty()) {
      // Their members are looked up in its own subgraphs, through the
      // lookups it holds of their points.
      SARVEL_TRY(look_up_buses(record, laid.subgraphs, [&](SchematicPoint point) { return record.subgraph_at(point); }));
    }
    record.wire_subgraphs = OccurrenceSubgraphs(std::move(laid.subgraphs));
    laid.pools.symbols = std::move(symbols);
    record.wire_pools = std::move(laid.pools);
    if (const std::span<const PinRecord> fixed = sheet->subgraphs.built.pools.pins; !fixed.empty()) {
      // The subgraphs no varying pin reaches view the fixed pins.
      record.wire_pools.shared_pins = fixed;
      record.wire_pools.later_pins = record.wire_pools.pins;
    }
    record.bus_subgraphs = definition.buses;
    return ConnectedOccurrence{std::move(record), std::nullopt, std::nullopt, std::move(laid.own_lists),
                               std::move(path_data), path_hash};
  };
  context.wire_query_work = base.wire_query_work;
  context.retained_string_bytes = base.retained_string_bytes;
  if (path_data) {
    if (auto fixed = sharing.lay_over_fixed(context, base.graph, base.drivers, definition.label_facts,
                                            source.derived_texts, definition.elements, buses, bus_members, records)) {
      if (fixed->viewed) {
        // An earlier placement's subgraphs, its pins read as this one's.
        auto record = view_laid(records[*fixed->viewed], std::move(fixed->subgraphs), std::move(fixed->overrides),
                                fixed->places);
        if (!record) return std::unexpected(std::move(record.error()));
        ConnectedOccurrence connected{std::move(*record), std::nullopt, std::nullopt, {}, std::move(path_data), path_hash};
        connected.viewed_fixed = fixed->viewed;
        connected.viewed_places = std::move(fixed->places);
        return connected;
      }
      auto connected = over_sheet(fixed->sheet, std::move(fixed->laid), std::move(fixed->symbols));
      if (connected && fixed->named) {
        connected->fixed_laid = ConnectedOccurrence::FixedLaidPins{std::move(*fixed->named), fixed->lay_charged, fixed->shape};
      }
      return connected;
    }
  }
  const std::shared_ptr<const BareSheet> bare = sharing.bare_sheet(
      context, base.graph, base.drivers, definition.label_facts, source.derived_texts, definition.elements, !buses.empty());
  // Over bare subgraphs the pins join the graph their labels joined.
  WireGraph graph = bare ? bare->subgraphs.joined : last_use ? std::move(base.graph) : base.graph;
  const std::size_t definition_points = graph.points.size();
  auto pins = name_pins(context, graph);
  if (!pins) {
    if (last_use) definition.connectivity.reset();
    return std::unexpected(std::move(pins.error()));
  }
  PinStage stage;
  stage.added_points.assign(graph.points.begin() + static_cast<std::ptrdiff_t>(definition_points), graph.points.end());
  stage.layout = layout_hash(pins->records, stage.added_points);
  if (auto reuse = sharing.reuse_by_pins(context, stage, *pins, records)) return reused(std::move(*reuse));
  if (bare) {
    SARVEL_TRY(union_jumper_pins(source, limits.max_jumper_union_work, graph, pins->records));
    if (auto laid = lay_pins_over_bare(context, graph, pins->records, bare->subgraphs, definition.elements)) {
      return over_sheet(bare, std::move(*laid), std::move(pins->symbols));
    }
  }
  // Later placements of the sheet compare their pins with a copy of these:
  // the last one keeps none.
  if (!last_use) {
    stage.records = pins->records;
    stage.path_data = std::move(path_data);
    stage.path_hash = path_hash;
    stage.named_bytes = context.retained_string_bytes;
    stage.naming_bytes = pins->naming_bytes;
    stage.terminal_bytes = pins->terminal_bytes;
    stage.records_per_slot.assign(pins->symbols.size(), 0);
    for (const PinRecord& record : pins->records) {
      ++stage.records_per_slot[static_cast<std::size_t>(record.symbol - pins->symbols.data())];
    }
  }
  std::vector<NetDriver> drivers = last_use ? std::move(base.drivers) : base.drivers;
  if (last_use) definition.connectivity.reset();
  SARVEL_TRY(union_jumper_pins(source, limits.max_jumper_union_work, graph, pins->records));
  join_labels_by_name(graph, drivers, pins->records, definition.label_facts, source.derived_texts,
                      context.long_texts.get());
  join_bus_tap_labels(graph, drivers, buses, bus_members, definition.label_facts);
  const std::uint64_t unbuilt_bytes = context.retained_string_bytes;
  auto built =
      build_wire_subgraphs(context, graph, std::move(pins->records), std::move(drivers), definition.elements);
  if (!built) return std::unexpected(std::move(built.error()));
  if (!last_use) {
    stage.list_bytes = context.retained_string_bytes - unbuilt_bytes;
    for (const WireSubgraph& subgraph : built->subgraphs) stage.list_bytes -= subgraph.driver_name.size();
  }
  built->pools.symbols = std::move(pins->symbols);
  std::vector<WireSubgraph>* subgraphs = &built->subgraphs;

  ConnectivityRecord record = new_record();

  const auto points = count_occurrence(totals, *subgraphs, buses, limits, path);
  if (!points) return std::unexpected(std::move(points.error()));
  PointIndexMap point_subgraphs;
  point_subgraphs.reserve(*points);
  for (std::uint64_t s = 0; s < subgraphs->size(); ++s) {
    for (const SchematicPoint& p : (*subgraphs)[s].points()) point_subgraphs.try_emplace(p, s);
  }
  point_subgraphs.finish();
  // The label-name map: the first local or hierarchical label of each
  // unescaped name. Only the buses look names up: without one, the map's
  // work is charged alone, each name once (a sum, so in any order).
  if (buses.empty()) {
    record.point_bus_subgraphs = SharedTable(PointIndexMap());
    SARVEL_TRY(charge_label_names(*subgraphs, limits, path));
  } else {
    SARVEL_TRY(look_up_buses(record, *subgraphs, [&](SchematicPoint point) -> std::optional<std::uint64_t> {
      const auto at = point_subgraphs.find(point);
      return at == point_subgraphs.end() ? std::nullopt : std::optional<std::uint64_t>(at->second);
    }));
  }
  record.point_subgraphs = SharedTable(std::move(point_subgraphs));
  record.wire_subgraphs = std::move(built->subgraphs);
  record.wire_pools = std::move(built->pools);
  record.bus_subgraphs = definition.buses;
  std::optional<PinStage> kept_stage;
  if (!last_use) kept_stage = std::move(stage);
  return ConnectedOccurrence{std::move(record), std::move(kept_stage), std::nullopt, {}, std::nullopt, 0};
}

}  // namespace

void PointIndexMap::finish() {
  // The values of a point come in ascending order, so the smallest is the
  // first: a sort in place of a stable one, whose buffer of half the
  // entries stood at the sheet's peak.
  std::sort(entries_.begin(), entries_.end());
  entries_.erase(std::unique(entries_.begin(), entries_.end(),
                             [](const Entry& a, const Entry& b) { return a.first == b.first; }),
                 entries_.end());
  entries_.shrink_to_fit();
}

PointIndexMap PointIndexMap::remapped(std::span<const std::uint32_t> places) const {
  PointIndexMap out;
  out.entries_.reserve(entries_.size());
  for (const auto& [point, value] : entries_) out.entries_.emplace_back(point, places[value]);
  return out;
}

std::vector<PointIndexMap::Entry>::const_iterator PointIndexMap::find(SchematicPoint point) const {
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), point,
                                   [](const Entry& e, const SchematicPoint& p) { return e.first < p; });
  return at != entries_.end() && at->first == point ? at : entries_.end();
}

std::optional<std::uint64_t> ConnectivityRecord::subgraph_at(SchematicPoint point) const {
  if (const auto at = point_subgraphs->find(point); at != point_subgraphs->end()) return at->second;
  if (!base_places->empty()) {
    if (const auto at = base_point_subgraphs->find(point); at != base_point_subgraphs->end()) {
      return (*base_places)[at->second];
    }
  }
  return std::nullopt;
}

std::span<const WireSubgraph> ConnectivityRecord::bare_subgraphs() const {
  return bare ? std::span<const WireSubgraph>(bare->subgraphs.built.subgraphs) : std::span<const WireSubgraph>();
}

std::span<const PinSymbol> ConnectivityRecord::bare_symbols() const {
  return bare ? std::span<const PinSymbol>(bare->subgraphs.built.pools.symbols) : std::span<const PinSymbol>();
}

CoreError make_overflow_error(std::optional<std::string_view> source_path, std::string_view quantity) {
  return make_core_error(CoreErrorKind::ResourceLimit, source_path, std::string(quantity) + " overflows");
}

std::expected<std::uint64_t, CoreError> check_design_count(std::uint64_t total, std::uint64_t added,
                                                           std::uint64_t limit,
                                                           std::optional<std::string_view> source_path,
                                                           std::string_view quantity) {
  if (added > kMax - total) return std::unexpected(make_overflow_error(source_path, quantity));
  if (total + added > limit) {
    return core_failure(CoreErrorKind::ResourceLimit, source_path, std::string(quantity) + " exceeds its limit");
  }
  return total + added;
}

std::expected<void, CoreError> charge_design_bytes(std::uint64_t& total, std::uint64_t bytes, std::uint64_t limit,
                                                   std::optional<std::string_view> source_path,
                                                   std::string_view quantity) {
  return charge_budget(total, bytes, limit, source_path, {quantity, " overflow"}, {quantity, " exceed their limit"});
}

std::uint64_t sheet_depth(std::string_view sheet_path) {
  std::uint64_t n = 0;
  for (char c : sheet_path) n += c == '/';
  return n;
}

namespace {

const HierarchyOccurrence& occurrence_of_record(const DesignInputs& inputs, std::uint64_t r) {
  return inputs.bundle->occurrences[inputs.records[r].occurrence_number - 1];
}

}  // namespace

void append_record_sheet_path(std::string& out, const DesignInputs& inputs, std::uint64_t r) {
  append_occurrence_name_path(out, *inputs.bundle, occurrence_of_record(inputs, r));
}

std::string record_sheet_path(const DesignInputs& inputs, std::uint64_t r) {
  std::string path;
  append_record_sheet_path(path, inputs, r);
  return path;
}

std::string_view record_occurrence_path(DesignInputs& inputs, std::uint64_t r) {
  if (inputs.occurrence_paths.size() < inputs.records.size()) inputs.occurrence_paths.resize(inputs.records.size());
  std::string_view& kept = inputs.occurrence_paths[r];
  if (kept.empty()) {
    // Built in a buffer kept for the next one, then copied once into the texts.
    thread_local std::string path;
    path.clear();
    append_occurrence_uuid_path(path, *inputs.bundle, occurrence_of_record(inputs, r));
    kept = inputs.texts->add(path);
  }
  return kept;
}

std::optional<std::string_view> root_source_path(const std::vector<ConnectivityRecord>& records) {
  if (records.empty()) return std::nullopt;
  return records.front().source_path;
}

namespace {

// After the pin stage only the stages that list components read a sheet's
// placed symbols, and only those that some occurrence may resolve to a
// component: the others go, each of them about as large as its text, and
// what the records view of them stays.
void release_hash_symbols(SchematicSource& sheet, ComponentSymbols& components) {
  const std::span<const std::uint64_t> kept = components.of(sheet);
  if (kept.size() == sheet.placed_symbols.size()) return;
  std::vector<PlacedSymbol> symbols;
  symbols.reserve(kept.size());
  std::size_t next = 0;
  for (std::uint64_t k = 0; k < sheet.placed_symbols.size(); ++k) {
    PlacedSymbol& symbol = sheet.placed_symbols[k];
    if (next < kept.size() && kept[next] == k) {
      symbols.push_back(std::move(symbol));
      ++next;
    } else {
      sheet.released_symbol_texts.keep(std::move(symbol));
    }
  }
  sheet.placed_symbols = std::move(symbols);
}

// `released`, when given, is `bundle` itself, whose labels and placed
// symbols may go.
std::expected<DesignInputs, CoreError> collect_inputs(const SchematicBundle& bundle, SchematicBundle* released,
                                                      std::uint64_t first_net_code, std::uint32_t subpart_first_id,
                                                      std::uint32_t subpart_id_separator,
                                                      const DesignLimits& limits) {
  DesignInputs inputs;
  inputs.bundle = &bundle;
  inputs.first_net_code = first_net_code;
  inputs.limits = limits;
  auto targets = collect_sheet_pin_targets(bundle, limits);
  if (!targets) return std::unexpected(std::move(targets.error()));
  inputs.sheet_pin_targets = std::move(*targets);
  auto aliases = collect_design_bus_aliases(bundle, limits);
  if (!aliases) return std::unexpected(std::move(aliases.error()));
  inputs.bus_members = std::make_shared<BusMemberTable>(std::move(*aliases));

  DesignTotals totals;
  inputs.records.reserve(bundle.occurrences.size());
  // Each occurrence's definition, found once: counting its uses tells which
  // occurrence is the last. A failed lookup fails at its occurrence below.
  DefinitionCache definitions;
  const LegacyKeyTails legacy_tails(bundle);
  std::optional<ComponentSymbols> components;
  std::vector<const SchematicSource*> definition_of(bundle.occurrences.size(), nullptr);
  for (std::uint64_t k = 0; k < bundle.occurrences.size(); ++k) {
    const HierarchyOccurrence* occurrence = occurrence_numbered(bundle, bundle.occurrences[k].id);
    if (occurrence == nullptr) continue;
    definition_of[k] = find_schematic_by_path(bundle, occurrence_definition_path(bundle, *occurrence));
    if (definition_of[k] == nullptr) continue;
    DefinitionEntry& definition = definitions[definition_of[k]];
    ++definition.uses_left;
    if (released != nullptr) {
      definition.sheet = &released->schematics[static_cast<std::size_t>(definition_of[k] - bundle.schematics.data())];
      definition.labels = &definition.sheet->labels;
    }
  }
  for (std::uint64_t k = 0; k < bundle.occurrences.size(); ++k) {
    const HierarchyOccurrence* occurrence = occurrence_numbered(bundle, bundle.occurrences[k].id);
    if (occurrence == nullptr) {
      return core_failure(CoreErrorKind::Schematic, std::nullopt, "schematic occurrence index is out of range");
    }
    const SchematicSource* source = definition_of[k];
    if (source == nullptr) {
      return core_failure(CoreErrorKind::MissingSource, occurrence_definition_path(bundle, *occurrence),
                          "schematic occurrence definition is missing");
    }
    DefinitionEntry& definition = definitions.at(source);
    auto connected = connect_occurrence(bundle, *occurrence, *source, subpart_first_id, subpart_id_separator,
                                        *inputs.bus_members, limits, totals, inputs.texts, inputs.long_texts,
                                        definition, legacy_tails, inputs.records);
    if (!connected) return std::unexpected(std::move(connected.error()));
    ConnectivityRecord& record = connected->record;
    if (connected->pins) definition.sharing.keep(record, inputs.records.size(), std::move(*connected->pins), inputs.records);
    if (connected->laid_path_data) {
      definition.sharing.keep_laid(inputs.records.size(), std::move(*connected->laid_path_data), connected->laid_path_hash);
    }
    if (connected->fixed_laid) {
      definition.sharing.keep_fixed_laid(inputs.records.size(), std::move(connected->fixed_laid->named),
                                         connected->fixed_laid->lay_charged, connected->fixed_laid->shape);
    }
    inputs.records.push_back(std::move(record));
    const ConnectivityRecord& kept = inputs.records.back();
    if (connected->laid_over) {
      const OccurrenceSubgraphs& base =
          inputs.records[definition.sharing.owner(*connected->laid_over).record].wire_subgraphs;
      for (std::size_t s = 0; s < base.size(); ++s) {
        inputs.subgraph_facts.lay_over(kept.wire_subgraphs[kept.base_places->empty() ? s : (*kept.base_places)[s]], base[s]);
      }
    } else if (connected->viewed_fixed) {
      const OccurrenceSubgraphs& base = inputs.records[*connected->viewed_fixed].wire_subgraphs;
      const std::vector<std::uint32_t>& places = connected->viewed_places;
      for (std::size_t s = 0; s < base.size(); ++s) {
        inputs.subgraph_facts.lay_over(kept.wire_subgraphs[places.empty() ? s : places[s]], base[s]);
      }
    } else if (!connected->bare_own_lists.empty()) {
      const std::vector<WireSubgraph>& base = kept.bare->subgraphs.built.subgraphs;
      for (std::size_t b = 0; b < base.size(); ++b) {
        if (!connected->bare_own_lists[b]) inputs.subgraph_facts.lay_over(kept.wire_subgraphs[(*kept.base_places)[b]], base[b]);
      }
    }
    if (definition.sheet != nullptr && definition.uses_left == 0) {
      if (!components) components.emplace(bundle);
      release_hash_symbols(*definition.sheet, *components);
    }
  }

  inputs.first_design_subgraph.reserve(inputs.records.size() + 1);
  inputs.design_subgraphs.reserve(totals.subgraphs);
  for (std::uint64_t r = 0; r < inputs.records.size(); ++r) {
    inputs.first_design_subgraph.push_back(inputs.design_subgraphs.size());
    for (std::uint64_t s = 0; s < inputs.records[r].wire_subgraphs.size(); ++s) {
      inputs.design_subgraphs.emplace_back(r, s);
    }
  }
  inputs.first_design_subgraph.push_back(inputs.design_subgraphs.size());
  inputs.union_find = new_union_find(inputs.design_subgraphs.size());
  return inputs;
}

}  // namespace

std::expected<DesignInputs, CoreError> collect_design_inputs(const SchematicBundle& bundle,
                                                             std::uint64_t first_net_code,
                                                             std::uint32_t subpart_first_id,
                                                             std::uint32_t subpart_id_separator,
                                                             const DesignLimits& limits) {
  return collect_inputs(bundle, nullptr, first_net_code, subpart_first_id, subpart_id_separator, limits);
}

std::expected<DesignInputs, CoreError> collect_design_inputs_releasing_labels(SchematicBundle& bundle,
                                                                              std::uint64_t first_net_code,
                                                                              std::uint32_t subpart_first_id,
                                                                              std::uint32_t subpart_id_separator,
                                                                              const DesignLimits& limits) {
  return collect_inputs(bundle, &bundle, first_net_code, subpart_first_id, subpart_id_separator, limits);
}

}  // namespace sarvel
