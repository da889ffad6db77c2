// A small but complete design: a root with a power sheet and one io sheet
// placed twice, buses with entries, power symbols, labels, a project with
// settings and older legacy instance records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bundle_fixture.h"
#include "core/schematic_bundle/occurrence_paths.h"
#include "core/schematic_bundle_indexes/occurrence_definitions.h"

namespace sarvel {
namespace {

// The root places power.vodur_sch once as U1 and io/io.vodur_sch twice as U2 and U3, and only U3
// is marked dnp. Its symbol_instances list gives the regulator its reference through the path
// "/U1/reg1", which leaves out the root's uuid, unlike the "/R" paths of the instances records.
// The raw string ends at the first closing parenthesis directly followed by a quote, so no quoted
// value in these fixtures may end in a parenthesis.
const char* const kRoot = R"((vodur_sch (version 40000001) (generator "vodur") (generator_version "1")
  (uuid "R")
  (paper "A4")
  (title_block (title "Demo board") (rev "B"))
  (lib_symbols)
  (sheet (at 20 20) (size 30 20) (fields_autoplaced yes)
    (stroke (width 0.1524) (type solid)) (fill (color 0 0 0 0.0))
    (uuid "U1")
    (property "Sheetname" "Power" (at 20 19 0))
    (property "Sheetfile" "power.vodur_sch" (at 20 41 0))
    (pin "VOUT" output (at 50 25 0) (uuid "U1-vout") (effects (font (size 1.27 1.27))))
    (instances (project "demo" (path "/R" (page "2")))))
  (sheet (at 80 20) (size 30 20)
    (uuid "U2")
    (property "Sheetname" "IO A")
    (property "Sheetfile" "io/io.vodur_sch")
    (pin "VIN" input (at 80 25 180) (uuid "U2-vin"))
    (instances (project "demo" (path "/R" (page "3")))))
  (sheet (at 80 60) (size 30 20)
    (uuid "U3")
    (property "Sheetname" "IO B")
    (property "Sheetfile" "io/io.vodur_sch")
    (dnp yes)
    (pin "VIN" input (at 80 65 180) (uuid "U3-vin"))
    (instances (project "demo" (path "/R" (page "4")))))
  (wire (pts (xy 50 25) (xy 80 25)) (stroke (width 0) (type default)) (uuid "w1"))
  (wire (pts (xy 65 25) (xy 65 65) (xy 80 65)) (uuid "w2"))
  (junction (at 65 25) (diameter 0) (color 0 0 0 0) (uuid "j1"))
  (sheet_instances (path "/" (page "1")))
  (symbol_instances
    (path "/U1/reg1" (reference "U5") (unit 1) (value "Reg_Adj") (footprint "Sarvel_Power:Tab_3"))
    (path "/" (reference "X0") (unit 1)))
)
)";

// The placed regulator has the reference "U?" and no instances record, so a real reference can
// come only from the root's legacy list. The library lists its pins as 3, 2, 1 and the placed
// symbol as 1, 2, 3, which lets a test tell the two orders apart. The label VOUT at 107.62 sits on
// the end of pin 2, at 100 + 7.62.
const char* const kPower = R"((vodur_sch (version 40000001) (generator "vodur")
  (uuid "P")
  (lib_symbols
    (symbol "Sarvel_Power:Reg_Adj" (pin_names (offset 0.254)) (in_bom yes) (on_board yes)
      (property "Reference" "U" (at 0 5 0))
      (property "Value" "Reg_Adj" (at 0 -5 0))
      (symbol "Reg_Adj_0_1" (rectangle (start -5 2) (end 5 -2) (stroke (width 0.254)) (fill (type background))))
      (symbol "Reg_Adj_1_1"
        (pin power_in line (at -7.62 0 0) (length 2.54) (name "VI" (effects (font (size 1.27 1.27)))) (number "3"))
        (pin power_out line (at 7.62 0 180) (length 2.54) (name "VO") (number "2"))
        (pin input line (at 0 -5.08 90) (length 2.54) (name "ADJ") (number "1")))))
  (symbol (lib_id "Sarvel_Power:Reg_Adj") (at 100 50 0) (unit 1) (in_bom yes) (on_board yes) (dnp no)
    (uuid "reg1")
    (property "Reference" "U?" (at 100 45 0))
    (property "Value" "Reg_Adj" (at 100 55 0))
    (pin "1" (uuid "reg1-1")) (pin "2" (uuid "reg1-2")) (pin "3" (uuid "reg1-3")))
  (hierarchical_label "VOUT" (shape output) (at 107.62 50 0) (effects (font (size 1.27 1.27))) (uuid "hl1"))
  (wire (pts (xy 107.62 50) (xy 110 50)) (uuid "pw1"))
)
)";

// Both symbols carry one instances record for each placement, under "/R/U2" and "/R/U3", so the
// same file must yield different references. Their Reference properties match the first placement
// only. The labels D0 and D1 sit on the far ends of the bus entries: 30 + 2.54 = 32.54 and 20 +
// 2.54 = 22.54 for D0. The GND pin is hidden and has length 0.
const char* const kIo = R"((vodur_sch (version 40000001) (generator "vodur")
  (uuid "I")
  (lib_symbols
    (symbol "power:GND" (power) (pin_names (offset 0)) (in_bom yes) (on_board yes)
      (property "Reference" "#PWR" (at 0 -6.35 0))
      (property "Value" "GND" (at 0 -3.81 0))
      (symbol "GND_0_1" (polyline (pts (xy 0 0) (xy 0 -1.27))))
      (symbol "GND_1_1" (pin power_in line (at 0 0 270) (length 0) hide (name "GND") (number "1"))))
    (symbol "Device:R" (pin_numbers hide) (pin_names (offset 0))
      (property "Reference" "R" (at 2 0 90))
      (symbol "R_1_1"
        (pin passive line (at 0 3.81 270) (length 1.27) (name "~") (number "1"))
        (pin passive line (at 0 -3.81 90) (length 1.27) (name "~") (number "2")))))
  (bus (pts (xy 20 20) (xy 60 20)) (stroke (width 0) (type default)) (uuid "b1"))
  (bus_entry (at 30 20) (size 2.54 2.54) (stroke (width 0)) (uuid "be1"))
  (bus_entry (at 40 20) (size 2.54 2.54) (uuid "be2"))
  (label "D[0..1]" (at 25 20 0) (effects (font (size 1.27 1.27))) (uuid "lb"))
  (label "D0" (at 32.54 22.54 0) (uuid "l0"))
  (label "D1" (at 42.54 22.54 0) (uuid "l1"))
  (global_label "SDA" (shape bidirectional) (at 70 40 0) (uuid "g1"))
  (hierarchical_label "VIN" (shape input) (at 10 50 180) (uuid "h1"))
  (no_connect (at 90 90) (uuid "nc1"))
  (symbol (lib_id "power:GND") (at 50 70 0) (unit 1) (uuid "gnd1")
    (property "Reference" "#PWR01" (at 50 76 0))
    (property "Value" "GND" (at 50 74 0))
    (pin "1" (uuid "gnd1-1"))
    (instances (project "demo" (path "/R/U2" (reference "#PWR01") (unit 1)) (path "/R/U3" (reference "#PWR02") (unit 1)))))
  (symbol (lib_id "Device:R") (at 50 50 90) (unit 1) (uuid "r1")
    (property "Reference" "R10" (at 52 50 90))
    (property "Value" "10k" (at 48 50 90))
    (pin "1" (uuid "r1-1")) (pin "2" (uuid "r1-2"))
    (instances (project "demo" (path "/R/U2" (reference "R10") (unit 1)) (path "/R/U3" (reference "R11") (unit 1)))))
)
)";

// The alias and the two subpart numbers are read back from the bundle's settings in the first
// test, so a change here needs the same change there.
const char* const kProject = R"({
  "meta": {"filename": "demo.vodur_pro", "version": 1},
  "schematic": {"bus_aliases": {"I2C": ["SDA", "SCL"]}, "subpart_first_id": 97, "subpart_id_separator": 46},
  "net_settings": {"classes": [{"name": "Default"}]}
})";

// The first argument names the root and the last one the project file. The paths must match what
// the sheets resolve to: the root has no directory, so "io/io.vodur_sch" is both the Sheetfile
// text and the source path. The project and the symbol table state their kind, as they are not to
// be parsed as schematics.
SourceBundle realistic_sources() {
  return testing::make_sources("top.vodur_sch",
                               {{"top.vodur_sch", kRoot},
                                {"power.vodur_sch", kPower},
                                {"io/io.vodur_sch", kIo},
                                {"demo.vodur_pro", kProject, SourceKind::Project},
                                {"sym-lib-table", "(sym_lib_table)", SourceKind::SymbolTable}},
                               "demo.vodur_pro");
}

TEST(RealisticBundleTest, ParsesWalksAndFinishes) {
  // The sources are kept in a variable because the digest is computed from them again at the end
  // and must equal the one the build stored.
  const SourceBundle sources = realistic_sources();
  auto bundle = testing::build(sources);
  ASSERT_TRUE(bundle.has_value()) << bundle.error().display();

  // Only three of the five sources are schematics. They are ordered by path after the root, so io
  // comes before power here, while the walk meets Power first.
  ASSERT_EQ(bundle->schematics.size(), 3u);
  EXPECT_EQ(bundle->schematics[0].path, "top.vodur_sch");
  EXPECT_EQ(bundle->schematics[1].path, "io/io.vodur_sch");
  EXPECT_EQ(bundle->schematics[2].path, "power.vodur_sch");
  const SchematicSource& io = bundle->schematics[1];
  EXPECT_EQ(io.buses.size(), 1u);
  EXPECT_EQ(io.bus_entries.size(), 2u);
  // All label kinds share one list: three local labels, one global and one hierarchical.
  EXPECT_EQ(io.labels.size(), 5u);
  EXPECT_EQ(io.placed_symbols.size(), 2u);

  struct Row {
    std::optional<std::uint64_t> parent, sheet_index;
    std::string definition, name, instance_path, uuid_path, name_path;
    bool dnp;
  };
  // Parents are ids and sheet indices count from 0, so the three children all have parent 1 and
  // the indices 0 to 2. Only "IO B" is dnp, through the flag on its sheet; "IO A" uses the same
  // definition and stays unmarked.
  const std::vector<Row> expected = {
      {std::nullopt, std::nullopt, "top.vodur_sch", "root", "/R", "/", "/", false},
      {1, 0, "power.vodur_sch", "Power", "/R/U1", "/U1/", "/Power/", false},
      {1, 1, "io/io.vodur_sch", "IO A", "/R/U2", "/U2/", "/IO A/", false},
      {1, 2, "io/io.vodur_sch", "IO B", "/R/U3", "/U3/", "/IO B/", true},
  };
  ASSERT_EQ(bundle->occurrences.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const HierarchyOccurrence& o = bundle->occurrences[i];
    EXPECT_EQ(o.id, i + 1);
    EXPECT_EQ(o.parent, expected[i].parent);
    EXPECT_EQ(o.sheet_index, expected[i].sheet_index);
    EXPECT_EQ(occurrence_definition_path(*bundle, o), expected[i].definition);
    EXPECT_EQ(occurrence_name(*bundle, o), expected[i].name);
    EXPECT_EQ(occurrence_instance_path(*bundle, o), expected[i].instance_path);
    EXPECT_EQ(occurrence_uuid_path(*bundle, o), expected[i].uuid_path);
    EXPECT_EQ(occurrence_name_path(*bundle, o), expected[i].name_path);
    EXPECT_EQ(o.dnp, expected[i].dnp);
  }

  EXPECT_EQ(bundle->project_name, "demo");
  EXPECT_EQ(bundle->design_file_name, "demo.vodur_pro");
  EXPECT_EQ(bundle->design_directory, "");
  EXPECT_EQ(bundle->settings.subpart_first_id, 97u);
  EXPECT_EQ(bundle->settings.subpart_id_separator, 46u);
  ASSERT_EQ(bundle->settings.bus_aliases.size(), 1u);
  EXPECT_EQ(bundle->settings.bus_aliases[0].name, "I2C");
  EXPECT_EQ(bundle->settings.bus_aliases[0].members, (std::vector<std::string>{"SDA", "SCL"}));
  EXPECT_EQ(bundle->digest, digest_source_bundle(sources));
  // "/" gives the empty key and is not indexed.
  EXPECT_EQ(bundle->legacy_instance_index.size(), 1u);
  // The key is the uuid path "/U1/" of the occurrence followed by the symbol's uuid "reg1". The
  // record it finds is the first in the root's list, and the root is schematics[0].
  EXPECT_EQ(bundle->legacy_instance_index.find("/U1/reg1", bundle->schematics),
            (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
  // One check covers all three times, since a sum of values that cannot be negative is zero only
  // when each of them is.
  EXPECT_EQ(bundle->parse_nanos + bundle->walk_nanos + bundle->finish_nanos, 0u);
}

// Looks at the same definitions through different occurrences: references, the dnp flag and
// terminals must belong to the placement asked for, not to the shared file.
TEST(RealisticBundleTest, SymbolsResolvePerOccurrence) {
  auto bundle = testing::build(realistic_sources());
  ASSERT_TRUE(bundle.has_value()) << bundle.error().display();

  // The 2 is an occurrence id, not an index: it means Power, which is occurrences[1].
  auto power = find_occurrence_definition(*bundle, 2, std::nullopt);
  ASSERT_TRUE(power.has_value()) << power.error().display();
  ASSERT_EQ(power->size(), 1u);
  EXPECT_EQ((*power)[0].reference, "U5");  // from the root's legacy record
  EXPECT_EQ((*power)[0].value, "Reg_Adj");

  struct Expect {
    std::uint64_t occurrence;
    std::string gnd, resistor;
    bool dnp;
  };
  // Ids 3 and 4 are the two placements of the io file. Everything but the references and the dnp
  // flag must be equal for both.
  for (const Expect& e : {Expect{3, "#PWR01", "R10", false}, Expect{4, "#PWR02", "R11", true}}) {
    SCOPED_TRACE(e.occurrence);
    auto symbols = find_occurrence_definition(*bundle, e.occurrence, std::nullopt);
    ASSERT_TRUE(symbols.has_value()) << symbols.error().display();
    ASSERT_EQ(symbols->size(), 2u);
    // Symbols come in the order of the file, the ground symbol before the resistor.
    EXPECT_EQ((*symbols)[0].reference, e.gnd);
    EXPECT_EQ((*symbols)[1].reference, e.resistor);
    EXPECT_EQ((*symbols)[1].value, "10k");
    // The resistor states no dnp itself, so the true value for occurrence 4 comes from the sheet
    // U3.
    EXPECT_EQ((*symbols)[1].dnp, e.dnp);

    auto terminals = place_symbol_terminals(*bundle, e.occurrence);
    ASSERT_TRUE(terminals.has_value()) << terminals.error().display();
    // One terminal for the ground pin and two for the resistor, in symbol order.
    ASSERT_EQ(terminals->size(), 3u);
    const SymbolTerminal& gnd = (*terminals)[0];
    EXPECT_EQ(gnd.reference, e.gnd);
    EXPECT_EQ(gnd.pin_name(), "GND");
    // A hidden pin still gets a terminal with a position; it is only reported as not drawn.
    EXPECT_TRUE(gnd.hidden());
    EXPECT_FALSE(gnd.drawn);
    // Coordinates are integers with 10000 units to one unit in the file, so 50 becomes 500000. The
    // pin lies at the origin of its symbol, which leaves the terminal exactly on the placement
    // point (50, 70).
    EXPECT_EQ(gnd.x, 500000);
    EXPECT_EQ(gnd.y, 700000);
    // The resistor is turned by 90 degrees: library (0, 3.81) lands at (50 - 3.81, 50).
    const SymbolTerminal& r1 = (*terminals)[1];
    EXPECT_EQ(r1.pin_number(), "1");
    // 3.81 in the file is 38100 units, so x is 461900. The turn moves the whole offset from y to
    // x, which is why y stays at the symbol's 500000.
    EXPECT_EQ(r1.x, 500000 - 38100);
    EXPECT_EQ(r1.y, 500000);
    EXPECT_TRUE(r1.drawn);
  }

  auto regulator = place_symbol_terminals(*bundle, 2);
  ASSERT_TRUE(regulator.has_value()) << regulator.error().display();
  ASSERT_EQ(regulator->size(), 3u);
  // Terminals follow the pin order of the library symbol, where 3 comes first, and not the 1, 2, 3
  // of the placed symbol.
  EXPECT_EQ((*regulator)[0].pin_number(), "3");
  EXPECT_EQ((*regulator)[0].reference, "U5");
  // The regulator is not turned, so the library offset of -7.62 applies to x directly: 100 - 7.62
  // = 92.38, or 923800 units.
  EXPECT_EQ((*regulator)[0].x, 1000000 - 76200);
}

}  // namespace
}  // namespace sarvel
