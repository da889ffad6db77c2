/*
 * Numbers every bus member of a design, unites the numbers that stand for one signal in a
 * union-find, and writes an override for each group that has both a bus label and a wire subgraph.
 * run_design_bus_phase drives one BusPhase through name merging, pin promotion, grouping, label
 * choice and overrides, in that order; grouping reads the final roots, so no union may come after
 * it. Merging, promotion and overrides share one union work counter. The expand_design_bus_members
 * overloads stand outside that chain and find the wire subgraph of each member within one sheet
 * occurrence.
 */
#include "core/schematic_design/bus_promotion.h"

#include <limits>
#include <span>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "core/budget.h"
#include "core/core_result.h"
#include "core/schematic_bundle/occurrence_paths.h"
#include "core/schematic_bus/bus_grammar.h"
#include "core/schematic_bus/bus_members.h"
#include "core/schematic_connectivity/net_driver.h"

namespace sarvel {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

using LabelMap = std::unordered_map<std::string, std::uint64_t, KeyedTextHash, std::equal_to<>>;

// Bus numbers of one occurrence; an input picks them.
struct BusPairHash {
  std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& pair) const {
    return static_cast<std::size_t>(keyed_hash_words(pair.first, pair.second));
  }
};

// Charges one unit for one union against the design-wide limit. Callers charge before they unite,
// so a refused charge leaves the sets without that union.
std::expected<void, CoreError> charge_bus_union(std::uint64_t& work, const DesignLimits& limits,
                                                std::optional<std::string_view> path) {
  return charge_budget(work, 1, limits.max_design_bus_union_work, path, kBusUnionWorkOverflowMessage,
                       kBusUnionWorkLimitMessage);
}

// The design bus member table and the state of the bus phase.
struct BusPhase {
  // Refers to the caller's inputs and, below, to its member table, so a BusPhase must not outlive
  // either.
  const DesignInputs& inputs;
  BusMemberTable& table;
  std::optional<std::string_view> root_path;
  // (record, bus, member) per design bus member id.
  struct Member {
    std::uint64_t record = 0;
    std::uint64_t bus = 0;
    std::uint64_t member = 0;
  };
  // Indexed by design member id. Ids run record by record and bus by bus, so the members of one
  // bus are consecutive, which the override step counts on.
  std::vector<Member> members = {};
  // The id of a bus's member 0; member m of that bus has the id first_member[record][bus] + m.
  std::vector<std::vector<std::uint64_t>> first_member = {};  // per record, per bus
  UnionFind sets = {};
  // Runs on through merging, promotion and overrides without a reset, so the three steps draw on
  // one limit.
  std::uint64_t union_work = 0;
  // An index into the bus's drivers, or nullopt when no label was chosen. A record without buses
  // keeps an empty row.
  std::vector<std::vector<std::optional<std::uint64_t>>> labels = {};  // per record, per bus
  std::uint64_t override_bytes = 0;
  std::uint64_t override_refs = 0;
};

// Unites members of equal name inside one record; each record opens its own name marks, so two
// occurrences do not meet here. With the buses {A0, A1} and {A1, A2} as ids 0 to 3, id 2 finds A1
// marked with id 1 and joins it, while 0 and 3 stay alone.
std::expected<void, CoreError> merge_members_by_name(BusPhase& phase) {
  const DesignLimits& limits = phase.inputs.limits;
  for (std::uint64_t r = 0; r < phase.inputs.records.size(); ++r) {
    const ConnectivityRecord& record = phase.inputs.records[r];
    BusNameMarks& names = phase.table.open_name_marks();
    // Starts from zero for each record, so the mapping limit holds per occurrence here, unlike the
    // union work.
    std::uint64_t work = 0;
    for (std::uint64_t b = 0; b < record.bus_subgraphs.size(); ++b) {
      const BusSubgraph& bus = record.bus_subgraphs[b];
      for (std::uint64_t m = 0; m < bus.members.size(); ++m) {
        const std::uint64_t id = phase.first_member[r][b] + m;
        const std::uint32_t name = bus.members[m].name;
        const std::uint64_t bytes = phase.table.name_bytes(name);
        if (const std::uint64_t* first = names.find(name)) {
          // A repeated name is checked against the limit but not added, so the kept sum is that of
          // the distinct names, the ones the marks hold.
          SARVEL_TRY(charge_mapping_work(work, bytes, false, limits, phase.root_path));
          SARVEL_TRY(charge_bus_union(phase.union_work, limits, phase.root_path));
          union_by_rank(phase.sets, *first, id);
          continue;
        }
        SARVEL_TRY(charge_mapping_work(work, bytes, true, limits, phase.root_path));
        names.insert(name, id);
      }
    }
  }
  return {};
}

// A bus driver's name that is a bus text, with the grammar's failure passed on.
std::expected<bool, CoreError> names_bus(const BusDriver& driver, const DesignInputs& inputs) {
  return parse_bus_expression_cached(driver.name, *inputs.bus_members, inputs.limits);
}

// Unites the parent bus's members with the child bus's, by name, then the
// rest by position; the number of unions made.
std::expected<std::uint64_t, CoreError> promote_pin(BusPhase& phase, std::uint64_t parent_record,
                                                    std::uint64_t parent_bus, std::uint64_t child_record,
                                                    std::uint64_t child_bus) {
  // Parent {D0, D1, X} and child {D1, Q0, Q1}: D1 joins D1 by name, then the leftovers pair in
  // order, D0 with Q0 and X with Q1, which makes 3 unions. A member takes part in at most one
  // union per call, so the count is the smaller of the two member counts.
  const DesignLimits& limits = phase.inputs.limits;
  const BusSubgraph& parent = phase.inputs.records[parent_record].bus_subgraphs[parent_bus];
  const BusSubgraph& child = phase.inputs.records[child_record].bus_subgraphs[child_bus];
  const std::uint64_t parent_first = phase.first_member[parent_record][parent_bus];
  const std::uint64_t child_first = phase.first_member[child_record][child_bus];
  std::uint64_t work = 0;
  std::uint64_t unions = 0;
  BusNameMarks& child_members = phase.table.open_name_marks();
  for (std::uint64_t j = 0; j < child.members.size(); ++j) {
    const std::uint32_t name = child.members[j].name;
    // A repeated child name keeps its first position; the later one is not marked and can be
    // paired by position below.
    if (child_members.find(name) != nullptr) continue;
    SARVEL_TRY(charge_mapping_work(work, phase.table.name_bytes(name), true, limits, phase.root_path));
    child_members.insert(name, j);
  }
  std::vector<bool> parent_used(parent.members.size(), false);
  std::vector<bool> child_used(child.members.size(), false);
  for (std::uint64_t i = 0; i < parent.members.size(); ++i) {
    const std::uint32_t name = parent.members[i].name;
    SARVEL_TRY(charge_mapping_work(work, phase.table.name_bytes(name), false, limits, phase.root_path));
    const std::uint64_t* j = child_members.find(name);
    // When the parent repeats a name, the second one finds the child member taken and is left for
    // the positional pass.
    if (j == nullptr || child_used[*j]) continue;
    SARVEL_TRY(charge_bus_union(phase.union_work, limits, phase.root_path));
    union_by_rank(phase.sets, parent_first + i, child_first + *j);
    parent_used[i] = true;
    child_used[*j] = true;
    ++unions;
  }
  std::uint64_t i = 0;
  std::uint64_t j = 0;
  // Both cursors step over members already paired, so the leftovers keep their order. The loop
  // ends once either side runs out, and the surplus members of the wider bus get no union from
  // this pin.
  while (true) {
    while (i < parent_used.size() && parent_used[i]) ++i;
    while (j < child_used.size() && child_used[j]) ++j;
    if (i >= parent_used.size() || j >= child_used.size()) break;
    SARVEL_TRY(charge_bus_union(phase.union_work, limits, phase.root_path));
    union_by_rank(phase.sets, parent_first + i, child_first + j);
    ++i;
    ++j;
    ++unions;
  }
  return unions;
}

// Takes each record as a child: finds the parent's record and the sheet that placed the child,
// gathers the child's hierarchical bus labels by text, then has each bus pin of that sheet unite
// the parent bus at the pin's point with the child bus labelled with the same text.
std::expected<void, CoreError> promote_buses(BusPhase& phase) {
  const DesignInputs& inputs = phase.inputs;
  const SchematicBundle& bundle = *inputs.bundle;
  for (std::uint64_t r = 0; r < inputs.records.size(); ++r) {
    const ConnectivityRecord& record = inputs.records[r];
    const std::uint64_t number = record.occurrence_number;
    // Occurrence numbers count from 1 and must equal the id stored at number - 1. Zero is tested
    // first because number - 1 would wrap.
    if (number == 0 || number > bundle.occurrences.size() || bundle.occurrences[number - 1].id != number) {
      return core_failure(CoreErrorKind::Schematic, phase.root_path, "design bus child occurrence is missing");
    }
    const HierarchyOccurrence& occurrence = bundle.occurrences[number - 1];
    // Without a parent or a sheet index there is no sheet whose pins could be followed, so the
    // record is skipped and not reported.
    if (!occurrence.parent || !occurrence.sheet_index) continue;
    if (*occurrence.parent == 0) {
      return core_failure(CoreErrorKind::Schematic, phase.root_path, "design bus parent occurrence index is invalid");
    }
    if (*occurrence.parent > inputs.records.size()) {
      return core_failure(CoreErrorKind::Schematic, phase.root_path, "design bus parent occurrence is missing");
    }
    // The parent's number less one is used as a record index, so the records must lie in
    // occurrence order: parent 5 reads records[4].
    const std::uint64_t parent_index = *occurrence.parent - 1;
    const ConnectivityRecord& parent = inputs.records[parent_index];
    const SchematicSource* definition = find_schematic_by_path(bundle, parent.source_path);
    if (definition == nullptr) {
      return core_failure(CoreErrorKind::Schematic, phase.root_path, "design bus parent definition is missing");
    }
    if (*occurrence.sheet_index >= definition->sheets.size()) {
      return core_failure(CoreErrorKind::Schematic, phase.root_path, "design bus parent sheet index is out of range");
    }
    const SchematicSheet& sheet = definition->sheets[*occurrence.sheet_index];
    LabelMap child_labels;
    // (parent bus, child bus) to the unions its first pin made. Another pin
    // of the pair finds the same members and unites them again, which
    // changes no set: only its union work is charged, one unit at a time.
    std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t, BusPairHash> promoted;
    for (std::uint64_t b = 0; b < record.bus_subgraphs.size(); ++b) {
      for (const BusDriver& driver : record.bus_subgraphs[b].drivers) {
        if (driver.kind != static_cast<std::uint8_t>(BusDriverKind::HierarchicalLabel)) continue;
        auto is_bus = names_bus(driver, inputs);
        if (!is_bus) return std::unexpected(std::move(is_bus.error()));
        // try_emplace keeps the first bus when two buses of the child carry the same label text.
        if (*is_bus) child_labels.try_emplace(driver.name, b);
      }
    }
    for (const SheetPin& pin : sheet.pins) {
      // The text is parsed before the lookups, so a pin text that the grammar rejects fails the
      // phase even when no bus touches the pin.
      auto is_bus = parse_bus_expression_cached(pin.name, phase.table, inputs.limits);
      if (!is_bus) return std::unexpected(std::move(is_bus.error()));
      if (!*is_bus) continue;
      const auto parent_bus = parent.point_bus_subgraphs->find(pin.at);
      // A pin that touches no parent bus, or whose text no child label has, is no error; it
      // promotes nothing.
      if (parent_bus == parent.point_bus_subgraphs->end()) continue;
      const auto child_bus = child_labels.find(pin.name);
      if (child_bus == child_labels.end()) continue;
      const auto [pair, first] = promoted.try_emplace({parent_bus->second, child_bus->second}, 0);
      if (!first) {
        // If the first pin of the pair made 8 unions, two more pins add 8 units each, 24 in all,
        // and the limit can still stop this loop midway.
        for (std::uint64_t u = 0; u < pair->second; ++u) {
          SARVEL_TRY(charge_bus_union(phase.union_work, inputs.limits, phase.root_path));
        }
        continue;
      }
      auto unions = promote_pin(phase, parent_index, parent_bus->second, r, child_bus->second);
      if (!unions) return std::unexpected(std::move(unions.error()));
      // The iterator is still valid here, as promote_pin does not touch this map.
      pair->second = *unions;
    }
  }
  return {};
}

// Gives each record one label slot per bus, in bus order, so that the override step can look a
// label up by record and bus.
std::expected<void, CoreError> map_design_bus_members(BusPhase& phase) {
  const DesignInputs& inputs = phase.inputs;
  phase.labels.resize(inputs.records.size());
  // Occurrences of one sheet hold its buses once: their labels are chosen
  // once, where each occurrence parsed a long label's text again.
  std::unordered_map<const std::vector<BusSubgraph>*, std::uint64_t> chosen_in;
  for (std::uint64_t r = 0; r < inputs.records.size(); ++r) {
    const std::vector<BusSubgraph>& buses = inputs.records[r].bus_subgraphs.all();
    if (buses.empty()) continue;
    // Keyed by the address of the bus vector: records that share one vector copy the row of the
    // first of them, whose row is complete by then.
    if (const auto [earlier, first] = chosen_in.try_emplace(&buses, r); !first) {
      phase.labels[r] = phase.labels[earlier->second];
      continue;
    }
    for (const BusSubgraph& bus : buses) {
      auto chosen = choose_bus_label(bus.drivers, [&](const BusDriver& driver) { return names_bus(driver, inputs); });
      if (!chosen) return std::unexpected(std::move(chosen.error()));
      // An empty choice is stored as well; leaving it out would shift the labels of the later
      // buses.
      phase.labels[r].push_back(*chosen);
    }
  }
  return {};
}

// The member ids grouped by root, each group ascending and the groups in
// the order of their smallest id, as one list with the start of each group
// (and the end last): most members stand alone, and a list per group would
// cost an allocation each.
struct MemberGroups {
  std::vector<std::uint64_t> ids;
  // One entry more than there are groups: group g covers ids from starts[g] up to, but not
  // including, starts[g + 1].
  std::vector<std::uint64_t> starts;

  // Needs the end entry in place, since the subtraction would wrap on an empty list. group_members
  // pushes it even when there are no ids.
  std::size_t size() const { return starts.size() - 1; }
  std::span<const std::uint64_t> operator[](std::size_t g) const {
    return std::span(ids).subspan(starts[g], starts[g + 1] - starts[g]);
  }
};

// A counting sort by group. For the sets {0, 3}, {1} and {2, 4}, group_of becomes 0, 1, 2, 0, 2
// and the sizes 2, 1, 2; the result is starts 0, 2, 3, 5 and ids 0, 3, 1, 2, 4.
MemberGroups group_members(UnionFind& sets) {
  constexpr std::uint64_t kNoGroup = ~std::uint64_t{0};
  const std::uint64_t count = sets.parent.size();
  // An input picks which ids become roots, so a list over all ids finds them.
  std::vector<std::uint64_t> group_of_root(count, kNoGroup);
  std::vector<std::uint64_t> group_of(count);
  MemberGroups groups;
  for (std::uint64_t x = 0; x < count; ++x) {
    std::uint64_t& group = group_of_root[find_root(sets, x)];
    // Because x ascends, a group gets its number when its smallest id comes by, and that sets the
    // order of the groups.
    if (group == kNoGroup) {
      group = groups.starts.size();
      groups.starts.push_back(0);
    }
    group_of[x] = group;
    ++groups.starts[group];
  }
  // Sizes to starts, then each id placed at its group's next place.
  std::uint64_t at = 0;
  // exchange writes the running total as the group's start and hands back the old size to add, so
  // sizes 2, 1, 2 turn into 0, 2, 3 and leave at on 5, the end.
  for (std::uint64_t& start : groups.starts) at += std::exchange(start, at);
  groups.starts.push_back(at);
  groups.ids.resize(count);
  // A copy, because these cursors move with each id placed while starts must stay as the group
  // bounds.
  std::vector<std::uint64_t> next(groups.starts.begin(), groups.starts.end() - 1);
  for (std::uint64_t x = 0; x < count; ++x) groups.ids[next[group_of[x]]++] = x;
  return groups;
}

// Passes over the group twice: first to count the members with a wire subgraph and pick the best
// bus label, then to collect those subgraphs and write the override. The index is changed after
// the last limit check, so a group that fails leaves nothing half written in it.
std::expected<void, CoreError> apply_design_bus_overrides(BusPhase& phase, DesignIndex& index,
                                                          std::span<const std::uint64_t> group) {
  const DesignInputs& inputs = phase.inputs;
  const DesignLimits& limits = inputs.limits;
  struct Best {
    std::uint64_t id;
    std::uint8_t rank;
    std::uint64_t depth;
    std::uint64_t record;
    std::optional<std::string> sheet_path;  // built when a tie needs it
    std::string_view label_name;
    std::uint64_t label;
  };
  const auto sheet_path_of = [&](Best& b) -> const std::string& {
    // The path is kept in the candidate, so a winner carries it into later comparisons and into
    // the override without building it again.
    if (!b.sheet_path) b.sheet_path = record_sheet_path(inputs, b.record);
    return *b.sheet_path;
  };
  // Higher rank, then smaller depth, sheet path, label name and label; the
  // members of one record share its sheet path.
  const auto better = [&](Best& candidate, Best& current) {
    if (candidate.rank != current.rank) return candidate.rank > current.rank;
    if (candidate.depth != current.depth) return candidate.depth < current.depth;
    if (candidate.record != current.record) {
      if (const int order = sheet_path_of(candidate).compare(sheet_path_of(current)); order != 0) return order < 0;
    }
    if (candidate.label_name != current.label_name) return candidate.label_name < current.label_name;
    return candidate.label < current.label;
  };
  std::optional<Best> best;
  std::uint64_t refs = 0;
  // The members of one bus are one run of ids and share every key but the
  // id, so after the first of a run the rest tie with it and lose.
  const BusPhase::Member* last = nullptr;
  for (std::uint64_t id : group) {
    const BusPhase::Member& m = phase.members[id];
    const ConnectivityRecord& record = inputs.records[m.record];
    // Counted ahead of the same-bus skip below, because each member with a wire subgraph is joined
    // even if its label does not compete.
    if ((*record.bus_member_subgraphs)[m.bus][m.member]) ++refs;
    const bool same_bus = last != nullptr && last->record == m.record && last->bus == m.bus;
    last = &m;
    if (same_bus) continue;
    const std::optional<std::uint64_t> label = phase.labels[m.record][m.bus];
    if (!label) continue;
    const BusDriver& driver = record.bus_subgraphs[m.bus].drivers[*label];
    Best candidate{id, driver.rank, record.sheet_depth, m.record, std::nullopt, driver.name, *label};
    // better is false on a full tie, so the candidate with the smaller id stays.
    if (best && !better(candidate, *best)) continue;
    best = std::move(candidate);
  }
  // Without a label there is no name to offer, and without a subgraph nothing to attach it to.
  // Past this line refs is at least 1, which keeps the refs - 1 below from wrapping.
  if (!best || refs == 0) return {};
  if (index.bus_overrides.size() >= limits.max_design_bus_overrides) {
    return core_failure(CoreErrorKind::ResourceLimit, phase.root_path, "design bus override count exceeds its limit");
  }
  const std::string& sheet_path = sheet_path_of(*best);
  const BusPhase::Member& chosen = phase.members[best->id];
  const ConnectivityRecord& chosen_record = inputs.records[chosen.record];
  const BusMember& member = chosen_record.bus_subgraphs[chosen.bus].members[chosen.member];
  // The path and the member text are charged as two parts, so their lengths are not added up
  // outside the budget check.
  for (std::uint64_t part : {static_cast<std::uint64_t>(sheet_path.size()), phase.table.member_bytes(member)}) {
    SARVEL_TRY(charge_design_bytes(phase.override_bytes, part, limits.max_design_bus_override_string_bytes,
                                   phase.root_path, "design bus override string bytes"));
  }
  SARVEL_TRY(charge_design_bytes(phase.override_refs, refs, limits.max_design_bus_override_refs, phase.root_path,
                                 "design bus override refs"));
  // refs - 1 units of union work at once; the counter keeps its new value.
  if (refs - 1 > kMax - phase.union_work) {
    return core_failure(CoreErrorKind::ResourceLimit, phase.root_path, kBusUnionWorkOverflowMessage);
  }
  // A group with 4 refs costs 3 units, the number of pairs written further down. The test above
  // subtracts from kMax so that the sum cannot wrap before it is compared.
  phase.union_work += refs - 1;
  if (phase.union_work > limits.max_design_bus_union_work) {
    return core_failure(CoreErrorKind::ResourceLimit, phase.root_path, kBusUnionWorkLimitMessage);
  }
  std::vector<std::uint64_t> ids;
  ids.reserve(refs);
  for (std::uint64_t id : group) {
    const BusPhase::Member& m = phase.members[id];
    const auto& entry = (*inputs.records[m.record].bus_member_subgraphs)[m.bus][m.member];
    // Turns a subgraph number local to the record into a design-wide one: with the record's first
    // subgraph at 12, entry 3 becomes 15.
    if (entry) ids.push_back(inputs.first_design_subgraph[m.record] + *entry);
  }
  // Pairing the first subgraph with each other one is enough to connect the whole group; a single
  // ref gives no pair.
  for (std::size_t k = 1; k < ids.size(); ++k) index.union_pairs.emplace_back(ids[0], ids[k]);
  const BusDriver& label = chosen_record.bus_subgraphs[chosen.bus].drivers[best->label];
  index.bus_overrides.push_back(BusOverride{phase.table.member_text(member), sheet_path, best->depth,
                                            static_cast<std::uint8_t>(label.kind + 3), label.rank});
  // The position of the override just added; the subgraph of each ref lists it, so overrides can
  // be found from a subgraph.
  const std::uint64_t n = index.bus_overrides.size() - 1;
  for (std::uint64_t id : ids) index.overrides_by_subgraph[id].push_back(n);
  return {};
}

}  // namespace

std::expected<void, CoreError> charge_mapping_work(std::uint64_t& work, std::uint64_t bytes, bool keep,
                                                   const DesignLimits& limits,
                                                   std::optional<std::string_view> source_path) {
  // With keep off the bytes go onto this copy, so the limit is tested against work plus bytes and
  // work stays as it was. At a limit of 100 and work 90, charges of 8 pass again and again, while
  // one of 12 fails.
  std::uint64_t checked = work;
  std::uint64_t& total = keep ? work : checked;
  return charge_budget(total, bytes, limits.max_design_bus_mapping_work_bytes, source_path,
                       kBusMappingWorkOverflowMessage, kBusMappingWorkLimitMessage);
}

std::expected<std::vector<std::vector<std::optional<std::uint64_t>>>, CoreError> expand_design_bus_members(
    const std::vector<WireSubgraph>& wire_subgraphs, const PointIndexMap& point_subgraphs,
    const LabelNameMap& label_names, std::string_view source_path, std::uint64_t label_work,
    const DesignLimits& limits, const std::vector<BusSubgraph>& bus_subgraphs, BusMemberTable& members) {
  // The labels elsewhere on the sheet by member name: a label whose text no
  // member has can carry none. Names and texts match one to one, so the
  // walk order of the text map does not matter.
  LabelOfName label_of_name;
  for (const auto& [text, subgraph] : label_names) {
    if (const std::optional<std::uint32_t> name = members.find_name(text)) label_of_name.emplace(*name, subgraph);
  }
  const auto subgraph_at = [&](SchematicPoint point) -> std::optional<std::uint64_t> {
    const auto hit = point_subgraphs.find(point);
    return hit == point_subgraphs.end() ? std::nullopt : std::optional<std::uint64_t>(hit->second);
  };
  return expand_design_bus_members(wire_subgraphs, subgraph_at, label_of_name, source_path, label_work, limits,
                                   bus_subgraphs, members, [&](const NetDriver& driver) {
                                     // Unescaped so that it is in the same form as the keys of
                                     // label_names. The byte count is passed on even when no
                                     // member has the name, so such labels are still measured.
                                     const std::string name = unescape_slash(driver.name);
                                     return TapLabel{name.size(), members.find_name(name)};
                                   });
}

std::expected<std::vector<std::vector<std::optional<std::uint64_t>>>, CoreError> expand_design_bus_members(
    const std::vector<WireSubgraph>& wire_subgraphs,
    const std::function<std::optional<std::uint64_t>(SchematicPoint)>& subgraph_at, const LabelOfName& label_of_name, std::string_view source_path, std::uint64_t label_work,
    const DesignLimits& limits, const std::vector<BusSubgraph>& bus_subgraphs, BusMemberTable& members,
    const std::function<TapLabel(const NetDriver&)>& tap_label) {
  // The wire subgraphs one bus's taps have reached: a second tap on one of
  // them finds what the first found, so it is walked once.
  std::vector<std::uint64_t> tapped_by(wire_subgraphs.size(), 0);
  std::vector<std::vector<std::optional<std::uint64_t>>> result;
  result.reserve(bus_subgraphs.size());
  for (std::uint64_t b = 0; b < bus_subgraphs.size(); ++b) {
    const BusSubgraph& bus = bus_subgraphs[b];
    // Each bus starts again from label_work, so the limit covers the label texts plus the names of
    // one bus, not the sum over the buses.
    std::uint64_t work = label_work;
    BusNameMarks& first_member = members.open_name_marks();
    for (std::uint64_t k = 0; k < bus.members.size(); ++k) {
      const std::uint32_t name = bus.members[k].name;
      // Marks the first member of each name. A later member of the same name gets nothing from the
      // taps and can be filled by the label lookup at the end.
      if (first_member.find(name) != nullptr) continue;
      SARVEL_TRY(charge_mapping_work(work, members.name_bytes(name), true, limits, source_path));
      first_member.insert(name, k);
    }
    std::vector<std::optional<std::uint64_t>> entries(bus.members.size());
    for (const SchematicPoint& tap : bus.taps) {
      const std::optional<std::uint64_t> hit = subgraph_at(tap);
      // The mark is b + 1 because 0 means not reached, and the list needs no reset between buses:
      // bus 0 leaves a 1, bus 1 looks for a 2 and so walks the subgraph anew.
      if (!hit || tapped_by[*hit] == b + 1) continue;
      tapped_by[*hit] = b + 1;
      for (const NetDriver& driver : wire_subgraphs[*hit].drivers()) {
        if (driver.kind != kLocalLabelDriver) continue;
        const TapLabel label = tap_label(driver);
        SARVEL_TRY(charge_mapping_work(work, label.bytes, false, limits, source_path));
        const std::uint64_t* member = label.name ? first_member.find(*label.name) : nullptr;
        // The first tapped subgraph to carry a name keeps the entry; later taps with the same
        // label do not replace it.
        if (member != nullptr && !entries[*member]) entries[*member] = *hit;
      }
    }
    for (std::uint64_t k = 0; k < bus.members.size(); ++k) {
      // Entries found by a tap take precedence. For members D0 and D1, a tap on subgraph 4
      // labelled D0 and a D1 label on subgraph 7 give the entries 4 and 7; a member found neither
      // way stays nullopt.
      if (entries[k]) continue;
      const std::uint32_t name = bus.members[k].name;
      // Charged ahead of the lookup, so a name that no label has is measured too.
      SARVEL_TRY(charge_mapping_work(work, members.name_bytes(name), false, limits, source_path));
      if (const auto label = label_of_name.find(name); label != label_of_name.end()) entries[k] = label->second;
    }
    result.push_back(std::move(entries));
  }
  return result;
}

std::expected<bool, CoreError> parse_bus_expression_cached(std::string_view text, BusMemberTable& members,
                                                           const DesignLimits& limits) {
  auto parsed = members.names_bus(text, bus_expansion_limits(limits));
  if (!parsed) {
    // A malformed text counts as an error in the schematic, and any other kind the table reports
    // as a limit reached. The failure carries no path, since this function is given the text
    // alone.
    const CoreErrorKind kind =
        parsed.error().kind == kBusErrorMalformed ? CoreErrorKind::Schematic : CoreErrorKind::ResourceLimit;
    return core_failure(kind, std::nullopt, parsed.error().message);
  }
  return *parsed;
}

std::expected<DesignIndex, CoreError> run_design_bus_phase(const DesignInputs& inputs) {
  BusPhase phase{.inputs = inputs, .table = *inputs.bus_members, .root_path = root_source_path(inputs.records)};
  // Counted before the table is made, which then takes one allocation.
  std::uint64_t total = 0;
  for (const ConnectivityRecord& record : inputs.records) {
    for (const BusSubgraph& bus : record.bus_subgraphs) {
      // Written as a subtraction so it cannot wrap, as total has not passed the limit: at a limit
      // of 10 with 8 counted, a bus of 3 fails because 3 > 2.
      if (bus.members.size() > inputs.limits.max_design_bus_members - total) {
        return core_failure(CoreErrorKind::ResourceLimit, phase.root_path, kDesignBusMemberLimitMessage);
      }
      total += bus.members.size();
    }
  }
  phase.members.reserve(total);
  phase.first_member.resize(inputs.records.size());
  for (std::uint64_t r = 0; r < inputs.records.size(); ++r) {
    const ConnectivityRecord& record = inputs.records[r];
    phase.first_member[r].reserve(record.bus_subgraphs.size());
    for (std::uint64_t b = 0; b < record.bus_subgraphs.size(); ++b) {
      // The current size is the id the next member will get. With buses of 2 and 3 members in
      // record 0 and one of 1 in record 1, the first ids are 0, 2 and 5, and id 4 is record 0, bus
      // 1, member 2.
      phase.first_member[r].push_back(phase.members.size());
      for (std::uint64_t m = 0; m < record.bus_subgraphs[b].members.size(); ++m) phase.members.push_back({r, b, m});
    }
  }
  if (phase.members.empty()) return new_design_index();
  phase.sets = new_union_find(phase.members.size());
  SARVEL_TRY(merge_members_by_name(phase));
  SARVEL_TRY(promote_buses(phase));
  const MemberGroups groups = group_members(phase.sets);
  // Runs to its end before the loop below, which reads the labels; a label text that the grammar
  // rejects therefore fails the phase before an override is written.
  SARVEL_TRY(map_design_bus_members(phase));
  DesignIndex index = new_design_index();
  // Groups come in the order of their smallest member id, so the numbering of the overrides
  // follows that of the members. The first group to fail ends the phase and the partly filled
  // index is dropped.
  for (std::size_t g = 0; g < groups.size(); ++g) SARVEL_TRY(apply_design_bus_overrides(phase, index, groups[g]));
  return index;
}

// Both successful exits of the bus phase begin with this empty index, so a design without bus
// members yields no overrides and no union pairs.
DesignIndex new_design_index() { return DesignIndex{}; }

}  // namespace sarvel
