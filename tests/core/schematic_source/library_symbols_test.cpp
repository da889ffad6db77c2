// Embedded library symbols, their units, pins and jumper groups.
#include <gtest/gtest.h>

#include <cmath>

#include "core/schematic_source/readers.h"
#include "schematic_fixture.h"

namespace sarvel {
namespace {

using testing::expect_failure;
using testing::fixture_limits;
using testing::parse;
using testing::sch;
using testing::value_of;

// Wraps symbols in one lib_symbols section of a schematic, so tests go through the full parse
// rather than calling a symbol reader directly.
std::string libs(std::string_view symbols) { return sch("(lib_symbols " + std::string(symbols) + ")"); }

std::vector<LibrarySymbol> symbols_of(std::string_view symbols,
                                      const SchematicSourceLimits& limits = fixture_limits()) {
  return value_of(parse(libs(symbols), limits)).library_symbols;
}

// Places the pin inside a unit named P_1_1, because pins directly under the top-level symbol are
// not read. If no pin is read, a failure is recorded and a default pin returned, so the calling
// test continues.
LibraryPin pin_of(std::string_view pin) {
  const auto symbols = symbols_of("(symbol \"P\" (symbol \"P_1_1\" " + std::string(pin) + "))");
  // The checks run from the outside in and stop at the first empty level, which keeps the indexing
  // on the later ones valid.
  if (symbols.empty() || symbols[0].units.empty() || symbols[0].units[0].pins.empty()) {
    ADD_FAILURE() << "no pin read from " << pin;
    return {};
  }
  // The pin views its symbol's texts: they stay for the whole run.
  static std::vector<std::shared_ptr<const TextArena>> kept;
  // The local symbols are destroyed on return. Holding this shared pointer keeps the arena alive,
  // and without it the views in the returned copy would dangle.
  kept.push_back(symbols[0].extras->pin_texts);
  return symbols[0].units[0].pins[0];
}

// One symbol combines cases that could disturb each other: a second extends, a property without a
// value, a pin at the top level and a symbol nested inside a unit. The second symbol shows that
// none of the first one's options carry over.
TEST(LibrarySymbols, ReadsASymbolWithUnitsAndOptions) {
  const auto symbols = symbols_of(R"(
    (symbol "Device:R" (pin_numbers hide) (pin_names (offset 0) (hide yes)) (exclude_from_sim no)
      (in_bom yes) (duplicate_pin_numbers_are_jumpers yes) (extends "Base") (extends "Other")
      (property "Reference" "R" (at 0 0 0)) (property "Value") (property "Footprint" "" (hide yes))
      (jumper_pin_groups ("1" "2") (3 4) () ("x" (nested "y") z))
      (pin passive line (at 0 0 0) (length 1) (name "direct") (number "9"))
      (symbol "R_0_1" (rectangle (start 0 0) (end 1 1)))
      (symbol "R_1_1" (pin passive line (at 0 3.81 270) (length 1.27) (name "~") (number "1"))
                      (pin passive line (at 0 -3.81 90) (length 1.27) (name "~") (number "2"))
                      (symbol "nested_9_9" (pin input line (number "N")))))
    (symbol "power:GND" (power) (symbol "GND_0_1"))
  )");
  // Stops the test on a wrong count, since the references below index the list.
  ASSERT_EQ(symbols.size(), 2U);
  const LibrarySymbol& r = symbols[0];
  EXPECT_EQ(r.name, "Device:R");
  // With two extends forms the first wins and Other is ignored.
  EXPECT_EQ(r.extras->extends, "Base");
  ASSERT_EQ(r.properties.size(), 3U);
  EXPECT_EQ(r.properties[0].name, "Reference");
  EXPECT_EQ(r.properties[0].value, "R");
  // A property without a value is kept with an empty string, not dropped.
  EXPECT_EQ(r.properties[1].value, "");
  EXPECT_TRUE(r.duplicate_pin_numbers_are_jumpers);
  EXPECT_TRUE(r.pin_names_hidden);
  EXPECT_TRUE(r.pin_numbers_hidden);
  EXPECT_FALSE(r.is_power);
  // Groups keep direct atoms only, so the nested y is left out, and the empty () produces no group
  // at all. The property and pin forms around them do not matter.
  EXPECT_EQ(r.extras->jumper_pin_groups, (std::vector<std::vector<std::string>>{{"1", "2"}, {"x", "z"}}));
  ASSERT_EQ(r.units.size(), 2U);
  EXPECT_EQ(r.units[0].name, "R_0_1");
  // The name R_0_1 ends in unit 0 and body style 1. A unit without pins still gets its entry.
  EXPECT_EQ(r.units[0].unit, 0);
  EXPECT_EQ(r.units[0].body_style, 1);
  EXPECT_TRUE(r.units[0].pins.empty());
  ASSERT_EQ(r.units[1].pins.size(), 2U);  // pins of the nested symbol and of the top level are not read
  EXPECT_EQ(r.units[1].pins[0].number, "1");
  // -3.81 mm times 10,000 gives -38,100. The Y sign stays as written in the library, with no axis
  // flip at this stage.
  EXPECT_EQ(r.units[1].pins[1].at, (SchematicPoint{0, -38'100}));

  const LibrarySymbol& gnd = symbols[1];
  EXPECT_TRUE(gnd.is_power);
  // A bare (power) marks the symbol as power but leaves the scope unset, so the two must be
  // checked separately.
  EXPECT_FALSE(gnd.extras->power_scope.has_value());
  EXPECT_FALSE(gnd.extras->extends.has_value());
  EXPECT_FALSE(gnd.pin_names_hidden);
  EXPECT_TRUE(gnd.extras->jumper_pin_groups.empty());
}

// A missing section is a valid schematic and reads like an empty one.
TEST(LibrarySymbols, NoSectionOrAnEmptyOneGivesNoSymbols) {
  EXPECT_TRUE(value_of(parse(sch(""))).library_symbols.empty());
  EXPECT_TRUE(symbols_of("").empty());
  // Only the first section is read.
  EXPECT_EQ(value_of(parse(sch("(lib_symbols (symbol A)) (lib_symbols (symbol B) (symbol C))")))
                .library_symbols.size(),
            1U);
}

// Only global and local set a scope. Another word leaves it empty without an error, and the symbol
// still counts as power.
TEST(LibrarySymbols, PowerScopeAndTrueTexts) {
  const std::pair<std::string_view, std::optional<std::string>> power[] = {
      {"(power)", std::nullopt}, {"(power global)", "global"}, {"(power local)", "local"}, {"(power other)", std::nullopt}};
  for (const auto& [form, scope] : power) {
    const auto symbols = symbols_of("(symbol A " + std::string(form) + ")");
    ASSERT_EQ(symbols.size(), 1U);
    EXPECT_TRUE(symbols[0].is_power) << form;
    EXPECT_EQ(symbols[0].extras->power_scope, scope) << form;
  }
  // The match is exact and case-sensitive, so Yes is false. The empty row builds a form with no
  // scalar, which is false as well.
  const std::pair<std::string_view, bool> jumpers[] = {
      {"yes", true}, {"true", true}, {"1", true}, {"no", false}, {"Yes", false}, {"", false}};
  for (const auto& [value, expected] : jumpers) {
    const auto symbols = symbols_of("(symbol A (duplicate_pin_numbers_are_jumpers " + std::string(value) + "))");
    ASSERT_EQ(symbols.size(), 1U);
    EXPECT_EQ(symbols[0].duplicate_pin_numbers_are_jumpers, expected) << value;
  }
  // A bare hide counts wherever it stands among the direct atoms, and a hide child counts when its
  // value is yes or true. An empty (hide) does not. The last row checks that hiding numbers does
  // not hide names.
  const std::pair<std::string_view, bool> hide[] = {{"(pin_names hide)", true},
                                                    {"(pin_names (offset 0) hide)", true},
                                                    {"(pin_names (hide true))", true},
                                                    {"(pin_names (hide no))", false},
                                                    {"(pin_names (hide))", false},
                                                    {"(pin_names (offset 1))", false},
                                                    {"(pin_numbers hide) (pin_names)", false}};
  for (const auto& [form, expected] : hide) {
    const auto symbols = symbols_of("(symbol A " + std::string(form) + ")");
    ASSERT_EQ(symbols.size(), 1U);
    EXPECT_EQ(symbols[0].pin_names_hidden, expected) << form;
  }
}

// The numbers are the last two parts between underscores, counted from the end, so My_Part_3_2
// gives 3 and 2. If either part is missing, not an integer or too large, the pair falls back as a
// whole to {1, 0}: R_x_1 does not keep its valid 1 as the body style.
TEST(LibrarySymbols, UnitNumbersFromTheSubSymbolName) {
  const struct {
    std::string_view name;
    UnitNumbers numbers;
  } cases[] = {
      {"R_0_1", {0, 1}},      {"Amp_2_1", {2, 1}}, {"My_Part_3_2", {3, 2}}, {"R_1", {1, 0}},
      {"R_x_1", {1, 0}},      {"_1_1", {1, 1}},    {"R_+2_-1", {2, -1}},    {"R__1", {1, 0}},
      {"R_1_", {1, 0}},       {"", {1, 0}},        {"R_1_99999999999999999999", {1, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(unit_numbers_from_name(c.name), c.numbers) << c.name;
}

// The bare pins further down fix the defaults: type unspecified, shape line, empty name and
// position at the origin.
TEST(LibraryPins, ReadsTypeShapePositionAndTexts) {
  const LibraryPin pin = pin_of(R"((pin passive line (at 0 3.81 270) (length 1.27) (name "~") (number "1")))");
  EXPECT_EQ(pin.electrical_type, "passive");
  EXPECT_EQ(pin.graphic_shape, "line");
  EXPECT_EQ(pin.at, (SchematicPoint{0, 38'100}));
  EXPECT_FALSE(pin.length_is_zero);
  // A name without any effects counts as having a size; only an explicit size can turn this off.
  EXPECT_TRUE(pin.name_has_size);
  EXPECT_TRUE(pin.number_has_size);
  EXPECT_FALSE(pin.hidden);
  EXPECT_EQ(pin.name, "~");
  EXPECT_EQ(pin.number, "1");

  const LibraryPin bare = pin_of("(pin (at 1 2))");
  EXPECT_EQ(bare.electrical_type, "unspecified");
  EXPECT_EQ(bare.graphic_shape, "line");
  EXPECT_EQ(bare.name, "");

  // A single atom is taken as the type and the shape keeps its default. The uuid between the atoms
  // and the number does not shift either.
  const LibraryPin typed = pin_of(R"((pin power_in (uuid "u") (number "5")))");
  EXPECT_EQ(typed.electrical_type, "power_in");
  EXPECT_EQ(typed.graphic_shape, "line");
  EXPECT_EQ(typed.at, (SchematicPoint{0, 0}));
}

// Covers the pin fields that are derived from the text rather than copied from it.
TEST(LibraryPins, HiddenAnglesLengthsAndTextSizes) {
  EXPECT_TRUE(pin_of("(pin input line hide (at 0 0 0))").hidden);
  EXPECT_TRUE(pin_of("(pin input line (hide yes))").hidden);
  // A pin's hide child accepts only yes, whereas pin_names also accepts true. Sharing one test for
  // both would change which pins are hidden.
  EXPECT_FALSE(pin_of("(pin input line (hide true))").hidden);
  EXPECT_FALSE(pin_of("(pin input line (hide 1))").hidden);

  // Signed and unreduced angles are whole numbers: read, not refused.
  EXPECT_EQ(pin_of("(pin (at 0 0 -90))").at, (SchematicPoint{0, 0}));
  EXPECT_EQ(pin_of("(pin (at 1 0 +450))").at, (SchematicPoint{10'000, 0}));

  for (std::string_view zero : {"0", "0.00", "-0", "+00", "0e5"}) {
    EXPECT_TRUE(pin_of("(pin (length " + std::string(zero) + "))").length_is_zero) << zero;
  }
  // 0.00001 mm is a tenth of a unit and would round to zero as a coordinate, yet the length does
  // not count as zero. The decision therefore has to come from the text and not from the converted
  // value.
  for (std::string_view nonzero : {"0.00001", "0.5", "1"}) {
    EXPECT_FALSE(pin_of("(pin (length " + std::string(nonzero) + "))").length_is_zero) << nonzero;
  }
  // The exponent does not matter once all digits before it are zeros. At least one digit is
  // required, so a lone point, a lone sign and e0 are not zero.
  for (std::string_view text : {"0", "0.000", "-0", "+00", "0e5", "00.e-3"}) EXPECT_TRUE(is_zero_text(text)) << text;
  for (std::string_view text : {"0.5", ".", "", "+", "e0", "1"}) EXPECT_FALSE(is_zero_text(text)) << text;

  // Both dimensions must be non-zero, and a missing one does not count as zero. Very small sizes
  // count as none: 0.0000004 falls below the cut and 0.0000006 above it.
  const std::pair<std::string_view, bool> sizes[] = {
      {"(name \"A\" (effects (font (size 1.27 1.27))))", true},
      {"(name \"A\" (effects (font (size 0 1.27))))", false},
      {"(name \"A\" (effects (font (size 0.0000004 1))))", false},
      {"(name \"A\" (effects (font (size 0.0000006 0.0000006))))", true},
      {"(name \"A\" (effects (font (size 1 0))))", false},
      {"(name \"A\" (effects (font (size))))", true},
      {"(name \"A\" (effects (font (size 1))))", true},
      {"(name \"A\")", true},
      {"(name \"A\" (size 0 0))", true},  // only a size three levels down counts
  };
  for (const auto& [name, sized] : sizes) {
    EXPECT_EQ(pin_of("(pin " + std::string(name) + ")").name_has_size, sized) << name;
  }
  EXPECT_FALSE(pin_of("(pin (number \"1\" (effects (font (size 0 0)))))").number_has_size);
  // A pin with no number form at all still reports a sized number.
  EXPECT_TRUE(pin_of("(pin)").number_has_size);
}

// Surplus atoms give ResourceLimit and unusable values give Schematic. Angles must be written as
// integers in the signed 64-bit range: 90.0 is refused despite its whole value, and
// 9223372036854775808 is one too large. 1e308 fits a double but is refused like inf, so the size
// check covers more than the parsed number. In the last row, byte 68 counts from the start of the
// name form and is the closing parenthesis of the third size.
TEST(LibraryPins, Errors) {
  const struct {
    std::string pin;
    CoreErrorKind kind;
    std::string_view message;
  } cases[] = {
      {"(pin (at 0 0 90.0))", CoreErrorKind::Schematic, "library pin angle is not an integer"},
      {"(pin (at 0 0 1e2))", CoreErrorKind::Schematic, "library pin angle is not an integer"},
      {"(pin (at 0 0 9223372036854775808))", CoreErrorKind::Schematic, "library pin angle is not an integer"},
      {"(pin (at 0 0 0 0))", CoreErrorKind::ResourceLimit, "direct scalar count exceeds its limit"},
      {"(pin a b c d)", CoreErrorKind::ResourceLimit, "direct scalar count exceeds its limit"},
      {"(pin (name a b))", CoreErrorKind::ResourceLimit, "direct scalar count exceeds its limit"},
      // The uuid is read only to be checked: nothing placed keeps it.
      {"(pin (uuid a b))", CoreErrorKind::ResourceLimit, "direct scalar count exceeds its limit"},
      {"(pin (length x))", CoreErrorKind::Schematic, "invalid schematic coordinate \"x\""},
      {"(pin (name A (effects (font (size abc 1)))))", CoreErrorKind::Schematic,
       "schematic pin text size is not finite"},
      {"(pin (name A (effects (font (size 1 inf)))))", CoreErrorKind::Schematic,
       "schematic pin text size is not finite"},
      {"(pin (name A (effects (font (size 1e308 1)))))", CoreErrorKind::Schematic,
       "schematic pin text size is not finite"},
      {"(pin (name A (effects (font (size 1 1 1)))))", CoreErrorKind::ResourceLimit,
       "direct scalar count exceeds its limit"},
      {"(pin (name A (effects (font (size 1 1)) (font (size 1 1)) (font (size 1 1)))))", CoreErrorKind::Schematic,
       "Projection selection exceeds max_selected_forms at line 1, column 69 (byte 68)"},
  };
  for (const auto& c : cases) {
    expect_failure(parse(libs("(symbol P (symbol P_1_1 " + c.pin + "))")), c.kind, c.message);
  }
}

// Units and pins are totalled over all symbols, but properties are counted afresh for each symbol.
// The limits are reset before each block so that a single tight limit decides the outcome.
TEST(LibrarySymbols, TalliesCoverTheWholeSection) {
  SchematicSourceLimits limits = fixture_limits();
  limits.max_library_units = 5;
  const std::string three_units = "(symbol A (symbol A_1_1) (symbol A_2_1) (symbol A_3_1))";
  // Three units and two make 5, exactly the limit, and pass.
  EXPECT_TRUE(parse(libs(three_units + "(symbol B (symbol B_1_1) (symbol B_2_1))"), limits).has_value());
  // The same symbol given twice counts twice, making 6 units against a limit of 5.
  expect_failure(parse(libs(three_units + three_units), limits), CoreErrorKind::ResourceLimit,
                 "embedded library subsymbol count exceeds its limit");

  limits = fixture_limits();
  limits.max_library_pins = 2;
  EXPECT_TRUE(parse(libs("(symbol A (symbol A_1_1 (pin)) (symbol A_2_1 (pin)))"), limits).has_value());
  // One pin in A and two in B make 3 against a limit of 2, although neither symbol exceeds it
  // alone.
  expect_failure(parse(libs("(symbol A (symbol A_1_1 (pin))) (symbol B (symbol B_1_1 (pin) (pin)))"), limits),
                 CoreErrorKind::ResourceLimit, "embedded library pin count exceeds its limit");

  limits = fixture_limits();
  limits.max_library_symbols = 1;
  // With the fixture's unit and pin limits the selection has room for both symbols, so the count
  // check reports the error. SectionErrors below shrinks those limits and gets a different one.
  expect_failure(parse(libs("(symbol A) (symbol B)"), limits), CoreErrorKind::ResourceLimit,
                 "embedded library symbol count exceeds its limit");

  limits = fixture_limits();
  limits.max_library_symbol_properties = 2;
  // Four properties pass under a limit of 2 because each symbol holds just two of them.
  EXPECT_TRUE(
      parse(libs("(symbol A (property a b) (property c d)) (symbol B (property a b) (property c d))"), limits)
          .has_value());
  expect_failure(parse(libs("(symbol A (property a b) (property c d) (property e f))"), limits),
                 CoreErrorKind::ResourceLimit, "embedded library symbol property count exceeds its limit");
}

TEST(LibrarySymbols, JumperLimitsCoverTheWholeSection) {
  const struct {
    // A pointer to a member lets a row name the limit it tightens, so all limits share one loop.
    std::uint64_t SchematicSourceLimits::*field;
    std::uint64_t value;
    std::string_view message;
  } cases[] = {
      {&SchematicSourceLimits::max_jumper_groups, 2, "embedded jumper group count exceeds its limit"},
      {&SchematicSourceLimits::max_jumper_members, 5, "embedded jumper member count exceeds its limit"},
      {&SchematicSourceLimits::max_jumper_member_bytes, 6, "embedded jumper member bytes exceed their limit"},
  };
  // Two groups and five one-byte members pass with either limit at its value
  // ("1" decodes to one byte of the byte budget; 6 is left for 6 members).
  const std::string fits = R"((symbol A (jumper_pin_groups ("1" "2") (3a 4a 5))))";
  const std::string more = R"((symbol B (jumper_pin_groups (x y))))";
  for (const auto& c : cases) {
    SchematicSourceLimits limits = fixture_limits();
    // Tightens the row's own limit and leaves the others at their fixture values, so the message
    // shows which check refused the text.
    limits.*c.field = c.value;
    const auto fitted = parse(libs(fits), limits);
    EXPECT_TRUE(fitted.has_value()) << c.message << ": " << (fitted ? "" : fitted.error().display());
    // The second symbol adds one group and two members. Groups go from 2 to 3 and members from 5
    // to 7, which passes the limit only if the tally carries on from one symbol to the next.
    expect_failure(parse(libs(fits + more), limits), CoreErrorKind::ResourceLimit, c.message);
  }
}

// Which check fires first decides the kind of error: the selection cap gives Schematic, while the
// later counts give ResourceLimit.
TEST(LibrarySymbols, SectionErrors) {
  SchematicSourceLimits limits = fixture_limits();
  limits.max_library_symbols = 1;
  // Unit and pin limits of zero are needed for this case. The section itself is selected too, so
  // with two symbols there are three forms against the cap. Byte 34, counted from the start of the
  // section, is its closing parenthesis.
  limits.max_library_units = 0;
  limits.max_library_pins = 0;
  // Two symbols outnumber the section's selection cap of 2 before any count check.
  expect_failure(parse(libs("(symbol A) (symbol B)"), limits), CoreErrorKind::Schematic,
                 "Projection selection exceeds max_selected_forms at line 1, column 35 (byte 34)");
  // A symbol takes one direct atom, its name.
  expect_failure(parse(libs("(symbol A B)")), CoreErrorKind::ResourceLimit,
                 "direct scalar count exceeds its limit");
  // A quoted head is still selected as a symbol and then refused when its header is read, so the
  // mistake is reported instead of the symbol being silently skipped.
  expect_failure(parse(libs("(\"symbol\" A)")), CoreErrorKind::Schematic,
                 "selected schematic form has an invalid header");
  // A property takes a name and a value; a third atom is refused.
  expect_failure(parse(libs("(symbol A (property a b c))")), CoreErrorKind::ResourceLimit,
                 "direct scalar count exceeds its limit");
  // Ignoring a second extends form does not excuse a second atom within the first.
  expect_failure(parse(libs("(symbol A (extends a b))")), CoreErrorKind::ResourceLimit,
                 "direct scalar count exceeds its limit");
}

}  // namespace
}  // namespace sarvel
