// The second design stage: sheet pins bound to the hierarchical labels of
// the sheets they place, subgraphs merged by global labels, global power and
// bus overrides, grouped into nets and named, with their codes.
#pragma once

#include <cstdint>
#include <expected>
#include <vector>

#include "core/core_error.h"
#include "core/schematic_bundle/schematic_bundle.h"
#include "core/schematic_design/design_inputs.h"
#include "core/schematic_design/design_records.h"
#include "core/stage_limits.h"

namespace sarvel {

std::expected<SchematicDesign, CoreError> build_schematic_design(DesignInputs inputs);

// Both design stages with exactly these arguments, the way the compiled
// graph producer runs them; of the design only the nets and the hierarchy
// bindings are kept, with the records and texts the nets view (no unrouted
// names).
std::expected<SchematicDesign, CoreError> build_design_for_netlist(const SchematicBundle& bundle,
                                                                 std::uint64_t first_net_code,
                                                                 std::uint32_t subpart_first_id,
                                                                 std::uint32_t subpart_id_separator,
                                                                 const DesignLimits& limits);

// Design subgraph ids grouped by union-find root, groups by smallest id.
NetGroups group_subgraphs_by_root(DesignInputs& inputs);

// The net census against the net, member, terminal and code limits; the
// number of nets the groups will give.
std::expected<std::uint64_t, CoreError> build_design_nets(const DesignInputs& inputs,
                                                          const NetGroups& groups);

}  // namespace sarvel
