// The design inputs: sheet-pin targets of off-board sheets, bus aliases with
// the project's winning, design subgraph numbering over a reused sheet, the
// occurrence loop's limits, and the bus member mapping of one occurrence.
#include "core/schematic_design/design_inputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/schematic_bus/bus_members.h"
#include "core/schematic_design/bus_promotion.h"
#include "core/schematic_design/design_fixture.h"

namespace sarvel {
namespace {

using namespace sarvel::testing;

std::expected<DesignInputs, CoreError> collect(const SchematicBundle& bundle,
                                               const DesignLimits& limits = roomy_design_limits()) {
  return collect_design_inputs(bundle, 1, 65, 0, limits);
}

SchematicBundle make_bundle(const std::vector<FixtureFile>& files) {
  auto bundle = build(make_sources(files.front().path, files));
  EXPECT_TRUE(bundle) << bundle.error().display();
  return bundle ? std::move(*bundle) : SchematicBundle{};
}

// Two pins sharing uuid "same", one without a uuid at (7, 8).
std::vector<FixtureFile> off_board_sheet(const std::string& on_board) {
  const std::string pins = R"( (pin "A" input (at 1 2 0) (uuid "same")) (pin "B" input (at 3 4 0) (uuid "same")))"
                           R"( (pin "C" input (at 7 8 0)))";
  return {{"top.vodur_sch", schematic("R", sheet("S", "Sub", "child.vodur_sch", on_board + pins))},
          {"child.vodur_sch", schematic("C")}};
}

TEST(DesignInputs, OnlyOffBoardSheetsRegisterSheetPinTargets) {
  const SchematicBundle bundle = make_bundle(off_board_sheet(" (on_board no)"));
  auto inputs = collect(bundle);
  ASSERT_TRUE(inputs) << inputs.error().display();
  const SheetPinTargetEntry& entry = inputs->sheet_pin_targets.at(1);
  EXPECT_EQ(entry.by_uuid.size(), 1u);
  EXPECT_EQ(entry.by_uuid.at("same"), "/Sub/");
  EXPECT_EQ(entry.by_position.at(SchematicPoint{70000, 80000}).at("C"), "/Sub/");

  for (const char* flag : {"", " (on_board yes)"}) {
    const SchematicBundle on = make_bundle(off_board_sheet(flag));
    auto none = collect(on);
    ASSERT_TRUE(none) << none.error().display();
    EXPECT_TRUE(none->sheet_pin_targets.empty()) << flag;
  }
}

TEST(DesignInputs, RepeatedTargetsCountButChargeOnce) {
  const SchematicBundle bundle = make_bundle(off_board_sheet(" (on_board no)"));
  // "same" + "/Sub/", then "C" + "/Sub/": 15 bytes over 3 counted pins.
  DesignLimits limits = roomy_design_limits();
  limits.max_sheet_pin_targets = 3;
  limits.max_sheet_pin_target_string_bytes = 15;
  EXPECT_TRUE(collect(bundle, limits));
  struct Case {
    std::uint64_t targets, bytes;
    const char* message;
  } cases[] = {{2, 15, "sheet-pin target count exceeds its limit"},
               {3, 14, "sheet-pin target string bytes exceed their limit"}};
  for (const Case& c : cases) {
    limits.max_sheet_pin_targets = c.targets;
    limits.max_sheet_pin_target_string_bytes = c.bytes;
    auto inputs = collect(bundle, limits);
    ASSERT_FALSE(inputs) << c.message;
    EXPECT_EQ(inputs.error().message, c.message);
    EXPECT_EQ(inputs.error().source_path, "top.vodur_sch");
  }
}

TEST(DesignInputs, ProjectAliasesReplaceSchematicOnes) {
  SchematicBundle bundle = make_bundle(
      {{"top.vodur_sch", schematic("R", R"((bus_alias "A" (members "X" "Y")) (bus_alias "B" (members "Z")))")}});
  bundle.settings.bus_aliases = {{"A", {"P"}}};
  auto inputs = collect(bundle);
  ASSERT_TRUE(inputs) << inputs.error().display();
  EXPECT_EQ(inputs->bus_members->aliases().at("A"), std::vector<std::string>{"P"});
  EXPECT_EQ(inputs->bus_members->aliases().at("B"), std::vector<std::string>{"Z"});
  DesignLimits limits = roomy_design_limits();
  limits.max_design_bus_aliases = 1;
  auto over = collect(bundle, limits);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "design bus alias count exceeds its limit");
  EXPECT_EQ(over.error().source_path, "top.vodur_sch");
}

TEST(DesignInputs, AnAliasTakesTheMembersOfItsLastOccurrence) {
  const std::string a = schematic("A", R"((bus_alias "N" (members "a1")))");
  const std::string b = schematic("B", R"((bus_alias "N" (members "b1")) (bus_alias "M" (members "m")))");
  // The root places the sheets in the order given; a sheet placed again
  // declares its aliases again.
  const auto design = [&](std::vector<std::string> files) {
    std::string sheets;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string n = std::to_string(i);
      sheets += placed_sheet("S" + n, "n" + n, files[i], {});
    }
    return make_bundle({{"top.vodur_sch", schematic("R", sheets)}, {"a.vodur_sch", a}, {"b.vodur_sch", b}});
  };
  struct Case {
    std::vector<std::string> files;
    std::string n;
  } cases[] = {{{"a.vodur_sch", "b.vodur_sch", "a.vodur_sch"}, "a1"},
               {{"b.vodur_sch", "a.vodur_sch", "b.vodur_sch"}, "b1"},
               {{"a.vodur_sch", "a.vodur_sch", "b.vodur_sch"}, "b1"}};
  for (const Case& c : cases) {
    const SchematicBundle bundle = design(c.files);
    auto inputs = collect(bundle);
    ASSERT_TRUE(inputs) << inputs.error().display();
    EXPECT_EQ(inputs->bus_members->aliases().at("N"), std::vector<std::string>{c.n}) << c.files[0];
    EXPECT_EQ(inputs->bus_members->aliases().at("M"), std::vector<std::string>{"m"});
  }
  // Names are counted where they first appear: "M" is the second.
  const SchematicBundle bundle = design({"a.vodur_sch", "b.vodur_sch", "a.vodur_sch"});
  DesignLimits limits = roomy_design_limits();
  limits.max_design_bus_aliases = 1;
  auto over = collect(bundle, limits);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "design bus alias count exceeds its limit");
  EXPECT_EQ(over.error().source_path, "b.vodur_sch");
}

TEST(DesignInputs, AReusedSheetGetsTwoRangesOfDesignSubgraphs) {
  const SchematicBundle bundle = make_bundle(
      {{"top.vodur_sch", schematic("R", placed_sheet("SA", "A", "child.vodur_sch", {}) +
                                            placed_sheet("SB", "B", "child.vodur_sch", {}))},
       {"child.vodur_sch", sheet_file("C", resistor("R1", 0, 0) + wire(10, 0, 30, 0))}});
  auto inputs = collect(bundle);
  ASSERT_TRUE(inputs) << inputs.error().display();
  ASSERT_EQ(inputs->records.size(), 3u);
  EXPECT_EQ(inputs->first_design_subgraph, (std::vector<std::uint64_t>{0, 0, 2, 4}));
  EXPECT_EQ(inputs->design_subgraphs[3], (std::pair<std::uint64_t, std::uint64_t>{2, 1}));
  EXPECT_EQ(record_sheet_path(*inputs, 2), "/B/");
  EXPECT_EQ(record_occurrence_path(*inputs, 2), "/SB/");
  EXPECT_EQ(inputs->records[2].sheet_depth, 2u);
  EXPECT_EQ(inputs->union_find.parent.size(), 4u);
  // Both child subgraphs of each placement are indexed by their points.
  EXPECT_EQ(inputs->records[1].point_subgraphs->size(), 3u);

  struct Case {
    void (*lower)(DesignLimits&);
    const char* message;
  } cases[] = {
      {[](DesignLimits& l) { l.max_design_subgraphs = 3; }, "design subgraph count exceeds its limit"},
      {[](DesignLimits& l) { l.max_indexed_coordinates = 5; }, "indexed coordinate count exceeds its limit"},
      {[](DesignLimits& l) { l.max_schematic_segments = 0; }, "schematic segment count exceeds its limit"},
  };
  for (const Case& c : cases) {
    DesignLimits limits = roomy_design_limits();
    c.lower(limits);
    auto failed = collect(bundle, limits);
    ASSERT_FALSE(failed) << c.message;
    EXPECT_EQ(failed.error().message, c.message);
    EXPECT_EQ(failed.error().source_path, "child.vodur_sch") << c.message;
  }
}

// One line per subgraph of a record: its name, points, wire, junction and
// label uuids, and pin references.
std::vector<std::string> record_dump(const ConnectivityRecord& record) {
  std::vector<std::string> out;
  for (const WireSubgraph& s : record.wire_subgraphs) {
    std::string line = std::string(s.driver_name) + " n" + std::to_string(s.points().size());
    for (auto list : {s.wire_uuids(), s.junction_uuids(), s.label_uuids()}) {
      line += " [";
      for (std::string_view text : list) line += std::string(text) + ",";
      line += "]";
    }
    for (const PinRecord& pin : s.pins()) {
      line += " " + std::string(record.symbol_of(pin).reference) + "." + std::string(pin.number);
    }
    out.push_back(line + (s.no_connect ? " nc" : ""));
  }
  return out;
}

// A root sheet placing `child` twice, as sheets SA and SB.
SchematicBundle bundle_placing_twice(const std::string& child) {
  return make_bundle({{"top.vodur_sch", schematic("R", placed_sheet("SA", "A", "child.vodur_sch", {}) +
                                                          placed_sheet("SB", "B", "child.vodur_sch", {}))},
                      {"child.vodur_sch", sheet_file("C", child)}});
}

TEST(DesignInputs, EveryPlacementOfASheetConnectsItsOwnPinsToTheSameWires) {
  // The wires, junctions, label and no-connect are the sheet's, written
  // twice over in places; the resistor's reference is each placement's own.
  const std::string child =
      wire(0, 0, 10, 0) + wire(10, 0, 10, 0) + "(junction (at 10 0) (uuid \"j1\"))\n(junction (at 10 0))\n" +
      label("label", "N", 0, 0, "l1") + "(no_connect (at 50 50) (uuid \"nc\"))\n" + wire(50, 50, 60, 50) +
      "(symbol (lib_id \"Dev:R\") (at 10 0 0) (unit 1) (uuid \"u-R\") (property \"Reference\" \"R?\")"
      " (instances (project \"p\" (path \"/R/SA\" (reference \"R1\") (unit 1))"
      " (path \"/R/SB\" (reference \"R2\") (unit 1)))))\n";
  const SchematicBundle bundle = bundle_placing_twice(child);
  auto inputs = collect(bundle);
  ASSERT_TRUE(inputs) << inputs.error().display();
  ASSERT_EQ(inputs->records.size(), 3u);
  for (std::uint64_t r : {1u, 2u}) {
    const std::string reference = r == 1 ? "R1" : "R2";
    EXPECT_EQ(record_dump(inputs->records[r]),
              (std::vector<std::string>{" n2 [w50_50_60_50,] [] [] nc",
                                        "N n2 [w0_0_10_0,w10_0_10_0,] [j1,] [l1,] " + reference + ".1",
                                        reference + "-2 n1 [] [] [] " + reference + ".2"}))
        << r;
  }
}

TEST(DesignInputs, EqualPlacementsOfASheetShareTheFirstOnesPinsAndTheirSymbol) {
  // No instance data: both placements read the symbol's own reference, so
  // the second views the first one's records, which point to the first
  // one's symbol entry.
  const std::string child = wire(0, 0, 10, 0) +
                            "(symbol (lib_id \"Dev:R\") (at 10 0 0) (unit 1) (uuid \"u-R\")"
                            " (property \"Reference\" \"R7\"))\n";
  const SchematicBundle bundle = bundle_placing_twice(child);
  auto inputs = collect(bundle);
  ASSERT_TRUE(inputs) << inputs.error().display();
  ASSERT_EQ(inputs->records.size(), 3u);
  const WireSubgraphPools& first = inputs->records[1].wire_pools;
  const WireSubgraphPools& second = inputs->records[2].wire_pools;
  ASSERT_EQ(first.pins.size(), 2u);
  ASSERT_EQ(first.symbols.size(), 1u);
  for (const PinRecord& pin : first.pins) EXPECT_EQ(pin.symbol, &first.symbols[0]);
  EXPECT_EQ(first.symbols[0].reference, "R7");
  EXPECT_EQ(first.symbols[0].symbol_uuid, "u-R");
  EXPECT_EQ(first.symbols[0].pin_count, 2u);
  EXPECT_EQ(second.pin_pool().data(), first.pins.data());
  EXPECT_TRUE(second.pins.empty());
  EXPECT_TRUE(second.symbols.empty());
  EXPECT_EQ(record_dump(inputs->records[2]), record_dump(inputs->records[1]));
}

NetDriver driver(std::string_view name, std::uint8_t kind) {
  NetDriver d;
  d.name = name;
  d.kind = kind;
  return d;
}

TEST(DesignInputs, LabelNameWorkCountsEachUnescapedNameOnce) {
  // Without a bus: "A/B" written three times (once escaped) and "C", 4 bytes
  // of names; 16 with the repeats. A global label has no part in it.
  const SchematicBundle bundle = make_bundle(
      {{"top.vodur_sch", schematic("R", label("label", "A{slash}B", 0, 0, "l1") + label("label", "A/B", 10, 0, "l2") +
                                            label("label", "A/B", 20, 0, "l3") +
                                            label("hierarchical_label", "C", 30, 0, "l4") +
                                            label("global_label", "GLOBAL", 40, 0, "l5"))}});
  for (const auto& [limit, fits] : {std::pair{3, false}, {4, true}, {15, true}, {16, true}}) {
    DesignLimits limits = roomy_design_limits();
    limits.max_design_bus_mapping_work_bytes = limit;
    auto inputs = collect(bundle, limits);
    EXPECT_EQ(inputs.has_value(), fits) << limit;
    if (!fits && !inputs) {
      EXPECT_EQ(inputs.error().message, "design bus mapping work bytes exceed their limit");
      EXPECT_EQ(inputs.error().source_path, "top.vodur_sch");
    }
  }
}

// A bus in a sheet placed twice: each placement maps the members to its own
// subgraphs, the tapped wire's label first and a label elsewhere next, and
// charges the mapping work of its own labels, "A{slash}B" and "A/B" once.
TEST(DesignInputs, EachPlacementMapsTheMembersOfItsBus) {
  const SchematicBundle bundle = bundle_placing_twice(
      bus(0, 0, 50, 0) + label("label", "D[0..1]", 40, 0, "bl") + "(bus_entry (at 10 0) (size 0 10) (uuid \"be\"))\n" +
      wire(10, 10, 30, 10) + label("label", "D0", 30, 10, "t0") + resistor("R1", 0, 30) +
      label("label", "D1", 0, 30, "l1") + label("label", "A{slash}B", 10, 30, "l2") + label("label", "A/B", 0, 60, "l3"));
  // Labels 7 + 2 + 2 + 3 bytes, the members 2 + 2 kept, then one more name
  // looked up at a time.
  for (const auto& [limit, fits] : {std::pair{19, false}, {20, true}}) {
    DesignLimits limits = roomy_design_limits();
    limits.max_design_bus_mapping_work_bytes = limit;
    auto inputs = collect(bundle, limits);
    ASSERT_EQ(inputs.has_value(), fits) << limit;
    if (!fits) {
      EXPECT_EQ(inputs.error().message, "design bus mapping work bytes exceed their limit");
      EXPECT_EQ(inputs.error().source_path, "child.vodur_sch");
      continue;
    }
    ASSERT_EQ(inputs->records.size(), 3u);
    for (std::size_t r : {1, 2}) {
      const ConnectivityRecord& record = inputs->records[r];
      const auto subgraph_at = [&](SchematicPoint p) -> std::optional<std::uint64_t> {
        const auto at = record.point_subgraphs->find(p);
        if (at == record.point_subgraphs->end()) return std::nullopt;
        return at->second;
      };
      ASSERT_EQ(record.bus_member_subgraphs->size(), 1u);
      EXPECT_EQ((*record.bus_member_subgraphs)[0],
                (std::vector<std::optional<std::uint64_t>>{subgraph_at({100000, 100000}), subgraph_at({0, 300000})}));
      EXPECT_TRUE((*record.bus_member_subgraphs)[0][0] && (*record.bus_member_subgraphs)[0][1]);
    }
  }
}

// A label on a wire tapped off a bus is looked up by its unescaped name,
// whichever way its text writes the slashes: the labels D[0..1] and A/B/C
// (7 + 5 bytes) and the members D0 and D1 (2 + 2) are kept, then A/B/C is
// looked up at the tap.
TEST(DesignInputs, ATappedLabelIsLookedUpByItsUnescapedName) {
  for (const char* text : {"A/B/C", "A{slash}B{slash}C"}) {
    const SchematicBundle bundle = make_bundle(
        {{"top.vodur_sch",
          sheet_file("R", bus(0, 0, 50, 0) + label("label", "D[0..1]", 40, 0, "bl") +
                              "(bus_entry (at 10 0) (size 0 10) (uuid \"be\"))\n" + wire(10, 10, 30, 10) +
                              label("label", text, 30, 10, "t"))}});
    for (const auto& [limit, fits] : {std::pair{20, false}, {21, true}}) {
      DesignLimits limits = roomy_design_limits();
      limits.max_design_bus_mapping_work_bytes = limit;
      auto inputs = collect(bundle, limits);
      ASSERT_EQ(inputs.has_value(), fits) << text << " " << limit;
      if (!fits) {
        EXPECT_EQ(inputs.error().message, "design bus mapping work bytes exceed their limit");
        EXPECT_EQ(inputs.error().source_path, "top.vodur_sch");
      }
    }
  }
}

TEST(BusMemberMapping, TapsFirstThenLabelsAnywhere) {
  // Subgraph 0 at the tap carries local label "A/B" and hierarchical "C";
  // subgraph 1 elsewhere carries labels "A/B" and "C".
  std::vector<WireSubgraph> wires(2);
  const NetDriver first[] = {driver("A/B", kLocalLabelDriver), driver("C", kHierarchicalLabelDriver)};
  const NetDriver second[] = {driver("A/B", kLocalLabelDriver), driver("C", kLocalLabelDriver)};
  wires[0].set_drivers(first);
  wires[1].set_drivers(second);
  const PointIndexMap points{{{5, 5}, 0}};
  const LabelNameMap labels{{"A/B", 1}, {"C", 1}};
  BusSubgraph bus;
  bus.taps = {{5, 5}, {9, 9}};
  BusMemberTable table;
  for (const char* member : {"A{slash}B", "A/B", "C", "D"}) bus.members.push_back(table.plain_member(member));
  DesignLimits limits = roomy_design_limits();
  auto mapped = expand_design_bus_members(wires, points, labels, "s.vodur_sch", 4, limits, {bus}, table);
  ASSERT_TRUE(mapped) << mapped.error().display();
  using Entries = std::vector<std::optional<std::uint64_t>>;
  // The tap sets the first member of its name only; hierarchical labels
  // count only through the label pass.
  EXPECT_EQ((*mapped)[0], (Entries{0, 1, 1, std::nullopt}));

  // Work: 4 for the label map, then "A/B", "C" and "D" kept (9); every name
  // looked up afterwards must fit on top of that without being kept.
  limits.max_design_bus_mapping_work_bytes = 12;
  EXPECT_TRUE(expand_design_bus_members(wires, points, labels, "s.vodur_sch", 4, limits, {bus}, table));
  limits.max_design_bus_mapping_work_bytes = 11;
  auto over = expand_design_bus_members(wires, points, labels, "s.vodur_sch", 4, limits, {bus}, table);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "design bus mapping work bytes exceed their limit");
  EXPECT_EQ(over.error().source_path, "s.vodur_sch");
}

}  // namespace
}  // namespace sarvel

namespace sarvel {
namespace {

using namespace sarvel::testing;

// A placed symbol of `lib_id` whose reference in placement S<i> of the
// root R is references[i].
std::string placed_in_each(const std::string& lib_id, const std::string& uuid, int x, int y,
                           const std::vector<std::string>& references) {
  std::string text = "(symbol (lib_id \"" + lib_id + "\") " + at(x, y) + " (unit 1) (uuid \"" + uuid +
                     "\") (property \"Reference\" \"" + references.front() + "\") (instances (project \"p\"";
  for (std::size_t i = 0; i < references.size(); ++i) {
    text += " (path \"/R/S" + std::to_string(i) + "\" (reference \"" + references[i] + "\") (unit 1))";
  }
  return text + ")))\n";
}

// Once the last occurrence of a sheet is connected, its placed symbols
// that no occurrence lists as a component go, the "#" parts and the power
// symbols, and what the pin records view of them stays: every net, with
// the references and the power names of its pins, is the one the symbols
// kept in place give, and each sheet keeps its components in order. The
// leaf is placed twice: its symbols stay until the second placement.
TEST(DesignInputs, ASheetsHashSymbolsGoOnceItsLastOccurrenceIsConnected) {
  const std::string leaf = resistor("R1", 0, 0) + part("Dev:R", "#H1", 10, 0) + part("Dev:R", "#H2", 40, 40) +
                           part("power:GND", "#PWR01", 20, 0, "GND") +
                           placed_in_each("Dev:R", "u-kind", 50, 0, {"#X1", "R9"}) +
                           placed_in_each("Dev:R", "u-hash", 70, 0, {"#X2"}) + wire(60, 0, 70, 0);
  // A sheet of "#" parts alone keeps none of its symbols.
  const std::string hashes = part("Dev:R", "#H5", 0, 0) + part("power:GND", "#PWR03", 10, 0, "GND");
  const std::string root = placed_sheet("S0", "A", "leaf.vodur_sch", {}) +
                           placed_sheet("S1", "B", "leaf.vodur_sch", {}) +
                           placed_sheet("S2", "C", "hashes.vodur_sch", {}) + resistor("R5", 0, 50) +
                           part("power:GND", "#PWR02", 10, 50, "GND");
  const std::vector<FixtureFile> files = {{"top.vodur_sch", sheet_file("R", root)},
                                          {"leaf.vodur_sch", sheet_file("L", leaf)},
                                          {"hashes.vodur_sch", sheet_file("H", hashes)}};
  const SchematicBundle kept = make_bundle(files);
  SchematicBundle released = make_bundle(files);
  auto kept_inputs = collect(kept);
  ASSERT_TRUE(kept_inputs) << kept_inputs.error().display();
  auto released_inputs = collect_design_inputs_releasing_labels(released, 1, 65, 0, roomy_design_limits());
  ASSERT_TRUE(released_inputs) << released_inputs.error().display();
  auto kept_design = build_schematic_design(std::move(*kept_inputs));
  auto released_design = build_schematic_design(std::move(*released_inputs));
  ASSERT_TRUE(kept_design && released_design);
  // The nets, then the name of each subgraph that makes none.
  const auto answer = [](const SchematicDesign& design) {
    std::vector<std::string> out = dump_nets(design);
    std::string buffer;
    for (const ConnectivityRecord& record : design.occurrence_records) {
      for (std::size_t s = 0; s < record.wire_subgraphs.size(); ++s) {
        const auto name = design.unrouted_net_names.find({record.occurrence_number, s}, buffer);
        if (name) out.push_back(std::to_string(record.occurrence_number) + " " + std::string(*name));
      }
    }
    return out;
  };
  const std::vector<std::string> nets = answer(*kept_design);
  EXPECT_EQ(answer(*released_design), nets);
  for (const char* line : {"1 GND k2 r6 | R5/2 | o1234", "2 unconnected-(#H2-Pad1)", "3 unconnected-(#X2-Pad2)",
                           "4 unconnected-(#H5-Pad1)"}) {
    EXPECT_TRUE(std::ranges::find(nets, line) != nets.end()) << line << " in " << ::testing::PrintToString(nets);
  }

  const auto references = [](const SchematicSource& sheet) {
    std::vector<std::string> out;
    for (const PlacedSymbol& symbol : sheet.placed_symbols) out.emplace_back(symbol.designator());
    return out;
  };
  const auto sheet_of = [](const SchematicBundle& bundle, std::string_view path) -> const SchematicSource& {
    return *std::ranges::find(bundle.schematics, path, &SchematicSource::path);
  };
  EXPECT_EQ(references(sheet_of(kept, "top.vodur_sch")), (std::vector<std::string>{"R5", "#PWR02"}));
  EXPECT_EQ(references(sheet_of(released, "top.vodur_sch")), (std::vector<std::string>{"R5"}));
  EXPECT_EQ(references(sheet_of(released, "leaf.vodur_sch")), (std::vector<std::string>{"R1", "#X1"}));
  EXPECT_TRUE(sheet_of(released, "hashes.vodur_sch").placed_symbols.empty());
}

}  // namespace
}  // namespace sarvel
