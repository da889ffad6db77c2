#include "native/compiled_graph_json.h"

#include <optional>
#include <ranges>  // views::transform
#include <span>
#include <string>
#include <string_view>

namespace sarvel {
namespace {

// Stops the enclosing function at the first failed write step.
#define SARVEL_WRITE(expr)             \
  do {                                 \
    if (auto r_ = (expr); !r_) return r_; \
  } while (false)

WriteResult write_optional_member(BoundedWriter& w, ObjectState& o, std::string_view key,
                                  const std::optional<std::string>& value) {
  if (!value) return {};
  return w.write_string_member(o, key, *value);
}

WriteResult write_source_identity(BoundedWriter& w, ObjectState& row, const SourceIdentity& s) {
  SARVEL_WRITE(w.write_key(row, "source_identity"));
  const bool any = s.artifact_element || s.compiled_net || s.source_path || s.source_record || s.source_subobject ||
                   s.source_uuid;
  auto o = w.begin_object(any);
  if (!o) return std::unexpected(o.error());
  SARVEL_WRITE(write_optional_member(w, *o, kSourceKeyArtifactElement, s.artifact_element));
  SARVEL_WRITE(write_optional_member(w, *o, kSourceKeyCompiledNet, s.compiled_net));
  SARVEL_WRITE(write_optional_member(w, *o, kSourceKeySourcePath, s.source_path));
  SARVEL_WRITE(write_optional_member(w, *o, kSourceKeySourceRecord, s.source_record));
  SARVEL_WRITE(write_optional_member(w, *o, kSourceKeySourceSubobject, s.source_subobject));
  SARVEL_WRITE(write_optional_member(w, *o, kSourceKeySourceUuid, s.source_uuid));
  return w.end_object(*o);
}

WriteResult write_row(BoundedWriter& w, ObjectState& o, const ComponentOccurrenceRow& r) {
  SARVEL_WRITE(w.write_u32_member(o, "body_style", r.body_style));
  SARVEL_WRITE(write_optional_member(w, o, "design_component_ref", r.design_component_ref));
  SARVEL_WRITE(w.write_string_member(o, "display_designator", r.display_designator));
  SARVEL_WRITE(w.write_string_member(o, "id", r.id));
  SARVEL_WRITE(w.write_string_member(o, "page_occurrence_ref", r.page_occurrence_ref));
  SARVEL_WRITE(w.write_string_member(o, "physical_designator", r.physical_designator));
  SARVEL_WRITE(w.write_string_member(o, "source_designator", r.source_designator));
  SARVEL_WRITE(write_source_identity(w, o, r.source_identity));
  SARVEL_WRITE(w.write_string_member(o, "type", r.type));
  return w.write_u64_member(o, "unit", r.unit);
}

WriteResult write_row(BoundedWriter& w, ObjectState& o, const GraphicalArtifactLinkRow& r) {
  SARVEL_WRITE(w.write_string_member(o, "artifact_key", r.artifact_key));
  SARVEL_WRITE(w.write_string_member(o, "element_id", r.element_id));
  SARVEL_WRITE(w.write_string_member(o, "id", r.id));
  SARVEL_WRITE(w.write_string_member(o, "page_occurrence_ref", r.page_occurrence_ref));
  SARVEL_WRITE(write_source_identity(w, o, r.source_identity));
  SARVEL_WRITE(w.write_string_member(o, "target_ref", r.target_ref));
  SARVEL_WRITE(w.write_string_member(o, "target_type", format_occurrence_kind(r.target_type)));
  return w.write_string_member(o, "type", r.type);
}

WriteResult write_row(BoundedWriter& w, ObjectState& o, const HierarchyOccurrenceRow& r) {
  SARVEL_WRITE(w.write_string_member(o, "child_unit_occurrence_ref", r.child_unit_occurrence_ref));
  SARVEL_WRITE(w.write_string_member(o, "id", r.id));
  SARVEL_WRITE(w.write_string_member(o, "parent_page_occurrence_ref", r.parent_page_occurrence_ref));
  SARVEL_WRITE(w.write_string_member(o, "parent_unit_occurrence_ref", r.parent_unit_occurrence_ref));
  SARVEL_WRITE(write_source_identity(w, o, r.source_identity));
  return w.write_string_member(o, "type", r.type);
}

WriteResult write_row(BoundedWriter& w, ObjectState& o, const HierarchyTerminalBindingRow& r) {
  SARVEL_WRITE(w.write_string_member(o, "child_terminal_occurrence_ref", r.child_terminal_occurrence_ref));
  SARVEL_WRITE(write_optional_member(w, o, "design_net_ref", r.design_net_ref));
  SARVEL_WRITE(w.write_string_member(o, "hierarchy_occurrence_ref", r.hierarchy_occurrence_ref));
  SARVEL_WRITE(w.write_string_member(o, "id", r.id));
  SARVEL_WRITE(w.write_string_member(o, "parent_terminal_occurrence_ref", r.parent_terminal_occurrence_ref));
  SARVEL_WRITE(write_source_identity(w, o, r.source_identity));
  return w.write_string_member(o, "type", r.type);
}

WriteResult write_row(BoundedWriter& w, ObjectState& o, const LocalNetOccurrenceRow& r) {
  SARVEL_WRITE(w.write_string_list_member(o, "aliases", r.aliases));
  SARVEL_WRITE(write_optional_member(w, o, "design_net_ref", r.design_net_ref));
  SARVEL_WRITE(w.write_string_member(o, "display_name", r.display_name));
  SARVEL_WRITE(w.write_string_member(o, "id", r.id));
  SARVEL_WRITE(w.write_string_member(o, "page_occurrence_ref", r.page_occurrence_ref));
  SARVEL_WRITE(write_optional_member(w, o, "qualified_name", r.qualified_name));
  SARVEL_WRITE(write_source_identity(w, o, r.source_identity));
  return w.write_string_member(o, "type", r.type);
}

WriteResult write_row(BoundedWriter& w, ObjectState& o, const PageDefinitionRow& r) {
  SARVEL_WRITE(w.write_string_member(o, "display_name", r.display_name));
  SARVEL_WRITE(w.write_string_member(o, "id", r.id));
  SARVEL_WRITE(write_source_identity(w, o, r.source_identity));
  SARVEL_WRITE(w.write_string_member(o, "type", r.type));
  return w.write_string_member(o, "unit_definition_ref", r.unit_definition_ref);
}

WriteResult write_row(BoundedWriter& w, ObjectState& o, const PageOccurrenceRow& r) {
  SARVEL_WRITE(write_optional_member(w, o, "address_key", r.address_key));
  SARVEL_WRITE(w.write_string_member(o, "display_name", r.display_name));
  SARVEL_WRITE(w.write_string_member(o, "id", r.id));
  SARVEL_WRITE(w.write_u32_member(o, "instance_order", r.instance_order));
  SARVEL_WRITE(w.write_string_member(o, "page_definition_ref", r.page_definition_ref));
  SARVEL_WRITE(write_optional_member(w, o, "sheet_number", r.sheet_number));
  SARVEL_WRITE(write_source_identity(w, o, r.source_identity));
  SARVEL_WRITE(w.write_string_member(o, "type", r.type));
  return w.write_string_member(o, "unit_occurrence_ref", r.unit_occurrence_ref);
}

WriteResult write_row(BoundedWriter& w, ObjectState& o, const TerminalOccurrenceRow& r) {
  SARVEL_WRITE(write_optional_member(w, o, "component_occurrence_ref", r.component_occurrence_ref));
  SARVEL_WRITE(write_optional_member(w, o, "design_component_pin_ref", r.design_component_pin_ref));
  SARVEL_WRITE(write_optional_member(w, o, "design_net_ref", r.design_net_ref));
  SARVEL_WRITE(w.write_string_member(o, "id", r.id));
  SARVEL_WRITE(write_optional_member(w, o, "local_net_occurrence_ref", r.local_net_occurrence_ref));
  SARVEL_WRITE(w.write_string_member(o, "name", r.name));
  SARVEL_WRITE(w.write_string_member(o, "page_occurrence_ref", r.page_occurrence_ref));
  SARVEL_WRITE(w.write_string_member(o, "pin_designator", r.pin_designator));
  if (!r.resolution_diagnostics.empty()) {
    SARVEL_WRITE(w.write_string_list_member(
        o, "resolution_diagnostics", r.resolution_diagnostics | std::views::transform(resolution_diagnostic_text)));
  }
  SARVEL_WRITE(w.write_string_member(o, "role", terminal_role_text(r.role)));
  SARVEL_WRITE(write_source_identity(w, o, r.source_identity));
  return w.write_string_member(o, "type", r.type);
}

WriteResult write_row(BoundedWriter& w, ObjectState& o, const UnitDefinitionRow& r) {
  SARVEL_WRITE(w.write_string_member(o, "display_name", r.display_name));
  SARVEL_WRITE(w.write_string_member(o, "id", r.id));
  SARVEL_WRITE(w.write_string_list_member(o, "page_definition_refs", r.page_definition_refs));
  SARVEL_WRITE(write_source_identity(w, o, r.source_identity));
  return w.write_string_member(o, "type", r.type);
}

WriteResult write_row(BoundedWriter& w, ObjectState& o, const UnitOccurrenceRow& r) {
  SARVEL_WRITE(w.write_string_member(o, "display_name", r.display_name));
  SARVEL_WRITE(w.write_string_member(o, "id", r.id));
  SARVEL_WRITE(w.write_string_list_member(o, "page_occurrence_refs", r.page_occurrence_refs));
  SARVEL_WRITE(write_optional_member(w, o, "parent_hierarchy_occurrence_ref", r.parent_hierarchy_occurrence_ref));
  SARVEL_WRITE(write_source_identity(w, o, r.source_identity));
  SARVEL_WRITE(w.write_string_member(o, "type", r.type));
  return w.write_string_member(o, "unit_definition_ref", r.unit_definition_ref);
}

// One table: the key, then the rows as objects separated by ",".
template <class Row>
WriteResult write_table(BoundedWriter& w, ObjectState& graph, std::string_view key, std::span<const Row> rows) {
  SARVEL_WRITE(w.write_key(graph, key));
  SARVEL_WRITE(w.write_all("["));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) SARVEL_WRITE(w.write_all(","));
    auto o = w.begin_object();
    if (!o) return std::unexpected(o.error());
    SARVEL_WRITE(write_row(w, *o, rows[i]));
    SARVEL_WRITE(w.end_object(*o));
  }
  return w.write_all("]");
}

}  // namespace

WriteResult write_compiled_graph_json(BoundedWriter& w, ObjectState& result, const CompiledSchematicGraph& g) {
  SARVEL_WRITE(w.write_key(result, "compiled_schematic_graph"));
  auto o = w.begin_object();
  if (!o) return std::unexpected(o.error());
  SARVEL_WRITE(write_table<ComponentOccurrenceRow>(w, *o, "component_occurrences", g.component_occurrences));
  SARVEL_WRITE(write_table<GraphicalArtifactLinkRow>(w, *o, "graphical_artifact_links", g.graphical_artifact_links));
  SARVEL_WRITE(write_table<HierarchyOccurrenceRow>(w, *o, "hierarchy_occurrences", g.hierarchy_occurrences));
  SARVEL_WRITE(write_table<HierarchyTerminalBindingRow>(w, *o, "hierarchy_terminal_bindings",
                                                        g.hierarchy_terminal_bindings));
  SARVEL_WRITE(w.write_string_member(*o, "identity_namespace", g.identity_namespace));
  SARVEL_WRITE(write_table<LocalNetOccurrenceRow>(w, *o, "local_net_occurrences", g.local_net_occurrences));
  SARVEL_WRITE(write_table<PageDefinitionRow>(w, *o, "page_definitions", g.page_definitions));
  SARVEL_WRITE(write_table<PageOccurrenceRow>(w, *o, "page_occurrences", g.page_occurrences));
  SARVEL_WRITE(w.write_string_member(*o, "schema", g.schema));
  SARVEL_WRITE(write_table<TerminalOccurrenceRow>(w, *o, "terminal_occurrences", g.terminal_occurrences));
  SARVEL_WRITE(w.write_string_member(*o, "type", g.type));
  SARVEL_WRITE(write_table<UnitDefinitionRow>(w, *o, "unit_definitions", g.unit_definitions));
  SARVEL_WRITE(write_table<UnitOccurrenceRow>(w, *o, "unit_occurrences", g.unit_occurrences));
  return w.end_object(*o);
}

#undef SARVEL_WRITE

}  // namespace sarvel
