// Library pins placed on the sheet: transform, unit and body-style choice,
// library lookup, the drawn rule and the terminal limits.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "bundle_fixture.h"
#include "core/schematic_bundle_indexes/occurrence_definitions.h"

namespace sarvel {
namespace {

using testing::make_sources;
using testing::schematic;

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
// Converting 2^53 + 1 to a double rounds it to 2^53, so a coordinate of this size comes out one
// short if any step passes through floating point.
constexpr std::int64_t kExact = (std::int64_t{1} << 53) + 1;  // no double holds it

// Only the fields the transform cases vary are set here. Left out, the mirror is none and the
// position is the origin, so a result then shows rotation and mirroring alone.
PlacedSymbol at(double angle, std::optional<std::string> mirror = std::nullopt, SchematicPoint position = {}) {
  PlacedSymbol symbol;
  symbol.angle = angle;
  symbol.set_mirror(std::move(mirror));
  symbol.position = position;
  return symbol;
}

// A library's Y axis points up and the sheet's points down, so even an unrotated pin has its Y
// negated: (10, 20) lands at (10, -20). At 90 degrees the pin first turns to (-20, 10), then the
// flip gives (-20, -10).
TEST(TransformLibraryPinTest, RotationMirrorTranslation) {
  struct Case {
    const char* name;
    PlacedSymbol symbol;
    std::int64_t x, y;
    SchematicPoint expected;
  };
  // The last two rows fix the order of steps. At 90 degrees (10, 20) becomes (-20, -10), and
  // mirror "y" then negates X to give (20, -10); mirroring first would give (-20, 10) instead. The
  // position is added at the end: -20 + 1000 = 980 and -10 - 5 = -15.
  const std::vector<Case> cases = {
      {"0", at(0), 10, 20, {10, -20}},
      {"90", at(90), 10, 20, {-20, -10}},
      {"180", at(180), 10, 20, {-10, 20}},
      {"270", at(270), 10, 20, {20, 10}},
      {"-90 is 270", at(-90), 10, 20, {20, 10}},
      {"450 is 90", at(450), 10, 20, {-20, -10}},
      // Turned as the quarter turns they are, not through sines that lose
      // a coordinate past a double's 53 bits.
      {"-90 is 270 exactly", at(-90), 0, kExact, {kExact, 0}},
      {"450 is 90 exactly", at(450), 0, kExact, {-kExact, 0}},
      {"45 rounds", at(45), 100, 0, {71, -71}},
      {"mirror x", at(0, "x"), 10, 20, {10, 20}},
      {"mirror y", at(0, "y"), 10, 20, {-10, -20}},
      {"mirror xy is no mirror", at(0, "xy"), 10, 20, {10, -20}},
      {"rotation before mirror", at(90, "y"), 10, 20, {20, -10}},
      {"translation last", at(90, std::nullopt, {1000, -5}), 10, 20, {980, -15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto point = transform_library_pin(c.symbol, c.x, c.y, "s.vodur_sch");
    ASSERT_TRUE(point.has_value()) << point.error().display();
    EXPECT_EQ(*point, c.expected);
  }
}

// Coordinates that leave the 64-bit range must come back as an error for the file, with a message
// for the step that failed, and not as a wrapped point.
TEST(TransformLibraryPinTest, Overflows) {
  struct Case {
    PlacedSymbol symbol;
    std::int64_t x, y;
    std::string message;
  };
  // kMin has no positive counterpart in 64 bits, so each row that must negate it fails. At 45
  // degrees two kMax coordinates add up to about 1.41 times kMax along one axis. The last row uses
  // kMin + 1 because its negation is exactly kMax: the flip succeeds and only adding the
  // position's 1 overflows.
  const std::vector<Case> cases = {
      {at(0), 0, kMin, "library pin Y transform overflows"},
      {at(180), kMin, 0, "library pin transform overflows"},
      {at(90), kMin, 0, "library pin transform overflows"},
      {at(0, "y"), kMin, 0, "library pin transform overflows"},
      {at(45), kMax, kMax, "library pin rotation exceeds i64"},
      {at(0, std::nullopt, {1, 0}), kMax, 0, "library pin X translation overflows"},
      {at(0, std::nullopt, {0, 1}), 0, kMin + 1, "library pin Y translation overflows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto point = transform_library_pin(c.symbol, c.x, c.y, "s.vodur_sch");
    ASSERT_FALSE(point.has_value());
    EXPECT_EQ(point.error().kind, CoreErrorKind::Schematic);
    EXPECT_EQ(point.error().source_path, "s.vodur_sch");
    EXPECT_EQ(point.error().message, c.message);
  }
}

// A library symbol with a common unit, units 1 and 2, and a body-style-2 unit,
// not in the order of their numbers; an alias extending it; and a symbol
// whose pins test the drawn rule.
const char* const kLibrary = R"((lib_symbols
  (symbol "Device:U" (property "Reference" "U")
    (symbol "U_1_0" (pin input line (at -5 0 0) (length 1) (name "IN") (number "A")))
    (symbol "U_0_0" (pin power_in line (at 0 5 270) (length 1) (name "VCC") (number "C")))
    (symbol "U_2_0" (pin output line (at 5 0 180) (length 1) (name "OUT") (number "B")))
    (symbol "U_1_2" (pin passive line (at 0 -5 90) (length 1) (name "ALT") (number "D"))))
  (symbol "Mine:Alias" (extends "U"))
  (symbol "Device:P"
    (symbol "P_0_0"
      (pin passive line (at 0 0 0) (length 0) (name "~") (number "") hide)
      (pin passive line (at 1 0 0) (length 0) (name "~") (number ""))
      (pin passive inverted (at 2 0 0) (length 0) (name "~") (number ""))
      (pin passive line (at 3 0 0) (length 0) (name "~") (number "4"))
      (pin passive line (at 4 0 0) (length 0) (name "~") (number "5" (effects (font (size 0 0)))))
      (pin passive line (at 5 0 0) (length 0) (name "~") (number "6" (effects (font (size 0 0)))) (hide yes)))))
)";

// `ids` and `extra` are pasted in as written, so a caller chooses between lib_id and lib_name and
// can add pin alternates. The uuid is the reference plus "-u", which the tests below rely on, and
// each symbol sits at (100, 50) unrotated.
std::string symbol(const std::string& ids, const std::string& reference, int unit, int convert,
                   const std::string& extra = "") {
  return "(symbol " + ids + " (at 100 50 0) (unit " + std::to_string(unit) + ") (convert " + std::to_string(convert) +
         ") (uuid \"" + reference + "-u\") (property \"Reference\" \"" + reference + "\")" + extra + ")\n";
}

// The order U1, U2, U3, Q1, P1 decides both the symbol indexes and the order of terminals. The
// limits go in here because placement receives only the bundle.
SchematicBundle terminals_bundle(const SchematicSourceLimits& limits = testing::fixture_limits()) {
  const std::string body = std::string(kLibrary) +
                           symbol("(lib_id \"Device:U\")", "U1", 2, 1) +
                           symbol("(lib_id \"Device:U\")", "U2", 1, 2) +
                           symbol("(lib_name \"Mine:Alias\") (lib_id \"Nope:X\")", "U3", 1, 1) +
                           symbol("(lib_id \"Absent:Q\")", "Q1", 1, 1) +
                           symbol("(lib_id \"Device:P\")", "P1", 1, 1,
                                  " (pin \"5\" (alternate \"ALT\")) (pin \"6\" (alternate \"ALT\"))");
  auto bundle = build_schematic_bundle(make_sources("top.vodur_sch", {{"top.vodur_sch", schematic("R", body)}}), limits);
  // A function that returns a value cannot use ASSERT_TRUE, so a failed build is recorded here and
  // an empty bundle is returned.
  EXPECT_TRUE(bundle.has_value()) << bundle.error().display();
  return bundle ? std::move(*bundle) : SchematicBundle{};
}

// U1 takes the common unit and unit 2; U2 takes unit 1, the common unit and the style-2 unit; U3
// takes unit 1 and the common unit. Q1 adds nothing, and P1 has six pins.
constexpr std::size_t kTerminalCount = 2 + 3 + 2 + 6;

// A unit number or body style of 0 in the library fits every placement, while other values must
// equal the placed ones. Q1, whose library symbol is absent, yields no terminals and no error, and
// P1's hidden pins are still listed.
TEST(SymbolTerminalsTest, UnitsBodyStylesAndLookups) {
  const SchematicBundle bundle = terminals_bundle();
  auto terminals = place_symbol_terminals(bundle, 1);
  ASSERT_TRUE(terminals.has_value()) << terminals.error().display();
  ASSERT_EQ(terminals->size(), kTerminalCount);
  std::vector<std::string> seen;
  for (const SymbolTerminal& t : *terminals) seen.push_back(std::string(t.reference) + ":" + std::string(t.pin_number()));
  // Units come in their written order.
  EXPECT_EQ(seen, (std::vector<std::string>{"U1:C", "U1:B", "U2:A", "U2:C", "U2:D", "U3:A", "U3:C", "P1:", "P1:",
                                            "P1:", "P1:4", "P1:5", "P1:6"}));

  // U1's first terminal is the common unit's pin at library (0, 5). Lengths are stored at 10000 to
  // the file's unit, so 5 reads as 50000, and the flipped Y axis makes the sheet Y 500000 - 50000
  // = 450000.
  const SymbolTerminal& common = (*terminals)[0];
  EXPECT_EQ(common.symbol_uuid, "U1-u");
  EXPECT_EQ(common.pin_name(), "VCC");
  EXPECT_EQ(common.pin_type(), "power_in");
  EXPECT_EQ(common.pin_shape(), "line");
  EXPECT_EQ(common.symbol_index, 0u);
  EXPECT_EQ(common.library_x(), 0);
  EXPECT_EQ(common.library_y(), 50000);
  EXPECT_EQ(common.x, 1000000);
  EXPECT_EQ(common.y, 500000 - 50000);
  // Index 5 is U3's first terminal, after U1's two and U2's three. U3's lib_id matches nothing in
  // the library, so its pins can only come by way of the alias.
  EXPECT_EQ((*terminals)[5].symbol_index, 2u);  // found through lib_name and extends
}

TEST(SymbolTerminalsTest, DrawnRule) {
  const SchematicBundle bundle = terminals_bundle();
  auto terminals = place_symbol_terminals(bundle, 1);
  ASSERT_TRUE(terminals.has_value()) << terminals.error().display();
  struct Expect {
    bool hidden, drawn;
  };
  // Row i belongs to the i-th pin of P_0_0. The name "~" counts as no name, and a font size of 0
  // keeps a number from showing, so pin 5 is drawn only because P1 selects an alternate for it.
  const Expect expected[] = {
      {true, false},   // hidden
      {false, false},  // a zero-length line without name or number shows nothing
      {false, true},   // any other shape draws a body
      {false, true},   // a number is shown
      {false, true},   // an unsized number, but an alternate is chosen
      {true, false},   // hidden wins over the alternate
  };
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // P1 is placed last, so its pins are the final six terminals, at indexes 7 to 12.
    const SymbolTerminal& t = (*terminals)[kTerminalCount - 6 + i];
    EXPECT_EQ(t.hidden(), expected[i].hidden);
    EXPECT_EQ(t.drawn, expected[i].drawn);
  }
  EXPECT_TRUE((*terminals)[0].drawn);
}

// The count limit is inclusive: 13 terminals pass under a limit of 13 and fail under 12. Each
// limit needs a newly built bundle, since the bundle carries it.
TEST(SymbolTerminalsTest, Limits) {
  SchematicSourceLimits limits = testing::fixture_limits();
  limits.max_symbol_terminals = kTerminalCount;
  EXPECT_TRUE(place_symbol_terminals(terminals_bundle(limits), 1).has_value());
  limits.max_symbol_terminals = kTerminalCount - 1;
  auto count = place_symbol_terminals(terminals_bundle(limits), 1);
  ASSERT_FALSE(count.has_value());
  EXPECT_EQ(count.error().kind, CoreErrorKind::ResourceLimit);
  EXPECT_EQ(count.error().source_path, "top.vodur_sch");
  EXPECT_EQ(count.error().message, "symbol terminal count exceeds its limit");

  // The first terminal keeps "U1", "U1-u", "C", "VCC", "power_in" and "line".
  limits = testing::fixture_limits();
  // The sum is 22 bytes, enough for the first terminal's texts but not for those of the terminals
  // after it. Starting again from the fixture limits matters, because the count limit of 12 set
  // above would fail this bundle too.
  limits.max_symbol_terminal_bytes = 2 + 4 + 1 + 3 + 8 + 4;
  auto bytes = place_symbol_terminals(terminals_bundle(limits), 1);
  ASSERT_FALSE(bytes.has_value());
  EXPECT_EQ(bytes.error().message, "symbol terminal retained bytes exceed their limit");
}

}  // namespace
}  // namespace sarvel
