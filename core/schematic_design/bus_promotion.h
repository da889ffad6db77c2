// Bus members across the design: within one occurrence, the wire subgraph
// that carries each member; across the design, members numbered, merged by
// name, promoted through sheet pins into the placed sheet's hierarchical bus
// labels, grouped, and every group that touches wire subgraphs turned into a
// bus override that merges them and offers its name to net naming.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/core_error.h"
#include "core/schematic_design/design_inputs.h"
#include "core/schematic_design/design_records.h"

namespace sarvel {

inline constexpr std::string_view kBusMappingWorkOverflowMessage = "design bus mapping work bytes overflow";
inline constexpr std::string_view kBusMappingWorkLimitMessage = "design bus mapping work bytes exceed their limit";
inline constexpr std::string_view kBusUnionWorkOverflowMessage = "design bus union work overflows";
inline constexpr std::string_view kBusUnionWorkLimitMessage = "design bus union work exceeds its limit";
inline constexpr std::string_view kDesignBusMemberLimitMessage = "design bus member count exceeds its limit";

// Unescaped label name to the local wire subgraph of its first label.
using LabelNameMap = std::unordered_map<std::string, std::uint64_t, KeyedTextHash, std::equal_to<>>;

// Adds `bytes` to the mapping work, or checks it without keeping the sum
// when `keep` is off.
std::expected<void, CoreError> charge_mapping_work(std::uint64_t& work, std::uint64_t bytes, bool keep,
                                                   const DesignLimits& limits,
                                                   std::optional<std::string_view> source_path);

// For each bus, for each member, the local wire subgraph carrying it: a
// tapped wire under a local label of its name first, else any subgraph with a
// local or hierarchical label of its name.
std::expected<std::vector<std::vector<std::optional<std::uint64_t>>>, CoreError> expand_design_bus_members(
    const std::vector<WireSubgraph>& wire_subgraphs, const PointIndexMap& point_subgraphs,
    const LabelNameMap& label_names, std::string_view source_path, std::uint64_t label_work,
    const DesignLimits& limits, const std::vector<BusSubgraph>& bus_subgraphs, BusMemberTable& members);

// What the member mapping reads of a local label's text: its unescaped
// bytes and the member name of those (none when no member has it).
struct TapLabel {
  std::uint64_t bytes = 0;
  std::optional<std::uint32_t> name;
};
using LabelOfName = std::unordered_map<std::uint32_t, std::uint64_t, KeyedWordHash>;

// The same mapping from what a sheet's label texts give once for all its
// occurrences: the subgraph of the first label of each member name, and
// each local label's TapLabel. `subgraph_at` finds the subgraph at a point,
// where an occurrence laid over others' subgraphs holds no map of its own.
std::expected<std::vector<std::vector<std::optional<std::uint64_t>>>, CoreError> expand_design_bus_members(
    const std::vector<WireSubgraph>& wire_subgraphs,
    const std::function<std::optional<std::uint64_t>(SchematicPoint)>& subgraph_at, const LabelOfName& label_of_name, std::string_view source_path, std::uint64_t label_work,
    const DesignLimits& limits, const std::vector<BusSubgraph>& bus_subgraphs, BusMemberTable& members,
    const std::function<TapLabel(const NetDriver&)>& tap_label);

// True when the text is a design bus alias or a vector or group bus; each
// text parsed once for the table.
std::expected<bool, CoreError> parse_bus_expression_cached(std::string_view text, BusMemberTable& members,
                                                           const DesignLimits& limits);

// The whole bus phase of the design build; an empty index when the design
// has no bus member.
std::expected<DesignIndex, CoreError> run_design_bus_phase(const DesignInputs& inputs);

}  // namespace sarvel
