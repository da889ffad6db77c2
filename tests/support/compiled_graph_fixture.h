// A small hand-built graph with every row kind, valid as built: a root page
// that places one child sheet, a component with one pin, a sheet entry bound
// to a port inside the child, and links to a component, a hierarchy
// occurrence and a page.
#pragma once

#include <cstdio>
#include <string>

#include "core/compiled_schematic_graph/model.h"

namespace sarvel::graph_fixture {

// A well-formed version-7 id text, distinct per n.
inline std::string id(unsigned n) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "019fd985-0000-7000-8000-%012x", n);
  return buf;
}

// The same id as a row keeps it.
inline RowId row_id(unsigned n) { return RowId(id(n)); }

inline const std::string U1 = id(1), U2 = id(2), P1 = id(3), P2 = id(4), UO1 = id(5), UO2 = id(6), PO1 = id(7),
                         PO2 = id(8), HO1 = id(9), C1 = id(10), N1 = id(11), N2 = id(12), T1 = id(13), T2 = id(14),
                         T3 = id(15), B1 = id(16), L1 = id(17), L2 = id(18), L3 = id(19);

// Rows are written as aggregates that leave their `type` at its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
inline CompiledSchematicGraph two_sheet_graph() {
  CompiledSchematicGraph g;
  g.unit_definitions = {{"demo", U1, {P1}, {.source_path = "demo.vodur_sch"}},
                        {"amp", U2, {P2}, {.source_path = "amp.vodur_sch", .source_uuid = "u-amp"}}};
  g.page_definitions = {{"demo", P1, {.source_path = "demo.vodur_sch"}, kPageDefinitionTypeText, U1},
                        {"amp", P2, {.source_path = "amp.vodur_sch", .source_uuid = "u-amp"}, kPageDefinitionTypeText, U2}};
  g.unit_occurrences = {{"demo", UO1, {PO1}, std::nullopt, {.source_path = "/"}, kUnitOccurrenceTypeText, U1},
                        {"Amp", UO2, {PO2}, HO1, {.source_path = "/s1/"}, kUnitOccurrenceTypeText, U2}};
  g.page_occurrences = {{"sheet1", "demo", PO1, 0, P1, "1", {.source_path = "/"}, kPageOccurrenceTypeText, UO1},
                        {"sheet2", "Amp", PO2, 1, P2, "2", {.source_path = "/s1/"}, kPageOccurrenceTypeText, UO2}};
  g.hierarchy_occurrences = {{UO2, HO1, PO1, UO1, {.source_path = "/s1/", .source_uuid = "s1"}}};
  g.component_occurrences = {
      {1, std::nullopt, "R1", C1, PO1, "R1", "R?", {.source_path = "/", .source_uuid = "r1"}, kComponentOccurrenceTypeText, 1}};
  g.local_net_occurrences = {{{}, std::nullopt, "VIN", N1, PO1, "VIN", {}, kLocalNetOccurrenceTypeText},
                             {{"IN"}, std::nullopt, "IN", N2, PO2, "IN", {}, kLocalNetOccurrenceTypeText}};
  TerminalOccurrenceRow pin;
  pin.component_occurrence_ref = C1;
  pin.id = T1;
  pin.local_net_occurrence_ref = N1;
  pin.name = "~";
  pin.page_occurrence_ref = PO1;
  pin.pin_designator = "1";
  pin.resolution_diagnostics = {ResolutionDiagnostic::LogicalPinUnresolved};
  pin.role = TerminalRole::ComponentPin;
  pin.source_identity = {.source_subobject = "1", .source_uuid = "r1"};
  TerminalOccurrenceRow entry;
  entry.id = T2;
  entry.name = "IN";
  entry.page_occurrence_ref = PO1;
  entry.resolution_diagnostics = {ResolutionDiagnostic::DesignNetUnresolved};
  entry.role = TerminalRole::SheetEntry;
  TerminalOccurrenceRow port;
  port.id = T3;
  port.local_net_occurrence_ref = N2;
  port.name = "IN";
  port.page_occurrence_ref = PO2;
  port.role = TerminalRole::Port;
  g.terminal_occurrences = {pin, entry, port};
  g.hierarchy_terminal_bindings = {{T3, std::nullopt, HO1, B1, T2, {.source_subobject = "IN"}}};
  g.graphical_artifact_links = {
      {kDrawingSceneArtifactKeyText, "r1", L1, PO1, {.artifact_element = "r1"}, C1, ArtifactTargetType::ComponentOccurrence},
      {kDrawingSceneArtifactKeyText, "s1", L2, PO1, {.artifact_element = "s1"}, HO1, ArtifactTargetType::HierarchyOccurrence},
      {kDrawingSceneArtifactKeyText, "b1", L3, PO2, {.artifact_element = "b1"}, PO2, ArtifactTargetType::PageOccurrence}};
  return g;
}
#pragma GCC diagnostic pop

}  // namespace sarvel::graph_fixture
