// The compiled schematic graph: one table per row kind, rows referring to
// each other only by row id. Row order is output order. The graph literals,
// every row's `type` and a link's `artifact_key` are static texts; producers
// keep the constants below (tests may set other literals).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/compiled_schematic_graph/graph_storage.h"
#include "core/compiled_schematic_graph/identity.h"
#include "core/core_error.h"
#include "core/text_arena.h"

namespace sarvel {

inline constexpr std::string_view kGraphSchema = "sarvel.compiled_schematic_graph.a0";
inline constexpr std::string_view kGraphType = "sch.compiled_schematic_graph";
inline constexpr std::string_view kGraphIdentityNamespace = kIdentityNamespace;
// What the three literals cost in the retained-string budget before any row.
inline constexpr std::uint64_t kGraphLiteralBytes =
    kGraphIdentityNamespace.size() + kGraphSchema.size() + kGraphType.size();
static_assert(kGraphLiteralBytes == 93);

// The row literals, as texts for the rows and as views.
inline constexpr char kUnitDefinitionTypeText[] = "sch.unit_definition";
inline constexpr char kPageDefinitionTypeText[] = "sch.page_definition";
inline constexpr char kUnitOccurrenceTypeText[] = "sch.unit_occurrence";
inline constexpr char kPageOccurrenceTypeText[] = "sch.page_occurrence";
inline constexpr char kHierarchyOccurrenceTypeText[] = "sch.hierarchy_occurrence";
inline constexpr char kComponentOccurrenceTypeText[] = "sch.component_occurrence";
inline constexpr char kLocalNetOccurrenceTypeText[] = "sch.local_net_occurrence";
inline constexpr char kTerminalOccurrenceTypeText[] = "sch.terminal_occurrence";
inline constexpr char kHierarchyTerminalBindingTypeText[] = "sch.hierarchy_terminal_binding";
inline constexpr char kGraphicalArtifactLinkTypeText[] = "sch.graphical_artifact_link";
inline constexpr char kDrawingSceneArtifactKeyText[] = "sch.dwg_scene";
inline constexpr std::string_view kUnitDefinitionType = kUnitDefinitionTypeText;
inline constexpr std::string_view kPageDefinitionType = kPageDefinitionTypeText;
inline constexpr std::string_view kUnitOccurrenceType = kUnitOccurrenceTypeText;
inline constexpr std::string_view kPageOccurrenceType = kPageOccurrenceTypeText;
inline constexpr std::string_view kHierarchyOccurrenceType = kHierarchyOccurrenceTypeText;
inline constexpr std::string_view kComponentOccurrenceType = kComponentOccurrenceTypeText;
inline constexpr std::string_view kLocalNetOccurrenceType = kLocalNetOccurrenceTypeText;
inline constexpr std::string_view kTerminalOccurrenceType = kTerminalOccurrenceTypeText;
inline constexpr std::string_view kHierarchyTerminalBindingType = kHierarchyTerminalBindingTypeText;
inline constexpr std::string_view kGraphicalArtifactLinkType = kGraphicalArtifactLinkTypeText;
inline constexpr std::string_view kDrawingSceneArtifactKey = kDrawingSceneArtifactKeyText;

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

// The diagnostics of a terminal in the order given; each at most once, so
// four places hold any list the producer makes.
class DiagnosticList {
 public:
  DiagnosticList() = default;
  DiagnosticList(std::initializer_list<ResolutionDiagnostic> list) {
    for (ResolutionDiagnostic d : list) push_back(d);
  }
  // False, and nothing added, when the list is full.
  bool push_back(ResolutionDiagnostic d) {
    if (size_ == items_.size()) return false;
    items_[size_++] = d;
    return true;
  }
  void clear() { size_ = 0; }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  const ResolutionDiagnostic* begin() const { return items_.data(); }
  const ResolutionDiagnostic* end() const { return items_.data() + size_; }
  friend bool operator==(const DiagnosticList& a, const DiagnosticList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  std::array<ResolutionDiagnostic, 4> items_{};
  std::uint8_t size_ = 0;
};

// Members of every row type in ascending key order. Texts are the graph's
// own (its `texts`) in a produced graph, literals in a hand-built one.

struct UnitDefinitionRow {
  Text display_name;
  RowId id;
  std::vector<RowId> page_definition_refs;
  SourceIdentity source_identity;
  Text type = kUnitDefinitionTypeText;
};

struct PageDefinitionRow {
  Text display_name;
  RowId id;
  SourceIdentity source_identity;
  Text type = kPageDefinitionTypeText;
  RowId unit_definition_ref;
};

struct UnitOccurrenceRow {
  Text display_name;
  RowId id;
  std::vector<RowId> page_occurrence_refs;
  std::optional<RowId> parent_hierarchy_occurrence_ref;  // absent for the root
  SourceIdentity source_identity;
  Text type = kUnitOccurrenceTypeText;
  RowId unit_definition_ref;
};

struct PageOccurrenceRow {
  OptionalText address_key;
  Text display_name;
  RowId id;
  std::uint32_t instance_order = 0;
  RowId page_definition_ref;
  OptionalText sheet_number;
  SourceIdentity source_identity;
  Text type = kPageOccurrenceTypeText;
  RowId unit_occurrence_ref;
};

struct HierarchyOccurrenceRow {
  RowId child_unit_occurrence_ref;
  RowId id;
  RowId parent_page_occurrence_ref;
  RowId parent_unit_occurrence_ref;
  SourceIdentity source_identity;
  Text type = kHierarchyOccurrenceTypeText;
};

struct ComponentOccurrenceRow {
  std::uint32_t body_style = 0;
  OptionalText design_component_ref;
  Text display_designator;
  RowId id;
  RowId page_occurrence_ref;
  Text physical_designator;
  Text source_designator;
  SourceIdentity source_identity;
  Text type = kComponentOccurrenceTypeText;
  std::uint64_t unit = 1;
};

struct TerminalOccurrenceRow {
  std::optional<RowId> component_occurrence_ref;
  OptionalText design_component_pin_ref;
  OptionalText design_net_ref;
  RowId id;
  std::optional<RowId> local_net_occurrence_ref;
  Text name;
  RowId page_occurrence_ref;
  Text pin_designator;
  DiagnosticList resolution_diagnostics;  // key left out when empty
  TerminalRole role = TerminalRole::ComponentPin;
  SourceIdentity source_identity;
  Text type = kTerminalOccurrenceTypeText;

  bool carries(ResolutionDiagnostic d) const;
};

struct LocalNetOccurrenceRow {
  std::vector<Text> aliases;
  OptionalText design_net_ref;
  Text display_name;
  RowId id;
  RowId page_occurrence_ref;
  OptionalText qualified_name;
  SourceIdentity source_identity;
  Text type = kLocalNetOccurrenceTypeText;
};

struct HierarchyTerminalBindingRow {
  RowId child_terminal_occurrence_ref;
  OptionalText design_net_ref;
  RowId hierarchy_occurrence_ref;
  RowId id;
  RowId parent_terminal_occurrence_ref;
  SourceIdentity source_identity;
  Text type = kHierarchyTerminalBindingTypeText;
};

struct GraphicalArtifactLinkRow {
  Text artifact_key = kDrawingSceneArtifactKeyText;
  Text element_id;
  RowId id;
  RowId page_occurrence_ref;
  SourceIdentity source_identity;
  RowId target_ref;
  ArtifactTargetType target_type = ArtifactTargetType::ComponentOccurrence;
  Text type = kGraphicalArtifactLinkTypeText;
};

// Members in ascending key order, as the JSON writes them, then the storage
// of the texts the rows keep. Movable, not copyable: a copy's rows would
// still point into this graph's texts.
struct CompiledSchematicGraph {
  RowTable<ComponentOccurrenceRow> component_occurrences;
  RowTable<GraphicalArtifactLinkRow> graphical_artifact_links;
  RowTable<HierarchyOccurrenceRow> hierarchy_occurrences;
  RowTable<HierarchyTerminalBindingRow> hierarchy_terminal_bindings;
  std::string_view identity_namespace = kGraphIdentityNamespace;
  RowTable<LocalNetOccurrenceRow> local_net_occurrences;
  RowTable<PageDefinitionRow> page_definitions;
  RowTable<PageOccurrenceRow> page_occurrences;
  std::string_view schema = kGraphSchema;
  RowTable<TerminalOccurrenceRow> terminal_occurrences;
  std::string_view type = kGraphType;
  RowTable<UnitDefinitionRow> unit_definitions;
  RowTable<UnitOccurrenceRow> unit_occurrences;
  TextArena texts;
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
