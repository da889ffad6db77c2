// One whole sheet as an editor writes it, read into every record.
#include <gtest/gtest.h>

#include "schematic_fixture.h"

namespace sarvel {
namespace {

using testing::parse;
using testing::value_of;

// Parses one complete sheet and compares the resulting records with the values written in the
// text. The text goes through parse and value_of into one source object, and the connectivity
// points are then indexed from that object. The checks address records by position, so inserting a
// symbol, wire or label ahead of another one shifts the later indices. The text is a raw string
// that ends at the first closing parenthesis followed directly by a quote, so that pair cannot
// appear inside it. A second test checks how an error is displayed.
constexpr std::string_view kSheet = R"(# a comment line
(vodur_sch
  (version 40000001)
  (generator "sarvel_test")
  (generator_version "1")
  (uuid "3f1c2d6e-0000-4000-8000-000000000001")
  (paper "A4")
  (title_block
    (title "Power board")
    (date "2026-03-01")
    (rev "C")
    (company "Sarvel")
    (comment 1 "first")
    (comment 2 "second")
  )
  (lib_symbols
    (symbol "Device:R"
      (pin_numbers (hide yes))
      (pin_names (offset 0))
      (exclude_from_sim no) (in_bom yes) (on_board yes)
      (property "Reference" "R" (at 2.032 0 90) (effects (font (size 1.27 1.27))))
      (property "Value" "R" (at 0 0 90) (effects (font (size 1.27 1.27))))
      (symbol "R_0_1"
        (rectangle (start -1.016 -2.54) (end 1.016 2.54) (stroke (width 0.254) (type default)) (fill (type none)))
      )
      (symbol "R_1_1"
        (pin passive line (at 0 3.81 270) (length 1.27)
          (name "~" (effects (font (size 1.27 1.27))))
          (number "1" (effects (font (size 1.27 1.27)))))
        (pin passive line (at 0 -3.81 90) (length 1.27)
          (name "~" (effects (font (size 1.27 1.27))))
          (number "2" (effects (font (size 1.27 1.27)))))
      )
    )
    (symbol "Sarvel_Jumper:Bridge_3"
      (duplicate_pin_numbers_are_jumpers no)
      (jumper_pin_groups ("1" "2") ("2" "3"))
      (symbol "Bridge_3_1_1"
        (pin passive line (at -3.81 0 0) (length 1.27) (name "A") (number "1"))
        (pin passive line (at 0 -3.81 90) (length 1.27) (name "C") (number "2"))
        (pin passive line (at 3.81 0 180) (length 1.27) (name "B") (number "3"))
      )
    )
    (symbol "power:GND"
      (power global)
      (pin_names (offset 0) hide)
      (property "Reference" "#PWR" (at 0 -6.35 0))
      (property "Value" "GND" (at 0 -3.81 0))
      (symbol "GND_0_1"
        (polyline (pts (xy 0 0) (xy 0 -1.27)) (stroke (width 0) (type default)) (fill (type none))))
      (symbol "GND_1_1"
        (pin power_in line (at 0 0 270) (length 0) hide (name "GND" (effects (font (size 1.27 1.27)))) (number "1")))
    )
    (symbol "Local:R_Mini" (extends "Device:R"))
  )
  (junction (at 50.8 50.8) (diameter 0) (color 0 0 0 0) (uuid "j-1"))
  (no_connect (at 76.2 25.4) (uuid "nc-1"))
  (bus_entry (at 60.96 40.64) (size 2.54 2.54) (stroke (width 0) (type default)) (uuid "be-1"))
  (bus_entry (at 60.96 43.18) (size 2.54 2.54) (stroke (width 0) (type default)) (uuid "be-2"))
  (wire (pts (xy 38.1 50.8) (xy 50.8 50.8)) (stroke (width 0) (type default)) (uuid "w-1"))
  (wire (pts (xy 50.8 50.8) (xy 50.8 63.5)) (stroke (width 0) (type default)) (uuid "w-2"))
  (wire (pts (xy 63.5 43.18) (xy 71.12 43.18)) (stroke (width 0) (type default)) (uuid "w-3"))
  (bus (pts (xy 60.96 35.56) (xy 60.96 48.26)) (stroke (width 0) (type default)) (uuid "b-1"))
  (bus_alias "ADDR" (members "A0" "A1"))
  (label "D[0..1]" (at 60.96 35.56 0) (fields_autoplaced yes) (effects (font (size 1.27 1.27))) (uuid "l-1"))
  (global_label "VBUS" (shape input) (at 38.1 50.8 180) (fields_autoplaced yes)
    (effects (font (size 1.27 1.27)) (justify right)) (uuid "gl-1")
    (property "Crossref" "${SHEET_REFS}" (at 0 0 0) (effects (font (size 1.27 1.27)) (hide yes))))
  (hierarchical_label "EN" (shape output) (at 71.12 43.18 0) (effects (font (size 1.27 1.27))) (uuid "hl-1"))
  (symbol (lib_id "Device:R") (at 50.8 71.12 0) (unit 1)
    (exclude_from_sim no) (in_bom yes) (on_board yes) (dnp no) (fields_autoplaced yes)
    (uuid "sym-r1")
    (property "Reference" "R1" (at 53.34 69.85 0) (effects (font (size 1.27 1.27)) (justify left)))
    (property "Value" "10k" (at 53.34 72.39 0) (effects (font (size 1.27 1.27)) (justify left)))
    (property "Footprint" "Sarvel_Passive:R_1608" (at 50.8 71.12 0) (effects (font (size 1.27 1.27)) (hide yes)))
    (pin "1" (uuid "pin-r1-1"))
    (pin "2" (uuid "pin-r1-2"))
    (instances
      (project "power"
        (path "/3f1c2d6e-0000-4000-8000-000000000001"
          (reference "R1") (unit 1)
          (variant (name "LowCost") (dnp yes) (field (name "Value") (value "12k")))))))
  (symbol (lib_id "power:GND") (at 50.8 78.74 0) (unit 1) (in_bom yes) (on_board yes) (dnp no)
    (uuid "sym-gnd")
    (property "Reference" "#PWR01" (at 50.8 85.09 0) (effects (font (size 1.27 1.27)) (hide yes)))
    (property "Value" "GND" (at 50.8 82.55 0) (effects (font (size 1.27 1.27))))
    (pin "1" (uuid "pin-gnd-1"))
    (instances (project "power" (path "/3f1c2d6e-0000-4000-8000-000000000001" (reference "#PWR01") (unit 1)))))
  (symbol (lib_id "Sarvel_Jumper:Bridge_3") (at 88.9 50.8 90) (mirror y) (unit 1) (uuid "sym-jp1")
    (property "Reference" "JP1" (at 0 0 0))
    (pin "1" (uuid "pin-jp-1")) (pin "2" (uuid "pin-jp-2") (alternate "C")) (pin "3" (uuid "pin-jp-3")))
  (sheet (at 101.6 25.4) (size 25.4 20.32) (fields_autoplaced yes)
    (stroke (width 0.1524) (type solid)) (fill (color 0 0 0 0.0000))
    (uuid "sheet-reg")
    (property "Sheetname" "Regulator" (at 101.6 24.6884 0) (effects (font (size 1.27 1.27)) (justify left bottom)))
    (property "Sheetfile" "regulator.vodur_sch" (at 101.6 46.3046 0) (effects (font (size 1.27 1.27)) (justify left top)))
    (pin "VIN" input (at 101.6 30.48 180) (uuid "sp-vin") (effects (font (size 1.27 1.27)) (justify left)))
    (pin "VOUT" output (at 127 30.48 0) (uuid "sp-vout") (effects (font (size 1.27 1.27)) (justify right)))
    (pin "EN" bidirectional (at 101.6 35.56 180) (effects (font (size 1.27 1.27)) (justify left)))
    (instances (project "power" (path "/3f1c2d6e-0000-4000-8000-000000000001" (page "2")))))
  (sheet_instances (path "/" (page "1")))
  (symbol_instances
    (path "/sym-r1" (reference "R1") (unit 1) (value "10k") (footprint "Sarvel_Passive:R_1608"))
    (path "/sym-gnd" (reference "#PWR01") (unit 1) (value "GND") (footprint "")))
  (font_pack no)
)
)";

// ASSERT leaves the test at once and comes before indexing that a wrong size would send past the
// end. EXPECT goes on, so one run can report several mismatches.
TEST(RealisticSheet, ReadsEveryRecord) {
  // value_of records a failed parse and hands back a default source, so the test runs on until an
  // ASSERT fails.
  const auto source = value_of(parse(kSheet));

  // The version is written as a bare number but kept as text, so it is compared with a string.
  EXPECT_EQ(source.version, "40000001");
  EXPECT_EQ(source.generator, "sarvel_test");
  EXPECT_EQ(source.generator_version, "1");
  EXPECT_EQ(source.uuid, "3f1c2d6e-0000-4000-8000-000000000001");

  ASSERT_TRUE(source.title_block.has_value());
  EXPECT_EQ(source.title_block->title, "Power board");
  EXPECT_EQ(source.title_block->rev, "C");
  EXPECT_EQ(source.title_block->comments.size(), 2U);
  // The span start is an offset into the whole text, so the comment line ahead of the root is
  // counted in it. Twelve characters are the opening parenthesis plus the eleven of title_block.
  EXPECT_EQ(kSheet.substr(source.title_block->span.start, 12), "(title_block");

  // Library symbols, their units, pins, jumpers and power scope.
  ASSERT_EQ(source.library_symbols.size(), 4U);
  const LibrarySymbol& r = source.library_symbols[0];
  EXPECT_EQ(r.name, "Device:R");
  EXPECT_TRUE(r.pin_numbers_hidden);
  // The pin_names form of this symbol holds just an offset. Its presence alone must not hide the
  // names.
  EXPECT_FALSE(r.pin_names_hidden);
  ASSERT_EQ(r.units.size(), 2U);
  // The unit and body style come from the two numbers that end the nested symbol's name: R_1_1
  // gives 1 and 1. It stands second because R_0_1, which holds the rectangle, is a unit too.
  EXPECT_EQ(r.units[1].unit, 1);
  EXPECT_EQ(r.units[1].body_style, 1);
  ASSERT_EQ(r.units[1].pins.size(), 2U);
  // Coordinates are integers with 10,000 steps for each unit in the text: -3.81 becomes -38,100.
  // This lets points be compared exactly.
  EXPECT_EQ(r.units[1].pins[1].at, (SchematicPoint{0, -38'100}));
  const LibrarySymbol& jumper = source.library_symbols[1];
  EXPECT_FALSE(jumper.duplicate_pin_numbers_are_jumpers);
  // Each inner list is one group. Pin 2 belongs to both, and the groups stay separate instead of
  // being merged.
  EXPECT_EQ(jumper.extras->jumper_pin_groups, (std::vector<std::vector<std::string>>{{"1", "2"}, {"2", "3"}}));
  // The symbol's own name already ends in a number, which makes the unit name Bridge_3_1_1. It
  // still has to give one unit with three pins.
  ASSERT_EQ(jumper.units.size(), 1U);
  EXPECT_EQ(jumper.units[0].pins.size(), 3U);
  const LibrarySymbol& gnd = source.library_symbols[2];
  EXPECT_TRUE(gnd.is_power);
  EXPECT_EQ(gnd.extras->power_scope, "global");
  // Hiding is written in two ways: a bare hide word here and in the GND pin, and a nested (hide
  // yes) in the resistor's pin_numbers. Both must be recognised.
  EXPECT_TRUE(gnd.pin_names_hidden);
  ASSERT_EQ(gnd.units.size(), 2U);
  const LibraryPin& gnd_pin = gnd.units[1].pins[0];
  EXPECT_EQ(gnd_pin.electrical_type, "power_in");
  EXPECT_TRUE(gnd_pin.hidden);
  EXPECT_TRUE(gnd_pin.length_is_zero);
  // The name after extends is kept as written; the entry it leads to is recorded separately in
  // library_extends.
  EXPECT_EQ(source.library_symbols[3].extras->extends, "Device:R");

  // Lookups of the placed symbols and extends resolution over them.
  ASSERT_EQ(source.placed_symbols.size(), 3U);
  // The library field is the position of the matching entry in library_symbols, found by lib_id.
  // The three placed symbols refer to entries 0, 2 and 1, so numbering them in placement order
  // would not pass.
  EXPECT_EQ(source.placed_symbols[0].library, 0U);
  EXPECT_EQ(source.placed_symbols[1].library, 2U);
  EXPECT_EQ(source.placed_symbols[2].library, 1U);
  ASSERT_EQ(source.library_extends.size(), 4U);
  // Local:R_Mini extends Device:R, so entry 3 resolves to index 0. An entry without extends
  // resolves to itself, as index 2 does on the next line.
  EXPECT_EQ(source.library_extends[3], (LibraryExtendsResolution{true, 0}));
  EXPECT_EQ(source.library_extends[2], (LibraryExtendsResolution{true, 2}));

  // Connectivity objects.
  ASSERT_EQ(source.wires.size(), 3U);
  EXPECT_EQ(source.wires[0].points, (std::vector<SchematicPoint>{{381'000, 508'000}, {508'000, 508'000}}));
  ASSERT_EQ(source.buses.size(), 1U);
  ASSERT_EQ(source.bus_entries.size(), 2U);
  // Just the start is compared here. The size of 2.54 by 2.54 puts the other end at (63.5, 45.72),
  // which matters for the point count further down.
  EXPECT_EQ(source.bus_entries[1].at, (SchematicPoint{609'600, 431'800}));
  ASSERT_EQ(source.junctions.size(), 1U);
  ASSERT_EQ(source.no_connects.size(), 1U);
  // Uuids are plain text to the reader: a short mark such as nc-1 passes without a format check.
  EXPECT_EQ(source.no_connects[0].uuid, "nc-1");
  ASSERT_EQ(source.labels.size(), 3U);
  EXPECT_EQ(source.labels[0].kind, LabelKind::Local);
  EXPECT_EQ(source.labels[0].text, "D[0..1]");
  // A local label has no shape form, and that reads as an empty string, not as an error.
  EXPECT_EQ(source.labels[0].shape, "");
  EXPECT_EQ(source.labels[1].kind, LabelKind::Global);
  EXPECT_EQ(source.labels[1].shape, "input");
  EXPECT_EQ(source.labels[1].at, (SchematicPoint{381'000, 508'000}));
  EXPECT_EQ(source.labels[2].kind, LabelKind::Hierarchical);
  EXPECT_EQ(source.labels[2].shape, "output");
  ASSERT_EQ(source.bus_aliases.size(), 1U);
  EXPECT_EQ(source.bus_aliases[0].members, (std::vector<std::string>{"A0", "A1"}));

  // The two wires through the junction are one group; the bus-entry end
  // (63.5, 43.18) starts the third wire.
  const ConnectivityPointIndex index = value_of(index_connectivity_points(source));
  EXPECT_EQ(index.group_of_point.at({381'000, 508'000}), index.group_of_point.at({508'000, 635'000}));
  EXPECT_EQ(index.group_of_point.at({635'000, 431'800}), index.group_of_point.at({711'200, 431'800}));
  // The first point starts the second bus entry, on the bus; the other is the wire end of the
  // first entry. They would fall into one group if the bus joined its entries and an entry joined
  // its two ends, so this keeps bus and wire apart.
  EXPECT_NE(index.group_of_point.at({609'600, 431'800}), index.group_of_point.at({635'000, 431'800}));
  // There are ten distinct coordinates: five from the wires, as the first two share one, two from
  // the bus, and three more from the bus entries, whose fourth end (63.5, 43.18) is already a wire
  // end. The junction and the three labels lie on points already counted.
  EXPECT_EQ(index.points.size(), 10U);

  // Placed symbols, power symbols included.
  ASSERT_EQ(source.placed_symbols.size(), 3U);
  const PlacedSymbol& r1 = source.placed_symbols[0];
  EXPECT_EQ(r1.lib_id(), "Device:R");
  EXPECT_EQ(r1.uuid(), "sym-r1");
  EXPECT_EQ(r1.position, (SchematicPoint{508'000, 711'200}));
  EXPECT_TRUE(r1.fields_autoplaced);
  ASSERT_EQ(r1.properties.size(), 3U);
  // The footprint property is marked as hidden in the text and is kept all the same, in third
  // place.
  EXPECT_EQ(r1.properties[2].value, "Sarvel_Passive:R_1608");
  ASSERT_EQ(r1.instances.size(), 1U);
  EXPECT_EQ(r1.instances[0].project(), "power");
  // A variant belongs to one project path, not to the symbol as a whole. LowCost sets dnp and
  // gives the value 12k, while the symbol itself is written with dnp no and 10k.
  ASSERT_EQ(r1.instances[0].variants().size(), 1U);
  EXPECT_EQ(r1.instances[0].variants()[0].dnp, true);
  EXPECT_EQ(r1.instances[0].variants()[0].fields[0].value, "12k");
  // The lookup takes both the project name and the full path and answers with the position in
  // instances, here 0.
  EXPECT_EQ(find_project_instance(r1.instance_index(), "power", "/3f1c2d6e-0000-4000-8000-000000000001"),
            InstanceLookup::found(0));
  EXPECT_EQ(source.placed_symbols[1].lib_id(), "power:GND");
  EXPECT_EQ(source.placed_symbols[1].instances[0].reference(), "#PWR01");
  const PlacedSymbol& jp1 = source.placed_symbols[2];
  // 90 has an exact floating-point value, so plain equality is enough.
  EXPECT_EQ(jp1.angle, 90.0);
  EXPECT_EQ(jp1.mirror(), "y");
  // This symbol is written without an instances form, which gives an empty list and no failure.
  EXPECT_TRUE(jp1.instances.empty());
  ASSERT_EQ(jp1.pins.size(), 3U);
  EXPECT_EQ(jp1.pins[1].alternate, "C");

  // The sheet, its pins and page instances.
  ASSERT_EQ(source.sheets.size(), 1U);
  const SchematicSheet& reg = source.sheets[0];
  EXPECT_EQ(reg.uuid, "sheet-reg");
  EXPECT_EQ(reg.name, "Regulator");
  EXPECT_EQ(reg.file, "regulator.vodur_sch");
  ASSERT_EQ(reg.pins.size(), 3U);
  EXPECT_EQ(reg.pins[1].shape, LabelShape::Output);
  // Pin positions are absolute, not relative to the sheet: 127 is the sheet's left edge 101.6 plus
  // its width 25.4.
  EXPECT_EQ(reg.pins[1].at, (SchematicPoint{1'270'000, 304'800}));
  EXPECT_EQ(reg.pins[2].shape, LabelShape::Bidirectional);
  // The EN pin has no uuid form. That is accepted, and the record keeps an empty uuid.
  EXPECT_EQ(reg.pins[2].uuid, "");
  ASSERT_EQ(reg.page_instances.size(), 1U);
  EXPECT_EQ(reg.page_instances[0].page, 2U);
  // This list comes from the sheet_instances form under the root and stays separate from the
  // page_instances held by a sheet.
  ASSERT_EQ(source.sheet_instances.size(), 1U);
  EXPECT_EQ(source.sheet_instances[0].path, "/");

  // Legacy instances.
  ASSERT_EQ(source.legacy_instances.size(), 2U);
  // The entry of the power symbol has an empty footprint, which does not cause it to be dropped.
  EXPECT_EQ(source.legacy_instances[1].reference(), "#PWR01");
  EXPECT_EQ(source.legacy_instances[1].path(), "/sym-gnd");
}

TEST(RealisticSheet, ErrorsCarryThePath) {
  // The parse helper passes a fixed path, so the reader is called directly here to give it another
  // one.
  auto result = parse_schematic_source("(vodur_sch (version))", "lib/power.vodur_sch", testing::fixture_limits());
  ASSERT_FALSE(result.has_value());
  // display joins the kind, the path and the message. The message field alone does not hold the
  // path, which is why expect_failure compares the two separately.
  EXPECT_EQ(result.error().display(), "Schematic in lib/power.vodur_sch: version form is missing its value");
}

}  // namespace
}  // namespace sarvel
