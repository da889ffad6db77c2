// The netlist's library parts: every distinct library symbol embedded in the
// schematics the hierarchy places, in discovery order, with its pins in
// natural order.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "core/core_error.h"
#include "core/schematic_bundle/schematic_bundle.h"
#include "core/vodur_netlist/limits.h"
#include "core/vodur_netlist/model.h"

namespace sarvel {

inline constexpr std::string_view kLibpartCount = "VoDur netlist libpart count";
inline constexpr std::string_view kLibpartPinCount = "VoDur netlist libpart pin count";
inline constexpr std::string_view kLibpartPinCountOverflow = "VoDur netlist libpart pin count overflows";

// True when `a` is listed before `b`: texts that are whole signed integers
// within the 128-bit range first, by value; every other text after them, by
// bytes. A strict weak order; allocates nothing.
bool compare_natural(std::string_view a, std::string_view b);

// The parts' fields view copies in `texts`.
std::expected<std::vector<NetlistLibpart>, CoreError> build_libparts(const SchematicBundle& bundle,
                                                                     std::uint64_t max_libparts,
                                                                     std::uint64_t max_libpart_pins,
                                                                     NetlistBudget& retained, TextArena& texts);

}  // namespace sarvel
