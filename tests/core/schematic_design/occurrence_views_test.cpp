// Occurrences of a reused sheet that view the subgraphs of an earlier one:
// only an occurrence whose pins would connect alike views them, each
// placement keeps its own references, and what a viewed occurrence adds to
// the design totals is counted at its own sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "core/schematic_design/design_fixture.h"

namespace sarvel {
namespace {

using namespace sarvel::testing;

using Files = std::vector<FixtureFile>;

// A root placing child.vodur_sch once per entry of `count`, as sheets S0,
// S1, ... named P0, P1, ...
std::string placements(std::size_t count) {
  std::string sheets;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    sheets += placed_sheet("S" + n, "P" + n, "child.vodur_sch", {});
  }
  return sheets;
}

// A design built with a limit below its need: refused by that limit, at the child.
void expect_refused_at_child(const std::expected<SchematicDesign, CoreError>& over, const std::string& message) {
  ASSERT_FALSE(over) << "a limit below the need passed";
  EXPECT_EQ(over.error().kind, CoreErrorKind::ResourceLimit);
  EXPECT_EQ(over.error().source_path, "child.vodur_sch");
  EXPECT_EQ(over.error().message, message);
}

// A part whose unit 1 has one pin and unit 2 two, each at a point of its
// own. Their numbers "[]" expand to no number: the pins make no pin record,
// but each still adds its point to the wire graph, a subgraph of its own.
const char* const kSplitLibrary = R"((lib_symbols
  (symbol "Dev:Split"
    (symbol "Split_1_1" (pin passive line (at 0 0 0) (length 1) (name "~") (number "[]")))
    (symbol "Split_2_1"
      (pin passive line (at 0 10 0) (length 1) (name "~") (number "[]"))
      (pin passive line (at 0 20 0) (length 1) (name "~") (number "[]")))))
)";

// The child places U1 with, per sheet path, the unit of `units`.
Files split_units(const std::vector<int>& units) {
  std::string paths;
  for (std::size_t i = 0; i < units.size(); ++i) {
    paths += " (path \"/R/S" + std::to_string(i) + "\" (reference \"U1\") (unit " + std::to_string(units[i]) + "))";
  }
  return {{"top.vodur_sch", schematic("R", placements(units.size()))},
          {"child.vodur_sch",
           schematic("C", std::string(kSplitLibrary) +
                              "(symbol (lib_id \"Dev:Split\") (at 0 0 0) (unit 1) (uuid \"u-U\")"
                              " (property \"Reference\" \"U?\") (instances (project \"p\"" +
                              paths + ")))\n")}};
}

// Both placements give no pin record, so only the points their pins add
// tell them apart: unit 1 adds one (one subgraph of one point), unit 2 two.
// The second placement builds its own subgraphs, and the design counts
// 1 + 2 subgraphs and indexed coordinates: a limit of 3 passes, 2 refuses
// at the child.
TEST(OccurrenceViews, PinsThatAddOtherPointsKeepTheirOwnSubgraphs) {
  const Files files = split_units({1, 2});
  struct Case {
    const char* message;
    void (*set)(DesignLimits&, std::uint64_t);
  } cases[] = {
      {"design subgraph count exceeds its limit",
       [](DesignLimits& l, std::uint64_t n) { l.max_design_subgraphs = n; }},
      {"indexed coordinate count exceeds its limit",
       [](DesignLimits& l, std::uint64_t n) { l.max_indexed_coordinates = n; }},
  };
  constexpr std::uint64_t kNeed = 1 + 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    DesignLimits limits = roomy_design_limits();
    c.set(limits, kNeed);
    auto design = build_design(files, limits);
    ASSERT_TRUE(design) << design.error().display();
    ASSERT_EQ(design->occurrence_records.size(), 3u);
    EXPECT_EQ(design->occurrence_records[1].wire_subgraphs.size(), 1u);
    EXPECT_EQ(design->occurrence_records[2].wire_subgraphs.size(), 2u);
    c.set(limits, kNeed - 1);
    expect_refused_at_child(build_design(files, limits), c.message);
  }
}

// One symbol of the child names itself per sheet path (R1 in P0, R2 in P1),
// the other (R7) has no instance data: the sheet is not free of instances,
// so each placement names its own pins.
TEST(OccurrenceViews, APlacementWithInstancesNamesItsOwnPinsBesideASymbolWithout) {
  const std::string child = wire(10, 0, 20, 0) + resistor("R7", 20, 0) +
                            "(symbol (lib_id \"Dev:R\") (at 0 0 0) (unit 1) (uuid \"u-R\")"
                            " (property \"Reference\" \"R?\")"
                            " (instances (project \"p\" (path \"/R/S0\" (reference \"R1\") (unit 1))"
                            " (path \"/R/S1\" (reference \"R2\") (unit 1)))))\n";
  const Files files = {{"top.vodur_sch", schematic("R", placements(2))}, {"child.vodur_sch", sheet_file("C", child)}};
  auto design = build_design(files);
  ASSERT_TRUE(design) << design.error().display();
  std::vector<std::string> pins;
  for (const DesignNet& net : design->nets) {
    std::string line = std::string(net.name) + ":";
    for (const NetPinEndpoint& endpoint : design->pin_endpoints(net)) {
      const NetPinTexts texts = design->pin_texts(endpoint);
      line += " " + std::string(texts.reference) + "/" + std::string(texts.number) + "@" +
              std::string(texts.occurrence_path);
    }
    pins.push_back(line);
  }
  std::sort(pins.begin(), pins.end());
  EXPECT_EQ(pins, (std::vector<std::string>{
                      "Net-(R1-Pad2): R1/2@/S0/ R7/1@/S0/", "Net-(R2-Pad2): R2/2@/S1/ R7/1@/S1/",
                      "unconnected-(R1-Pad1): R1/1@/S0/", "unconnected-(R2-Pad1): R2/1@/S1/",
                      "unconnected-(R7-Pad2): R7/2@/S0/", "unconnected-(R7-Pad2): R7/2@/S1/"}));
}

// A leaf with one bus D[0..1] (two members, two points) placed three times
// alike, free of instances: the later placements view the first one's
// subgraphs, and each adds its bus to the design totals, 3 bus subgraphs,
// 6 members and 6 bus coordinates. A limit equal to the need passes; one
// below refuses at the leaf, as the third placement counts its bus.
TEST(OccurrenceViews, ViewedPlacementsCountTheirBusesAtTheirOwnSheet) {
  const Files files = {
      {"top.vodur_sch", sheet_file("R", placements(3))},
      {"child.vodur_sch",
       sheet_file("C", bus(0, 0, 50, 0) + label("label", "D[0..1]", 10, 0, "bl") + resistor("R5", 0, 30))}};
  struct Case {
    const char* message;
    void (*set)(DesignLimits&, std::uint64_t);
    std::uint64_t need;
  } cases[] = {
      {"design bus subgraph count exceeds its limit",
       [](DesignLimits& l, std::uint64_t n) { l.max_design_bus_subgraphs = n; }, 3},
      {"design bus member count exceeds its limit",
       [](DesignLimits& l, std::uint64_t n) { l.max_design_bus_members = n; }, 6},
      {"design bus indexed coordinate count exceeds its limit",
       [](DesignLimits& l, std::uint64_t n) { l.max_design_bus_indexed_coordinates = n; }, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    DesignLimits limits = roomy_design_limits();
    c.set(limits, c.need);
    auto design = build_design(files, limits);
    ASSERT_TRUE(design) << design.error().display();
    c.set(limits, c.need - 1);
    expect_refused_at_child(build_design(files, limits), c.message);
  }
}

}  // namespace
}  // namespace sarvel
