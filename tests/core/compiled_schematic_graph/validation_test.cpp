/*
 * Runs the compiled graph validator over a valid two-sheet fixture and over copies of it that are
 * each broken, or changed in a harmless way, by one table row. The result is flattened to a single
 * string, so one comparison checks the error code, the path and the message together. Small
 * helpers build the expected strings from the parts that vary, and the table loop builds a new
 * fixture for every row. Rows that plant several faults at once pin the order in which the
 * validator looks, so reordering its checks can break them even when every check still works. A
 * last test calls the row id and reference checks directly on one shared index.
 */
#include "core/compiled_schematic_graph/validation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/compiled_graph_fixture.h"

namespace sarvel {
namespace {

using namespace graph_fixture;

// Turns the validator's result into "ok" or the error's displayed text, which has the form "code
// at path: message". Rows that must pass and rows that must fail can then share one expected
// string.
std::string outcome(const CompiledSchematicGraph& g) {
  auto r = validate_compiled_graph(g);
  return r ? "ok" : r.error().display();
}

// Ownership failures are reported at the root path "$", not at the row that caused them, so the
// message is the one part that tells them apart. Two rows with the same message cannot be
// distinguished by this text.
std::string ownership(std::string_view message) { return "invalid_ownership at $: " + std::string(message); }

// The baseline for the mutation table: a row's failure can be blamed on its mutation because the
// unchanged fixture passes. The default-constructed graph has no rows set here and still passes,
// so its schema, type and namespace must already hold the literals that the validator compares.
TEST(GraphValidationTest, FixtureAndEmptyGraphPass) {
  EXPECT_EQ(outcome(two_sheet_graph()), "ok");
  EXPECT_EQ(outcome(CompiledSchematicGraph{}), "ok");
}

// One table row. The function edits the graph in place, so it can touch several tables when a
// single edit would trip an earlier check than the one under test.
struct Mutation {
  const char* what;
  std::function<void(CompiledSchematicGraph&)> apply;
  std::string expected;  // "ok" or the displayed contract error
};

constexpr const char* kLiteral = "value does not match the registered a0 contract literal";
// The path is "$.id" with no table or index, so the text is the same whichever row holds the
// malformed id. A version 7 id has 7 as the first digit of its third group and 8, 9, a or b as the
// first of its fourth. The rows below break these one at a time: "6abc" fails on the version,
// "cdef" on the variant, and others on length, hex digits or dash position.
constexpr const char* kBadId = "invalid_row_id at $.id: compiled schematic graph row ids must be RFC 4122 UUIDv7 values";
constexpr const char* kUnresolved = "compiled schematic graph reference does not resolve";

// The same message serves the graph's own literals, the row types and the artifact key, so the
// path must say which one differed.
std::string literal_at(std::string_view path) { return "unsupported_contract at " + std::string(path) + ": " + kLiteral; }
// The caller passes the whole path because its form varies: most references carry a row index, and
// a list reference a second one, as in "page_definition_refs[1]", while link targets are reported
// as "graphical_artifact_links[]" with no index.
std::string unresolved_at(std::string_view path) {
  return "unresolved_reference at " + std::string(path) + ": " + kUnresolved;
}
// The literal names the kind that the field requires, not the kind that was found. Pointing a unit
// definition reference at UO1, for example, reports "sch.unit_definition".
std::string wrong_type_at(std::string_view path, std::string_view literal) {
  return "wrong_reference_type at " + std::string(path) + ": " + std::string(literal);
}

// Changes the component's own id and leaves the references to it alone. For a malformed id that is
// enough, since the id error is reported before the dangling references are. A new id that is
// valid needs its references moved too, as the upper-case row does.
void set_id(CompiledSchematicGraph& g, RowId id) { g.component_occurrences[0].id = id; }

// Well formed but carried by no fixture row, so using it as a reference yields "unresolved" and
// not a wrong kind.
const std::string kUnknown = id(999);

// Each row changes the valid fixture in one way and pins the first failure.
const Mutation kMutations[] = {
    // Contract literals.
    {"schema", [](auto& g) { g.schema = "sarvel.compiled_schematic_graph.a1"; }, literal_at("$.schema")},
    {"schema before rows",
     [](auto& g) {
       // Three faults at once: the schema, a row type and a row id. Only the schema error comes
       // back, which pins that the graph's schema is compared before rows are looked at.
       g.schema = "x";
       g.unit_definitions[0].type = "x";
       g.unit_definitions[0].id = "bad";
     },
     literal_at("$.schema")},
    {"type", [](auto& g) { g.type = "sch.compiled_graph"; }, literal_at("$.type")},
    {"namespace", [](auto& g) { g.identity_namespace = ""; }, literal_at("$.identity_namespace")},
    {"row literal", [](auto& g) { g.unit_definitions[0].type = kPageDefinitionTypeText; },
     literal_at("$.unit_definitions[0].type")},
    {"row literal of a later row", [](auto& g) { g.graphical_artifact_links[2].type = "sch.graphical_artifact"; },
     literal_at("$.graphical_artifact_links[2].type")},
    {"artifact key after every row literal",
     [](auto& g) {
       // The key differs by one trailing space, so the comparison must be exact, without trimming.
       // The wrong type in the last terminal row is still reported first, which places the key
       // check after the row type checks.
       g.graphical_artifact_links[0].artifact_key = "sch.dwg_scene ";
       g.terminal_occurrences[2].type = kPageOccurrenceTypeText;
     },
     literal_at("$.terminal_occurrences[2].type")},
    {"artifact key", [](auto& g) { g.graphical_artifact_links[0].artifact_key = "sch.dwg_scene "; },
     literal_at("$.graphical_artifact_links[0].artifact_key")},
    // Row ids.
    {"upper-case id", [](auto& g) {
       // Upper-case hex digits are valid. The component is referred to by a terminal and by a
       // link, and both must get the new id in the same spelling, or reference resolution would
       // fail and the row could not end in "ok".
       set_id(g, "019FD985-0000-7ABC-8DEF-0123456789AB");
       g.terminal_occurrences[0].component_occurrence_ref = "019FD985-0000-7ABC-8DEF-0123456789AB";
       g.graphical_artifact_links[0].target_ref = "019FD985-0000-7ABC-8DEF-0123456789AB";
     }, "ok"},
    {"version", [](auto& g) { set_id(g, "019fd985-0000-6abc-8def-0123456789ab"); }, kBadId},
    {"variant", [](auto& g) { set_id(g, "019fd985-0000-7abc-cdef-0123456789ab"); }, kBadId},
    {"35 bytes", [](auto& g) { set_id(g, "019fd985-0000-7abc-8def-0123456789a"); }, kBadId},
    {"37 bytes", [](auto& g) { set_id(g, "019fd985-0000-7abc-8def-0123456789abc"); }, kBadId},
    {"not hex", [](auto& g) { set_id(g, "019fd985-0000-7abc-8def-0123456789ag"); }, kBadId},
    {"dash moved", [](auto& g) { set_id(g, "019fd9850-000-7abc-8def-0123456789ab"); }, kBadId},
    {"id shared across tables", [](auto& g) { g.page_occurrences[1].id = U1; },
     "duplicate_row_id at $.id: compiled schematic graph row ids must be unique"},
    {"id repeated in the last table", [](auto& g) { g.graphical_artifact_links[2].id = B1; },
     "duplicate_row_id at $.id: compiled schematic graph row ids must be unique"},
    // References.
    {"page definition ref", [](auto& g) { g.unit_definitions[1].page_definition_refs = {P2, kUnknown}; },
     unresolved_at("$.unit_definitions[1].page_definition_refs[1]")},
    {"unit definition ref kind", [](auto& g) { g.page_definitions[0].unit_definition_ref = UO1; },
     wrong_type_at("$.page_definitions[0].unit_definition_ref", "sch.unit_definition")},
    {"unit occurrence definition", [](auto& g) { g.unit_occurrences[0].unit_definition_ref = kUnknown; },
     unresolved_at("$.unit_occurrences[0].unit_definition_ref")},
    {"parent hierarchy ref kind", [](auto& g) { g.unit_occurrences[1].parent_hierarchy_occurrence_ref = PO1; },
     wrong_type_at("$.unit_occurrences[1].parent_hierarchy_occurrence_ref", "sch.hierarchy_occurrence")},
    {"page occurrence refs", [](auto& g) { g.unit_occurrences[0].page_occurrence_refs = {kUnknown}; },
     unresolved_at("$.unit_occurrences[0].page_occurrence_refs[0]")},
    {"page occurrence definition kind", [](auto& g) { g.page_occurrences[0].page_definition_ref = U1; },
     wrong_type_at("$.page_occurrences[0].page_definition_ref", "sch.page_definition")},
    {"page occurrence unit kind", [](auto& g) { g.page_occurrences[1].unit_occurrence_ref = HO1; },
     wrong_type_at("$.page_occurrences[1].unit_occurrence_ref", "sch.unit_occurrence")},
    {"hierarchy parent unit", [](auto& g) { g.hierarchy_occurrences[0].parent_unit_occurrence_ref = kUnknown; },
     unresolved_at("$.hierarchy_occurrences[0].parent_unit_occurrence_ref")},
    {"hierarchy parent page kind", [](auto& g) { g.hierarchy_occurrences[0].parent_page_occurrence_ref = UO1; },
     wrong_type_at("$.hierarchy_occurrences[0].parent_page_occurrence_ref", "sch.page_occurrence")},
    {"hierarchy child kind", [](auto& g) { g.hierarchy_occurrences[0].child_unit_occurrence_ref = PO2; },
     wrong_type_at("$.hierarchy_occurrences[0].child_unit_occurrence_ref", "sch.unit_occurrence")},
    {"component page", [](auto& g) { g.component_occurrences[0].page_occurrence_ref = kUnknown; },
     unresolved_at("$.component_occurrences[0].page_occurrence_ref")},
    {"local net page kind", [](auto& g) { g.local_net_occurrences[1].page_occurrence_ref = N1; },
     wrong_type_at("$.local_net_occurrences[1].page_occurrence_ref", "sch.page_occurrence")},
    {"terminal page", [](auto& g) { g.terminal_occurrences[2].page_occurrence_ref = kUnknown; },
     unresolved_at("$.terminal_occurrences[2].page_occurrence_ref")},
    {"terminal local net kind", [](auto& g) { g.terminal_occurrences[0].local_net_occurrence_ref = C1; },
     wrong_type_at("$.terminal_occurrences[0].local_net_occurrence_ref", "sch.local_net_occurrence")},
    {"terminal component", [](auto& g) { g.terminal_occurrences[0].component_occurrence_ref = kUnknown; },
     unresolved_at("$.terminal_occurrences[0].component_occurrence_ref")},
    {"binding hierarchy first",
     [](auto& g) {
       // The binding has an unknown hierarchy and a child of the wrong kind. The hierarchy error
       // wins, so that reference is resolved before the child terminal.
       g.hierarchy_terminal_bindings[0].hierarchy_occurrence_ref = kUnknown;
       g.hierarchy_terminal_bindings[0].child_terminal_occurrence_ref = N2;
     },
     unresolved_at("$.hierarchy_terminal_bindings[0].hierarchy_occurrence_ref")},
    {"binding parent kind", [](auto& g) { g.hierarchy_terminal_bindings[0].parent_terminal_occurrence_ref = PO1; },
     wrong_type_at("$.hierarchy_terminal_bindings[0].parent_terminal_occurrence_ref", "sch.terminal_occurrence")},
    {"binding child kind", [](auto& g) { g.hierarchy_terminal_bindings[0].child_terminal_occurrence_ref = N2; },
     wrong_type_at("$.hierarchy_terminal_bindings[0].child_terminal_occurrence_ref", "sch.terminal_occurrence")},
    {"link page", [](auto& g) { g.graphical_artifact_links[1].page_occurrence_ref = kUnknown; },
     unresolved_at("$.graphical_artifact_links[1].page_occurrence_ref")},
    // Unit and page ownership.
    {"page definition not listed", [](auto& g) { g.unit_definitions[0].page_definition_refs.clear(); },
     ownership("page definition is not listed by its owning unit")},
    {"page definition listed twice", [](auto& g) { g.unit_definitions[0].page_definition_refs = {P1, P1}; },
     ownership("unit definition page ownership inverse is inconsistent")},
    {"page definition of another unit listed first",
     [](auto& g) { g.unit_definitions[0].page_definition_refs = {P1, P2}; },
     ownership("unit definition page ownership inverse is inconsistent")},
    {"page definition of another unit listed second",
     [](auto& g) { g.unit_definitions[1].page_definition_refs = {P2, P1}; },
     ownership("unit definition page ownership inverse is inconsistent")},
    {"page occurrence without definition", [](auto& g) { g.page_occurrences[0].page_definition_ref = ""; },
     ownership("page occurrence definition is unresolved")},
    {"page occurrence without unit", [](auto& g) { g.page_occurrences[1].unit_occurrence_ref = ""; },
     ownership("page occurrence unit owner is unresolved")},
    {"page occurrence of another unit definition", [](auto& g) { g.page_occurrences[1].page_definition_ref = P1; },
     ownership("page occurrence definition has the wrong unit owner")},
    {"page occurrence not listed", [](auto& g) { g.unit_occurrences[0].page_occurrence_refs.clear(); },
     ownership("page occurrence is not listed by its owning unit occurrence")},
    {"page occurrence listed twice", [](auto& g) { g.unit_occurrences[1].page_occurrence_refs = {PO2, PO2}; },
     ownership("unit occurrence page ownership inverse is inconsistent")},
    // Hierarchy.
    {"hierarchy parent page empty", [](auto& g) { g.hierarchy_occurrences[0].parent_page_occurrence_ref = ""; },
     ownership("hierarchy parent page is unresolved")},
    {"hierarchy parent page of another unit",
     [](auto& g) { g.hierarchy_occurrences[0].parent_unit_occurrence_ref = UO2; },
     ownership("hierarchy parent page has the wrong unit owner")},
    {"two hierarchy occurrences place one unit",
     [](auto& g) {
       // The copy keeps the same child and parents, so its references resolve and its parent page
       // still belongs to its parent unit. What is left to fail is that one unit occurrence now
       // has two incoming hierarchy rows.
       HierarchyOccurrenceRow second = g.hierarchy_occurrences[0];
       // Rows added to the fixture need an id that no other row uses; otherwise the duplicate id
       // error would be reported in place of the intended one.
       second.id = row_id(100);
       g.hierarchy_occurrences.push_back(second);
     },
     ownership("unit occurrence has multiple incoming hierarchy owners")},
    {"hierarchy child empty", [](auto& g) { g.hierarchy_occurrences[0].child_unit_occurrence_ref = ""; },
     ownership("hierarchy child unit is unresolved")},
    {"placed unit without parent ref", [](auto& g) { g.unit_occurrences[1].parent_hierarchy_occurrence_ref.reset(); },
     ownership("unit occurrence hierarchy inverse is inconsistent")},
    {"unplaced unit with parent ref", [](auto& g) { g.unit_occurrences[0].parent_hierarchy_occurrence_ref = HO1; },
     ownership("unit occurrence hierarchy inverse is inconsistent")},
    {"two units each other's parent",
     [](auto& g) {
       // The fixture places UO2 under UO1; this row places UO1 under UO2, on UO2's own page PO2,
       // so the parent page check passes and the two placements form a loop.
       g.hierarchy_occurrences.push_back({UO1, row_id(100), PO2, UO2, {}});
       // The parent reference must match the added row. Without it the graph would fail the
       // hierarchy inverse check and not show the cycle.
       g.unit_occurrences[0].parent_hierarchy_occurrence_ref = row_id(100);
     },
     "hierarchy_cycle at $.hierarchy_occurrences: schematic hierarchy occurrences must be acyclic"},
    // Terminals.
    {"terminal component empty", [](auto& g) { g.terminal_occurrences[0].component_occurrence_ref = ""; },
     ownership("terminal component owner is unresolved")},
    {"terminal and component on two pages", [](auto& g) { g.component_occurrences[0].page_occurrence_ref = PO2; },
     ownership("terminal and component occurrence owners differ")},
    {"terminal local net empty", [](auto& g) { g.terminal_occurrences[0].local_net_occurrence_ref = ""; },
     ownership("terminal local-net owner is unresolved")},
    {"terminal and local net on two pages", [](auto& g) { g.terminal_occurrences[0].local_net_occurrence_ref = N2; },
     ownership("terminal and local-net occurrence owners differ")},
    {"component pin without component", [](auto& g) { g.terminal_occurrences[0].component_occurrence_ref.reset(); },
     ownership("component-pin terminal needs component ownership or a diagnostic")},
    {"component pin without component, with diagnostic",
     [](auto& g) {
       // A component pin has two needs, a component and a logical pin, and each can be met by a
       // diagnostic. The fixture's existing diagnostic covers the logical pin, so the new one is
       // appended and not assigned over it.
       g.terminal_occurrences[0].component_occurrence_ref.reset();
       g.terminal_occurrences[0].resolution_diagnostics.push_back(ResolutionDiagnostic::ComponentOccurrenceUnresolved);
     },
     "ok"},
    {"power port without component",
     [](auto& g) {
       // With neither a component nor any diagnostic, a component pin would fail. Changing the
       // role to a power port lifts both needs, which shows that they depend on the role.
       g.terminal_occurrences[0].component_occurrence_ref.reset();
       g.terminal_occurrences[0].resolution_diagnostics.clear();
       g.terminal_occurrences[0].role = TerminalRole::PowerPort;
     },
     "ok"},
    {"component pin without logical pin", [](auto& g) { g.terminal_occurrences[0].resolution_diagnostics.clear(); },
     ownership("component-pin terminal needs logical-pin ownership or a diagnostic")},
    // Bindings.
    {"binding hierarchy empty", [](auto& g) { g.hierarchy_terminal_bindings[0].hierarchy_occurrence_ref = ""; },
     ownership("binding hierarchy is unresolved")},
    {"binding parent empty", [](auto& g) { g.hierarchy_terminal_bindings[0].parent_terminal_occurrence_ref = ""; },
     ownership("binding parent terminal is unresolved")},
    {"binding child empty", [](auto& g) { g.hierarchy_terminal_bindings[0].child_terminal_occurrence_ref = ""; },
     ownership("binding child terminal is unresolved")},
    {"binding roles swapped",
     [](auto& g) {
       // Both ends are still terminals, so the reference kind checks pass. The ends are now also
       // on the wrong pages, yet the role message is expected, so roles are compared before page
       // owners.
       std::swap(g.hierarchy_terminal_bindings[0].parent_terminal_occurrence_ref,
                 g.hierarchy_terminal_bindings[0].child_terminal_occurrence_ref);
     },
     ownership("hierarchy binding must connect a sheet_entry to a port")},
    {"sheet entry off the parent page", [](auto& g) { g.terminal_occurrences[1].page_occurrence_ref = PO2; },
     ownership("hierarchy binding parent terminal has wrong page owner")},
    {"port outside the child unit",
     [](auto& g) {
       // PO1 belongs to UO1, while the binding's child unit is UO2. The local net reference is
       // dropped because the check that a terminal and its net share a page would otherwise fail
       // first.
       g.terminal_occurrences[2].page_occurrence_ref = PO1;
       g.terminal_occurrences[2].local_net_occurrence_ref.reset();
     },
     ownership("hierarchy binding child terminal has wrong unit owner")},
    {"one design net and empty texts",
     [](auto& g) {
       // Only "n1" counts as a net here. If the binding's empty text were taken as a net of its
       // own, it would differ from "n1" and the binding would be refused.
       g.terminal_occurrences[1].design_net_ref = "n1";
       g.hierarchy_terminal_bindings[0].design_net_ref = "";
     },
     "ok"},
    {"two design nets",
     [](auto& g) {
       // The two ends of one binding name different non-empty nets, which is the conflict that the
       // row above avoids.
       g.terminal_occurrences[1].design_net_ref = "n1";
       g.terminal_occurrences[2].design_net_ref = "n2";
     },
     ownership("hierarchy binding resolves to different design nets")},
    {"sheet entry without net or diagnostic", [](auto& g) { g.terminal_occurrences[1].resolution_diagnostics.clear(); },
     ownership("hierarchy sheet-entry terminal needs a design net or diagnostic")},
    {"unbound sheet entry", [](auto& g) { g.hierarchy_terminal_bindings.clear(); },
     ownership("hierarchy sheet-entry terminal needs a binding or diagnostic")},
    {"unbound sheet entry with diagnostic",
     [](auto& g) {
       // The sheet entry already has a diagnostic that excuses its missing design net. That one
       // does not excuse a missing binding, as the row above shows, so a second diagnostic is
       // added beside it.
       g.hierarchy_terminal_bindings.clear();
       g.terminal_occurrences[1].resolution_diagnostics.push_back(
           ResolutionDiagnostic::HierarchyTerminalBindingUnresolved);
     },
     "ok"},
    {"unbound sheet entry on a page without sheets",
     [](auto& g) {
       // No hierarchy occurrence has PO2 as its parent page, so a sheet entry there has nothing to
       // bind to. It passes without a binding diagnostic, unlike the same entry left on its own
       // page.
       g.hierarchy_terminal_bindings.clear();
       g.terminal_occurrences[1].page_occurrence_ref = PO2;
     },
     "ok"},
    // Links.
    {"one selector, two targets",
     [](auto& g) {
       // The copy keeps the page and target of link 1 but takes the element id "r1", which link 0
       // already selects. One selector then leads to both a hierarchy occurrence and a component.
       GraphicalArtifactLinkRow again = g.graphical_artifact_links[1];
       again.id = row_id(100);
       again.element_id = "r1";
       g.graphical_artifact_links.push_back(again);
     },
     ownership("graphical artifact selector resolves to multiple targets")},
    {"one selector, two local nets of one page",
     [](auto& g) {
       // The second net is a copy under a new id, so it lies on the same page as the first. Both
       // links therefore pass the page owner check, and the conflict rests on the target ids
       // alone, not on kind or page.
       LocalNetOccurrenceRow other = g.local_net_occurrences[0];
       other.id = row_id(101);
       g.local_net_occurrences.push_back(other);
       GraphicalArtifactLinkRow link = g.graphical_artifact_links[0];
       link.id = row_id(102);
       link.element_id = "w1";
       // The target type must change along with the target, since the validator checks that the
       // referenced row is of the kind the link declares.
       link.target_type = ArtifactTargetType::LocalNetOccurrence;
       link.target_ref = N1;
       g.graphical_artifact_links.push_back(link);
       // The first link was copied into the table, so the same object can be reused. Page,
       // artifact key and element id stay equal; only the row id and the target change.
       link.id = row_id(103);
       link.target_ref = row_id(101);
       g.graphical_artifact_links.push_back(link);
     },
     ownership("graphical artifact selector resolves to multiple targets")},
    {"identical links",
     [](auto& g) {
       // Repeating a selector is allowed when the target is the same as well. The row id must
       // still be new.
       GraphicalArtifactLinkRow again = g.graphical_artifact_links[0];
       again.id = row_id(100);
       g.graphical_artifact_links.push_back(again);
     },
     "ok"},
    {"link target of another kind", [](auto& g) { g.graphical_artifact_links[0].target_ref = T1; },
     wrong_type_at("$.graphical_artifact_links[].target_ref", "sch.component_occurrence")},
    {"link target unknown", [](auto& g) { g.graphical_artifact_links[2].target_ref = kUnknown; },
     unresolved_at("$.graphical_artifact_links[].target_ref")},
    {"link target empty", [](auto& g) { g.graphical_artifact_links[0].target_ref = ""; },
     ownership("graphical artifact target is unresolved")},
    {"page link to another page", [](auto& g) { g.graphical_artifact_links[2].target_ref = PO1; },
     ownership("graphical artifact target has wrong page owner")},
    {"hierarchy link on the child page", [](auto& g) { g.graphical_artifact_links[1].page_occurrence_ref = PO2; },
     ownership("graphical artifact target has wrong page owner")},
};

TEST(GraphValidationTest, EachMutationPinsItsFirstFailure) {
  for (const Mutation& m : kMutations) {
    SCOPED_TRACE(m.what);
    // Built anew for each row, so that no edit leaks into the next one.
    CompiledSchematicGraph g = two_sheet_graph();
    m.apply(g);
    // A non-fatal check: after a mismatch the loop goes on, and the trace names each row that
    // failed.
    EXPECT_EQ(outcome(g), m.expected);
    EXPECT_EQ(outcome(g), m.expected);  // a second run rebuilds everything and agrees
  }
}

// The index is filled by the checks themselves, so the order of the calls matters: an id that is
// accepted is remembered and refused the next time.
TEST(GraphValidationTest, RowIdsCompareAsBytes) {
  GraphRowIndex kinds(4);
  EXPECT_TRUE(check_graph_row_id(kinds, "019fd985-0000-7abc-8def-0123456789ab", GraphRowKind::UnitDefinition));
  // The same UUID value in upper case is accepted as a different id, because the spelling is not
  // normalised.
  EXPECT_TRUE(check_graph_row_id(kinds, "019FD985-0000-7ABC-8DEF-0123456789AB", GraphRowKind::PageOccurrence));
  // Refused although the kind differs from the first call: ids must be unique across tables, not
  // just within one.
  auto again = check_graph_row_id(kinds, "019fd985-0000-7abc-8def-0123456789ab", GraphRowKind::PageOccurrence);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().code, "duplicate_row_id");
  // An empty reference passes at this level, even for a kind with no rows. Required references
  // left empty are caught later by the ownership checks, as the rows with empty references show.
  EXPECT_TRUE(check_graph_reference(kinds, "", GraphRowKind::TerminalOccurrence, "$.x"));
}

}  // namespace
}  // namespace sarvel
