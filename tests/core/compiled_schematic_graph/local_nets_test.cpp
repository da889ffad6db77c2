#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/compiled_schematic_graph/producer/connectivity.h"
#include "core/compiled_schematic_graph/validation.h"
#include "design_graph_fixture.h"
#include "design_records_fixture.h"
#include "reused_sheet_fixture.h"
#include "support/row_id_oracle.h"

namespace sarvel {
namespace {

using namespace reused_sheet;
using namespace design_records;

struct NetRun {
  SourceBundle sources = reused_sheet::sources();
  SchematicBundle bundle = testing::build(sources).value();
  GraphProducer producer;
  GraphLookupTables lookups;
  std::vector<Net> nets;

  explicit NetRun(const CompiledGraphLimits& l = limits()) : producer(produce(bundle, l).value()) {}

  std::expected<void, CoreError> nets_of(std::uint64_t n, const std::vector<Subgraph>& subgraphs) {
    index_nets_by_member(lookups, nets, [](const Net& net) -> const auto& { return net.members; });
    const SubgraphViewOf views = wire_subgraph_views(subgraphs);
    NetAt net_at = [&](std::size_t j) -> std::optional<NetNameView> {
      if (j >= nets.size()) return std::nullopt;
      return NetNameView{nets[j].name, nets[j].code};
    };
    UnroutedNameOf unrouted = [](std::size_t i) -> std::optional<std::string_view> {
      if (i == 2) return "unrouted-2";
      return std::nullopt;
    };
    return produce_local_net_occurrences(producer, n, subgraphs.size(), views, net_at, unrouted, lookups);
  }
};

std::vector<Subgraph> amp_subgraphs() {
  return {
      // 0: a resistor pin, a local, a global and a sheet pin; the global label's element is claimed.
      {{{"r1", "R1", "1", "~", "", "r1-p1", "svg-r1"}},
       {{"B", "lB", "lB", 3}, {"A", "gA", "gA", 4}, {"C", "", "S-key", 6}, {"B", "lB2", "lB2", 3}},
       {"w1", "gA"},
       {},
       {"lB", "gA"},
       "B"},
      // 1: nothing at all: no row.
      {},
      // 2: drawn elements only; named by the design's unrouted name.
      {{}, {}, {"w2", "w2"}, {"j1"}, {}, "ignored"},
      // 3: a power symbol pin, a "#" symbol that drives nothing, and two pins sharing one drawn element.
      {{{"pw1", "#PWR01", "1", "GND", "GND", "pw1-p", "svg-pw", true},
        {"f1", "#FLG01", "1", "pwr", "", "f1-p", "svg-f"},
        {"zz", "U7", "3", "IO", "", "", "dup"},
        {"zz", "U7", "4", "IO2", "", "", "dup"}},
       {},
       {},
       {},
       {},
       "GND"},
  };
}

TEST(LocalNetOccurrencesTest, RowsTerminalsAndLinks) {
  NetRun run;
  run.nets = {{"/OLD", {{2, 0}}, 1}, {"/VIN", {{2, 0}}, 26}};  // the later net wins the member
  ASSERT_TRUE(run.nets_of(2, amp_subgraphs()).has_value());
  const CompiledSchematicGraph& g = run.producer.graph;
  const std::string page = run.producer.occurrence_rows[1].page_occurrence_id.text();

  ASSERT_EQ(g.local_net_occurrences.size(), 3u);
  const LocalNetOccurrenceRow& vin = g.local_net_occurrences[0];
  EXPECT_EQ(vin.display_name, "/VIN");
  EXPECT_EQ(vin.qualified_name, "/VIN");
  EXPECT_EQ(vin.aliases, (std::vector<Text>{"A", "B", "C"}));
  EXPECT_EQ(vin.source_identity, make_source_identity("/S1/", "", "net-uid:00000000001a", ""));
  EXPECT_EQ(g.local_net_occurrences[1].display_name, "unrouted-2");
  EXPECT_EQ(g.local_net_occurrences[1].source_identity, make_source_identity("/S1/", "", "", ""));
  EXPECT_EQ(g.local_net_occurrences[2].display_name, "GND");
  EXPECT_TRUE(g.local_net_occurrences[2].aliases.empty());

  // Terminals: pin, global label, sheet pin; then the power port and the two U7 pins.
  const auto& t = g.terminal_occurrences;
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[0].component_occurrence_ref, run.producer.component_rows.at(2).at("r1"));
  EXPECT_EQ(t[0].source_identity, make_source_identity("/S1/", "r1-p1", "", "1"));
  EXPECT_EQ(t[1].role, TerminalRole::Port);
  EXPECT_EQ(t[2].role, TerminalRole::SheetEntry);
  EXPECT_EQ(t[2].source_identity.source_uuid, "S-key");
  EXPECT_EQ(t[3].role, TerminalRole::PowerPort);
  EXPECT_EQ(t[3].name, "GND");
  EXPECT_EQ(t[4].component_occurrence_ref, std::nullopt);
  EXPECT_EQ(t[4].source_identity.source_uuid, "zz");
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(t[i].local_net_occurrence_ref, vin.id);
  for (std::size_t i = 3; i < 6; ++i) EXPECT_EQ(t[i].local_net_occurrence_ref, g.local_net_occurrences[2].id);

  // The links made here: each new terminal's element, then the elements no terminal claimed, net by net
  // (local labels make no terminal; the U7 pins share "dup" and get none).
  std::vector<std::string_view> elements;
  for (std::size_t i = run.producer.graph.graphical_artifact_links.size() - 8; i < g.graphical_artifact_links.size();
       ++i) {
    elements.push_back(g.graphical_artifact_links[i].element_id);
  }
  EXPECT_EQ(elements, (std::vector<std::string_view>{"svg-r1", "gA", "S-key", "lB", "w1", "j1", "w2", "pw1"}));

  std::vector<std::string> refs = {t[0].id.text(), t[1].id.text(), t[2].id.text()};
  std::sort(refs.begin(), refs.end());
  const std::string scope = R"({"project_file":"demo.vodur_pro","source_cad":"vodur"})";
  EXPECT_EQ(vin.id, testing::expected_row_id(testing::identity_address_text(
                        scope,
                        R"({"page_occurrence_ref":")" + page + R"(","terminal_occurrence_refs":[")" + refs[0] +
                            R"(",")" + refs[1] + R"(",")" + refs[2] + R"("]})",
                        "sch.local_net_occurrence")));
  EXPECT_EQ(g.local_net_occurrences[1].id,
            testing::expected_row_id(testing::identity_address_text(
                scope,
                R"({"graphical_selectors":["sch.dwg_scene\u001fj1","sch.dwg_scene\u001fw2"],"page_occurrence_ref":")" +
                    page + R"("})",
                "sch.local_net_occurrence")));

  auto valid = validate_compiled_graph(g);
  EXPECT_TRUE(valid.has_value()) << valid.error().display();
}

TEST(LocalNetOccurrencesTest, Failures) {
  {
    NetRun run;
    std::vector<Subgraph> twice = {{{}, {{"A", "gA", "gA", 4}}, {}, {}, {}, ""},
                                   {{}, {{"A", "gA", "gA", 4}}, {}, {}, {}, ""}};
    EXPECT_EQ(run.nets_of(2, twice).error().display(),
              "Schematic: one semantic terminal source resolves to multiple local nets");
  }
  {
    CompiledGraphLimits l = limits();
    l.max_local_net_occurrences = 1;
    NetRun run(l);
    std::vector<Subgraph> subgraphs = amp_subgraphs();
    auto r = run.nets_of(2, subgraphs);
    EXPECT_EQ(r.error().display(), "ResourceLimit: compiled graph local-net-occurrence count exceeds its limit");
    EXPECT_EQ(run.producer.graph.local_net_occurrences.size(), 1u);
  }
  {
    NetRun run;
    EXPECT_EQ(run.nets_of(9, amp_subgraphs()).error().display(),
              "Schematic: compiled graph occurrence ownership is missing");
  }
}

// Aliases of a subgraph of many drivers are sorted once and read again in
// every occurrence that shows the same subgraph; each subgraph keeps its own.
TEST(LocalNetOccurrencesTest, ManyAliasesAreEachSubgraphsOwnInEveryOccurrence) {
  const auto labels = [](const std::string& stem, int count) {
    Subgraph s;
    for (int i = count - 1; i >= 0; --i) {
      const std::string text = stem + std::to_string(i % (count / 2) + 10);  // each text twice, from the last
      s.driver_list.push_back({text, "", "", 3});
      s.label_uuid_list.push_back(s.driver_list.back().name);
    }
    s.driver_name = stem;
    return s;
  };
  std::vector<Subgraph> subgraphs = {labels("A", 40), labels("B", 20), labels("C", 4)};
  for (Subgraph& s : subgraphs) {
    for (Driver& d : s.driver_list) d.uuid = d.source_key = "u" + d.name;
    s.label_uuid_list.clear();
    for (const Driver& d : s.driver_list) s.label_uuid_list.push_back(d.uuid);
  }
  NetRun run;
  for (std::uint64_t n : {2, 3}) ASSERT_TRUE(run.nets_of(n, subgraphs).has_value()) << n;
  const auto& rows = run.producer.graph.local_net_occurrences;
  ASSERT_EQ(rows.size(), 6u);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Subgraph& s = subgraphs[r % 3];
    std::vector<std::string_view> expected;
    for (const Driver& d : s.driver_list) expected.push_back(d.name);
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    const std::vector<std::string_view> aliases(rows[r].aliases.begin(), rows[r].aliases.end());
    EXPECT_EQ(aliases, expected) << "row " << r;
  }
}

// The local nets of the graph of `files`, built through the design stage:
// each one's page (by sheet number) and name, then its terminals as the
// designator of their component and their pin.
std::vector<std::string> graph_local_nets(const std::vector<testing::FixtureFile>& files) {
  auto graph = design_graph::graph_of(files);
  if (!graph) return {"error " + graph.error()};
  std::vector<std::string> out;
  for (const LocalNetOccurrenceRow& net : graph->local_net_occurrences) {
    std::string line = design_graph::sheet_number_of(*graph, net.page_occurrence_ref);
    line += " " + std::string(std::string_view(net.display_name)) + " |";
    for (const TerminalOccurrenceRow& t : graph->terminal_occurrences) {
      if (t.local_net_occurrence_ref != net.id) continue;
      line += " ";
      for (const ComponentOccurrenceRow& c : graph->component_occurrences) {
        if (t.component_occurrence_ref == c.id) line += std::string(std::string_view(c.display_designator));
      }
      line += "/" + std::string(std::string_view(t.pin_designator));
    }
    out.push_back(line);
  }
  return out;
}

// The occurrences of a reused sheet share one pin pool, and the digest of
// it the first one made; a later one whose references sort its subgraphs
// otherwise holds other pins at each place, and reads its own. The
// resistor named A1 in S0 and Z1 in S1 makes subgraphs of one pin that
// sort before those of K8 and K9, stacked two pins to a subgraph, in S0
// and after them in S1.
TEST(LocalNetOccurrencesTest, OccurrencesWhoseReferencesMoveTheirSubgraphsReadTheirOwnPins) {
  const std::string moving =
      "(symbol (lib_id \"Dev:R\") (at 0 0 0) (unit 1) (uuid \"u-R\") (property \"Reference\" \"R?\")"
      " (instances (project \"p\" (path \"/R/S0\" (reference \"A1\") (unit 1))"
      " (path \"/R/S1\" (reference \"Z1\") (unit 1)))))\n";
  const std::vector<testing::FixtureFile> files = {
      {"top.vodur_sch", testing::sheet_file("R", testing::placed_sheet("S0", "P0", "child.vodur_sch", {}) +
                                                    testing::placed_sheet("S1", "P1", "child.vodur_sch", {}))},
      {"child.vodur_sch",
       testing::sheet_file("C", moving + testing::resistor("K8", 50, 0) + testing::resistor("K9", 50, 0))}};
  const std::vector<std::string> want = {
      "2 unconnected-(A1-Pad1) | A1/1", "2 unconnected-(A1-Pad2) | A1/2",
      "2 Net-(K8-Pad1) | K8/1 K9/1",    "2 Net-(K8-Pad2) | K8/2 K9/2",
      "3 Net-(K8-Pad1) | K8/1 K9/1",    "3 Net-(K8-Pad2) | K8/2 K9/2",
      "3 unconnected-(Z1-Pad1) | Z1/1", "3 unconnected-(Z1-Pad2) | Z1/2",
  };
  EXPECT_EQ(graph_local_nets(files), want);
}

}  // namespace
}  // namespace sarvel
