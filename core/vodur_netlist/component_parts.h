// The small operations that give a merged component its properties, library
// source, merged fields, standard texts and unit pin lists.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/core_error.h"
#include "core/schematic_bundle/schematic_bundle.h"
#include "core/schematic_source/symbol_instances/symbol_occurrence.h"
#include "core/stage_limits.h"
#include "core/vodur_netlist/limits.h"
#include "core/vodur_netlist/model.h"

namespace sarvel {

inline constexpr std::string_view kComponentFieldCountLimitMessage =
    "VoDur netlist component field count exceeds its limit";
inline constexpr std::string_view kMergedFieldCountLimitMessage =
    "VoDur netlist merged component field count exceeds its limit";
inline constexpr std::string_view kUnitIndexOverflowMessage = "VoDur netlist component unit index overflows";
inline constexpr std::string_view kUnitPinCountMessage = "VoDur netlist component-unit pin count";
inline constexpr std::string_view kUnitPinCountLimitMessage = "VoDur netlist component-unit pin count exceeds its limit";
inline constexpr std::string_view kUnitCountMessage = "VoDur netlist component unit count";

// A new name is charged (name, then value) and added, both copied into
// `texts`; a name already present keeps its first value at no charge.
std::expected<void, CoreError> add_component_property(NetlistTextMap& map, std::string_view name,
                                                      std::string_view value, std::uint64_t max_entries,
                                                      NetlistBudget& budget, TextArena& texts);

// The placing sheet's side of a component's properties.
struct PlacingSheet {
  const std::vector<SheetProperty>* properties = nullptr;  // null for the root
  std::string_view sheet_name;
  std::string_view sheet_file;
};

// Fields, sheet properties, Sheetname and Sheetfile, the four flags and the
// library's ki_keywords and ki_fp_filters, the earlier source winning a name.
// The map views `fields` as they are (texts the caller keeps) and copies in
// `texts` of the rest.
std::expected<NetlistTextMap, CoreError> build_component_properties(const PlacingSheet& sheet,
                                                                    const SymbolOccurrence& symbol,
                                                                    const LibrarySymbol* library_symbol,
                                                                    const NetlistTextMap& fields,
                                                                    std::uint64_t max_entries,
                                                                    NetlistBudget& budget, TextArena& texts);

// Sheetname and Sheetfile of a root sheet from its source path.
std::pair<std::string_view, std::string_view> root_sheet_name_and_file(std::string_view source_path);

// The library name alone when it is set, else lib_id split at its first ":";
// views of the two texts.
NetlistLibsource split_library_id(std::string_view lib_id, std::string_view lib_name);

// The map views `name` and `value` as they are: texts the model keeps, or
// literals.
std::expected<void, CoreError> insert_merged_field(NetlistTextMap& map, std::string_view name, std::string_view value,
                                                   std::uint64_t max_entries, NetlistBudget& budget);
std::expected<void, CoreError> set_merged_field(NetlistTextMap& map, std::string_view name, std::string_view value,
                                                std::uint64_t max_entries, NetlistBudget& budget);

bool is_standard_field_name(std::string_view name);

template <class Property>
std::optional<std::string_view> find_named_property(const std::vector<Property>& properties, std::string_view name) {
  for (const Property& p : properties) {
    if (p.name == name) return std::string_view{p.value};
  }
  return std::nullopt;
}

inline std::optional<std::string_view> find_description_field(const std::vector<LibraryProperty>& properties) {
  return find_named_property(properties, "Description");
}

struct StandardTexts {
  std::string_view value;
  std::string_view footprint;
  std::string_view datasheet;
  std::string_view description;
};

// The first non-empty text of each over `units` in merge order, each charged
// before it is taken.
std::expected<StandardTexts, CoreError> collect_standard_field_values(const std::vector<const NetlistComponent*>& units,
                                                                      NetlistBudget& budget);

// "A" for unit 1, "B" for 2 and so on through the code points; the decimal
// number where 64 + k is not a scalar value or k passes 2^32.
std::string unit_name(std::uint64_t k);

// One component's units from its library units: the largest unit number
// gives the slot count, unit 0 pins are common to every slot. Pins are
// sorted by x ascending, then y descending, stacked numbers expanded and
// repeats within a unit dropped. The common pins are read once for all
// units; each unit's count is charged to the pin total before its list is
// built, so a request past the total is refused in the time of its pins.
std::expected<std::vector<NetlistUnit>, CoreError> build_component_unit_slots(const std::vector<LibraryUnit>& units,
                                                                              const VodurNetlistLimits& limits);

// The wrap-around negation of y as a sort key: y descending, with the most
// negative value mapped onto itself.
std::int64_t negated_y_key(std::int64_t y);

}  // namespace sarvel
