// The netlist build's running budgets and the error constructors that every
// netlist stage shares. The limits themselves are VodurNetlistLimits
// (core/stage_limits.h).
#pragma once

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "core/core_error.h"
#include "core/core_result.h"
#include "core/project/project_limits.h"

namespace sarvel {

inline constexpr std::string_view kRetainedBytesOverflowMessage = "VoDur netlist retained string bytes overflow";
inline constexpr std::string_view kRetainedBytesLimitMessage = "VoDur netlist retained string bytes exceed their limit";
inline constexpr std::string_view kMergePrimaryMissingMessage = "VoDur netlist merge primary is missing";

// A running total and its limit. Both live for one build.
struct NetlistBudget {
  std::uint64_t used = 0;
  std::uint64_t limit = 0;
};

// Charges each count in turn. An overflowing charge leaves `used` as it was;
// one that passes the limit stays counted (the build ends either way).
std::expected<void, CoreError> check_netlist_string_budget(NetlistBudget& budget,
                                                           std::initializer_list<std::uint64_t> counts);

// Fails only for a count above its limit.
std::expected<void, CoreError> check_netlist_count(std::uint64_t count, std::uint64_t limit,
                                                   std::string_view message);

CoreError netlist_limit_error(std::string_view message);
CoreError netlist_schematic_error(std::string_view message);
CoreError project_section_error(const ProjectError& error);
CoreError merge_primary_missing_error();

}  // namespace sarvel
