// The compiled schematic graph: one table per row kind, rows referring to
// each other only by row id. Row order is output order. The graph literals,
// every row's `type` and a link's `artifact_key` are views of static texts;
// producers assign the constants below (tests may assign other literals).
#pragma once

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/compiled_schematic_graph/identity.h"
#include "core/core_error.h"

namespace sarvel {

inline constexpr std::string_view kGraphSchema = "sarvel.compiled_schematic_graph.a0";
inline constexpr std::string_view kGraphType = "sch.compiled_schematic_graph";
inline constexpr std::string_view kGraphIdentityNamespace = kIdentityNamespace;
// What the three literals cost in the retained-string budget before any row.
inline constexpr std::uint64_t kGraphLiteralBytes =
    kGraphIdentityNamespace.size() + kGraphSchema.size() + kGraphType.size();
static_assert(kGraphLiteralBytes == 93);

inline constexpr std::string_view kUnitDefinitionType = "sch.unit_definition";
inline constexpr std::string_view kPageDefinitionType = "sch.page_definition";
inline constexpr std::string_view kUnitOccurrenceType = "sch.unit_occurrence";
inline constexpr std::string_view kPageOccurrenceType = "sch.page_occurrence";
inline constexpr std::string_view kHierarchyOccurrenceType = "sch.hierarchy_occurrence";
inline constexpr std::string_view kComponentOccurrenceType = "sch.component_occurrence";
inline constexpr std::string_view kLocalNetOccurrenceType = "sch.local_net_occurrence";
inline constexpr std::string_view kTerminalOccurrenceType = "sch.terminal_occurrence";
inline constexpr std::string_view kHierarchyTerminalBindingType = "sch.hierarchy_terminal_binding";
inline constexpr std::string_view kGraphicalArtifactLinkType = "sch.graphical_artifact_link";
inline constexpr std::string_view kDrawingSceneArtifactKey = "sch.dwg_scene";

enum class TerminalRole : std::uint8_t {
  ComponentPin = 0,  // "component_pin"
  SheetEntry = 1,    // "sheet_entry"
  Port = 2,          // "port"
  PowerPort = 3,     // "power_port"
};

enum class ResolutionDiagnostic : std::uint8_t {
  LogicalPinUnresolved = 0,              // "logical_pin_unresolved"
  ComponentOccurrenceUnresolved = 1,     // "component_occurrence_unresolved"
  HierarchyTerminalBindingUnresolved = 2,  // "hierarchy_terminal_binding_unresolved"
  DesignNetUnresolved = 3,               // "design_net_unresolved"
};

enum class ArtifactTargetType : std::uint8_t {
  ComponentOccurrence = 0,  // "sch.component_occurrence"
  HierarchyOccurrence = 1,  // "sch.hierarchy_occurrence"
  TerminalOccurrence = 2,   // "sch.terminal_occurrence"
  LocalNetOccurrence = 3,   // "sch.local_net_occurrence"
  PageOccurrence = 4,       // "sch.page_occurrence"
};

std::string_view terminal_role_text(TerminalRole role);
std::string_view resolution_diagnostic_text(ResolutionDiagnostic diagnostic);
// The target type's text, which is also the row literal of the target table.
std::string_view format_occurrence_kind(ArtifactTargetType type);

// Members of every row type in ascending key order.

struct UnitDefinitionRow {
  std::string display_name;
  std::string id;
  std::vector<std::string> page_definition_refs;
  SourceIdentity source_identity;
  std::string_view type = kUnitDefinitionType;
};

struct PageDefinitionRow {
  std::string display_name;
  std::string id;
  SourceIdentity source_identity;
  std::string_view type = kPageDefinitionType;
  std::string unit_definition_ref;
};

struct UnitOccurrenceRow {
  std::string display_name;
  std::string id;
  std::vector<std::string> page_occurrence_refs;
  std::optional<std::string> parent_hierarchy_occurrence_ref;  // absent for the root
  SourceIdentity source_identity;
  std::string_view type = kUnitOccurrenceType;
  std::string unit_definition_ref;
};

struct PageOccurrenceRow {
  std::optional<std::string> address_key;
  std::string display_name;
  std::string id;
  std::uint32_t instance_order = 0;
  std::string page_definition_ref;
  std::optional<std::string> sheet_number;
  SourceIdentity source_identity;
  std::string_view type = kPageOccurrenceType;
  std::string unit_occurrence_ref;
};

struct HierarchyOccurrenceRow {
  std::string child_unit_occurrence_ref;
  std::string id;
  std::string parent_page_occurrence_ref;
  std::string parent_unit_occurrence_ref;
  SourceIdentity source_identity;
  std::string_view type = kHierarchyOccurrenceType;
};

struct ComponentOccurrenceRow {
  std::uint32_t body_style = 0;
  std::optional<std::string> design_component_ref;
  std::string display_designator;
  std::string id;
  std::string page_occurrence_ref;
  std::string physical_designator;
  std::string source_designator;
  SourceIdentity source_identity;
  std::string_view type = kComponentOccurrenceType;
  std::uint64_t unit = 1;
};

struct TerminalOccurrenceRow {
  std::optional<std::string> component_occurrence_ref;
  std::optional<std::string> design_component_pin_ref;
  std::optional<std::string> design_net_ref;
  std::string id;
  std::optional<std::string> local_net_occurrence_ref;
  std::string name;
  std::string page_occurrence_ref;
  std::string pin_designator;
  std::vector<ResolutionDiagnostic> resolution_diagnostics;  // key left out when empty
  TerminalRole role = TerminalRole::ComponentPin;
  SourceIdentity source_identity;
  std::string_view type = kTerminalOccurrenceType;

  bool carries(ResolutionDiagnostic d) const;
};

struct LocalNetOccurrenceRow {
  std::vector<std::string> aliases;
  std::optional<std::string> design_net_ref;
  std::string display_name;
  std::string id;
  std::string page_occurrence_ref;
  std::optional<std::string> qualified_name;
  SourceIdentity source_identity;
  std::string_view type = kLocalNetOccurrenceType;
};

struct HierarchyTerminalBindingRow {
  std::string child_terminal_occurrence_ref;
  std::optional<std::string> design_net_ref;
  std::string hierarchy_occurrence_ref;
  std::string id;
  std::string parent_terminal_occurrence_ref;
  SourceIdentity source_identity;
  std::string_view type = kHierarchyTerminalBindingType;
};

struct GraphicalArtifactLinkRow {
  std::string_view artifact_key = kDrawingSceneArtifactKey;
  std::string element_id;
  std::string id;
  std::string page_occurrence_ref;
  SourceIdentity source_identity;
  std::string target_ref;
  ArtifactTargetType target_type = ArtifactTargetType::ComponentOccurrence;
  std::string_view type = kGraphicalArtifactLinkType;
};

// Members in ascending key order, as the JSON writes them.
struct CompiledSchematicGraph {
  std::vector<ComponentOccurrenceRow> component_occurrences;
  std::vector<GraphicalArtifactLinkRow> graphical_artifact_links;
  std::vector<HierarchyOccurrenceRow> hierarchy_occurrences;
  std::vector<HierarchyTerminalBindingRow> hierarchy_terminal_bindings;
  std::string_view identity_namespace = kGraphIdentityNamespace;
  std::vector<LocalNetOccurrenceRow> local_net_occurrences;
  std::vector<PageDefinitionRow> page_definitions;
  std::vector<PageOccurrenceRow> page_occurrences;
  std::string_view schema = kGraphSchema;
  std::vector<TerminalOccurrenceRow> terminal_occurrences;
  std::string_view type = kGraphType;
  std::vector<UnitDefinitionRow> unit_definitions;
  std::vector<UnitOccurrenceRow> unit_occurrences;
};

// Bytes of every text the graph keeps; starts with the literals.
struct RetainedStringBudget {
  std::uint64_t used = kGraphLiteralBytes;
  std::uint64_t limit = 0;
};

// Adds the counts in order, each addition tested for overflow, then the
// total against the limit; a failed charge leaves `used` unchanged.
std::expected<void, CoreError> check_graph_string_budget(RetainedStringBudget& budget,
                                                         std::initializer_list<std::uint64_t> byte_counts);

inline constexpr std::string_view kRetainedStringsExceedMessage =
    "compiled graph retained string bytes exceed their limit";
CoreError retained_string_limit_error();

}  // namespace sarvel
