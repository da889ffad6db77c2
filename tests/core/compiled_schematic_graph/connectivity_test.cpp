/*
 * Drives the producer's terminal and hierarchy-binding steps over the reused-sheet fixture and
 * checks the rows, diagnostics, lookups, ids and error texts they leave.
 * produce_terminal_occurrences adds rows to the graph, notes them in the context's current net and
 * registers them in the lookup tables the context points to. produce_hierarchy_terminal_bindings
 * then reads those tables to pair a sheet entry in the parent with a port in the child, so
 * terminals must be made before they are bound. Row indexes in the expectations follow the order
 * of the calls.
 */
#include "core/compiled_schematic_graph/producer/connectivity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/compiled_schematic_graph/validation.h"
#include "reused_sheet_fixture.h"
#include "support/row_id_oracle.h"

namespace sarvel {
namespace {

using namespace reused_sheet;
using D = ResolutionDiagnostic;

// The fixture's occurrence rows, ready for terminals.
struct Produced {
  // Members are initialised in declaration order: the bundle is built from sources and the
  // producer from the bundle. Moving producer above bundle would make it read a bundle that isn't
  // built yet.
  SourceBundle sources = reused_sheet::sources();
  SchematicBundle bundle = testing::build(sources).value();
  GraphProducer producer;
  GraphLookupTables lookups;

  explicit Produced(const CompiledGraphLimits& l = limits()) : producer(produce(bundle, l).value()) {}

  // Occurrence numbers start at 1 while rows start at 0, so occurrence 2 reads row 1. The context
  // keeps a pointer to this object's lookups, so the Produced must stay in place while the context
  // is used.
  TerminalBuildContext context(std::uint64_t occurrence) {
    TerminalBuildContext c;
    c.page_occurrence_id = producer.occurrence_rows.at(occurrence - 1).page_occurrence_id;
    c.lookups = &lookups;
    c.occurrence = occurrence;
    return c;
  }
  RowId component(std::uint64_t occurrence, std::string_view uuid) {
    return producer.component_rows.at(occurrence).at(uuid);
  }
  const RowTable<TerminalOccurrenceRow>& terminals() const { return producer.graph.terminal_occurrences; }
};

TerminalSource pin(std::optional<RowId> component, std::string_view uuid, std::string_view number,
                   std::string_view name, std::string_view element = "") {
  return {component, uuid, number, name, number, element, TerminalRole::ComponentPin, false};
}
TerminalSource label(TerminalRole role, std::string_view uuid, std::string_view name, bool hierarchy_port = false) {
  return {std::nullopt, uuid, "", name, "", uuid, role, hierarchy_port};
}

TEST(TerminalOccurrencesTest, RowsDiagnosticsAndRegistrations) {
  Produced p;
  TerminalBuildContext c = p.context(2);
  const RowId r1 = p.component(2, "r1");
  const std::size_t links_before = p.producer.graph.graphical_artifact_links.size();
  const std::uint64_t used_before = p.producer.budget.used;

  ASSERT_TRUE(produce_terminal_occurrences(p.producer, pin(r1, "r1-1", "1", "B", "r1-1-svg"), c));
  // Read straight after the first call, so it covers one new terminal with an element. The fixed
  // parts come to 361, and the component id adds the length of its text.
  EXPECT_EQ(p.producer.budget.used, used_before + 131 + r1.text_size() + 4 + 1 + 1 + 1 + (27 + 144 + 23 + 13 + 16));
  // Same component, uuid and number as before, so no row is added: the name goes from B to A here,
  // and the later C leaves it alone because A sorts lower.
  ASSERT_TRUE(produce_terminal_occurrences(p.producer, pin(r1, "r1-1", "1", "A", "r1-1-svg"), c));
  ASSERT_TRUE(produce_terminal_occurrences(p.producer, pin(r1, "r1-1", "1", "C", "r1-1-svg"), c));
  ASSERT_TRUE(produce_terminal_occurrences(p.producer, pin(std::nullopt, "x9", "2", "~"), c));
  ASSERT_TRUE(produce_terminal_occurrences(p.producer, label(TerminalRole::Port, "g1", "SDA"), c));
  ASSERT_TRUE(produce_terminal_occurrences(p.producer, label(TerminalRole::Port, "h1", "IN", true), c));

  const auto& t = p.terminals();
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].name, "A");  // the smallest name met
  EXPECT_EQ(t[0].resolution_diagnostics, (DiagnosticList{D::LogicalPinUnresolved, D::DesignNetUnresolved}));
  EXPECT_EQ(t[1].resolution_diagnostics,
            (DiagnosticList{D::ComponentOccurrenceUnresolved, D::LogicalPinUnresolved, D::DesignNetUnresolved}));
  EXPECT_EQ(t[2].resolution_diagnostics, (DiagnosticList{D::DesignNetUnresolved}));
  // The net records each of the six calls, repeats included, so r1-1 gives 0, 0, 0. The element
  // list does likewise but skips x9, which was given no element.
  EXPECT_EQ(c.current_net.terminal_indexes, (std::vector<std::size_t>{0, 0, 0, 1, 2, 3}));
  EXPECT_EQ(c.current_net.element_ids, (std::vector<std::string_view>{"r1-1-svg", "r1-1-svg", "r1-1-svg", "g1", "h1"}));
  // One link per new terminal with an element: the pin and the two labels.
  EXPECT_EQ(p.producer.graph.graphical_artifact_links.size(), links_before + 3);
  // Of the two labels in occurrence 2, g1 isn't a hierarchy port and stays out; h1 waits under its
  // occurrence and name, with its row index 3 as the value.
  EXPECT_EQ(p.lookups.ports_to_bind.size(), 1u);
  EXPECT_EQ(p.lookups.ports_to_bind.find(PortKey{2, "IN"}), 3u);
  EXPECT_EQ(p.lookups.terminal_index.find(TerminalIndexKey{2, TerminalRole::Port, "g1"}), 2u);

  // The id rests on the page, the component, the uuid and the pin number.
  const std::string page = c.page_occurrence_id.text();
  // The name isn't part of the address, so the id doesn't depend on which of A, B and C is kept.
  // owner_refs lists the page before the component.
  EXPECT_EQ(t[0].id, testing::expected_row_id(testing::identity_address_text(
                         R"({"project_file":"demo.vodur_pro","source_cad":"vodur"})",
                         R"({"owner_refs":[")" + page + R"(",")" + r1.text() +
                             R"("],"source_identity":{"sch.source_key.source_subobject":"1",)"
                             R"("sch.source_key.source_uuid":"r1-1"}})",
                         "sch.terminal_occurrence")));
  EXPECT_EQ(t[0].source_identity, make_source_identity("/S1/", "r1-1", "", "1"));

  // A hierarchical label on the root needs no binding.
  TerminalBuildContext root = p.context(1);
  ASSERT_TRUE(produce_terminal_occurrences(p.producer, label(TerminalRole::Port, "h0", "TOP", true), root));
  EXPECT_EQ(p.lookups.ports_to_bind.size(), 1u);
}

// A terminal's key compares its texts, wherever they are kept: a long uuid
// is hashed once by its place, yet the same uuid kept elsewhere finds the
// same terminal.
TEST(TerminalOccurrencesTest, KeysCompareTextsNotPlaces) {
  const std::string uuid(300, 'u');
  const std::string wide = "elsewhere" + uuid;
  // The prefix is 9 characters, so this view has the text of uuid at another address. Calling
  // substr on the string itself would return a temporary and leave the view dangling.
  const std::string_view same = std::string_view(wide).substr(9);
  std::string other = uuid;
  other.back() = 'v';
  const TerminalKey key{TerminalRole::Port, RowId(), uuid, "s"};
  EXPECT_EQ(key, (TerminalKey{TerminalRole::Port, RowId(), same, "s"}));
  EXPECT_NE(key, (TerminalKey{TerminalRole::Port, RowId(), other, "s"}));
  EXPECT_NE(key, (TerminalKey{TerminalRole::Port, RowId(), uuid, "t"}));

  Produced p;
  TerminalBuildContext c = p.context(2);
  for (const std::string_view text : {std::string_view(uuid), same, std::string_view(other)}) {
    ASSERT_TRUE(produce_terminal_occurrences(p.producer, label(TerminalRole::Port, text, "A"), c));
  }
  EXPECT_EQ(p.terminals().size(), 2u);
  EXPECT_EQ(c.current_net.terminal_indexes, (std::vector<std::size_t>{0, 0, 1}));
}

TEST(TerminalOccurrencesTest, Failures) {
  {
    Produced p;
    TerminalBuildContext c = p.context(2);
    ASSERT_TRUE(produce_terminal_occurrences(p.producer, label(TerminalRole::Port, "g1", "SDA"), c));
    // Once a terminal has its net reference, meeting it again means a second net claims it, which
    // is refused rather than taken as a repeat.
    p.producer.graph.terminal_occurrences[0].local_net_occurrence_ref = "net";  // its net is finished
    EXPECT_EQ(produce_terminal_occurrences(p.producer, label(TerminalRole::Port, "g1", "SDA"), c).error().display(),
              "Schematic: one semantic terminal source resolves to multiple local nets");
  }
  {
    CompiledGraphLimits l = limits();
    // One row still fits a limit of 1. The repeat of g1 passes because it adds no row; g2 would be
    // the second row and fails.
    l.max_terminal_occurrences = 1;
    Produced p(l);
    TerminalBuildContext c = p.context(3);
    ASSERT_TRUE(produce_terminal_occurrences(p.producer, label(TerminalRole::Port, "g1", "SDA"), c));
    ASSERT_TRUE(produce_terminal_occurrences(p.producer, label(TerminalRole::Port, "g1", "SDA"), c));
    EXPECT_EQ(produce_terminal_occurrences(p.producer, label(TerminalRole::Port, "g2", "SCL"), c).error().display(),
              "ResourceLimit: compiled graph terminal-occurrence count exceeds its limit");
  }
  {
    // Role and name are not part of the identity.
    Produced p;
    TerminalBuildContext c = p.context(2);
    ASSERT_TRUE(produce_terminal_occurrences(p.producer, label(TerminalRole::Port, "k", "A"), c));
    // The role is part of TerminalKey, so this call doesn't match the first terminal and tries to
    // add a row; with the same page, uuid and blank number, that row would have the same address.
    EXPECT_EQ(produce_terminal_occurrences(p.producer, label(TerminalRole::SheetEntry, "k", "B"), c).error().display(),
              "Schematic: compiled graph identity: duplicate_address: duplicate stable schematic identity address "
              "for sch.terminal_occurrence");
  }
  {
    Produced p;
    TerminalBuildContext c = p.context(2);
    // Set after context() has run, since that helper looks up the occurrence's row itself and
    // would trip over 9 before the producer is reached.
    c.occurrence = 9;
    EXPECT_EQ(produce_terminal_occurrences(p.producer, label(TerminalRole::Port, "g", "G"), c).error().display(),
              "Schematic: compiled graph terminal occurrence is missing");
  }
}

TEST(HierarchyBindingsTest, BindsMarksAndValidates) {
  Produced p;
  TerminalBuildContext root = p.context(1);
  // These become rows 0 to 2; the loop below adds row 3 for occurrence 2 and row 4 for occurrence
  // 3.
  for (auto [key, name] : {std::pair{"S1-pin", "IN"}, std::pair{"S2-pin", "IN"}, std::pair{"S2-other", "EN"}}) {
    ASSERT_TRUE(produce_terminal_occurrences(p.producer, label(TerminalRole::SheetEntry, key, name), root));
  }
  // Both placements use the uuid lbl, yet get separate terminals because their pages differ. The
  // true flag leaves each port waiting until a binding claims it.
  for (std::uint64_t child : {2, 3}) {
    TerminalBuildContext c = p.context(child);
    ASSERT_TRUE(produce_terminal_occurrences(p.producer, label(TerminalRole::Port, "lbl", "IN", true), c));
  }
  const std::vector<HierarchyBindingView> bindings = {
      {1, 2, "S1-pin", "IN", "lbl"},
      {1, 3, "S2-pin", "IN", std::nullopt},   // no label of that name in the child
      {1, 3, "S2-other", "EN", "missing"},    // the child has no such port
      {1, 3, "S9-pin", "X", "lbl"},           // no sheet entry: nothing marked here
  };
  // Of the four, the first finds both sides. The others don't fail the call: they add no row, and
  // a sheet entry they name is marked unresolved if it exists.
  ASSERT_TRUE(produce_hierarchy_terminal_bindings(p.producer, std::span(bindings), p.lookups));

  const CompiledSchematicGraph& g = p.producer.graph;
  ASSERT_EQ(g.hierarchy_terminal_bindings.size(), 1u);
  const HierarchyTerminalBindingRow& b = g.hierarchy_terminal_bindings[0];
  const auto& t = g.terminal_occurrences;
  EXPECT_EQ(b.parent_terminal_occurrence_ref, t[0].id);
  EXPECT_EQ(b.child_terminal_occurrence_ref, t[3].id);
  EXPECT_EQ(b.hierarchy_occurrence_ref, g.hierarchy_occurrences[0].id);
  EXPECT_EQ(b.source_identity, make_source_identity("", "S1-pin", "", "IN"));
  EXPECT_EQ(b.id, testing::expected_row_id(testing::identity_address_text(
                      R"({"project_file":"demo.vodur_pro","source_cad":"vodur"})",
                      R"({"child_terminal_occurrence_ref":")" + t[3].id.text() + R"(","hierarchy_occurrence_ref":")" +
                          g.hierarchy_occurrences[0].id.text() + R"(","parent_terminal_occurrence_ref":")" +
                          t[0].id.text() + R"("})",
                      "sch.hierarchy_terminal_binding")));
  const DiagnosticList unbound = {D::DesignNetUnresolved, D::HierarchyTerminalBindingUnresolved};
  EXPECT_EQ(t[0].resolution_diagnostics, (DiagnosticList{D::DesignNetUnresolved}));
  EXPECT_EQ(t[1].resolution_diagnostics, unbound);
  EXPECT_EQ(t[2].resolution_diagnostics, unbound);
  EXPECT_EQ(t[3].resolution_diagnostics, (DiagnosticList{D::DesignNetUnresolved}));  // bound
  // lbl does exist in occurrence 3, but no binding pairs it with a known sheet entry: one gives no
  // label, one names another, and S9-pin isn't an entry here.
  EXPECT_EQ(t[4].resolution_diagnostics, unbound);  // the port of the second placement

  auto valid = validate_compiled_graph(g);
  EXPECT_TRUE(valid.has_value()) << valid.error().display();
}

TEST(HierarchyBindingsTest, Failures) {
  // Each case breaks one thing. Occurrence 9 is past the rows, 1 is the root, which has no
  // hierarchy row, and 2 is a proper child stopped by a limit of 0.
  struct Case {
    const char* what;
    std::uint64_t child_occurrence;
    std::uint64_t max_bindings;
    std::string error;
  } cases[] = {
      {"child occurrence past the rows", 9, 10, "Schematic: compiled graph binding child occurrence is missing"},
      {"child without hierarchy row", 1, 10, "Schematic: compiled graph binding hierarchy is missing"},
      {"binding limit", 2, 0, "ResourceLimit: compiled graph hierarchy-terminal-binding count exceeds its limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CompiledGraphLimits l = limits();
    l.max_hierarchy_terminal_bindings = c.max_bindings;
    Produced p(l);
    TerminalBuildContext root = p.context(1);
    ASSERT_TRUE(produce_terminal_occurrences(p.producer, label(TerminalRole::SheetEntry, "pin", "IN"), root));
    // A port the lookups know of in the child (the only terminal made here).
    p.lookups.terminal_index.insert_or_assign(TerminalIndexKey{c.child_occurrence, TerminalRole::Port, "lbl"}, 0);
    // The label matches the port put into the lookups above. An unknown port is merely marked, as
    // the previous test shows, so without that entry the limit case would succeed.
    const std::vector<HierarchyBindingView> bindings = {{1, c.child_occurrence, "pin", "IN", "lbl"}};
    auto r = produce_hierarchy_terminal_bindings(p.producer, std::span(bindings), p.lookups);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().display(), c.error);
  }
}

}  // namespace
}  // namespace sarvel
