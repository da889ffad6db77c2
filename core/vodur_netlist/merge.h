// Component unit merging: the placed symbols of every sheet occurrence
// become the netlist's components, the units of one reference on one sheet
// merged around a primary unit.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/core_error.h"
#include "core/schematic_bundle/schematic_bundle.h"
#include "core/stage_limits.h"
#include "core/vodur_netlist/limits.h"
#include "core/vodur_netlist/model.h"
#include "core/vodur_netlist/variables.h"

namespace sarvel {

inline constexpr std::string_view kOccurrenceDefinitionMissing = "VoDur netlist occurrence definition is missing";
inline constexpr std::string_view kParentOccurrenceMissing = "VoDur netlist parent occurrence is missing";
inline constexpr std::string_view kParentDefinitionMissing = "VoDur netlist parent definition is missing";
inline constexpr std::string_view kParentSheetMissing = "VoDur netlist parent sheet is missing";
inline constexpr std::string_view kSymbolIndexInvalid = "VoDur netlist effective symbol index is invalid";
inline constexpr std::string_view kCandidateCountLimit = "VoDur netlist component candidate count exceeds its limit";
inline constexpr std::string_view kComponentFieldCount = "VoDur netlist component field count";
inline constexpr std::string_view kComponentCountLimit = "VoDur netlist component count exceeds its limit";
inline constexpr std::string_view kMergeGroupEmpty = "VoDur netlist merge group is empty";

// One accepted symbol before merging.
struct ComponentMergeEntry {
  NetlistComponent component;  // built from this symbol alone
  std::int64_t unit = 0;
  std::uint64_t sequence = 0;
};

std::string_view sheet_path_or_root(std::string_view text);
std::vector<std::string_view> single_tstamp_list(std::string_view text);
ComponentMergeEntry remove_merge_entry(std::vector<ComponentMergeEntry>& group, std::size_t position);

// The merged components in the order their groups were created; a
// multi-unit component whose lowered reference was already returned is
// dropped. Both budgets stay charged after a failure. The components view
// copies in `texts`.
std::expected<std::vector<NetlistComponent>, CoreError> merge_component_units(const SchematicBundle& bundle,
                                                                              const VariableMap& project_variables,
                                                                              const VodurNetlistLimits& limits,
                                                                              NetlistBudget& retained,
                                                                              NetlistBudget& work, TextArena& texts);

// One group's component: the primary's record with the merged texts,
// tstamps and fields, which view the entries' texts.
std::expected<NetlistComponent, CoreError> merge_group(std::vector<ComponentMergeEntry> group,
                                                       const VodurNetlistLimits& limits, NetlistBudget& retained);

}  // namespace sarvel
