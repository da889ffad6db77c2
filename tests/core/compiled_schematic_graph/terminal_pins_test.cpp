// The terminals a reused sheet's pins make in each placement: a "#" pin of
// no power symbol makes none, yet its drawn element, shared with a
// component pin elsewhere on the sheet, still keeps that pin's terminal
// from naming it; and a symbol whose reference is a "#" one in some
// placements only makes its terminal in the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/compiled_schematic_graph/producer/graph_rows.h"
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

// A placed symbol whose instances give it, in the placement S<i>, the i-th
// reference and unit, with pin entries of the uuids `pin_uuids` (number,
// uuid).
std::string per_path_units(const std::string& lib_id, const std::string& uuid, int x, int y,
                           const std::vector<std::string>& references, const std::vector<int>& units,
                           const std::vector<std::pair<std::string, std::string>>& pin_uuids = {}) {
  std::string text = "(symbol (lib_id \"" + lib_id + "\") " + at(x, y) + " (unit 1) (uuid \"" + uuid +
                     "\") (property \"Reference\" \"X?\")";
  for (const auto& [number, pin_uuid] : pin_uuids) text += " (pin \"" + number + "\" (uuid \"" + pin_uuid + "\"))";
  text += " (instances (project \"p\"";
  for (std::size_t i = 0; i < references.size(); ++i) {
    text += " (path \"/R/S" + std::to_string(i) + "\" (reference \"" + references[i] + "\") (unit " +
            std::to_string(units[i]) + "))";
  }
  return text + ")))\n";
}

// A resistor without instances whose pin 1 entry has the uuid `pin_uuid`.
std::string resistor_with_pin_uuid(const std::string& reference, int x, int y, const std::string& pin_uuid) {
  return "(symbol (lib_id \"Dev:R\") " + at(x, y) + " (unit 1) (uuid \"u-" + reference +
         "\") (property \"Reference\" \"" + reference + "\") (pin \"1\" (uuid \"" + pin_uuid + "\")))\n";
}

// AB's unit 1 has pin 1 and its unit 2 pin 2, both at its position; H has
// one pin. UV's unit 1 has pin 1, its unit 2 pins 2 and 3, its unit 3 pins
// 4 and 5, all at its position.
const std::string kUnitsLibrary = design_library_with(R"(
  (symbol "Dev:AB"
    (symbol "AB_1_1" (pin passive line (at 0 0 0) (length 1) (name "~") (number "1")))
    (symbol "AB_2_1" (pin passive line (at 0 0 0) (length 1) (name "~") (number "2"))))
  (symbol "Dev:UV"
    (symbol "UV_1_1" (pin passive line (at 0 0 0) (length 1) (name "~") (number "1")))
    (symbol "UV_2_1" (pin passive line (at 0 0 0) (length 1) (name "~") (number "2"))
      (pin passive line (at 0 0 0) (length 1) (name "~") (number "3")))
    (symbol "UV_3_1" (pin passive line (at 0 0 0) (length 1) (name "~") (number "4"))
      (pin passive line (at 0 0 0) (length 1) (name "~") (number "5"))))
  (symbol "Dev:H" (symbol "H_0_1" (pin passive line (at 0 0 0) (length 1) (name "IO") (number "1")))))");

// `leaf` placed `count` times: as one file, or (`apart`) each time as a
// file of its own with the same text.
std::vector<FixtureFile> placed(const std::string& leaf, std::size_t count, bool apart) {
  std::string sheets;
  std::vector<FixtureFile> files = {{"top.vodur_sch", ""}};
  for (std::size_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    const std::string file = apart ? "leaf" + n + ".vodur_sch" : "leaf.vodur_sch";
    sheets += placed_sheet("S" + n, "P" + n, file, {});
    if (apart || i == 0) files.push_back({file, schematic("L", kUnitsLibrary + leaf)});
  }
  files.front().text = schematic("R", kUnitsLibrary + sheets);
  return files;
}

// Placements whose units or kinds of reference differ lay their own pins
// over the pins every placement shares: each links its terminals as it
// would if its sheet were built for it alone, its own file placed once.
TEST(TerminalPins, EveryPlacementLinksAsIfItsSheetWereBuiltForItAlone) {
  std::string hash_parts;
  for (int i = 0; i < 20; ++i) hash_parts += part("Dev:H", "#H" + std::to_string(i), 0, 100, "H");
  const std::vector<int> units = {1, 2, 1, 2};
  struct Case {
    const char* what;
    std::string leaf;
  };
  const Case cases[] = {
      {"a unit beside a resistor and \"#\" parts",
       per_path_units("Dev:AB", "u-U", 0, 0, {"U1", "U2", "U3", "U4"}, units) + resistor("R5", 0, 0) + hash_parts +
           wire(0, 100, 20, 100) + resistor("R6", 20, 100)},
      {"a unit on the pin of a resistor before it",
       resistor("R5", 0, 0) + per_path_units("Dev:AB", "u-U", 0, 0, {"U1", "U2", "U3", "U4"}, units) + hash_parts},
      {"a unit and a kind of reference, on the resistor's pin",
       per_path_units("Dev:AB", "u-U", 0, 0, {"U1", "#U2", "U3", "#U4"}, units) + resistor("R5", 0, 0) + hash_parts},
      // The unit's pin entries and a resistor's pin 1 share a drawn element:
      // none of them is its placement's only pin of it.
      {"a unit whose drawn element a resistor's pin shares",
       per_path_units("Dev:AB", "u-U", 50, 50, {"U1", "U2", "U3", "U4"}, units, {{"1", "shared"}, {"2", "shared"}}) +
           resistor_with_pin_uuid("R5", 0, 0, "shared") + hash_parts},
      {"a unit beside two resistors that share a drawn element",
       per_path_units("Dev:AB", "u-U", 50, 50, {"U1", "U2", "U3", "U4"}, units) +
           resistor_with_pin_uuid("R5", 0, 0, "dup") + resistor_with_pin_uuid("R6", 0, 30, "dup") + hash_parts},
      {"a unit whose drawn element is its own", per_path_units("Dev:AB", "u-U", 50, 50, {"U1", "U2", "U3", "U4"},
                                                               units, {{"1", "own1"}, {"2", "own2"}}) +
                                                    resistor("R5", 0, 0) + hash_parts},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> want = terminals(placed(c.leaf, units.size(), true));
    EXPECT_EQ(terminals(placed(c.leaf, units.size(), false)), want);
    EXPECT_GT(want.size(), 8u);
  }
}


// A placement over the pins every placement shares reads the digest of
// those pins, made once: its "#" pins of no power symbol are read no more,
// in the subgraphs its own pins reach as in the others.
TEST(TerminalPins, APlacementOverTheSharedPinsReadsTheirDigest) {
  std::string hash_parts;
  for (int i = 0; i < 20; ++i) hash_parts += part("Dev:H", "#H" + std::to_string(i), 0, 100, "H");
  const std::string leaf = per_path_units("Dev:AB", "u-U", 0, 0, {"U1", "U2"}, {1, 2}) + resistor("R5", 0, 0) +
                           hash_parts + resistor("R6", 0, 100);
  auto design = build_design(placed(leaf, 2, false));
  ASSERT_TRUE(design.has_value()) << design.error().message;
  const std::vector<ConnectivityRecord>& records = design->occurrence_records;
  ASSERT_EQ(records.size(), 3u);
  ASSERT_FALSE(records[2].wire_pools.later_pins.empty());
  TerminalPinDigests digests;
  for (const ConnectivityRecord& record : records) {
    const TerminalPinDigest* digest = terminal_pin_digest(digests, record);
    if (&record != &records[2]) continue;
    ASSERT_NE(digest, nullptr);
    std::size_t pins = 0;
    for (const WireSubgraph& subgraph : record.wire_subgraphs) pins += subgraph.pins().size();
    EXPECT_EQ(pins, 25u);
    EXPECT_EQ(digest->pins.size(), 5u);  // U2's, R5's and R6's
  }
}

// A placement whose unit's pins stand where an earlier one's laid over the
// shared pins do views that one's subgraphs, with its own pins' texts: its
// pins' drawn elements are its own, each its placement's only one, where
// the earlier unit's two pins share theirs.
TEST(TerminalPins, APlacementOverAnEarlierUnitsPinsLinksItsOwnElements) {
  const std::string unit = per_path_units("Dev:UV", "u-U", 0, 0, {"U1", "U1", "U1"}, {1, 2, 3}, {{"2", "dup"}, {"3", "dup"}});
  // Beside a resistor's pin, and alone: no pin is the same in every placement.
  for (const std::string& leaf : {unit + resistor("R5", 0, 0), unit}) {
    auto design = build_design(placed(leaf, 3, false));
    ASSERT_TRUE(design.has_value()) << design.error().message;
    ASSERT_EQ(design->occurrence_records.size(), 4u);
    EXPECT_TRUE(design->occurrence_records[3].pin_symbols.gives_pins());
    const std::vector<std::string> want = terminals(placed(leaf, 3, true));
    EXPECT_EQ(terminals(placed(leaf, 3, false)), want);
    EXPECT_TRUE(std::ranges::find(want, "4 0 4 ~ u-U__pin__4") != want.end()) << ::testing::PrintToString(want);
  }
}

// The digest of the pins a placement holds beside the fixed ones is made
// once for the records over them, and made again for a record that holds
// those pins in subgraphs of another layout.
TEST(TerminalPins, TheDigestOfAPlacementsOwnPinsHoldsForItsLayoutAlone) {
  const std::string leaf =
      per_path_units("Dev:UV", "u-U", 0, 0, {"U1", "U1", "U1"}, {1, 2, 3}) + resistor("R5", 0, 0) +
      resistor("R6", 0, 50);
  auto design = build_design(placed(leaf, 3, false));
  ASSERT_TRUE(design.has_value()) << design.error().message;
  const ConnectivityRecord& viewing = design->occurrence_records[3];
  ASSERT_TRUE(viewing.pin_symbols.gives_pins());
  ConnectivityRecord moved = viewing;
  std::vector<WireSubgraph>& subgraphs = moved.wire_subgraphs.own();
  ASSERT_GE(subgraphs.size(), 2u);
  std::reverse(subgraphs.begin(), subgraphs.end());
  const auto entries = [](const TerminalPinDigest* digest) {
    std::vector<std::string> out;
    if (digest == nullptr) return out;
    for (std::size_t s = 0; s + 1 < digest->starts.size(); ++s) {
      for (const TerminalPinDigest::Pin& pin : digest->of(s)) {
        out.push_back(std::to_string(s) + ":" + std::to_string(pin.offset) + (pin.sole_svg_id ? " sole" : ""));
      }
    }
    return out;
  };
  TerminalPinDigests fresh;
  const std::vector<std::string> want = entries(terminal_pin_digest(fresh, moved));
  ASSERT_FALSE(want.empty());
  TerminalPinDigests digests;
  (void)terminal_pin_digest(digests, viewing);
  EXPECT_EQ(entries(terminal_pin_digest(digests, moved)), want);
}

// Sheets made at random of resistors, two-unit parts and "#" parts, some
// of their pin entries sharing drawn elements, some symbols varying per
// placement: every placement links its terminals as its own file would.
TEST(TerminalPins, RandomSheetsLinkAsIfEachPlacementWereBuiltAlone) {
  int bad = 0;
  for (unsigned seed = 1; seed <= 400 && bad < 3; ++seed) {
    std::mt19937 rng(seed);
    const auto r = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const std::size_t count = 2 + static_cast<std::size_t>(r(3));
    std::string leaf;
    const char* libs[] = {"Dev:R", "Dev:AB", "Dev:H"};
    const char* uuids[] = {"s1", "s2"};
    const int symbols = 2 + r(5);
    for (int k = 0; k < symbols; ++k) {
      const std::string lib = libs[r(3)];
      const int x = 10 * r(3);
      const int y = 10 * r(3);
      std::vector<std::pair<std::string, std::string>> pin_uuids;
      if (r(3) == 0) pin_uuids.push_back({"1", uuids[r(2)]});
      if (r(3) == 0) pin_uuids.push_back({"2", uuids[r(2)]});
      std::vector<std::string> references;
      std::vector<int> units;
      const bool fixed = r(2) == 0;  // one reference and unit everywhere
      for (std::size_t p = 0; p < count; ++p) {
        const int v = fixed ? 2 : r(4);
        references.push_back(v == 0 ? "#Q" + std::to_string(k) : (v == 1 ? "A" : "Z") + std::to_string(k));
        units.push_back(fixed ? 1 : 1 + r(2));
      }
      if (fixed) {
        std::string text = "(symbol (lib_id \"" + lib + "\") " + at(x, y) + " (unit 1) (uuid \"u-" + std::to_string(k) +
                        "\") (property \"Reference\" \"" + references[0] + "\")";
        for (const auto& [number, uuid] : pin_uuids) text += " (pin \"" + number + "\" (uuid \"" + uuid + "\"))";
        leaf += text + ")\n";
      } else {
        leaf += per_path_units(lib, "u-" + std::to_string(k), x, y, references, units, pin_uuids);
      }
    }
    for (int w = r(3); w > 0; --w) leaf += wire(10 * r(3), 10 * r(3), 10 * r(3), 10 * r(3));
    const std::vector<FixtureFile> shared = placed(leaf, count, false);
    const std::vector<FixtureFile> apart = placed(leaf, count, true);
    if (terminals(shared) != terminals(apart)) {
      ++bad;
      ADD_FAILURE() << "seed " << seed << "\n" << leaf;
    }
  }
}

// Ids counted as a plain count over the list counts them, on either side
// of the size from which they are put in buckets.
TEST(TerminalPins, EachIdIsCountedAmongAllTheOthers) {
  for (const std::size_t n : {std::size_t{3}, std::size_t{255}, std::size_t{256}, std::size_t{5000}}) {
    std::vector<std::string> ids;
    std::mt19937 random(7);
    for (std::size_t k = 0; k < n; ++k) {
      // About a third of the ids are taken by two or three pins.
      ids.push_back("u" + std::to_string(random() % (2 * n / 3 + 1)) + "__pin__1");
    }
    ids.push_back("");  // no element
    // One id of many pins: a bucket of its own that is larger than most.
    for (std::size_t k = 0; k < n / 100; ++k) ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(k * 90), "shared");
    SoleSvgIds sole;
    sole.reserve(ids.size());
    for (const std::string& id : ids) sole.add(id);
    sole.finish();
    for (const std::string& id : ids) {
      const auto expected = id.empty() ? 0 : static_cast<std::size_t>(std::count(ids.begin(), ids.end(), id));
      ASSERT_EQ(sole.count(id), expected) << n << " " << id;
    }
    EXPECT_EQ(sole.count("absent"), 0U);
  }
}

}  // namespace
}  // namespace sarvel
