/*
 * Runs produce_graph_rows over a small hand-made design and checks the finished graph: the names
 * its local nets end up with, its terminals and bindings, its serialised bytes and the errors for
 * inconsistent input. The design must agree with the fixture's bundle, with a record for each
 * placement, and the failure cases break that match.
 */
#include "core/compiled_schematic_graph/producer/graph_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "design_records_fixture.h"
#include "native/compiled_graph_json.h"
#include "reused_sheet_fixture.h"

namespace sarvel {
namespace {

using namespace reused_sheet;
using namespace design_records;

// The fixture's sheet pins bound to the label inside each placement, one
// net through the first placement, the rest unrouted.
Design amp_design() {
  Design d;
  d.occurrence_records = {
      {1, {{{}, {{"IN", "", "S1-in", 6}}, {"w-a"}, {}, {}, "IN"}, {{}, {{"IN", "", "S2-in", 6}}, {"w-b"}, {}, {}, "IN"}}},
      {2, {{{{"r1", "R1", "1", "~", "", "r1-1", "svg-r1"}}, {{"IN", "h-in", "h-in", 5}}, {}, {}, {}, "IN"}}},
      {3, {{{{"r1", "R2", "1", "~", "", "r1-1", "svg-r1"}}, {{"IN", "h-in", "h-in", 5}}, {}, {}, {}, "IN"}}},
  };
  // Members are pairs of occurrence number and subgraph index, so /IN covers the root's first
  // subgraph and the one in occurrence 2. Subgraph 1 of the root and subgraph 0 of occurrence 3
  // belong to no net.
  d.nets = {{"/IN", {{1, 0}, {2, 0}}, 1}};
  d.hierarchy_bindings = {{1, 2, "S1-in", "IN", "h-in"}, {1, 3, "S2-in", "IN", "h-in"}};
  return d;
}

// Gives a name to the root's second subgraph alone; an empty answer, as for occurrence 3, leaves
// the subgraph's own driver name to be used.
auto unrouted = [](std::uint64_t n, std::size_t i) -> std::optional<std::string_view> {
  if (n == 1 && i == 1) return "/Net-(S2-IN)";
  return std::nullopt;
};

TEST(GraphRowsTest, WholeGraphFromADesign) {
  const SourceBundle s = sources();
  const SchematicBundle bundle = testing::build(s).value();
  const Design design = amp_design();
  auto graph = produce_graph_rows(start_graph_producer(bundle, limits()).value(), design, unrouted);
  ASSERT_TRUE(graph.has_value()) << graph.error().display();
  EXPECT_EQ(graph->hierarchy_terminal_bindings.size(), 2u);
  ASSERT_EQ(graph->local_net_occurrences.size(), 4u);
  EXPECT_EQ(graph->local_net_occurrences[0].display_name, "/IN");
  EXPECT_EQ(graph->local_net_occurrences[1].display_name, "/Net-(S2-IN)");
  EXPECT_EQ(graph->local_net_occurrences[2].display_name, "/IN");
  EXPECT_EQ(graph->local_net_occurrences[3].display_name, "IN");  // the subgraph's own driver name
  // Two sheet entries in the root, then a pin and a label in each of two placements: 2 + 2 * 2 =
  // 6.
  EXPECT_EQ(graph->terminal_occurrences.size(), 6u);
  for (const TerminalOccurrenceRow& t : graph->terminal_occurrences) {
    EXPECT_FALSE(t.carries(ResolutionDiagnostic::HierarchyTerminalBindingUnresolved)) << t.name.view();
  }

  // The same inputs give the same bytes.
  auto again = produce_graph_rows(start_graph_producer(bundle, limits()).value(), design, unrouted);
  ASSERT_TRUE(again.has_value());
  auto json = [](const CompiledSchematicGraph& g) {
    BoundedWriter w = unbounded_writer();
    auto o = w.begin_object();
    EXPECT_TRUE(o && write_compiled_graph_json(w, *o, g) && w.end_object(*o));
    return std::move(w).into_bytes();
  };
  // Comparing bytes also catches rows that come out in a different order.
  EXPECT_EQ(json(*graph), json(*again));
}

TEST(GraphRowsTest, Failures) {
  const SourceBundle s = sources();
  const SchematicBundle bundle = testing::build(s).value();
  {
    Design short_design = amp_design();
    // Drops the record of occurrence 3 while the bundle still places it.
    short_design.occurrence_records.pop_back();
    auto r = produce_graph_rows(start_graph_producer(bundle, limits()).value(), short_design, unrouted);
    EXPECT_EQ(r.error().display(), "Schematic: compiled graph connectivity occurrence is missing");
  }
  {
    // A net drawn through the PWR_FLAG's own element: one element, two targets.
    Design clash = amp_design();
    clash.occurrence_records[0].wire_subgraphs[0].wire_uuid_list.push_back("f1");
    auto r = produce_graph_rows(start_graph_producer(bundle, limits()).value(), clash, unrouted);
    EXPECT_EQ(r.error().display(),
              "Schematic: invalid_ownership at $: graphical artifact selector resolves to multiple targets");
  }
}

}  // namespace
}  // namespace sarvel
