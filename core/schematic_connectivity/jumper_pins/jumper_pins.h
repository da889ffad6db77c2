// Pins that a library symbol joins internally: every pin sharing a number
// when duplicate numbers are jumpers, and the pins of each jumper group. Their
// wire-graph roots are joined so that they end in one wire subgraph.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "core/core_error.h"
#include "core/schematic_connectivity/pin_naming/pin_naming.h"
#include "core/schematic_connectivity/wire_union/wire_graph.h"
#include "core/schematic_source/schematic_source.h"

namespace sarvel {

inline constexpr std::string_view kJumperWorkLimitMessage = "schematic jumper union work exceeds its limit";
inline constexpr std::string_view kJumperWorkOverflowMessage = "schematic jumper union work overflows";

// Whether `library` joins pins of its own.
bool has_jumper_pins(const LibrarySymbol& library);

// One unit of work per root visited, held to `work_limit`, and told in
// `spent`. Joins made before an error stay in the graph. With `only` (the
// symbols' positions, ascending), the jumpers among those symbols alone.
std::expected<void, CoreError> union_jumper_pins(const SchematicSource& source, std::uint64_t work_limit,
                                                 WireGraph& graph, const std::vector<PinRecord>& pins,
                                                 std::span<const std::uint64_t> only = {},
                                                 std::uint64_t* spent = nullptr);

}  // namespace sarvel
