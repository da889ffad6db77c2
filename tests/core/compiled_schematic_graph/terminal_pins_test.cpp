// The terminals a reused sheet's pins make in each placement: a "#" pin of
// no power symbol makes none, yet its drawn element, shared with a
// component pin elsewhere on the sheet, still keeps that pin's terminal
// from naming it; and a symbol whose reference is a "#" one in some
// placements only makes its terminal in the others.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design_graph_fixture.h"

namespace sarvel {
namespace {

using namespace sarvel::testing;

// A placed symbol whose reference in the placement S<i> is references[i],
// its pin 1 entry of uuid `pin_uuid`.
std::string per_path(const std::string& lib_id, const std::string& uuid, int x, int y,
                     const std::vector<std::string>& references, const std::string& pin_uuid) {
  std::string text = "(symbol (lib_id \"" + lib_id + "\") " + at(x, y) + " (unit 1) (uuid \"" + uuid +
                     "\") (property \"Reference\" \"X?\") (pin \"1\" (uuid \"" + pin_uuid + "\"))";
  text += " (instances (project \"p\"";
  for (std::size_t i = 0; i < references.size(); ++i) {
    text += " (path \"/R/S" + std::to_string(i) + "\" (reference \"" + references[i] + "\") (unit 1))";
  }
  return text + ")))\n";
}

// Each terminal: its page's sheet number, role, designator, name, and the
// element that links it, else "-".
std::vector<std::string> terminals(const std::vector<FixtureFile>& files) {
  auto graph = design_graph::graph_of(files);
  if (!graph) return {"error " + graph.error()};
  std::vector<std::string> out;
  for (const TerminalOccurrenceRow& t : graph->terminal_occurrences) {
    std::string line = design_graph::sheet_number_of(*graph, t.page_occurrence_ref);
    line += " " + std::to_string(static_cast<int>(t.role)) + " " + std::string(std::string_view(t.pin_designator)) +
            " " + std::string(std::string_view(t.name)) + " ";
    std::string element = "-";
    for (const GraphicalArtifactLinkRow& link : graph->graphical_artifact_links) {
      if (link.target_ref == t.id) element = std::string(std::string_view(link.element_id));
    }
    out.push_back(line + element);
  }
  return out;
}

TEST(TerminalPins, AHashPinMakesNoTerminalButItsDrawnElementCounts) {
  const std::string library = design_library_with(R"(
  (symbol "Dev:H" (symbol "H_0_1" (pin passive line (at 0 0 0) (length 1) (name "IO") (number "1")))))");
  // The resistor's pin 1 and the "#" part's pin share the drawn element
  // "shared": neither is the sheet's only pin of it. The part is U5 under
  // S1 alone.
  const std::string leaf = per_path("Dev:R", "u-R", 0, 0, {"R1", "R2", "R3"}, "shared") +
                           per_path("Dev:H", "u-H", 50, 0, {"#H1", "U5", "#H3"}, "shared") + wire(50, 0, 50, 10);
  std::string sheets;
  for (int i = 0; i < 3; ++i) {
    sheets += placed_sheet("S" + std::to_string(i), "P" + std::to_string(i), "leaf.vodur_sch", {});
  }
  const std::vector<FixtureFile> files = {{"top.vodur_sch", schematic("R", library + sheets)},
                                          {"leaf.vodur_sch", schematic("L", library + leaf)}};
  const std::vector<std::string> want = {
      "2 0 1 ~ -", "2 0 2 ~ u-R__pin__2",                     // R1
      "3 0 1 ~ -", "3 0 2 ~ u-R__pin__2", "3 0 1 IO -",        // R2, U5
      "4 0 1 ~ -", "4 0 2 ~ u-R__pin__2",                     // R3
  };
  EXPECT_EQ(terminals(files), want);
}

}  // namespace
}  // namespace sarvel
