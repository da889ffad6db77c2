#include "core/schematic_design/design_inputs.h"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>

#include "core/budget.h"
#include "core/core_result.h"
#include "core/schematic_bundle/occurrence_paths.h"
#include "core/schematic_bundle_indexes/occurrence_definitions.h"
#include "core/schematic_bus/bus_grammar.h"
#include "core/schematic_bus_connectivity/bus_connectivity.h"
#include "core/schematic_bus_connectivity/bus_graph.h"
#include "core/schematic_connectivity/connectivity_context.h"
#include "core/schematic_connectivity/jumper_pins/jumper_pins.h"
#include "core/schematic_connectivity/label_drivers.h"
#include "core/schematic_connectivity/pin_naming/pin_naming.h"
#include "core/schematic_design/bus_promotion.h"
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

// What a placed symbol's instance gives the pin stage in one occurrence:
// the stage reads nothing else of the occurrence.
struct SymbolPathData {
  std::string_view reference;
  std::int64_t unit = 0;

  friend bool operator==(const SymbolPathData& a, const SymbolPathData& b) {
    return a.unit == b.unit && same_text(a.reference, b.reference);
  }
};

// What the pin stage tells apart in a reference beside its text.
int reference_kind(std::string_view reference) { return reference.empty() ? 0 : reference.starts_with('#') ? 1 : 2; }

// Of the units and the kinds of reference alone.
std::uint64_t units_hash(const std::vector<SymbolPathData>& data) {
  std::uint64_t hash = keyed_hash_words(data.size(), 1);
  for (const SymbolPathData& d : data) {
    hash = keyed_hash_combine(hash, keyed_hash_words(static_cast<std::uint64_t>(d.unit),
                                                     static_cast<std::uint64_t>(reference_kind(d.reference))));
  }
  return hash;
}

std::uint64_t path_data_hash(const std::vector<SymbolPathData>& data) {
  constexpr std::size_t kShortReference = 64;  // a longer one is told by its size
  std::uint64_t hash = keyed_hash_words(data.size(), 0);
  for (const SymbolPathData& d : data) {
    hash = keyed_hash_combine(hash, keyed_hash_words(static_cast<std::uint64_t>(d.unit), d.reference.size()));
    if (d.reference.size() < kShortReference) hash = keyed_hash_combine(hash, keyed_hash(d.reference));
  }
  return hash;
}

// What the pin stage gave the occurrence whose subgraphs are the
// definition's own (the record that keeps them): its pin records, and the
// points its pins added to the wire graph (a pin that makes no record adds
// one too). The rest of an occurrence's subgraphs is its definition's, and
// what the stage charged follows from its records, so an occurrence whose
// pin stage gives the same builds the same subgraphs with the same charges,
// and views these.
struct PinStage {
  std::vector<PinRecord> records;
  std::vector<SchematicPoint> added_points;
  // What building the subgraphs charged to the occurrence's strings but
  // the names of their drivers.
  std::uint64_t list_bytes = 0;
  std::uint64_t layout = 0;  // layout_hash of the records and points
  // What naming the pins charged: the occurrence's strings once they were
  // named, and NamedPins' naming and terminal bytes; the records of each
  // symbol slot.
  std::uint64_t named_bytes = 0;
  std::uint64_t naming_bytes = 0;
  std::uint64_t terminal_bytes = 0;
  std::vector<std::uint32_t> records_per_slot;
  // The references and units of the sheet's symbols that instances may
  // give per path, when they were resolved, and their hash.
  std::optional<std::vector<SymbolPathData>> path_data;
  std::uint64_t path_hash = 0;

  // Whether this stage, whose records are `pins`, gave what `other` did.
  bool same_as(const PinStage& other, const std::vector<PinRecord>& pins) const {
    return added_points == other.added_points && pins == other.records;
  }
  // Whether it did but for the references of the pins' symbols, which the
  // instances give per sheet path: each empty, or a "#" one, as the other.
  bool same_but_references(const PinStage& other, const std::vector<PinRecord>& pins) const {
    return added_points == other.added_points &&
           std::ranges::equal(pins, other.records, [](const PinRecord& a, const PinRecord& b) {
             if (reference_kind(a.reference()) != reference_kind(b.reference()) ||
                 a.unit_reference().empty() != b.unit_reference().empty()) {
               return false;
             }
             PinSymbol symbol = *a.symbol;
             symbol.reference = b.reference();
             symbol.unit_reference = b.unit_reference();
             PinRecord as_b = a;
             as_b.symbol = &symbol;
             return as_b == b;
           });
  }
};

// What naming again the subgraphs of an owner reads, built by the first
// occurrence laid over them: for each subgraph a pin names, the offsets of
// its pins whose symbols instances may resolve per path, and the preferred
// pin of the others.
struct PinNamingSplit {
  bool built = false;
  std::vector<bool> slot_varies;  // by symbol slot
  std::vector<std::uint64_t> starts;  // of each subgraph's offsets, and the end
  std::vector<std::uint64_t> offsets;
  std::vector<std::optional<std::uint64_t>> kept;
};

struct SubgraphOwner {
  std::size_t record = 0;
  PinStage pins;
  PinNamingSplit naming;
};

// What tells two pin stages' layouts apart: equal layouts
// (same_but_references) hash alike. A long number is told by its size
// alone, so that no text is read at length once per occurrence.
std::uint64_t layout_hash(const std::vector<PinRecord>& records, const std::vector<SchematicPoint>& added_points) {
  constexpr std::size_t kShortNumber = 64;
  std::uint64_t hash = keyed_hash_words(records.size(), added_points.size());
  for (const SchematicPoint& p : added_points) {
    hash = keyed_hash_combine(hash, keyed_hash_words(static_cast<std::uint64_t>(p.x), static_cast<std::uint64_t>(p.y)));
  }
  for (const PinRecord& r : records) {
    hash = keyed_hash_combine(hash, keyed_hash_words(static_cast<std::uint64_t>(r.x), static_cast<std::uint64_t>(r.y)));
    hash = keyed_hash_combine(hash, keyed_hash_words(r.symbol_index(), r.number.size() << 8 | r.kind));
    if (r.number.size() < kShortNumber) hash = keyed_hash_combine(hash, keyed_hash(r.number));
  }
  return hash;
}

// Per definition: its connectivity once its first occurrence built it, and
// the occurrences still to take it (the last one takes it over). What
// derives from its label texts alone is held here for every occurrence.
struct DefinitionEntry {
  std::optional<DefinitionConnectivity> connectivity;
  // Every record of the definition that keeps its subgraphs and pins, the
  // last one, and one of each pin layout: placements whose per-path data
  // alternate find the one they lay their pins over, or view.
  std::vector<SubgraphOwner> owners;
  std::optional<std::size_t> last_owner;
  std::unordered_map<std::uint64_t, std::size_t, KeyedWordHash> owner_of_layout;
  std::unordered_map<std::uint64_t, std::size_t, KeyedWordHash> owner_of_path_data;
  std::unordered_map<std::uint64_t, std::size_t, KeyedWordHash> owner_of_units;  // by units_hash
  // The symbols that instances may resolve per path: those with instances,
  // and those a legacy instance may name.
  std::vector<std::uint64_t> varying_symbols;
  // No symbol of the sheet has an instance, and no legacy instance is
  // anywhere: its symbols resolve to their own fields in every occurrence,
  // and the pin stage reads nothing else of the occurrence.
  bool instance_free = false;
  std::shared_ptr<const std::vector<BusSubgraph>> buses;
  LabelTextFacts label_facts;
  SheetElements elements;  // read in place by every occurrence
  std::uint64_t uses_left = 0;
  // The sheet's labels, released once the connectivity is built when the
  // caller gave the bundle over: nothing else reads them, and a sheet of
  // lone labels otherwise held them beside its subgraphs.
  std::vector<SchematicLabel>* labels = nullptr;
};
using DefinitionCache = std::unordered_map<const SchematicSource*, DefinitionEntry>;

// A legacy instance's key is an occurrence path, "/" and a symbol's uuid: a
// symbol whose uuid ends in a part that ends no key has none in any
// occurrence. The parts view the bundle's records.
class LegacyKeyTails {
 public:
  explicit LegacyKeyTails(const SchematicBundle& bundle) {
    if (bundle.legacy_instance_index.empty()) return;
    for (const SchematicSource& schematic : bundle.schematics) {
      for (const LegacySymbolInstance& instance : schematic.legacy_instances) tails_.insert(tail(instance.path()));
    }
  }
  bool may_match(std::string_view symbol_uuid) const {
    return !tails_.empty() && (trim_trailing_slashes(symbol_uuid).empty() || tails_.contains(tail(symbol_uuid)));
  }

 private:
  static std::string_view tail(std::string_view path) {
    path = trim_trailing_slashes(path);
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
  }
  std::unordered_set<std::string_view, KeyedTextHash, std::equal_to<>> tails_;
};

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

// An occurrence whose pins differ from its owner's only in their symbols'
// references joins the owner's subgraphs alike: it views their points,
// drivers, element lists and pin records, with its own symbols in place of
// those it names otherwise, and only a subgraph that a pin names is named
// again. None when the names it makes take the subgraphs out of the owner's
// order, or its strings past their budget: the whole build then gives the
// answer and the error.
std::optional<std::vector<WireSubgraph>> lay_pins_over(ConnectivityContext& context,
                                                       const PinSymbolOverrides& symbols, SubgraphOwner& owner_entry,
                                                       const ConnectivityRecord& owner,
                                                       const std::vector<std::uint64_t>& varying) {
  const PinStage& owner_stage = owner_entry.pins;
  PinNamingSplit& split = owner_entry.naming;
  const std::vector<PinSymbol>& slots = owner.wire_pools.symbols;
  const auto slot_of = [&](const PinSymbol* symbol) -> std::optional<std::size_t> {
    if (slots.empty() || symbol < slots.data() || symbol >= slots.data() + slots.size()) return std::nullopt;
    return static_cast<std::size_t>(symbol - slots.data());
  };
  if (!split.built) {
    split.built = true;
    split.slot_varies.resize(slots.size());
    for (std::size_t slot = 0; slot < slots.size(); ++slot) {
      split.slot_varies[slot] = std::binary_search(varying.begin(), varying.end(), slots[slot].symbol_index);
    }
    for (const WireSubgraph& subgraph : owner.wire_subgraphs) {
      const std::size_t start = split.offsets.size();
      split.starts.push_back(start);
      if (subgraph.driver_kind > kGlobalPowerPinDriver) {
        split.kept.emplace_back();
        continue;
      }
      const std::span<const PinRecord> pins = subgraph.pins();
      for (std::uint64_t i = 0; i < pins.size(); ++i) {
        const std::optional<std::size_t> slot = slot_of(pins[i].symbol);
        if (!slot || split.slot_varies[*slot]) split.offsets.push_back(i);
      }
      split.kept.push_back(preferred_pin_but(context, subgraph, std::span(split.offsets).subspan(start)));
    }
    split.starts.push_back(split.offsets.size());
  }
  // Only symbols that instances may resolve per path take other ones; else
  // every pin is offered again.
  const bool apart = symbols.all_viewed([&](const PinSymbol* symbol) {
    const std::optional<std::size_t> slot = slot_of(symbol);
    return slot && split.slot_varies[*slot];
  });
  std::vector<WireSubgraph> subgraphs(owner.wire_subgraphs.begin(), owner.wire_subgraphs.end());
  const std::uint64_t before = context.retained_string_bytes;
  bool charged = charge_connectivity_strings(context, owner_stage.list_bytes).has_value();
  for (std::size_t j = 0; j < subgraphs.size(); ++j) {
    WireSubgraph& subgraph = subgraphs[j];
    // No driver ranks with a pin: a subgraph a pin names has no driver that
    // may win over its pins.
    if (subgraph.driver_kind <= kGlobalPowerPinDriver) {
      if (!apart) {
        name_subgraph_by_pins(context, subgraph, symbols);
      } else {
        const auto offered = std::span(split.offsets).subspan(split.starts[j], split.starts[j + 1] - split.starts[j]);
        // A subgraph whose pins keep their symbols keeps its owner's name.
        const std::span<const PinRecord> pins = subgraph.pins();
        if (std::any_of(offered.begin(), offered.end(),
                        [&](std::uint64_t i) { return &symbols.of(pins[i]) != pins[i].symbol; })) {
          name_subgraph_by_pins(context, subgraph, symbols, split.kept[j], offered);
        }
      }
    }
    charged = charged && charge_connectivity_strings(context, subgraph.driver_name.size()).has_value();
  }
  if (!charged || !subgraphs_in_order(subgraphs, *context.long_texts)) {
    context.retained_string_bytes = before;
    return std::nullopt;
  }
  return subgraphs;
}

// The symbols of `own`, slot by slot beside `kept` (the owner's), that differ.
PinSymbolOverrides symbols_over(const std::vector<PinSymbol>& own, const std::vector<PinSymbol>& kept) {
  PinSymbolOverrides overrides;
  for (std::size_t slot = 0; slot < own.size() && slot < kept.size(); ++slot) {
    if (!(own[slot] == kept[slot])) overrides.add(&kept[slot], own[slot]);
  }
  return overrides;
}

// The owner's symbols with the references `path_data` gives, when the pin
// stage would name them so without reading anything else again: the same
// units and kinds of reference as the owner's, and what naming charges with
// the new lengths within each budget the stage checks. `connectivity_bytes`
// is then the stage's charge to the occurrence's strings. None otherwise:
// naming the pins gives the answer and the error.
std::optional<PinSymbolOverrides> references_over(ConnectivityContext& context, const PinStage& owner_stage,
                                                  const std::vector<PinSymbol>& kept,
                                                  const std::vector<std::uint64_t>& varying,
                                                  const std::vector<SymbolPathData>& path_data,
                                                  std::uint64_t& connectivity_bytes) {
  const std::vector<SymbolPathData>& was = *owner_stage.path_data;
  if (was.size() != path_data.size()) return std::nullopt;
  std::int64_t connectivity = static_cast<std::int64_t>(owner_stage.named_bytes);
  std::int64_t naming = static_cast<std::int64_t>(owner_stage.naming_bytes);
  std::int64_t terminal = static_cast<std::int64_t>(owner_stage.terminal_bytes);
  const std::int64_t string_limit = static_cast<std::int64_t>(
      std::min<std::uint64_t>(context.limits.max_connectivity_retained_string_bytes, INT64_MAX));
  const std::int64_t terminal_limit =
      static_cast<std::int64_t>(std::min<std::uint64_t>(context.bundle.limits.max_symbol_terminal_bytes, INT64_MAX));
  PinSymbolOverrides overrides;
  for (std::size_t i = 0; i < path_data.size(); ++i) {
    if (path_data[i].unit != was[i].unit || reference_kind(path_data[i].reference) != reference_kind(was[i].reference)) {
      return std::nullopt;
    }
    if (same_text(path_data[i].reference, was[i].reference)) continue;
    const auto slot = std::lower_bound(kept.begin(), kept.end(), varying[i],
                                       [](const PinSymbol& s, std::uint64_t k) { return s.symbol_index < k; });
    if (slot == kept.end() || slot->symbol_index != varying[i]) continue;  // a symbol without pins
    const PinSymbol& symbol = *slot;
    PinSymbol own = symbol;
    own.reference = path_data[i].reference;
    if (symbol.unit_reference.size() == symbol.reference.size()) {
      own.unit_reference = own.reference;
    } else {
      // The unit's suffix follows the reference, the same for one unit.
      if (own.reference.size() + (symbol.unit_reference.size() - symbol.reference.size()) >
          static_cast<std::uint64_t>(string_limit)) {
        return std::nullopt;
      }
      own.unit_reference = context.texts->add_once(std::string(own.reference) +
                                                   std::string(symbol.unit_reference.substr(symbol.reference.size())));
    }
    const auto grown = [](std::string_view now, std::string_view before) {
      return static_cast<std::int64_t>(now.size()) - static_cast<std::int64_t>(before.size());
    };
    const std::int64_t reference = grown(own.reference, symbol.reference);
    const std::int64_t unit_reference = grown(own.unit_reference, symbol.unit_reference);
    const std::int64_t terminals = static_cast<std::int64_t>(symbol.pin_count);
    const std::int64_t records = static_cast<std::int64_t>(owner_stage.records_per_slot[slot - kept.begin()]);
    connectivity += records * (reference + unit_reference);
    naming += terminals * unit_reference;
    terminal += terminals * reference;
    if (connectivity > string_limit || naming > string_limit || terminal > terminal_limit ||
        static_cast<std::int64_t>(own.unit_reference.size()) > string_limit) {
      return std::nullopt;
    }
    overrides.add(&symbol, own);
  }
  connectivity_bytes = static_cast<std::uint64_t>(connectivity);
  return overrides;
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
    for (std::uint64_t k = 0; k < source.placed_symbols.size(); ++k) {
      const PlacedSymbol& symbol = source.placed_symbols[k];
      if (!symbol.instances.empty() || legacy_tails.may_match(symbol.uuid)) definition.varying_symbols.push_back(k);
    }
    definition.instance_free = definition.varying_symbols.empty();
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
  // A record over `owner`'s subgraphs (or `subgraphs` laid over them),
  // whose joins and charges would come out as the owner's: it shares its
  // tables and adds the design totals its subgraphs add.
  const auto record_over = [&](const SubgraphOwner& owner, std::optional<std::vector<WireSubgraph>> subgraphs)
      -> std::expected<ConnectivityRecord, CoreError> {
    if (last_use) definition.connectivity.reset();
    const ConnectivityRecord& kept = records[owner.record];
    ConnectivityRecord record;
    record.source_path = path;
    record.sheet_depth = occurrence_sheet_depth(bundle, occurrence);
    record.occurrence_number = occurrence.id;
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
  const auto view_owner = [&](const SubgraphOwner& owner) -> std::expected<ConnectedOccurrence, CoreError> {
    auto record = record_over(owner, std::nullopt);
    if (!record) return std::unexpected(std::move(record.error()));
    return ConnectedOccurrence{std::move(*record), std::nullopt, std::nullopt};
  };
  // Its subgraphs are an owner's with its own symbols in place of some.
  const auto laid_over = [&](std::size_t owner, std::vector<WireSubgraph> subgraphs,
                             PinSymbolOverrides symbols) -> std::expected<ConnectedOccurrence, CoreError> {
    const ConnectivityRecord& kept = records[definition.owners[owner].record];
    auto record = record_over(definition.owners[owner], std::move(subgraphs));
    if (!record) return std::unexpected(std::move(record.error()));
    record->wire_pools.shared_pins = kept.wire_pools.pin_pool();
    record->pin_symbols = std::move(symbols);
    return ConnectedOccurrence{std::move(*record), std::nullopt, owner};
  };
  // Its pins would come out as the owner's, unmade.
  if (definition.last_owner && definition.instance_free) return view_owner(definition.owners[*definition.last_owner]);
  // So would they when its symbols' instances resolve as an owner's did.
  std::optional<std::vector<SymbolPathData>> path_data;
  std::uint64_t path_hash = 0;
  if (auto symbols = find_occurrence_symbols(bundle, occurrence.id, definition.varying_symbols)) {
    path_data.emplace();
    path_data->reserve(symbols->size());
    for (const SymbolOccurrence& symbol : *symbols) path_data->push_back({symbol.reference, symbol.unit});
    path_hash = path_data_hash(*path_data);
    if (const auto found = definition.owner_of_path_data.find(path_hash); found != definition.owner_of_path_data.end()) {
      const SubgraphOwner& owner = definition.owners[found->second];
      if (owner.pins.path_data == path_data) return view_owner(owner);
    }
    // Or as an owner's with other references, named without the pins.
    if (const auto found = definition.owner_of_units.find(units_hash(*path_data));
        found != definition.owner_of_units.end()) {
      SubgraphOwner& owner = definition.owners[found->second];
      const ConnectivityRecord& kept = records[owner.record];
      std::uint64_t named_bytes = 0;
      if (auto symbols = references_over(context, owner.pins, kept.wire_pools.symbols, definition.varying_symbols,
                                         *path_data, named_bytes)) {
        context.retained_string_bytes = named_bytes;
        if (auto laid = lay_pins_over(context, *symbols, owner, kept, definition.varying_symbols)) {
          return laid_over(found->second, std::move(*laid), std::move(*symbols));
        }
      }
    }
  }
  DefinitionConnectivity& base = *definition.connectivity;
  WireGraph graph = last_use ? std::move(base.graph) : base.graph;
  const std::size_t definition_points = graph.points.size();
  context.wire_query_work = base.wire_query_work;
  context.retained_string_bytes = base.retained_string_bytes;
  const std::vector<BusSubgraph>& buses = *definition.buses;
  auto pins = name_pins(context, graph);
  if (!pins) {
    if (last_use) definition.connectivity.reset();
    return std::unexpected(std::move(pins.error()));
  }
  PinStage stage;
  stage.added_points.assign(graph.points.begin() + static_cast<std::ptrdiff_t>(definition_points), graph.points.end());
  stage.layout = layout_hash(pins->records, stage.added_points);
  if (const auto found = definition.owner_of_layout.find(stage.layout); found != definition.owner_of_layout.end()) {
    SubgraphOwner& owner = definition.owners[found->second];
    if (stage.same_as(owner.pins, pins->records)) return view_owner(owner);
    if (stage.same_but_references(owner.pins, pins->records)) {
      const ConnectivityRecord& kept = records[owner.record];
      PinSymbolOverrides symbols = symbols_over(pins->symbols, kept.wire_pools.symbols);
      if (auto laid = lay_pins_over(context, symbols, owner, kept, definition.varying_symbols)) {
        return laid_over(found->second, std::move(*laid), std::move(symbols));
      }
    }
  }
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
  stage.list_bytes = context.retained_string_bytes - unbuilt_bytes;
  for (const WireSubgraph& subgraph : built->subgraphs) stage.list_bytes -= subgraph.driver_name.size();
  built->pools.symbols = std::move(pins->symbols);
  std::vector<WireSubgraph>* subgraphs = &built->subgraphs;

  ConnectivityRecord record;
  record.source_path = path;
  record.sheet_depth = occurrence_sheet_depth(bundle, occurrence);
  record.occurrence_number = occurrence.id;

  const auto points = count_occurrence(totals, *subgraphs, buses, limits, path);
  if (!points) return std::unexpected(std::move(points.error()));
  PointIndexMap point_subgraphs;
  point_subgraphs.reserve(*points);
  for (std::uint64_t s = 0; s < subgraphs->size(); ++s) {
    for (const SchematicPoint& p : (*subgraphs)[s].points()) point_subgraphs.try_emplace(p, s);
  }
  point_subgraphs.finish();
  PointIndexMap point_bus_subgraphs;
  for (std::uint64_t b = 0; b < buses.size(); ++b) {
    for (const SchematicPoint& p : buses[b].points) point_bus_subgraphs.try_emplace(p, b);
  }
  point_bus_subgraphs.finish();
  record.point_bus_subgraphs = SharedTable(std::move(point_bus_subgraphs));

  // The label-name map: the first local or hierarchical label of each
  // unescaped name. Only the buses look names up: without one, the map's
  // work is charged alone, each name once (a sum, so in any order).
  if (buses.empty()) {
    SARVEL_TRY(charge_label_names(*subgraphs, limits, path));
  } else {
    // By the definition's numbers of the unescaped names: each name's first
    // label in subgraph order, charged once.
    const LabelTextFacts& facts = definition.label_facts;
    std::vector<bool> named(facts.class_bytes.size(), false);
    LabelOfName label_of_name;
    std::uint64_t label_work = 0;
    for (std::uint64_t s = 0; s < subgraphs->size(); ++s) {
      for (const NetDriver& driver : (*subgraphs)[s].drivers()) {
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
        *subgraphs, point_subgraphs, label_of_name, path, label_work, limits, buses, bus_members,
        [&](const NetDriver& driver) {
          const std::uint32_t name = facts.name_classes[driver.sequence];
          return TapLabel{facts.class_bytes[name], facts.class_member_names[name]};
        });
    if (!members) return std::unexpected(std::move(members.error()));
    record.bus_member_subgraphs = SharedTable(std::move(*members));
  }
  record.point_subgraphs = SharedTable(std::move(point_subgraphs));
  record.wire_subgraphs = std::move(built->subgraphs);
  record.wire_pools = std::move(built->pools);
  record.bus_subgraphs = definition.buses;
  return ConnectedOccurrence{std::move(record), std::move(stage), std::nullopt};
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

std::vector<PointIndexMap::Entry>::const_iterator PointIndexMap::find(SchematicPoint point) const {
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), point,
                                   [](const Entry& e, const SchematicPoint& p) { return e.first < p; });
  return at != entries_.end() && at->first == point ? at : entries_.end();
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

// A sheet placed many times connects alike in each occurrence unless its
// instance data differ, and its wire subgraphs and pin records are the
// largest part of an occurrence. When all of `record`'s subgraphs equal
// `earlier`'s, it views them (and what they view) and releases its own.
// Whether it did.
bool share_equal_subgraphs(ConnectivityRecord& record, const ConnectivityRecord& earlier) {
  const std::span<const WireSubgraph> kept = earlier.wire_subgraphs.all();
  const std::vector<WireSubgraph>& own = record.wire_subgraphs.own();
  const WireSubgraphPools& pools = record.wire_pools;
  const WireSubgraphPools& kept_pools = earlier.wire_pools;
  if (own.empty() || own.size() != kept.size() || !std::ranges::equal(pools.points, kept_pools.points) ||
      !std::ranges::equal(pools.pins, kept_pools.pin_pool()) || !std::ranges::equal(pools.drivers, kept_pools.drivers) ||
      !std::ranges::equal(pools.texts, kept_pools.texts)) {
    return false;
  }
  for (std::size_t s = 0; s < own.size(); ++s) {
    if (!own[s].same_places(pools, kept[s], kept_pools)) return false;
  }
  record.wire_subgraphs.share(kept);
  record.wire_pools = WireSubgraphPools();
  // The pin endpoints find their records through it.
  record.wire_pools.shared_pins = kept_pools.pin_pool();
  return true;
}

// Otherwise, when its pin records equal `earlier`'s, in order, its subgraphs
// view the earlier pin pool and its own is released. Whether it did.
bool share_equal_pins(ConnectivityRecord& record, const ConnectivityRecord& earlier) {
  const std::span<const PinRecord> kept = earlier.wire_pools.pin_pool();
  std::vector<PinRecord>& own = record.wire_pools.pins;
  if (own.empty() || !std::ranges::equal(own, kept)) return false;
  for (WireSubgraph& subgraph : record.wire_subgraphs.own()) {
    const std::span<const PinRecord> pins = subgraph.pins();
    if (pins.empty()) continue;
    subgraph.set_pins(kept.subspan(static_cast<std::size_t>(pins.data() - own.data()), pins.size()));
  }
  record.wire_pools.shared_pins = kept;
  own = std::vector<PinRecord>();  // `= {}` would keep the capacity
  record.wire_pools.symbols = std::vector<PinSymbol>();  // the kept records point to their own
  return true;
}

}  // namespace

namespace {

// `released`, when given, is `bundle` itself, whose labels may go.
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
  std::vector<const SchematicSource*> definition_of(bundle.occurrences.size(), nullptr);
  for (std::uint64_t k = 0; k < bundle.occurrences.size(); ++k) {
    const HierarchyOccurrence* occurrence = occurrence_numbered(bundle, bundle.occurrences[k].id);
    if (occurrence == nullptr) continue;
    definition_of[k] = find_schematic_by_path(bundle, occurrence_definition_path(bundle, *occurrence));
    if (definition_of[k] == nullptr) continue;
    DefinitionEntry& definition = definitions[definition_of[k]];
    ++definition.uses_left;
    if (released != nullptr) {
      definition.labels = &released->schematics[static_cast<std::size_t>(definition_of[k] - bundle.schematics.data())].labels;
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
    if (connected->pins) {
      const ConnectivityRecord* last =
          definition.last_owner ? &inputs.records[definition.owners[*definition.last_owner].record] : nullptr;
      if (last == nullptr || (!share_equal_subgraphs(record, *last) && !share_equal_pins(record, *last))) {
        // Only a record that keeps its own subgraphs and pins is viewed.
        definition.last_owner = definition.owners.size();
        definition.owner_of_layout.insert_or_assign(connected->pins->layout, definition.owners.size());
        if (connected->pins->path_data) {
          definition.owner_of_path_data.insert_or_assign(connected->pins->path_hash, definition.owners.size());
          definition.owner_of_units.insert_or_assign(units_hash(*connected->pins->path_data), definition.owners.size());
        }
        definition.owners.push_back(SubgraphOwner{inputs.records.size(), std::move(*connected->pins), {}});
      }
    }
    inputs.records.push_back(std::move(record));
    if (connected->laid_over) {
      const OccurrenceSubgraphs& base = inputs.records[definition.owners[*connected->laid_over].record].wire_subgraphs;
      const OccurrenceSubgraphs& laid = inputs.records.back().wire_subgraphs;
      for (std::size_t s = 0; s < laid.size(); ++s) inputs.subgraph_facts.lay_over(laid[s], base[s]);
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
