/*
 * Gives the graph model its fixed texts and its string accounting. The text functions map each
 * enum value to a view of static storage, so callers may keep the view without copying, and a
 * value outside the enum falls back to the text of the first enumerator. The target texts also go
 * into the ids of artifact links, so changing one changes those ids.
 */
#include "core/compiled_schematic_graph/model.h"

#include <algorithm>  // find

namespace sarvel {

std::string_view terminal_role_text(TerminalRole role) {
  switch (role) {
    case TerminalRole::ComponentPin: return "component_pin";
    case TerminalRole::SheetEntry: return "sheet_entry";
    case TerminalRole::Port: return "port";
    case TerminalRole::PowerPort: return "power_port";
  }
  return "component_pin";
}

std::string_view resolution_diagnostic_text(ResolutionDiagnostic diagnostic) {
  switch (diagnostic) {
    case ResolutionDiagnostic::LogicalPinUnresolved: return "logical_pin_unresolved";
    case ResolutionDiagnostic::ComponentOccurrenceUnresolved: return "component_occurrence_unresolved";
    case ResolutionDiagnostic::HierarchyTerminalBindingUnresolved: return "hierarchy_terminal_binding_unresolved";
    case ResolutionDiagnostic::DesignNetUnresolved: return "design_net_unresolved";
  }
  return "logical_pin_unresolved";
}

std::string_view format_occurrence_kind(ArtifactTargetType type) {
  switch (type) {
    case ArtifactTargetType::ComponentOccurrence: return kComponentOccurrenceType;
    case ArtifactTargetType::HierarchyOccurrence: return kHierarchyOccurrenceType;
    case ArtifactTargetType::TerminalOccurrence: return kTerminalOccurrenceType;
    case ArtifactTargetType::LocalNetOccurrence: return kLocalNetOccurrenceType;
    case ArtifactTargetType::PageOccurrence: return kPageOccurrenceType;
  }
  return kComponentOccurrenceType;
}

bool TerminalOccurrenceRow::carries(ResolutionDiagnostic d) const {
  return std::find(resolution_diagnostics.begin(), resolution_diagnostics.end(), d) !=
         resolution_diagnostics.end();
}

CoreError retained_string_limit_error() {
  return make_core_error(CoreErrorKind::ResourceLimit, std::nullopt, kRetainedStringsExceedMessage);
}

std::expected<void, CoreError> check_graph_string_budget(RetainedStringBudget& budget,
                                                         std::initializer_list<std::uint64_t> byte_counts) {
  std::uint64_t total = budget.used;
  for (std::uint64_t n : byte_counts) {
    // Compared by subtraction, because the unsigned sum itself would wrap to a small number and
    // pass the limit test.
    if (n > UINT64_MAX - total) return std::unexpected(retained_string_overflow_error());
    total += n;
  }
  // Reaching the limit exactly is allowed: with 93 used and a limit of 100, counts of 4 and 3
  // pass, while 4 and 4 fail and leave 93.
  if (total > budget.limit) return std::unexpected(retained_string_limit_error());
  budget.used = total;
  return {};
}

}  // namespace sarvel
