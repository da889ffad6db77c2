// The schematic design built from a bundle: the entry points that later
// stages call.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "core/core_error.h"
#include "core/schematic_bundle/schematic_bundle.h"
#include "core/schematic_design/design_records.h"
#include "core/stage_limits.h"

namespace sarvel {

inline constexpr std::string_view kSchematicDesignUnavailableMessage = "schematic design is not available yet";

// Collects the design inputs of `bundle` and builds its design with `limits`,
// the same way the compiled graph producer does. The first error of those
// stages is returned unchanged.
std::expected<SchematicDesign, CoreError> build_design_for_netlist(const SchematicBundle& bundle,
                                                                   std::uint32_t subpart_first_id,
                                                                   std::uint32_t subpart_id_separator,
                                                                   const DesignLimits& limits);

}  // namespace sarvel
