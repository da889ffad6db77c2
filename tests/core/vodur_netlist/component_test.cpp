// Unit slots and pins, unit names, the pin sort key, library identifiers,
// properties and the merge of one group, on hand-built values.
#include "core/vodur_netlist/component_parts.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/vodur_netlist/merge.h"
#include "native/stage_limits.h"

namespace sarvel {
namespace {

// Negating this value overflows a signed 64-bit integer, so it is the one y coordinate whose sort
// key cannot be its true negative. The pin order and sort key cases below both use it.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Starts from a full set of stage limits and replaces just the two under test. The others keep
// their built values, so a case that needs a tight byte or field limit must set it on the returned
// copy.
VodurNetlistLimits limits_with(std::uint64_t max_units, std::uint64_t max_pins) {
  VodurNetlistLimits l = build_stage_limits({4096, 67108864, 268435456, 4096, 268435456}, false).netlist;
  l.max_netlist_component_units = max_units;
  l.max_netlist_component_unit_pins = max_pins;
  return l;
}

// A pin views its texts; these outlive every case.
TextArena& pin_numbers() {
  static TextArena texts;
  return texts;
}

LibraryPin pin(std::string_view number, std::int64_t x, std::int64_t y) {
  LibraryPin p;
  // The number goes through the arena because callers pass temporaries such as std::to_string(i),
  // and a view of one would dangle once the statement ends.
  p.number = pin_numbers().add(number);
  p.at = {x, y};
  return p;
}

LibraryUnit unit(std::int64_t number, std::vector<LibraryPin> pins) {
  LibraryUnit u;
  u.unit = number;
  u.pins = std::move(pins);
  return u;
}

// Slots run from A up to the highest positive unit number, gaps included: units 0 and 2 give A and
// B, and A holds just the common pins of unit 0. With no units at all there is still one empty
// slot A.
TEST(UnitSlots, SlotsCommonPinsAndOrder) {
  struct Case {
    const char* name;
    std::vector<LibraryUnit> units;
    std::vector<NetlistUnit> expected;
  };
  // Pins sort by x, then by the negated y, and equal keys keep their listed order. With a(5,0),
  // b(0,-3), c(0,3) and d(0,3) the keys are (5,0), (0,3), (0,-3) and (0,-3), giving c, d, b, a.
  // Numbers expand after the sort and the first occurrence wins, so in the own-number case "2" at
  // x 0 followed by the common "[1-3]" at x 1 gives 2, 1, 3.
  const Case cases[] = {
      {"no units", {}, {{"A", {}}}},
      {"units 0 and 2", {unit(0, {pin("9", 0, 0)}), unit(2, {pin("1", -1, 0)})}, {{"A", {"9"}}, {"B", {"1", "9"}}}},
      {"negative units ignored", {unit(-1, {pin("7", 0, 0)}), unit(1, {pin("1", 0, 0)})}, {{"A", {"1"}}}},
      {"x ascending, y descending",
       {unit(1, {pin("a", 5, 0), pin("b", 0, -3), pin("c", 0, 3), pin("d", 0, 3)})},
       {{"A", {"c", "d", "b", "a"}}}},
      {"the most negative y wraps onto itself and sorts first",
       {unit(1, {pin("low", 0, -5), pin("min", 0, kMin), pin("high", 0, 5)})},
       {{"A", {"min", "high", "low"}}}},
      {"stacked numbers expand, repeats and empty numbers dropped",
       {unit(1, {pin("[1-3]", 0, 3), pin("2", 0, 2), pin("", 0, 1), pin("1", 0, 0)})},
       {{"A", {"1", "2", "3"}}}},
      {"a common pin at the same place comes first",
       {unit(1, {pin("o", 0, 0), pin("p", 1, 0)}), unit(0, {pin("c", 0, 0)})},
       {{"A", {"c", "o", "p"}}}},
      {"an own number ahead of the common pin that gives it again",
       {unit(0, {pin("[1-3]", 1, 0)}), unit(1, {pin("2", 0, 0)}), unit(2, {pin("2", 2, 0)})},
       {{"A", {"2", "1", "3"}}, {"B", {"1", "2", "3"}}}},
      {"the same number in two units stays in both",
       {unit(1, {pin("1", 0, 0)}), unit(2, {pin("1", 0, 0)})},
       {{"A", {"1"}}, {"B", {"1"}}}},
  };
  for (const Case& c : cases) {
    auto units = build_component_unit_slots(c.units, limits_with(100, 100));
    // This must be an ASSERT, since the next line dereferences the result. The streamed error() is
    // evaluated only when the assertion fails, so it is not read from a success.
    ASSERT_TRUE(units.has_value()) << c.name << ": " << units.error().display();
    EXPECT_EQ(*units, c.expected) << c.name;
  }
}

// Common pins count once for every slot, so three of them over two slots make 6. The cases pair a
// limit that is just met with one that is passed, and fix which error is reported when two apply.
TEST(UnitSlots, LimitsAndTheirOrder) {
  std::vector<LibraryPin> common;
  for (int i = 0; i < 3; ++i) common.push_back(pin(std::to_string(i), 0, i));
  std::vector<LibraryPin> five;
  for (int i = 10; i < 15; ++i) five.push_back(pin(std::to_string(i), 0, i));
  struct Case {
    const char* name;
    std::vector<LibraryUnit> units;
    std::uint64_t max_units, max_pins;
    std::string error;  // empty: success
    // Cases that leave this out get 1000, far more than their numbers need. The two that pass 4
    // make the five bytes of "12345" fail while the one-byte common numbers still fit.
    std::uint64_t max_pin_bytes = 1000;
  };
  // With three common pins and one own pin, each slot counts 4: two slots make 8, and a third
  // makes 12, past 11. In the "[2,2]" pair, "[1-3]" placed first uses 3 of 4 and leaves room for
  // one where two items are needed. Placed second, it needs 3 after the single number 2, and 1 + 3
  // fits.
  const Case cases[] = {
      {"slot count at the limit", {unit(4, {})}, 4, 100, ""},
      {"slot count one past", {unit(5, {})}, 4, 100, "VoDur netlist component unit count"},
      {"pin total at the limit", {unit(0, common), unit(2, {})}, 10, 6, ""},
      {"pin total one past", {unit(0, common), unit(2, {}), unit(1, {pin("x", 0, 0)})}, 10, 6,
       "VoDur netlist component-unit pin count"},
      // A high unit number with common pins is refused without building
      // a quarter of a million slots.
      {"many empty slots", {unit(0, common), unit(250000, {})}, 250000, 250000,
       "VoDur netlist component-unit pin count"},
      // A later unit's own error comes before the total, as when every
      // slot is built first.
      {"per-unit error after the total is passed", {unit(0, common), unit(1000, {pin("12345", 0, 0)})}, 1000, 7,
       "expanded pin bytes exceed their limit", 4},
      {"a unit over the limit alone", {unit(1, five)}, 1, 4, "VoDur netlist component-unit pin count"},
      // Each unit's count is charged whole: own units of 4 pins each fill
      // 8 exactly, and a third one is past it.
      {"own units at the total", {unit(0, common), unit(1, {pin("x", 0, 0)}), unit(2, {pin("y", 0, 0)})}, 10, 8, ""},
      {"own units one past the total",
       {unit(0, common), unit(1, {pin("x", 0, 0)}), unit(2, {pin("y", 0, 0)}), unit(3, {pin("z", 0, 0)})}, 10, 11,
       "VoDur netlist component-unit pin count"},
      // Past the total, a later unit's own error still comes first, also
      // when it has own pins and the total was passed by own units.
      {"own error after own units pass the total",
       {unit(0, common), unit(1, {pin("x", 0, 0)}), unit(2, {pin("y", 0, 0)}), unit(3, {pin("12345", 0, 0)})}, 10, 7,
       "expanded pin bytes exceed their limit", 4},
      // Own numbers ahead of a common pin take room its expansion needs
      // (two items, one number); after it, they need only their own.
      {"own numbers ahead take a common pin's room", {unit(0, {pin("[2,2]", 1, 0)}), unit(1, {pin("[1-3]", 0, 0)})},
       10, 4, "VoDur netlist component-unit pin count"},
      {"the same own pin after the common pin", {unit(0, {pin("[2,2]", 1, 0)}), unit(1, {pin("[1-3]", 2, 0)})}, 10, 4,
       ""},
      {"stacked expansion beyond the remaining pins", {unit(1, {pin("1", 0, 2), pin("[2-9]", 0, 1)})}, 10, 5,
       "VoDur netlist component-unit pin count"},
  };
  for (const Case& c : cases) {
    // The limits are rebuilt for each case so that a small byte limit does not carry over into the
    // next one.
    VodurNetlistLimits limits = limits_with(c.max_units, c.max_pins);
    limits.max_stacked_pin_expansion_bytes = c.max_pin_bytes;
    auto units = build_component_unit_slots(c.units, limits);
    if (c.error.empty()) {
      EXPECT_TRUE(units.has_value()) << c.name << ": " << units.error().display();
    } else {
      // The checks below read error(), which is valid only on a failed result, so the test has to
      // stop here on a success.
      ASSERT_FALSE(units.has_value()) << c.name;
      EXPECT_EQ(units.error().message, c.error) << c.name;
      EXPECT_EQ(units.error().kind, CoreErrorKind::ResourceLimit);
    }
  }
}

// The expansion is shared with pin naming, which names the schematic; the
// netlist's own errors name no source, and the host shows them without " in ".
TEST(UnitSlots, StackedPinErrorsNameNoSource) {
  struct Case {
    std::vector<LibraryUnit> units;
    std::uint64_t max_pin_bytes;
    const char* display;
  };
  // Each case trips one limit and stays within the other. "[1-9]" gives nine numbers against 4
  // pins with bytes to spare, while "[10-12]" gives three numbers, within 4, whose 2 bytes each
  // make 6 against 5.
  const Case cases[] = {
      {{unit(1, {pin("[1-9]", 0, 0)})}, 1000, "ResourceLimit: VoDur netlist component-unit pin count"},
      {{unit(1, {pin("[10-12]", 0, 0)})}, 5, "ResourceLimit: expanded pin bytes exceed their limit"},
  };
  for (const Case& c : cases) {
    VodurNetlistLimits limits = limits_with(10, 4);
    limits.max_stacked_pin_expansion_bytes = c.max_pin_bytes;
    auto units = build_component_unit_slots(c.units, limits);
    ASSERT_FALSE(units.has_value()) << c.display;
    EXPECT_FALSE(units.error().source_path.has_value()) << c.display;
    EXPECT_EQ(units.error().display(), c.display);
  }
}

// A unit's name is the character at code point 64 plus its number, in UTF-8, so 27 runs on to "["
// (91) instead of starting a two-letter name. Where that sum is a surrogate or lies past 0x10FFFF,
// the name is the unit number in decimal.
TEST(UnitSlots, NamesRunThroughTheCodePoints) {
  EXPECT_EQ(unit_name(1), "A");
  EXPECT_EQ(unit_name(26), "Z");
  EXPECT_EQ(unit_name(27), "[");
  EXPECT_EQ(unit_name(32), "`");
  EXPECT_EQ(unit_name(0xE9 - 64), "\xC3\xA9");
  EXPECT_EQ(unit_name(0xD800 - 64), std::to_string(0xD800 - 64));  // a surrogate is no character
  EXPECT_EQ(unit_name(0x10FFFF - 64), "\xF4\x8F\xBF\xBF");
  EXPECT_EQ(unit_name(0x10FFFF - 63), "1114048");
  EXPECT_EQ(negated_y_key(kMin), kMin);
  EXPECT_EQ(negated_y_key(5), -5);
  // The largest y maps to kMin + 1, so it does not share a key with kMin, which maps to itself.
  EXPECT_EQ(negated_y_key(std::numeric_limits<std::int64_t>::max()), kMin + 1);
}

TEST(ComponentParts, LibraryIdentifiers) {
  struct Case {
    std::string lib_id, lib_name, lib, part;
  };
  // The split is at the first colon, so "a:b:c" keeps "b:c" as the part, and an identifier without
  // a colon has an empty library. A library name that is given replaces the whole identifier:
  // "R_1" becomes the part and "Device" is dropped.
  const Case cases[] = {
      {"Device:R", "", "Device", "R"}, {"R", "", "", "R"}, {"a:b:c", "", "a", "b:c"}, {"Device:R", "R_1", "", "R_1"},
  };
  for (const Case& c : cases) {
    const NetlistLibsource s = split_library_id(c.lib_id, c.lib_name);
    EXPECT_EQ(s.lib, c.lib) << c.lib_id;
    EXPECT_EQ(s.part, c.part) << c.lib_id;
  }
  // The directory is dropped from both results, but only the .vodur_sch ending is cut from the
  // name. "board.sch" therefore keeps its ending in both, and a bare ".vodur_sch" leaves an empty
  // name.
  EXPECT_EQ(root_sheet_name_and_file("sub/main.vodur_sch"), (std::pair<std::string_view, std::string_view>{
                                                                "main", "main.vodur_sch"}));
  EXPECT_EQ(root_sheet_name_and_file("board.sch"),
            (std::pair<std::string_view, std::string_view>{"board.sch", "board.sch"}));
  EXPECT_EQ(root_sheet_name_and_file(".vodur_sch"),
            (std::pair<std::string_view, std::string_view>{"", ".vodur_sch"}));
}

TEST(ComponentParts, PropertiesTakeTheEarlierSourceAndTheFlags) {
  SymbolOccurrence symbol;
  // The first three flags add their exclude_ property when false, whereas dnp adds its own when
  // true. These settings make all four appear, each with an empty value.
  symbol.in_bom = false;
  symbol.on_board = false;
  symbol.in_pos_files = false;
  symbol.dnp = true;
  LibrarySymbol library;
  // An empty library value adds no property, and of two entries with the same name the first is
  // kept, so "later" does not appear.
  library.properties = {{"ki_keywords", ""}, {"ki_fp_filters", "R_*"}, {"ki_fp_filters", "later"}};
  const std::vector<SheetProperty> sheet_properties = {{"Sheetname", "from sheet"}, {"", "nameless"}, {"X", "1"}};
  // The sheet holds a pointer to the property vector, which must outlive it. The sheet's own
  // "Sheetname" property beats the name "Sub" given here, while the file name has no rival and is
  // used.
  const PlacingSheet sheet{&sheet_properties, "Sub", "sub.vodur_sch"};
  const NetlistTextMap fields = {{"X", "field"}};
  // The first number is what is already used and the second is the limit. Entries that lose to an
  // earlier source are not charged: the sheet's X adds nothing to the sum checked below.
  NetlistBudget budget{0, 1000};
  TextArena texts;
  auto map = build_component_properties(sheet, symbol, &library, fields, 100, budget, texts);
  ASSERT_TRUE(map.has_value());
  EXPECT_EQ(*map, (NetlistTextMap{{"Sheetfile", "sub.vodur_sch"},
                                  {"Sheetname", "from sheet"},
                                  {"X", "field"},
                                  {"dnp", ""},
                                  {"exclude_from_board", ""},
                                  {"exclude_from_bom", ""},
                                  {"exclude_from_pos_files", ""},
                                  {"ki_fp_filters", "R_*"}}));
  // Charged: X/field, Sheetname/from sheet, Sheetfile/sub.vodur_sch, the
  // four flag names and ki_fp_filters/R_*.
  EXPECT_EQ(budget.used, 1 + 5 + 9 + 10 + 9 + 13 + 16 + 18 + 22 + 3 + 13 + 3);

  // The map above has eight entries, one more than the 7 allowed here. The fresh budget easily
  // holds their 122 bytes, so the field count is what fails.
  NetlistBudget roomy{0, 1000};
  auto full = build_component_properties(sheet, symbol, &library, fields, 7, roomy, texts);
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error().message, "VoDur netlist component field count exceeds its limit");
}

// The entries view literals, and footprints kept here.
ComponentMergeEntry entry(std::int64_t unit, std::uint64_t sequence, std::vector<std::string_view> tstamps,
                          std::string_view value, NetlistTextMap fields = {}) {
  static TextArena footprints;
  ComponentMergeEntry e;
  e.component.ref = "U1";
  e.component.value = value;
  e.component.tstamps = std::move(tstamps);
  e.component.fields = std::move(fields);
  // The footprint carries the sequence number, so a merged result shows which entry supplied it.
  e.component.footprint = footprints.add("fp" + std::to_string(sequence));
  e.unit = unit;
  e.sequence = sequence;
  return e;
}

// The smallest uuid is the primary and goes last; the others are appended as the entries are
// walked in listed order, not unit order. For m, n, a: m starts as primary, n is appended, then a
// displaces m, giving n, m, a. A repeated uuid is kept once. Value and footprint instead come from
// the first entry in unit order that has one.
TEST(MergeGroup, PrimaryTstampsValuesAndFields) {
  NetlistBudget budget{0, 100000};
  const VodurNetlistLimits limits = limits_with(100, 100);
  struct Case {
    const char* name;
    std::vector<ComponentMergeEntry> group;
    std::vector<std::string_view> tstamps;
    std::string value, footprint;
  };
  const Case cases[] = {
      {"unit 1 holds the value", {entry(2, 0, {"b"}, "two"), entry(1, 1, {"a"}, "one")}, {"b", "a"}, "one", "fp1"},
      {"higher units fill an empty unit 1", {entry(1, 0, {"a"}, ""), entry(3, 1, {"c"}, "three"), entry(2, 2, {"b"}, "")},
       {"c", "b", "a"} /* c, b lose to a in turn */, "three", "fp0"},
      {"an entry without uuid never takes the primary role",
       {entry(1, 0, {}, "x"), entry(2, 1, {"a"}, "y")}, {"a"}, "x", "fp0"},
      {"unit 0 sorts after numbered units", {entry(0, 0, {"z"}, "zero"), entry(2, 1, {"z"}, "two")}, {"z"}, "two", "fp1"},
      {"a dethroned primary follows the entries appended before it",
       {entry(1, 0, {"m"}, ""), entry(2, 1, {"n"}, ""), entry(3, 2, {"a"}, "")}, {"n", "m", "a"}, "", "fp0"},
  };
  for (const Case& c : cases) {
    auto merged = merge_group(c.group, limits, budget);
    ASSERT_TRUE(merged.has_value()) << c.name;
    EXPECT_EQ(merged->tstamps, c.tstamps) << c.name;
    EXPECT_EQ(merged->value, c.value) << c.name;
    EXPECT_EQ(merged->footprint, c.footprint) << c.name;
    // The chosen footprint also has to appear as the "Footprint" field, so the two cannot
    // disagree.
    EXPECT_EQ(merged->fields.find("Footprint"), c.footprint) << c.name;
  }
  auto empty = merge_group({}, limits, budget);
  // An empty group is reported as a schematic error, not as a resource limit like the count
  // checks.
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().message, "VoDur netlist merge group is empty");
  EXPECT_EQ(empty.error().kind, CoreErrorKind::Schematic);
}

TEST(MergeGroup, FieldsKeepTheFirstValueInUnitOrder) {
  NetlistBudget budget{0, 100000};
  // Unit 2 is listed first, yet unit 1 supplies MPN because fields are taken in unit order. Names
  // are case-sensitive, so "footprint" stays beside "Footprint". Datasheet and Description are
  // present even though no entry sets them.
  auto merged = merge_group({entry(2, 0, {"b"}, "", {{"MPN", "second"}, {"footprint", "lower"}}),
                             entry(1, 1, {"a"}, "", {{"MPN", "first"}})},
                            limits_with(100, 100), budget);
  ASSERT_TRUE(merged.has_value());
  EXPECT_EQ(merged->fields, (NetlistTextMap{{"Datasheet", ""},
                                            {"Description", ""},
                                            {"Footprint", "fp1"},
                                            {"MPN", "first"},
                                            {"footprint", "lower"}}));
  VodurNetlistLimits tight = limits_with(100, 100);
  // One MPN field is enough to pass this limit, because Datasheet, Description and Footprint count
  // too and make four.
  tight.max_netlist_component_fields = 2;
  auto full = merge_group({entry(1, 0, {"a"}, "", {{"MPN", "x"}})}, tight, budget);
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error().message, "VoDur netlist merged component field count exceeds its limit");
}

}  // namespace
}  // namespace sarvel
