/*
 * Writes compiled graphs through a bounded writer and compares the text byte for byte, so key
 * order, omitted members and escaping are all pinned. The write helper opens a result object, adds
 * the graph as its member, closes the object and hands back the bytes, or says whether the ceiling
 * stopped it. The graphs come from a shared two-sheet fixture, used whole for the ceiling test and
 * cut down and altered for the row test. A change to the written form has to be made in the
 * expected strings too.
 */
#include "native/compiled_graph_json.h"

#include <gtest/gtest.h>

#include <string>

#include "support/compiled_graph_fixture.h"

namespace sarvel {
namespace {

using namespace graph_fixture;

// The graph written as the only member of a result object.
std::expected<std::string, bool> write(const CompiledSchematicGraph& g, std::uint64_t ceiling = UINT64_MAX) {
  // The default ceiling, the largest 64-bit value, leaves the size unlimited in practice.
  BoundedWriter w(ceiling);
  auto result = w.begin_object();
  // The order matters: the graph can only be added while the result object is open, and *result
  // may be read only once begin_object has succeeded.
  if (!result || !write_compiled_graph_json(w, *result, g) || !w.end_object(*result)) {
    // The error value tells a ceiling that was hit (true) from any other failure (false), so a
    // test can check the cause.
    return std::unexpected(w.exceeded());
  }
  return std::move(w).into_bytes();
}

// Tables without rows are written as [] and not left out, so a reader finds every table name. Of
// the two closing braces, the first ends the graph and the second the result object.
TEST(CompiledGraphJsonTest, EmptyGraph) {
  EXPECT_EQ(write(CompiledSchematicGraph{}).value(),
            R"({"compiled_schematic_graph":{"component_occurrences":[],"graphical_artifact_links":[],)"
            R"("hierarchy_occurrences":[],"hierarchy_terminal_bindings":[],)"
            R"("identity_namespace":"sch.compiled_schematic_graph.a0","local_net_occurrences":[],)"
            R"("page_definitions":[],"page_occurrences":[],"schema":"sarvel.compiled_schematic_graph.a0",)"
            R"("terminal_occurrences":[],"type":"sch.compiled_schematic_graph","unit_definitions":[],)"
            R"("unit_occurrences":[]}})");
}

// One or two rows of every table, written out by hand.
CompiledSchematicGraph one_of_each() {
  // Rows are picked from the fixture without regard to their references: the page occurrence kept
  // below points to P1, while only P2 is among the page definitions. The writer puts references
  // out as plain strings and does not look them up, so the graph need not be consistent.
  CompiledSchematicGraph f = two_sheet_graph();
  CompiledSchematicGraph g;
  g.unit_definitions = {f.unit_definitions[0]};
  // An empty reference list is still written, as "page_definition_refs":[].
  g.unit_definitions[0].page_definition_refs.clear();
  g.page_definitions = {f.page_definitions[1]};
  // The root unit has no parent and its row lacks parent_hierarchy_occurrence_ref; the child
  // unit's row has it. Both are needed to cover the two forms.
  g.unit_occurrences = {f.unit_occurrences[0], f.unit_occurrences[1]};
  g.page_occurrences = {f.page_occurrences[0]};
  // With these two reset, the row has neither an address_key nor a sheet_number member. Unset
  // values are left out, not written as null.
  g.page_occurrences[0].address_key.reset();
  g.page_occurrences[0].sheet_number.reset();
  // The largest 32-bit value, which would come out as -1 if it were written as signed.
  g.page_occurrences[0].instance_order = 4294967295u;
  g.hierarchy_occurrences = f.hierarchy_occurrences;
  g.component_occurrences = f.component_occurrences;
  // The largest 64-bit value must appear with all its digits. A detour through a double would
  // round it to 18446744073709551616.
  g.component_occurrences[0].unit = 18446744073709551615u;
  g.component_occurrences[0].design_component_ref = "dc";
  g.component_occurrences[0].body_style = 2;
  g.local_net_occurrences = {f.local_net_occurrences[1]};
  // A quote, a backslash and a newline, so that the escaping of names is covered inside a row as
  // well.
  g.local_net_occurrences[0].display_name = "a\"b\\c\n";
  // The first terminal has component and net references and the second has neither, so the
  // expected text shows the row with and without them.
  g.terminal_occurrences = {f.terminal_occurrences[0], f.terminal_occurrences[1]};
  // The diagnostics are written as snake_case names in the order they stand here.
  g.terminal_occurrences[0].resolution_diagnostics = {ResolutionDiagnostic::DesignNetUnresolved,
                                                      ResolutionDiagnostic::LogicalPinUnresolved};
  // Unlike page_definition_refs, an empty diagnostics list drops its member from the row
  // altogether.
  g.terminal_occurrences[1].resolution_diagnostics.clear();
  g.hierarchy_terminal_bindings = f.hierarchy_terminal_bindings;
  // An empty reference is not an unset one: the member stays, as "design_net_ref":"".
  g.hierarchy_terminal_bindings[0].design_net_ref = "";
  g.graphical_artifact_links = {f.graphical_artifact_links[2]};
  return g;
}

TEST(CompiledGraphJsonTest, RowsByteForByte) {
  // Tables and the members within each row stand in byte order of their names, not in the order
  // one_of_each fills them. An empty source_identity is written as {}. The ids are spliced in from
  // the fixture's constants, so the text follows them if they change.
  const std::string expected =
      R"({"compiled_schematic_graph":{"component_occurrences":[{"body_style":2,"design_component_ref":"dc",)"
      R"("display_designator":"R1","id":")" + C1 + R"(","page_occurrence_ref":")" + PO1 +
      R"(","physical_designator":"R1","source_designator":"R?","source_identity":{)"
      R"("sch.source_key.source_path":"/","sch.source_key.source_uuid":"r1"},"type":"sch.component_occurrence",)"
      R"("unit":18446744073709551615}],)"
      R"("graphical_artifact_links":[{"artifact_key":"sch.dwg_scene","element_id":"b1","id":")" + L3 +
      R"(","page_occurrence_ref":")" + PO2 + R"(","source_identity":{"sch.source_key.artifact_element":"b1"},)"
      R"("target_ref":")" + PO2 + R"(","target_type":"sch.page_occurrence","type":"sch.graphical_artifact_link"}],)"
      R"("hierarchy_occurrences":[{"child_unit_occurrence_ref":")" + UO2 + R"(","id":")" + HO1 +
      R"(","parent_page_occurrence_ref":")" + PO1 + R"(","parent_unit_occurrence_ref":")" + UO1 +
      R"(","source_identity":{"sch.source_key.source_path":"/s1/","sch.source_key.source_uuid":"s1"},)"
      R"("type":"sch.hierarchy_occurrence"}],)"
      R"("hierarchy_terminal_bindings":[{"child_terminal_occurrence_ref":")" + T3 +
      R"(","design_net_ref":"","hierarchy_occurrence_ref":")" + HO1 + R"(","id":")" + B1 +
      R"(","parent_terminal_occurrence_ref":")" + T2 +
      R"(","source_identity":{"sch.source_key.source_subobject":"IN"},"type":"sch.hierarchy_terminal_binding"}],)"
      R"("identity_namespace":"sch.compiled_schematic_graph.a0",)"
      R"("local_net_occurrences":[{"aliases":["IN"],"display_name":"a\"b\\c\n","id":")" + N2 +
      R"(","page_occurrence_ref":")" + PO2 +
      R"(","qualified_name":"IN","source_identity":{},"type":"sch.local_net_occurrence"}],)"
      R"("page_definitions":[{"display_name":"amp","id":")" + P2 +
      R"(","source_identity":{"sch.source_key.source_path":"amp.vodur_sch","sch.source_key.source_uuid":"u-amp"},)"
      R"("type":"sch.page_definition","unit_definition_ref":")" + U2 + R"("}],)"
      R"("page_occurrences":[{"display_name":"demo","id":")" + PO1 +
      R"(","instance_order":4294967295,"page_definition_ref":")" + P1 +
      R"(","source_identity":{"sch.source_key.source_path":"/"},"type":"sch.page_occurrence",)"
      R"("unit_occurrence_ref":")" + UO1 + R"("}],)"
      R"("schema":"sarvel.compiled_schematic_graph.a0",)"
      R"("terminal_occurrences":[{"component_occurrence_ref":")" + C1 + R"(","id":")" + T1 +
      R"(","local_net_occurrence_ref":")" + N1 +
      R"(","name":"~","page_occurrence_ref":")" + PO1 + R"(","pin_designator":"1",)"
      R"("resolution_diagnostics":["design_net_unresolved","logical_pin_unresolved"],"role":"component_pin",)"
      R"("source_identity":{"sch.source_key.source_subobject":"1","sch.source_key.source_uuid":"r1"},)"
      R"("type":"sch.terminal_occurrence"},)"
      R"({"id":")" + T2 + R"(","name":"IN","page_occurrence_ref":")" + PO1 +
      R"(","pin_designator":"","role":"sheet_entry","source_identity":{},"type":"sch.terminal_occurrence"}],)"
      R"("type":"sch.compiled_schematic_graph",)"
      R"("unit_definitions":[{"display_name":"demo","id":")" + U1 +
      R"(","page_definition_refs":[],"source_identity":{"sch.source_key.source_path":"demo.vodur_sch"},)"
      R"("type":"sch.unit_definition"}],)"
      R"("unit_occurrences":[{"display_name":"demo","id":")" + UO1 + R"(","page_occurrence_refs":[")" + PO1 +
      R"("],"source_identity":{"sch.source_key.source_path":"/"},"type":"sch.unit_occurrence",)"
      R"("unit_definition_ref":")" + U1 + R"("},)"
      R"({"display_name":"Amp","id":")" + UO2 + R"(","page_occurrence_refs":[")" + PO2 +
      R"("],"parent_hierarchy_occurrence_ref":")" + HO1 +
      R"(","source_identity":{"sch.source_key.source_path":"/s1/"},"type":"sch.unit_occurrence",)"
      R"("unit_definition_ref":")" + U2 + R"("}]}})";
  EXPECT_EQ(write(one_of_each()).value(), expected);
}

TEST(CompiledGraphJsonTest, CeilingInsideTheGraphFailsTheWhole) {
  const CompiledSchematicGraph g = two_sheet_graph();
  const std::string full = write(g).value();
  // The ceiling is inclusive: a limit of exactly the full size gives the same text as no limit.
  EXPECT_EQ(write(g, full.size()).value(), full);
  // The three cuts fall at the last closing brace, in the middle of the tables, and just inside
  // the graph: the first 29 bytes run through the graph's own opening brace. Each must give an
  // error that names the ceiling and no partial text.
  for (std::uint64_t ceiling : {full.size() - 1, full.size() / 2, std::uint64_t{30}}) {
    auto cut = write(g, ceiling);
    ASSERT_FALSE(cut.has_value()) << ceiling;
    EXPECT_TRUE(cut.error());
  }
}

}  // namespace
}  // namespace sarvel
