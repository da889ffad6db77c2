/*
 * Turns the collected connectivity records into the named nets of the whole design. Subgraphs get
 * joined in one union-find over design-wide ids: sheet pins with child labels, then equal global
 * label names, then equal global power names, then the pairs the bus phase returns. A step gathers
 * its pairs first and applies them afterwards, against one work count kept in the inputs. After
 * the last union the subgraphs are grouped, counted against the limits and named. The order
 * matters, since the bus phase still reads the point lookups that are dropped right after it, and
 * the records move into the result last.
 */
#include "core/schematic_design/schematic_design.h"

#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/core_result.h"
#include "core/hash_slots.h"
#include "core/schematic_bus/bus_records.h"
#include "core/schematic_design/bus_promotion.h"
#include "core/schematic_design/net_naming.h"
#include "core/schematic_design/sheet_pin_suffixes.h"
#include "core/schematic_source/sheet_pin_key.h"
#include "core/text_ids.h"

namespace sarvel {
namespace {

// Bounds the net count and the highest net code in the net census.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

using IdPairs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
// Names view the records' texts, which outlive the merge.
using NameIds = KeyedValues<std::string_view, KeyedTextHash>;

// A record's drivers by where they are kept, and its subgraph count.
// A record's drivers as its subgraphs hold them: the first subgraph's
// drivers with any, the subgraph count, and its places of a base's
// subgraphs when it holds them in another order.
struct DriverSet {
  // Null when no subgraph has drivers. It is compared as an address, so two records whose drivers
  // are equal but stored apart get separate label maps.
  const NetDriver* first_driver = nullptr;
  std::uint64_t subgraphs = 0;
  // Null when the record's own list of places is empty. It keeps apart two records that view the
  // same drivers but number their subgraphs differently, as a label map stores subgraph indexes.
  const std::uint32_t* base_places = nullptr;

  friend bool operator==(const DriverSet&, const DriverSet&) = default;
};

// Hashes two addresses and a count, so a key costs the same however many drivers the record has.
// It covers the same three fields that equality compares.
struct DriverSetHash {
  std::size_t operator()(const DriverSet& key) const {
    return static_cast<std::size_t>(
        keyed_hash_combine(keyed_hash_words(reinterpret_cast<std::uintptr_t>(key.first_driver), key.subgraphs),
                           reinterpret_cast<std::uintptr_t>(key.base_places)));
  }
};

// Places the error at the root source path of the records, whichever sheet was being read when it
// arose.
std::unexpected<CoreError> fail(const DesignInputs& inputs, CoreErrorKind kind, std::string_view message) {
  return std::unexpected(make_core_error(kind, root_source_path(inputs.records), message));
}

// The union work still open. With a limit of 100 and 30 done it gives 70; with 120 done it gives
// 0, where a plain unsigned subtraction would wrap to a huge budget.
std::uint64_t union_budget(const DesignInputs& inputs) {
  const std::uint64_t limit = inputs.limits.max_design_union_work;
  return inputs.union_work > limit ? 0 : limit - inputs.union_work;
}

// Stops at the first union that fails and passes its error on; the unions made before it are not
// undone.
std::expected<void, CoreError> apply_pairs(DesignInputs& inputs, const IdPairs& pairs) {
  for (const auto& [a, b] : pairs) {
    SARVEL_TRY(union_counted(inputs.union_find, inputs.union_work, inputs.limits.max_design_union_work,
                             root_source_path(inputs.records), a, b));
  }
  return {};
}

// Makes one binding for each pin of each placed sheet, matching the pin to the parent's subgraph
// by position and to the child's label by name. The pairs of subgraphs to join are gathered on the
// way and applied after the last record.
std::expected<std::vector<HierarchyBinding>, CoreError> bind_hierarchy(DesignInputs& inputs) {
  const SchematicBundle& bundle = *inputs.bundle;
  const DesignLimits& limits = inputs.limits;
  std::vector<HierarchyBinding> bindings;
  IdPairs pairs;
  // Read once for the whole walk, which holds because no union is made until the walk is over.
  const std::uint64_t budget = union_budget(inputs);
  // Text bytes of this call's bindings, kept apart from the total in the inputs until the unions
  // have succeeded.
  std::uint64_t retained = 0;
  // Long label and pin names by number, each place read once: the labels
  // of a reused sheet are keyed again in every occurrence, and hashing a
  // long one each time cost its length per occurrence. A short one is keyed
  // by its bytes, as its number would cost about as much.
  TextIds long_ids;
  struct Label {
    std::uint64_t subgraph = 0;
    // Points at the uuid inside the driver instead of copying it, so the drivers must stay in
    // place while the label maps are in use.
    const std::string_view* uuid = nullptr;
  };
  // A child's label map: the first label of each name. The occurrences of
  // a reused sheet that view one definition's drivers, in the same
  // subgraphs, share one map, made by the first.
  struct LabelMap {
    std::unordered_map<std::string_view, Label, KeyedTextHash> short_labels;
    std::unordered_map<std::uint32_t, Label, KeyedWordHash> long_labels;  // by name number
  };
  std::unordered_map<DriverSet, LabelMap, DriverSetHash> label_maps;
  for (std::uint64_t i = 0; i < inputs.records.size(); ++i) {
    const ConnectivityRecord& record = inputs.records[i];
    const std::uint64_t number = record.occurrence_number;
    // Occurrence numbers count from 1 and must match their place: number 3 has to be the id of
    // occurrences[2]. Zero is tested first, as number - 1 would wrap.
    if (number == 0 || number > bundle.occurrences.size() || bundle.occurrences[number - 1].id != number) {
      return fail(inputs, CoreErrorKind::Schematic, "compiled schematic occurrence disappeared from its index");
    }
    const HierarchyOccurrence& occurrence = bundle.occurrences[number - 1];
    // An occurrence without a parent, such as the root, is placed by no sheet and so has no pins
    // to bind.
    if (!occurrence.parent || !occurrence.sheet_index) continue;
    // The parent's number is used directly as a record index, so the records must stand in
    // occurrence order: parent 1 is records[0].
    const std::uint64_t parent_index = *occurrence.parent - 1;
    const ConnectivityRecord& parent = inputs.records[parent_index];
    const SchematicSource* definition = find_schematic_by_path(bundle, parent.source_path);
    if (definition == nullptr) return fail(inputs, CoreErrorKind::Schematic, "parent schematic definition is missing");
    if (*occurrence.sheet_index >= definition->sheets.size()) {
      return fail(inputs, CoreErrorKind::Schematic, "hierarchy occurrence parent sheet index is out of range");
    }
    const SchematicSheet& sheet = definition->sheets[*occurrence.sheet_index];

    // The address of the first driver found stands for the whole driver set in the map key;
    // subgraphs without drivers are passed over.
    const NetDriver* first_driver = nullptr;
    for (const WireSubgraph& subgraph : record.wire_subgraphs) {
      if (!subgraph.drivers().empty()) {
        first_driver = subgraph.drivers().data();
        break;
      }
    }
    // Only the first record with this key finds added true and fills the map. Later ones reuse it,
    // and its stored subgraph indexes are right for them because the key also holds the count and
    // the places.
    const auto [map, added] = label_maps.try_emplace(
        DriverSet{first_driver, record.wire_subgraphs.size(), record.base_places->empty() ? nullptr : record.base_places->data()});
    LabelMap& labels = map->second;
    if (added) {
      // Starts again for each new map, so the limit holds for the distinct labels of one map and
      // not for their sum. With a limit of 2 the third distinct name fails.
      std::uint64_t keys = 0;
      for (std::uint64_t s = 0; s < record.wire_subgraphs.size(); ++s) {
        const WireSubgraph& subgraph = record.wire_subgraphs[s];
        // Facts that rule out a hierarchical label save the scan of the drivers. Without facts the
        // drivers have to be read.
        if (const SubgraphFacts* facts = inputs.subgraph_facts.of(subgraph);
            facts != nullptr && !facts->has(kHierarchicalLabelDriver)) {
          continue;
        }
        for (const NetDriver& d : subgraph.drivers()) {
          if (d.kind != kHierarchicalLabelDriver) continue;
          const Label label{s, &d.uuid};
          // try_emplace keeps the label already there, so of two labels with one name the one in
          // the lower subgraph wins, or the earlier driver within a subgraph. The length test must
          // be the same as in label_of, or a name would be sought in the wrong map.
          const bool added_name = d.name.size() >= TextArena::kOnceBytes
                                      ? labels.long_labels.try_emplace(long_ids.of(d.name), label).second
                                      : labels.short_labels.try_emplace(d.name, label).second;
          if (!added_name) continue;
          // The error ends the binding: the name left in the map is never read.
          if (keys >= limits.max_merge_keys) {
            return fail(inputs, CoreErrorKind::ResourceLimit, "hierarchy label merge-key count exceeds its limit");
          }
          ++keys;
        }
      }
    }
    // Gives null for a name the child has no hierarchical label for.
    const auto label_of = [&](std::string_view name) -> const Label* {
      if (name.size() >= TextArena::kOnceBytes) {
        const auto at = labels.long_labels.find(long_ids.of(name));
        return at == labels.long_labels.end() ? nullptr : &at->second;
      }
      const auto at = labels.short_labels.find(name);
      return at == labels.short_labels.end() ? nullptr : &at->second;
    };
    for (const SheetPin& pin : sheet.pins) {
      if (bindings.size() >= limits.max_hierarchy_bindings) {
        return fail(inputs, CoreErrorKind::ResourceLimit, "hierarchy binding count exceeds its limit");
      }
      // The binding is kept even when the pin touches no subgraph or no label matches; the side
      // not found is simply left unset, and no pair is made.
      HierarchyBinding binding;
      binding.parent_subgraph = parent.subgraph_at(pin.at);
      if (const Label* label = label_of(pin.name); label != nullptr) {
        binding.child_subgraph = label->subgraph;
        binding.label_uuid = *label->uuid;
      }
      if (binding.parent_subgraph && binding.child_subgraph) {
        // Checked before the pair is stored, so the list of pairs cannot outgrow the work that is
        // left.
        if (pairs.size() >= budget) {
          return fail(inputs, CoreErrorKind::ResourceLimit, kDesignUnionWorkLimitMessage);
        }
        // A record's local index becomes a design id by adding the record's first id. If the
        // parent starts at 0 and the child at 10, local subgraphs 2 and 3 give the pair (2, 13).
        pairs.emplace_back(inputs.first_design_subgraph[parent_index] + *binding.parent_subgraph,
                           inputs.first_design_subgraph[i] + *binding.child_subgraph);
      }
      binding.sheet_pin_key = make_sheet_pin_key(sheet, pin);
      // Charges the key, the pin name and the label uuid: 20, 3 and 36 bytes add 59. Once one
      // addition overflows the later ones are skipped, and the error below is returned.
      std::uint64_t bytes = binding.sheet_pin_key.size();
      bool overflow = __builtin_add_overflow(bytes, pin.name.size(), &bytes);
      if (binding.label_uuid) overflow = overflow || __builtin_add_overflow(bytes, binding.label_uuid->size(), &bytes);
      overflow = overflow || __builtin_add_overflow(retained, bytes, &retained);
      std::uint64_t total = 0;
      // The limit is on the sum with what the inputs already retain, so both parts are added
      // before the comparison.
      overflow = overflow || __builtin_add_overflow(retained, inputs.retained_string_bytes, &total);
      if (overflow) return fail(inputs, CoreErrorKind::ResourceLimit, "design retained string bytes overflow");
      if (total > limits.max_design_retained_string_bytes) {
        return fail(inputs, CoreErrorKind::ResourceLimit, "design retained string bytes exceed their limit");
      }
      binding.pin_name = pin.name;
      // Both occurrences are stored as numbers counted from 1, not as record indexes.
      binding.parent_occurrence = *occurrence.parent;
      binding.child_occurrence = number;
      bindings.push_back(std::move(binding));
    }
  }
  SARVEL_TRY(apply_pairs(inputs, pairs));
  // Added only once the unions have succeeded, so that later stages count on from the right total.
  inputs.retained_string_bytes += retained;
  return bindings;
}

// Steps 2 and 3: the first subgraph of each name meets every later one.
template <class Visit>
std::expected<void, CoreError> merge_by_name(DesignInputs& inputs, std::string_view key_message, Visit visit) {
  // Holds the lowest design id that has each name, since the ids are walked upwards. A name in
  // subgraphs 2, 5 and 9 gives the pairs (2, 5) and (2, 9), which is enough to join the three.
  NameIds first;
  IdPairs pairs;
  const std::uint64_t budget = union_budget(inputs);
  for (std::uint64_t id = 0; id < inputs.design_subgraphs.size(); ++id) {
    const auto [r, s] = inputs.design_subgraphs[id];
    // The visitor hands names to a callback that returns nothing, so a failure is parked here. The
    // names still to come from that subgraph are ignored, and the loop returns the error after the
    // visit.
    std::optional<CoreError> error;
    visit(inputs, inputs.records[r].wire_subgraphs[s], [&](std::string_view name) {
      if (error) return;
      // A name repeated within one subgraph also lands here and pairs the id with itself, which
      // joins nothing but takes a place in the budget.
      if (const std::optional<std::size_t> earlier = first.find(name)) {
        if (pairs.size() >= budget) {
          error = make_core_error(CoreErrorKind::ResourceLimit, root_source_path(inputs.records),
                                  kDesignUnionWorkLimitMessage);
          return;
        }
        pairs.emplace_back(*earlier, id);
        return;
      }
      // Only a name not met before reaches this test, so repeats do not count towards the key
      // limit.
      if (first.size() >= inputs.limits.max_merge_keys) {
        error = make_core_error(CoreErrorKind::ResourceLimit, root_source_path(inputs.records), key_message);
        return;
      }
      first.try_emplace(name, id);
    });
    if (error) return std::unexpected(std::move(*error));
  }
  return apply_pairs(inputs, pairs);
}

}  // namespace

// Has to follow the last union, as the groups are what later steps take for the nets.
NetGroups group_subgraphs_by_root(DesignInputs& inputs) { return group_by_root(inputs.union_find); }

// Counts without building a net. The driver limit is tested group by group; the net, member,
// terminal and code limits wait until the loop ends, so when several of those are exceeded the
// error is the first in that order.
std::expected<std::uint64_t, CoreError> build_design_nets(const DesignInputs& inputs,
                                                          const NetGroups& groups) {
  const DesignLimits& limits = inputs.limits;
  std::uint64_t nets = 0;
  std::uint64_t members = 0;
  std::uint64_t terminals = 0;
  // A terminal is a distinct (reference, number) pair; pins view texts kept
  // once, so pairs are views compared, not a copy of the reference per pin.
  DistinctPairs pairs;
  // Once the terminals are past their limit only the counts checked before
  // them are needed: a group then asks whether it has a terminal, not how many.
  bool over_terminals = false;
  for (const NetGroup group : groups) {
    std::uint64_t drivers = 0;
    bool any = false;
    bool countable = false;
    // A group of one subgraph of many pins counts its terminals once for
    // every occurrence that shows that subgraph.
    SubgraphPinFacts* facts = nullptr;
    // A stored count belongs to one subgraph alone. In a larger group the same terminal may occur
    // in several subgraphs, so the counts could not be added up and the pins are read again.
    if (group.size() == 1) {
      const auto [r, s] = inputs.design_subgraphs[group.front()];
      facts = inputs.subgraph_facts.pins_of(inputs.records[r].wire_subgraphs[s]);
    }
    for (std::uint64_t id : group) {
      const auto [r, s] = inputs.design_subgraphs[id];
      const WireSubgraph& subgraph = inputs.records[r].wire_subgraphs[s];
      // Pins and drivers both count here, and they are summed even for subgraphs whose pins need
      // no reading.
      if (__builtin_add_overflow(drivers, subgraph.pins().size(), &drivers) ||
          __builtin_add_overflow(drivers, subgraph.drivers().size(), &drivers)) {
        return fail(inputs, CoreErrorKind::ResourceLimit, "merged design driver count overflows");
      }
      any = any || !subgraph.pins().empty() || !subgraph.drivers().empty();
      if ((facts != nullptr && facts->terminals) || countable) continue;
      const ConnectivityRecord& record = inputs.records[r];
      inputs.subgraph_facts.for_each_read_pin(subgraph, record.pin_symbols, [&](std::size_t i) {
        const PinRecord& p = subgraph.pins()[i];
        const std::string_view reference = record.symbol_of(p).reference;
        // Pins without a reference, or with one such as #PWR1, make no terminal. Returning true
        // goes on to the next pin.
        if (reference.empty() || reference.starts_with('#')) return true;
        if (over_terminals) {
          countable = true;
          // One terminal answers the question once the limit is passed, so the reading of pins
          // stops here.
          return false;
        }
        // The pairs (R1, 1), (R1, 1) and (U2, 7) make two terminals.
        pairs.add(reference, record.pin_symbols.fields_of(p).number);
        return true;
      });
    }
    std::size_t group_terminals = 0;
    if (over_terminals) {
      // Only zero or not zero matters in this mode. The 1 is not a true count, so it is not stored
      // in the facts.
      group_terminals = facts != nullptr && facts->terminals ? *facts->terminals : countable ? 1 : 0;
    } else {
      // The pair set is shared by the groups, so each group that adds to it must take its count
      // before the next one begins. A single subgraph's count is stored for the next occurrence
      // that shows it.
      if (facts != nullptr && !facts->terminals) facts->terminals = pairs.take_count();
      group_terminals = facts != nullptr ? *facts->terminals : pairs.take_count();
    }
    // Comes before the test for a net, so a group that gives no net can still exceed this limit.
    if (drivers > limits.max_merged_design_drivers) {
      return fail(inputs, CoreErrorKind::ResourceLimit, "merged design driver count exceeds its limit");
    }
    // A group of labels or power symbols without a countable pin gives no net and takes no code.
    if (!any || group_terminals == 0) continue;
    if (nets == kMax) return fail(inputs, CoreErrorKind::ResourceLimit, "design net count overflows");
    ++nets;
    if (__builtin_add_overflow(members, group.size(), &members)) {
      return fail(inputs, CoreErrorKind::ResourceLimit, "design net member count overflows");
    }
    if (over_terminals) continue;
    if (__builtin_add_overflow(terminals, group_terminals, &terminals)) {
      return fail(inputs, CoreErrorKind::ResourceLimit, "design terminal count overflows");
    }
    // With a limit of 100, a group of 5 after 98 gives 103 and sets the flag. The sum then stays
    // at 103, which is enough for the terminal check after the loop to fail.
    over_terminals = terminals > limits.max_design_terminals;
  }
  if (nets > limits.max_design_nets) return fail(inputs, CoreErrorKind::ResourceLimit, "design net count exceeds its limit");
  if (members > limits.max_design_net_members) {
    return fail(inputs, CoreErrorKind::ResourceLimit, "design net member count exceeds its limit");
  }
  if (terminals > limits.max_design_terminals) {
    return fail(inputs, CoreErrorKind::ResourceLimit, "design terminal count exceeds its limit");
  }
  // The last code is first_net_code + nets - 1. If the first code is kMax - 1, two nets fit and
  // three do not. The test for zero nets keeps nets - 1 from wrapping.
  if (nets > 0 && nets - 1 > kMax - inputs.first_net_code) {
    return fail(inputs, CoreErrorKind::ResourceLimit, "design net code overflows");
  }
  return nets;
}

std::expected<SchematicDesign, CoreError> build_schematic_design(DesignInputs inputs) {
  auto bindings = bind_hierarchy(inputs);
  if (!bindings) return std::unexpected(std::move(bindings.error()));
  SARVEL_TRY(merge_by_name(inputs, "global-label merge-key count exceeds its limit",
                           [](DesignInputs& inputs, const WireSubgraph& subgraph, auto&& take) {
                             if (const SubgraphFacts* facts = inputs.subgraph_facts.of(subgraph);
                                 facts != nullptr && !facts->has(kGlobalLabelDriver)) {
                               return;
                             }
                             for (const NetDriver& d : subgraph.drivers()) {
                               if (d.kind == kGlobalLabelDriver) take(d.name);
                             }
                           }));
  SARVEL_TRY(merge_by_name(inputs, "global-power merge-key count exceeds its limit",
                           [](DesignInputs& inputs, const WireSubgraph& subgraph, auto&& take) {
                             inputs.subgraph_facts.for_each_power_pin(subgraph, [&](std::size_t i) {
                               const PinRecord& p = subgraph.pins()[i];
                               // A power pin of another rank is visited but does not join
                               // subgraphs by name.
                               if (p.is_power && p.rank == driver_rank(kGlobalPowerPinDriver)) take(p.driver_name);
                               return true;
                             });
                           }));
  // The result is needed twice: its pairs are applied before the grouping, and the naming step
  // reads it again.
  auto index = run_design_bus_phase(inputs);
  if (!index) return std::unexpected(std::move(index.error()));
  // The point lookups are read by the hierarchy and the bus phase alone:
  // they go before the nets are grouped and named.
  for (ConnectivityRecord& record : inputs.records) {
    record.point_subgraphs = {};
    record.base_point_subgraphs = {};
    record.point_bus_subgraphs = {};
  }
  SARVEL_TRY(apply_pairs(inputs, index->union_pairs));
  NetGroups groups = group_subgraphs_by_root(inputs);
  auto net_count = build_design_nets(inputs, groups);
  if (!net_count) return std::unexpected(std::move(net_count.error()));
  // One store of escaped texts serves both the suffix step and the naming step, so it must outlive
  // both.
  EscapedTexts escaped;
  auto suffixes = assign_sheet_pin_suffixes(inputs, &escaped);
  if (!suffixes) return std::unexpected(std::move(suffixes.error()));
  // Takes the groups over, so they cannot be read after this call; the net count comes from the
  // census above.
  auto emitted = name_and_emit_design_nets(inputs, std::move(groups), *suffixes, *index, *net_count, &escaped);
  if (!emitted) return std::unexpected(std::move(emitted.error()));
  SchematicDesign design;
  design.nets = std::move(emitted->nets);
  design.net_pools = std::move(emitted->pools);
  design.hierarchy_bindings = std::move(*bindings);
  // The buses and the subgraphs' points are read by the design stages
  // alone: the graph and the netlist read the wire subgraphs and their pools.
  for (ConnectivityRecord& record : inputs.records) {
    // Drops the record's share of its sheet's buses.
    record.bus_subgraphs = OccurrenceBuses();
    // Drops its share of the bus members' subgraphs.
    record.bus_member_subgraphs = {};
    // A subgraph another record shares is one of its owner's.
    for (WireSubgraph& subgraph : record.wire_subgraphs.own()) subgraph.set_points({});
    // Assigning a new vector gives the memory back, which clear() need not do. It comes after the
    // owned subgraphs have let go of their points.
    record.wire_pools.points = std::vector<SchematicPoint>();
  }
  // Moved only after the loop above has trimmed the records; from here on the inputs are spent.
  design.occurrence_records = std::move(inputs.records);
  design.occurrence_paths = std::move(inputs.occurrence_paths);
  design.texts = std::move(inputs.texts);
  design.unrouted_net_names = std::move(emitted->unrouted_net_names);
  return design;
}

// Runs collection and design in turn and passes on the first error. The result is carried over
// field by field, so a field added to SchematicDesign stays behind unless it is moved here too.
std::expected<SchematicDesign, CoreError> build_design_for_netlist(const SchematicBundle& bundle,
                                                                 std::uint64_t first_net_code,
                                                                 std::uint32_t subpart_first_id,
                                                                 std::uint32_t subpart_id_separator,
                                                                 const DesignLimits& limits) {
  auto inputs = collect_design_inputs(bundle, first_net_code, subpart_first_id, subpart_id_separator, limits);
  if (!inputs) return std::unexpected(std::move(inputs.error()));
  auto design = build_schematic_design(std::move(*inputs));
  if (!design) return std::unexpected(std::move(design.error()));
  // The records and texts stay: the nets' endpoints view them.
  SchematicDesign kept;
  kept.nets = std::move(design->nets);
  kept.net_pools = std::move(design->net_pools);
  kept.hierarchy_bindings = std::move(design->hierarchy_bindings);
  kept.occurrence_records = std::move(design->occurrence_records);
  kept.occurrence_paths = std::move(design->occurrence_paths);
  kept.texts = std::move(design->texts);
  return kept;
}

}  // namespace sarvel
