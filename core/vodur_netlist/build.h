// The netlist build: resolves the design once more with the netlist's own
// net and terminal limits and turns it, the bundle and the project's net
// settings and text variables into the netlist model.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "core/core_error.h"
#include "core/project/net_settings.h"
#include "core/project/project.h"
#include "core/schematic_bundle/schematic_bundle.h"
#include "core/schematic_design/design_records.h"
#include "core/stage_limits.h"
#include "core/vodur_netlist/limits.h"
#include "core/vodur_netlist/model.h"

namespace sarvel {

inline constexpr std::string_view kNetCount = "VoDur netlist net count";
inline constexpr std::string_view kTerminalCount = "VoDur netlist terminal count";
inline constexpr std::string_view kTerminalCountOverflow = "VoDur netlist terminal count overflows";
inline constexpr std::string_view kSheetCount = "VoDur netlist sheet count";
inline constexpr std::string_view kComponentCount = "VoDur netlist component count";

// `project` is the project loaded for the netlist, or none without a
// project file.
std::expected<VodurNetlist, CoreError> build_vodur_netlist(const SchematicBundle& bundle,
                                                           const ParsedProject* project,
                                                           const VodurNetlistLimits& limits);

// The netlist over a design already built with the graph's design limits:
// the design's net and terminal counts are held to the netlist's lower
// limits first, with the errors and order the design stage gives them.
std::expected<VodurNetlist, CoreError> build_vodur_netlist_over_design(const SchematicBundle& bundle,
                                                                       const SchematicDesign& design,
                                                                       const ParsedProject* project,
                                                                       const VodurNetlistLimits& limits);
// The same over a design given up to it: the design is released once the
// nets have taken what they keep of it, before the components are built.
std::expected<VodurNetlist, CoreError> build_vodur_netlist_over_design(const SchematicBundle& bundle,
                                                                       SchematicDesign&& design,
                                                                       const ParsedProject* project,
                                                                       const VodurNetlistLimits& limits);

std::expected<void, CoreError> check_netlist_design_counts(const SchematicDesign& design,
                                                           const VodurNetlistLimits& limits);

// Bytes that the netlist text over `design` holds at least, whatever its
// components and settings: every net's "(net", its name form and the name.
std::uint64_t netlist_text_floor(const SchematicDesign& design);

// The design limits with the net and terminal counts lowered to the
// netlist's own.
DesignLimits netlist_design_limits(const VodurNetlistLimits& limits);

// Everything after the design is resolved, given the project's two sections
// already read. Used by build_vodur_netlist and by tests with a hand-built
// design.
std::expected<VodurNetlist, CoreError> build_vodur_netlist_from_design(
    const SchematicBundle& bundle, const SchematicDesign& design, const NetSettings* net_settings,
    const std::vector<ProjectTextEntry>& text_variables, const VodurNetlistLimits& limits);

std::string_view net_kind_text(std::uint8_t driver_kind);

std::expected<std::vector<NetlistSheet>, CoreError> build_netlist_sheets(const SchematicBundle& bundle,
                                                                         std::uint64_t max_sheets,
                                                                         NetlistBudget& retained);

std::expected<std::vector<NetlistNetclass>, CoreError> build_netlist_netclasses(const NetSettings* settings,
                                                                                NetlistBudget& retained);

std::expected<void, CoreError> check_netlist_model_counts(const VodurNetlist& model,
                                                          const VodurNetlistLimits& limits);

}  // namespace sarvel
