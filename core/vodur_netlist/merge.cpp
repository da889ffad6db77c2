/*
 * Turns the placed symbols of every sheet occurrence into the netlist's components, joining
 * symbols that share a sheet path and a reference into one. merge_component_units walks the
 * occurrences, filters the symbols, has build_entry make a record for each and sorts the records
 * into groups; merge_group then reduces each group to one component. The retained budget, the work
 * budget and the text arena run through all of it, and the first error ends the build. Texts are
 * charged before they are copied into the arena, whose views the records and group keys hold.
 */
#include "core/vodur_netlist/merge.h"

#include <algorithm>  // stable_sort
#include <limits>
#include <optional>
#include <tuple>  // tie
#include <unordered_map>
#include <unordered_set>

#include "contracts/keyed_hash.h"
#include "core/schematic_bundle/occurrence_paths.h"
#include "core/schematic_bundle_indexes/component_symbols.h"
#include "core/schematic_bundle_indexes/library_lookup_index.h"
#include "core/schematic_bundle_indexes/occurrence_definitions.h"
#include "core/unicode/case_tables.h"
#include "core/vodur_netlist/component_parts.h"

namespace sarvel {
namespace {

// Two texts as one hash key, neither able to run into the other.
std::string pair_key(std::string_view first, std::string_view second) {
  // The length in front fixes where the first text ends: ("1", "23") gives "1:123" and ("12", "3")
  // gives "2:123", which would both be "123" if simply joined.
  std::string key = std::to_string(first.size());
  key.push_back(':');
  key.append(first).append(second);
  return key;
}

// A merge group's key: the occurrence's sheet path in uuids (empty for an
// empty one) and the reference, both views of texts the model keeps.
struct MergeKey {
  std::string_view uuid_path;
  std::string_view reference;
  friend bool operator==(const MergeKey&, const MergeKey&) = default;
};
// Hashes both texts with the keyed hash, as the other tables of input texts here do; equality
// compares the two texts themselves, so a collision costs time but joins no groups.
struct MergeKeyHash {
  std::size_t operator()(const MergeKey& key) const {
    return static_cast<std::size_t>(keyed_hash_combine(keyed_hash(key.uuid_path), keyed_hash(key.reference)));
  }
};

// The sheet properties, name and file of the sheet that places `occurrence`.
std::expected<PlacingSheet, CoreError> placing_sheet(const SchematicBundle& bundle,
                                                     const HierarchyOccurrence& occurrence) {
  PlacingSheet sheet;
  // An occurrence without a parent or a sheet index is placed by no sheet, so its name and file
  // come from its own definition path and `properties` is not set.
  if (!occurrence.parent || !occurrence.sheet_index) {
    std::tie(sheet.sheet_name, sheet.sheet_file) =
        root_sheet_name_and_file(occurrence_definition_path(bundle, occurrence));
    return sheet;
  }
  const std::uint64_t parent = *occurrence.parent;
  // Occurrence ids count from 1 and occurrence n lies at index n - 1. Zero is ruled out first
  // because the subtraction would wrap, and the id is compared so that a list out of order is an
  // error and not a wrong parent.
  if (parent == 0 || parent > bundle.occurrences.size() || bundle.occurrences[parent - 1].id != parent) {
    return std::unexpected(netlist_schematic_error(kParentOccurrenceMissing));
  }
  const SchematicSource* parent_source =
      find_schematic_by_path(bundle, occurrence_definition_path(bundle, bundle.occurrences[parent - 1]));
  if (!parent_source) return std::unexpected(netlist_schematic_error(kParentDefinitionMissing));
  if (*occurrence.sheet_index >= parent_source->sheets.size()) {
    return std::unexpected(netlist_schematic_error(kParentSheetMissing));
  }
  // Points into the bundle, so the result must not outlive it.
  sheet.properties = &parent_source->sheets[*occurrence.sheet_index].properties;
  sheet.sheet_name = occurrence_name(bundle, occurrence);
  sheet.sheet_file = occurrence_file(bundle, occurrence);
  return sheet;
}


// The board flag tested here is the placed symbol's, while build_entry copies the occurrence's own
// into the record. A symbol whose library symbol is not found can still be a candidate, which is
// why `library` is tested before its power flag.
bool is_candidate(const PlacedSymbol& placed, const SymbolOccurrence& symbol, const LibrarySymbol* library) {
  return placed.on_board && !symbol.reference.starts_with('#') && !(library && library->is_power) &&
         symbol.lib_id != "power:PWR_FLAG";
}

std::string_view field_or_empty(const SymbolOccurrence& symbol, std::string_view name) {
  return symbol.fields.find(name).value_or(std::string_view{});
}

// The units of each library symbol, built at its first placement: they
// depend on the library symbol and the limits alone, and its components
// share them.
// Keyed by address, which no input picks: records in one bucket lie a
// multiple of the bucket count apart, so n of them take n * n bytes.
using UnitSlotCache = std::unordered_map<const LibrarySymbol*, std::expected<NetlistUnits, CoreError>>;

// What the components of one sheet occurrence share: its paths, and those
// as the components' sheet path, copied once.
struct OccurrenceTexts {
  const OccurrencePaths& paths;
  NetlistSheetpath sheetpath;
};

// Builds the unmerged record of one accepted symbol, its texts copied into
// `texts`.
std::expected<NetlistComponent, CoreError> build_entry(const PlacedSymbol& placed,
                                                       const SymbolOccurrence& symbol, const LibrarySymbol* library,
                                                       const PlacingSheet& sheet, const OccurrenceTexts& occurrence,
                                                       const VariableMap& project_variables,
                                                       std::uint64_t longest_project_name,
                                                       const VodurNetlistLimits& limits, UnitSlotCache& unit_slots,
                                                       NetlistBudget& retained, NetlistBudget& work,
                                                       TextArena& texts) {
  const OccurrencePaths& paths = occurrence.paths;
  VariableMap field_map;
  field_map.reserve(symbol.fields.size());
  std::uint64_t longest_name = longest_project_name;
  for (const auto& [name, value] : symbol.fields) {
    // Names are folded so that variables can be looked up regardless of case. Of names that fold
    // alike, the later field's value replaces the earlier one.
    auto folded = fold_case(name, work);
    if (!folded) return std::unexpected(std::move(folded.error()));
    // The longest name is measured after folding, since folding can change a name's length, and it
    // starts from the longest project name so that it covers both maps given to the context.
    longest_name = std::max<std::uint64_t>(longest_name, folded->size());
    field_map.insert_or_assign(std::move(*folded), value);
  }
  const VariableContext context{field_map, project_variables, work, limits.max_expanded_string_bytes, longest_name};

  // The four standard texts are kept once the retained bytes below have
  // paid for them; until then the component views them where they are.
  NetlistComponent c;
  struct Standard {
    std::string_view NetlistComponent::*target;
    std::string_view name;
  };
  constexpr Standard kStandard[] = {{&NetlistComponent::value, "Value"},
                                    {&NetlistComponent::footprint, "Footprint"},
                                    {&NetlistComponent::datasheet, "Datasheet"},
                                    {&NetlistComponent::description, "Description"}};
  std::optional<ExpandedText> standard[std::size(kStandard)];
  for (std::size_t i = 0; i < std::size(kStandard); ++i) {
    const Standard& s = kStandard[i];
    const bool is_value = s.target == &NetlistComponent::value;
    // Value is expanded from the symbol's own `value` even when no such field exists. The other
    // three are skipped when absent, which leaves their slot in `standard` empty and the
    // component's text at its default.
    if (!is_value && !symbol.fields.contains(s.name)) continue;
    auto expanded =
        expand_text(context, is_value ? std::string_view{symbol.value} : field_or_empty(symbol, s.name), s.name);
    if (!expanded) return std::unexpected(std::move(expanded.error()));
    c.*s.target = expanded->text();
    standard[i].emplace(std::move(*expanded));
  }

  NetlistTextMap fields;
  for (const auto& [name, value] : symbol.fields) {
    if (is_standard_field_name(name)) continue;
    // Tested before the insertion, so a limit of 2 admits two fields and fails at the third,
    // before that one is expanded. Standard fields were skipped above and do not count.
    if (fields.size() >= limits.max_netlist_component_fields) {
      return std::unexpected(netlist_limit_error(kComponentFieldCount));
    }
    auto expanded = expand_text(context, value, name);
    if (!expanded) return std::unexpected(std::move(expanded.error()));
    // Charged on the expanded size, and before the copy, so a text over the budget never enters
    // the arena.
    SARVEL_TRY(check_netlist_string_budget(retained, {name.size(), expanded->text().size()}));
    fields.insert_or_assign(texts.add(name), std::move(*expanded).keep_in(texts));
  }

  auto properties = build_component_properties(sheet, symbol, library, fields,
                                               limits.max_netlist_component_fields, retained, texts);
  if (!properties) return std::unexpected(std::move(properties.error()));
  c.fields = fields;
  c.properties = *properties;

  c.libsource = split_library_id(placed.lib_id(), placed.lib_name());
  if (library) {
    if (auto description = find_description_field(library->properties)) c.libsource.description = *description;
    // A failed build is stored like a good one, so both leave through the single check below. That
    // check copies the error, because the cache keeps its own.
    auto cached = unit_slots.find(library);
    if (cached == unit_slots.end()) {
      auto units = build_component_unit_slots(library->units, limits);
      if (units) cached = unit_slots.emplace(library, NetlistUnits(std::move(*units))).first;
      else cached = unit_slots.emplace(library, std::unexpected(std::move(units.error()))).first;
    }
    if (!cached->second) return std::unexpected(cached->second.error());
    c.units = *cached->second;
  }
  // Unit and pin counts are tested for each component, also when its units came from the cache.
  // The pins are summed over all units: units of 3 and 5 pins are tested as 8.
  SARVEL_TRY(check_netlist_count(c.units.size(), limits.max_netlist_component_units, kUnitCountMessage));
  std::uint64_t pin_total = 0;
  for (const NetlistUnit& u : c.units) pin_total += u.pins.size();
  SARVEL_TRY(check_netlist_count(pin_total, limits.max_netlist_component_unit_pins, kUnitPinCountMessage));

  // The sheet paths are charged for every component although the arena holds them once per
  // occurrence: three components on a sheet pay for its paths three times. The sizes are those of
  // the raw paths, so an empty path costs nothing although "/" is kept for it.
  SARVEL_TRY(check_netlist_string_budget(
      retained, {symbol.reference.size(), c.value.size(), c.footprint.size(), c.datasheet.size(),
                 c.description.size(), c.libsource.lib.size(), c.libsource.part.size(),
                 c.libsource.description.size(), paths.name_path.size(), paths.uuid_path.size(), symbol.uuid.size()}));
  // Unit names and pins are likewise charged for each component that has them, shared or not.
  for (const NetlistUnit& u : c.units) {
    SARVEL_TRY(check_netlist_string_budget(retained, {u.name.size()}));
    for (const std::string& pin : u.pins) SARVEL_TRY(check_netlist_string_budget(retained, {pin.size()}));
  }
  for (std::size_t i = 0; i < std::size(kStandard); ++i) {
    // From here the component views the arena and no longer the local expansions, which end with
    // this function. Slots left empty above are passed over.
    if (standard[i]) c.*kStandard[i].target = std::move(*standard[i]).keep_in(texts);
  }

  c.libsource = {texts.add(c.libsource.lib), texts.add(c.libsource.part), texts.add(c.libsource.description)};
  c.ref = texts.add(symbol.reference);
  c.sheetpath = occurrence.sheetpath;
  c.tstamps = single_tstamp_list(texts.add(symbol.uuid));
  c.on_board = symbol.on_board;
  return c;
}

}  // namespace

std::string_view sheet_path_or_root(std::string_view text) { return text.empty() ? std::string_view{"/"} : text; }

// An empty text gives an empty list and not a list of one empty text, so a symbol without a uuid
// adds nothing to the merged list.
std::vector<std::string_view> single_tstamp_list(std::string_view text) {
  if (text.empty()) return {};
  return {text};
}

// `position` must lie inside the group. The entry is moved out before the erase closes the gap,
// and the erase invalidates pointers to the entries from there on.
ComponentMergeEntry remove_merge_entry(std::vector<ComponentMergeEntry>& group, std::size_t position) {
  ComponentMergeEntry entry = std::move(group[position]);
  group.erase(group.begin() + static_cast<std::ptrdiff_t>(position));
  return entry;
}

std::expected<NetlistComponent, CoreError> merge_group(std::vector<ComponentMergeEntry> group,
                                                       const VodurNetlistLimits& limits, NetlistBudget& retained) {
  // The choice of the primary depends on this order, as ties keep the earlier entry. The sort is
  // stable because sequence numbers stop rising at their maximum and could then be equal.
  std::stable_sort(group.begin(), group.end(),
                   [](const ComponentMergeEntry& a, const ComponentMergeEntry& b) { return a.sequence < b.sequence; });
  if (group.empty()) return std::unexpected(netlist_schematic_error(kMergeGroupEmpty));

  // The primary: the entry with the least first uuid, ties and missing
  // uuids keeping the earlier entry.
  std::size_t primary = 0;
  std::vector<std::size_t> others;
  // A first entry without a uuid stays primary whatever follows, since both uuids must be present
  // for a change. For uuids c, a, b the primary moves from c to a, and `others` ends as the
  // positions of c and b.
  for (std::size_t i = 1; i < group.size(); ++i) {
    const auto& p = group[primary].component.tstamps;
    const auto& e = group[i].component.tstamps;
    if (!p.empty() && !e.empty() && !p.front().empty() && !e.front().empty() && e.front() < p.front()) {
      others.push_back(primary);
      primary = i;
    } else {
      others.push_back(i);
    }
  }
  std::vector<std::string_view> tstamps;
  std::unordered_set<std::string_view, KeyedTextHash> seen;
  // The primary's uuid goes last: c, a, b above is listed as c, b, a. A displaced primary is
  // appended when it loses, so the list need not follow the sequence: c, d, a gives d, c, a.
  others.push_back(primary);
  for (std::size_t i : others) {
    for (const std::string_view t : group[i].component.tstamps) {
      // A repeated uuid is listed and charged once here. This charge comes on top of the one
      // build_entry made for the symbol.
      if (!seen.insert(t).second) continue;
      SARVEL_TRY(check_netlist_string_budget(retained, {t.size()}));
      tstamps.push_back(t);
    }
  }
  seen.clear();
  // The next sort moves the entries, so the primary is remembered by its sequence number and not
  // by its position.
  const std::uint64_t primary_sequence = group[primary].sequence;

  // Units above zero come first in rising order, then the rest: units 2, 0, 1 are read as 1, 2, 0.
  // Entries of the same unit keep their sequence order.
  std::stable_sort(group.begin(), group.end(), [](const ComponentMergeEntry& a, const ComponentMergeEntry& b) {
    const bool a_numbered = a.unit > 0;
    const bool b_numbered = b.unit > 0;
    if (a_numbered != b_numbered) return a_numbered;
    if (a.unit != b.unit) return a.unit < b.unit;
    return a.sequence < b.sequence;
  });
  std::vector<const NetlistComponent*> sorted;
  sorted.reserve(group.size());
  // These pointers lead into `group`, so the group must not change until the fields are merged;
  // the primary is taken out only after that.
  for (const ComponentMergeEntry& e : group) sorted.push_back(&e.component);
  auto texts = collect_standard_field_values(sorted, retained);
  if (!texts) return std::unexpected(std::move(texts.error()));

  const std::uint64_t max_fields = limits.max_netlist_component_fields;
  NetlistTextMap fields;
  // The first entry in unit order that has a field decides its value: if units 1 and 2 both carry
  // the field "MPN", unit 1's text is kept.
  for (const NetlistComponent* c : sorted) {
    for (const auto& [name, value] : c->fields) {
      if (!fields.contains(name)) SARVEL_TRY(insert_merged_field(fields, name, value, max_fields, retained));
    }
  }
  // These three come after the ordinary fields and count against the same field limit. The merged
  // value is not put among the fields; it goes to the component's own `value` alone.
  SARVEL_TRY(set_merged_field(fields, "Footprint", texts->footprint, max_fields, retained));
  SARVEL_TRY(set_merged_field(fields, "Datasheet", texts->datasheet, max_fields, retained));
  SARVEL_TRY(set_merged_field(fields, "Description", texts->description, max_fields, retained));

  std::optional<std::size_t> position;
  for (std::size_t i = 0; i < group.size() && !position; ++i) {
    if (group[i].sequence == primary_sequence) position = i;
  }
  if (!position) return std::unexpected(merge_primary_missing_error());
  // The primary supplies what is not assigned below, such as the reference, library source, units,
  // sheet path and properties.
  NetlistComponent component = remove_merge_entry(group, *position).component;
  component.value = texts->value;
  component.footprint = texts->footprint;
  component.datasheet = texts->datasheet;
  component.description = texts->description;
  component.tstamps = std::move(tstamps);
  component.fields = std::move(fields);
  return component;
}

std::expected<std::vector<NetlistComponent>, CoreError> merge_component_units(const SchematicBundle& bundle,
                                                                              const VariableMap& project_variables,
                                                                              const VodurNetlistLimits& limits,
                                                                              NetlistBudget& retained,
                                                                              NetlistBudget& work, TextArena& texts) {
  std::unordered_set<std::string, KeyedTextHash> seen_symbols;
  // The map gives each key its position in `groups`, and the vector keeps the order in which the
  // groups were first met. The output follows that vector, so it does not depend on the hash
  // order.
  std::unordered_map<MergeKey, std::size_t, MergeKeyHash> group_index;
  std::vector<std::vector<ComponentMergeEntry>> groups;
  std::uint64_t candidates = 0;
  std::uint64_t next_sequence = 0;
  UnitSlotCache unit_slots;
  ComponentSymbols component_symbols(bundle);
  const std::uint64_t longest_project_name = longest_variable_name(project_variables);

  for (const HierarchyOccurrence& occurrence : bundle.occurrences) {
    const SchematicSource* source = find_schematic_by_path(bundle, occurrence_definition_path(bundle, occurrence));
    if (!source) return std::unexpected(netlist_schematic_error(kOccurrenceDefinitionMissing));
    auto sheet = placing_sheet(bundle, occurrence);
    if (!sheet) return std::unexpected(std::move(sheet.error()));
    // Must stay alive for the whole pass over the symbols, because `kept` holds a reference to it.
    const OccurrencePaths paths = occurrence_paths(bundle, occurrence);
    // A symbol of "#" references alone is never a candidate: it is not
    // resolved again in each occurrence.
    auto symbols = find_occurrence_symbols(bundle, occurrence.id, component_symbols.of(*source), paths);
    if (!symbols) return std::unexpected(std::move(symbols.error()));
    std::optional<OccurrenceTexts> kept;  // at the occurrence's first component

    for (const SymbolOccurrence& symbol : *symbols) {
      if (symbol.symbol_index >= source->placed_symbols.size()) {
        return std::unexpected(netlist_schematic_error(kSymbolIndexInvalid));
      }
      const PlacedSymbol& placed = source->placed_symbols[symbol.symbol_index];
      const LibrarySymbol* library = placed_library_symbol(*source, placed);
      if (!is_candidate(placed, symbol, library)) continue;
      // The same uuid twice in one occurrence is taken once, while in another occurrence it counts
      // as a new symbol, so a sheet placed twice gives its components twice. Symbols without a
      // uuid cannot be told apart and are all taken. Skipped repeats do not count as candidates.
      if (!symbol.uuid.empty() && !seen_symbols.insert(pair_key(std::to_string(occurrence.id), symbol.uuid)).second) {
        continue;
      }
      if (candidates == limits.max_netlist_component_candidates) {
        return std::unexpected(netlist_limit_error(kCandidateCountLimit));
      }
      ++candidates;

      // The paths are copied at the first accepted symbol, so an occurrence without candidates
      // adds nothing to the arena.
      if (!kept) {
        kept.emplace(OccurrenceTexts{paths, {texts.add(sheet_path_or_root(paths.name_path)),
                                             texts.add(sheet_path_or_root(paths.uuid_path))}});
      }
      auto component = build_entry(placed, symbol, library, *sheet, *kept, project_variables, longest_project_name,
                                   limits, unit_slots, retained, work, texts);
      if (!component) return std::unexpected(std::move(component.error()));

      // The kept sheet path is "/" for an empty one, which the key tells apart.
      const MergeKey key{paths.uuid_path.empty() ? std::string_view{} : kept->sheetpath.tstamps, component->ref};
      auto found = group_index.find(key);
      if (found == group_index.end()) {
        if (groups.size() == limits.max_netlist_components) {
          return std::unexpected(netlist_limit_error(kComponentCountLimit));
        }
        // The size is read before the group is appended, which makes it the new group's index.
        found = group_index.emplace(key, groups.size()).first;
        groups.emplace_back();
      }
      groups[found->second].push_back({std::move(*component), symbol.unit, next_sequence});
      // Stops at the maximum instead of wrapping to 0, which would sort a late entry ahead of all
      // others.
      if (next_sequence != std::numeric_limits<std::uint64_t>::max()) ++next_sequence;
    }
  }
  // The merge reads neither table, so their entries are dropped before it starts.
  group_index.clear();
  unit_slots.clear();

  std::vector<NetlistComponent> out;
  out.reserve(groups.size());
  std::unordered_set<std::string, KeyedTextHash> multi_unit_references;
  for (auto& group : groups) {
    auto component = merge_group(std::move(group), limits, retained);
    if (!component) return std::unexpected(std::move(component.error()));
    // Only components with two or more units are recorded and tested: of two such components "U1"
    // and "u1" in different groups, the first is kept and the second left out. Components with
    // fewer units pass even when their reference repeats. A component left out has already been
    // merged, so its charges stand and its errors still end the build.
    if (component->units.size() >= 2 && !multi_unit_references.insert(lower_case_text(component->ref)).second) {
      continue;
    }
    out.push_back(std::move(*component));
  }
  return out;
}

}  // namespace sarvel
