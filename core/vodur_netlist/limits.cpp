/*
 * Builds the resource, schematic and project errors of the netlist stages and tests running totals
 * and counts against their limits, handing a failure back to the caller.
 */
#include "core/vodur_netlist/limits.h"

#include <limits>

namespace sarvel {

std::expected<void, CoreError> check_netlist_string_budget(NetlistBudget& budget,
                                                           std::initializer_list<std::uint64_t> counts) {
  for (std::uint64_t n : counts) {
    // Subtracting keeps the test itself from wrapping: with `used` 5 below the maximum, a count of
    // 6 fails here, while 5 still reaches the limit test.
    if (n > std::numeric_limits<std::uint64_t>::max() - budget.used) {
      return std::unexpected(netlist_limit_error(kRetainedBytesOverflowMessage));
    }
    budget.used += n;
    // Reaching the limit exactly is allowed: from 90 of 100, the counts {10, 1} pass the 10 and
    // fail at the 1, leaving `used` at 101.
    if (budget.used > budget.limit) return std::unexpected(netlist_limit_error(kRetainedBytesLimitMessage));
  }
  return {};
}

std::expected<void, CoreError> check_netlist_count(std::uint64_t count, std::uint64_t limit,
                                                   std::string_view message) {
  if (count > limit) return std::unexpected(netlist_limit_error(message));
  return {};
}

CoreError netlist_limit_error(std::string_view message) {
  return make_core_error(CoreErrorKind::ResourceLimit, std::nullopt, message);
}

CoreError netlist_schematic_error(std::string_view message) {
  return make_core_error(CoreErrorKind::Schematic, std::nullopt, message);
}

CoreError project_section_error(const ProjectError& error) {
  return make_core_error(CoreErrorKind::Project, std::nullopt, error.display());
}

CoreError merge_primary_missing_error() { return netlist_schematic_error(kMergePrimaryMissingMessage); }

}  // namespace sarvel
