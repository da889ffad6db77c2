// Occurrences of a reused sheet that view the subgraphs of the sheet's first
// occurrence: what each placement answers must be what it would answer
// with subgraphs of its own, both in the nets it names through a bus
// promoted into its child and in the terminals the design counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/schematic_design/design_fixture.h"
#include "core/schematic_design/placement_sharing.h"
#include "core/schematic_design/schematic_design.h"

namespace sarvel {
namespace {

using namespace sarvel::testing;

using Files = std::vector<FixtureFile>;

// The root places sheet M twice, as A (SA) and B (SB). M holds a bus
// labelled D[0..1], the resistor R1 with D0 and D1 on its pins and the
// placed sheet C (SC), whose pin D[0..1] sits on the bus; C's hierarchical
// bus label D[0..1] and its resistor R3, labelled D0 and D1, take the bus
// into C. `r1` is M's resistor: without instance data both placements of M
// read one reference, so B views A's subgraphs; with it each builds its own.
Files middle_placed_twice_promoting_a_bus(const std::string& r1) {
  return {{"top.vodur_sch", sheet_file("R", placed_sheet("SA", "A", "middle.vodur_sch", {}) +
                                                placed_sheet("SB", "B", "middle.vodur_sch", {}))},
          {"middle.vodur_sch",
           sheet_file("M", bus(0, 0, 50, 0) + label("label", "D[0..1]", 10, 0, "mb") + r1 +
                               label("label", "D0", 0, 30, "m0") + label("label", "D1", 10, 30, "m1") +
                               placed_sheet("SC", "C", "child.vodur_sch", {{"D[0..1]", {50, 0}}}))},
          {"child.vodur_sch",
           sheet_file("C", bus(0, 0, 50, 0) + label("hierarchical_label", "D[0..1]", 0, 0, "cb") +
                               resistor("R3", 0, 30) + label("label", "D0", 0, 30, "c0") +
                               label("label", "D1", 10, 30, "c1"))}};
}

// Each net's name and the occurrence paths of its pins.
std::vector<std::string> named_pins(const SchematicDesign& design) {
  std::vector<std::string> out;
  for (const DesignNet& net : design.nets) {
    std::string line(net.name);
    line += " |";
    for (const NetPinEndpoint& endpoint : design.pin_endpoints(net)) {
      const NetPinTexts texts = design.pin_texts(endpoint);
      line.append(" ").append(texts.reference).append("/").append(texts.number).append("@").append(
          texts.occurrence_path);
    }
    out.push_back(line);
  }
  return out;
}

// The bus of M is promoted into C in both placements of M, so each
// placement's D0 and D1 join M's resistor to C's under M's bus label, named
// under that placement's own sheet path; the second placement of M answers
// alike whether it views the first one's subgraphs or builds its own.
TEST(OccurrenceSharing, APromotedBusNamesTheNetsOfEveryPlacementOfItsSheet) {
  const std::string plain = resistor("R1", 0, 30);
  const std::string renamed =
      "(symbol (lib_id \"Dev:R\") (at 0 30 0) (unit 1) (uuid \"u-R1\") (property \"Reference\" \"R?\")"
      " (instances (project \"p\" (path \"/R/SA\" (reference \"R1\") (unit 1))"
      " (path \"/R/SB\" (reference \"R2\") (unit 1)))))\n";
  // K's pins name subgraphs of their own, which sort before the labels'
  // under A5 and after them under Z5: the bus members of B's subgraphs
  // stand where its own order puts them.
  const std::string moved =
      plain +
      "(symbol (lib_id \"Dev:R\") (at 100 100 0) (unit 1) (uuid \"u-K\") (property \"Reference\" \"K?\")"
      " (instances (project \"p\" (path \"/R/SA\" (reference \"A5\") (unit 1))"
      " (path \"/R/SB\" (reference \"Z5\") (unit 1)))))\n";
  struct Case {
    const char* what;
    std::string r1;
    const char* b_reference;
    std::vector<std::string> others = {};
  } cases[] = {
      {"the second placement views the first one's subgraphs", plain, "R1"},
      {"the second placement builds its own subgraphs", renamed, "R2"},
      {"the second placement's names sort its subgraphs otherwise", moved, "R1",
       {"unconnected-(A5-Pad1) | A5/1@/SA/", "unconnected-(A5-Pad2) | A5/2@/SA/", "unconnected-(Z5-Pad1) | Z5/1@/SB/",
        "unconnected-(Z5-Pad2) | Z5/2@/SB/"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto design = build_design(middle_placed_twice_promoting_a_bus(c.r1));
    ASSERT_TRUE(design) << design.error().display();
    const std::string b(c.b_reference);
    std::vector<std::string> expected = {
        "/A/D0 | R1/1@/SA/ R3/1@/SA/SC/", "/A/D1 | R1/2@/SA/ R3/2@/SA/SC/",
        "/B/D0 | " + b + "/1@/SB/ R3/1@/SB/SC/", "/B/D1 | " + b + "/2@/SB/ R3/2@/SB/SC/"};
    expected.insert(expected.end(), c.others.begin(), c.others.end());
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> nets = named_pins(*design);
    std::sort(nets.begin(), nets.end());
    EXPECT_EQ(nets, expected);
  }
}

// The root places sheet M twice, as A and B; M is written once, without
// instance data, so B views A's subgraphs. M's resistor R1 ends a wire of
// `segments` segments, a subgraph of many items, that leads into M's sheet
// G at its pin H; in G the hierarchical label H joins it to the first pins
// of G's resistors RA and RB, which G's instance data name `under_a` in A
// and `under_b` in B. The net through H is M's long-wire subgraph, which
// both placements show, together with G's subgraph of that placement.
Files many_placements_one_long_wire(int segments, std::pair<std::string, std::string> under_a,
                                    std::pair<std::string, std::string> under_b) {
  std::string middle = resistor("R1", -10, 0);
  for (int x = 0; x < segments; ++x) middle += wire(x, 0, x + 1, 0);
  middle += placed_sheet("SG", "G", "leaf.vodur_sch", {{"H", {segments, 0}}});
  const auto instanced = [](const std::string& uuid, int y, const std::string& in_a, const std::string& in_b) {
    return "(symbol (lib_id \"Dev:R\") " + at(0, y) + " (unit 1) (uuid \"" + uuid +
           "\") (property \"Reference\" \"R?\") (instances (project \"p\" (path \"/R/SA/SG\" (reference \"" + in_a +
           "\") (unit 1)) (path \"/R/SB/SG\" (reference \"" + in_b + "\") (unit 1)))))\n";
  };
  const std::string leaf = label("hierarchical_label", "H", 0, 0, "gh") + wire(0, 0, 0, 20) +
                           instanced("u-RA", 0, under_a.first, under_b.first) +
                           instanced("u-RB", 20, under_a.second, under_b.second);
  return {{"top.vodur_sch", sheet_file("R", placed_sheet("SA", "A", "middle.vodur_sch", {}) +
                                                placed_sheet("SB", "B", "middle.vodur_sch", {}))},
          {"middle.vodur_sch", sheet_file("M", middle)},
          {"leaf.vodur_sch", sheet_file("G", leaf)}};
}

// G names RA and RB R5 and R5 in one placement, R5 and R6 in the other.
// Every distinct (reference, number) of each net counts once: R1/1,
// {R1/2, R5/1}, R5/2 and R5/2 again in the first, 5 terminals; R1/1,
// {R1/2, R5/1, R6/1}, R5/2 and R6/2 in the other, 6. The net through H
// counts each placement's own pins though both show M's one long-wire
// subgraph, whichever placement comes first and however few items make a
// subgraph "of many" whose sums are kept: a terminal limit of 11 passes and
// one of 10 is refused.
TEST(OccurrenceSharing, EachPlacementCountsTheTerminalsOfItsOwnNetThroughASharedSubgraph) {
  const std::pair<std::string, std::string> alike{"R5", "R5"}, apart{"R5", "R6"};
  struct Case {
    const char* what;
    Files files;
    std::vector<std::string> nets;
  } cases[] = {
      {"the second placement has more terminals",
       many_placements_one_long_wire(20, alike, apart),
       {"/A/G/H | R1/2@/SA/ R5/1@/SA/SG/", "/B/G/H | R1/2@/SB/ R5/1@/SB/SG/ R6/1@/SB/SG/",
        "unconnected-(R1-Pad1) | R1/1@/SA/", "unconnected-(R1-Pad1) | R1/1@/SB/",
        "unconnected-(R5-Pad2) | R5/2@/SA/SG/", "unconnected-(R5-Pad2) | R5/2@/SA/SG/",
        "unconnected-(R5-Pad2) | R5/2@/SB/SG/", "unconnected-(R6-Pad2) | R6/2@/SB/SG/"}},
      {"the first placement has more terminals",
       many_placements_one_long_wire(20, apart, alike),
       {"/A/G/H | R1/2@/SA/ R5/1@/SA/SG/ R6/1@/SA/SG/", "/B/G/H | R1/2@/SB/ R5/1@/SB/SG/",
        "unconnected-(R1-Pad1) | R1/1@/SA/", "unconnected-(R1-Pad1) | R1/1@/SB/",
        "unconnected-(R5-Pad2) | R5/2@/SA/SG/", "unconnected-(R5-Pad2) | R5/2@/SB/SG/",
        "unconnected-(R5-Pad2) | R5/2@/SB/SG/", "unconnected-(R6-Pad2) | R6/2@/SA/SG/"}},
  };
  const auto check = [](const Case& c, bool every_subgraph) {
    const auto adjust = [every_subgraph](DesignInputs& inputs) {
      if (every_subgraph) inputs.subgraph_facts = SubgraphFactsTable(0);
    };
    DesignLimits limits = roomy_design_limits();
    limits.max_design_terminals = 11;
    auto design = build_design(c.files, limits, adjust);
    ASSERT_TRUE(design) << "a terminal limit of 11 is refused: " << design.error().display();
    // The root, then M and G under each placement; a net lists its pins
    // once, so one of the nets through H shows R5/1 once.
    ASSERT_EQ(design->occurrence_records.size(), 5u);
    std::vector<std::string> nets = named_pins(*design);
    std::sort(nets.begin(), nets.end());
    EXPECT_EQ(nets, c.nets);

    limits.max_design_terminals = 10;
    auto over = build_design(c.files, limits, adjust);
    ASSERT_FALSE(over) << "a terminal limit of 10 passed";
    EXPECT_EQ(over.error().message, "design terminal count exceeds its limit");
    EXPECT_EQ(over.error().kind, CoreErrorKind::ResourceLimit);
    EXPECT_EQ(over.error().source_path, "top.vodur_sch");
  };
  for (const Case& c : cases) {
    for (const bool every_subgraph : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (every_subgraph ? ", sums of every subgraph" : ", default sums"));
      check(c, every_subgraph);
    }
  }
}

// A symbol that varies offers one pin per subgraph, the one its own pins
// prefer whatever its reference, in place of each of them; a pin of no
// symbol of the pool is offered alone.
TEST(OccurrenceSharing, AVaryingSymbolOffersThePreferredOfItsPinsInASubgraph) {
  const std::vector<PinSymbol> symbols = {{"u-T", "T1", "T1", 3, 0}, {"u-K", "K5", "K5", 1, 1}};
  const PinSymbol elsewhere{"u-Z", "Z9", "Z9", 1, 2};
  std::vector<PinRecord> pins(6);
  const std::pair<const PinSymbol*, std::string_view> made[] = {
      {&symbols[1], "1"}, {&symbols[0], "3"}, {&symbols[0], "1"}, {&elsewhere, "2"}, {&symbols[0], "2"}, {&elsewhere, "1"}};
  for (std::size_t i = 0; i < pins.size(); ++i) {
    pins[i].symbol = made[i].first;
    pins[i].number = made[i].second;
  }
  WireSubgraph subgraph;
  subgraph.set_pins(pins);
  LongTextMemo long_texts;
  // Offsets before `start` are another subgraph's and stay as they are.
  std::vector<std::uint64_t> offsets = {7, 0, 1, 2, 3, 4, 5};
  keep_preferred_of_each_symbol(long_texts, subgraph, symbols, offsets, 1);
  EXPECT_EQ(offsets, (std::vector<std::uint64_t>{7, 0, 2, 3, 5}));
}

// Varying pins that give a symbol more hidden no-connect pins than its
// room holds were not counted with those rooms, which a placement's names
// never give: neither spread check takes them, though nothing else stands
// in their way; within the room both do.
TEST(OccurrenceSharing, SpreadChecksRefuseASymbolOfMoreHiddenNoConnectPinsThanItsRoom) {
  FixedSheet::HiddenPlaces fixed;
  fixed.clear = true;
  const std::vector<HiddenNoConnects> reserved{{5, 1}};
  NamedPins over;
  over.hidden_by_symbol = {{5, 2}};
  over.hidden_pins = {{0, 0, 0}, {0, 0, 1}};
  EXPECT_FALSE(keeps_spread_places(fixed, 10, reserved, over));
  EXPECT_FALSE(keeps_spread_runs(fixed, {}, reserved, over));
  NamedPins within;
  within.hidden_by_symbol = {{5, 1}};
  within.hidden_pins = {{0, 0, 0}};
  EXPECT_TRUE(keeps_spread_places(fixed, 10, reserved, within));
  EXPECT_TRUE(keeps_spread_runs(fixed, {}, reserved, within));
}

}  // namespace
}  // namespace sarvel
