// Net-name texts: escaping, joined suffixes, sheet-local and automatic names.
#include "core/schematic_connectivity/net_names.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/schematic_connectivity/net_driver.h"
#include "core/schematic_connectivity/pin_naming/pin_naming.h"
#include "support/kept_pin_symbol.h"
#include "support/kept_text.h"

namespace sarvel {
namespace {

// A naming context with a roomy limit and no table of escaped texts; the test of long texts sets
// the table itself.
NetNamingContext naming(std::string_view sheet_path = "/", std::uint64_t limit = 1000) {
  return {"sub/a.vodur_sch", sheet_path, limit};
}

// A slash becomes {slash}, and line feeds and carriage returns vanish; the braces and UTF-8
// letters here pass as they are. A text that already reads {slash} is thus unchanged and ends up
// the same as an escaped slash.
TEST(NetNames, EscapingTable) {
  struct Case {
    std::string_view text;
    std::string_view escaped;
  };
  const Case cases[] = {
      {"A/B", "A{slash}B"},
      {"//", "{slash}{slash}"},
      {"VCC\nMAIN\r", "VCCMAIN"},
      {"\r\n\n", ""},
      {"", ""},
      {"{slash}", "{slash}"},
      {"Ω/μ", "Ω{slash}μ"},
  };
  for (const Case& c : cases) {
    auto escaped = escape_net_name(naming(), c.text);
    ASSERT_TRUE(escaped) << c.text;
    EXPECT_EQ(*escaped, c.escaped) << c.text;
    // Starts with text in the buffer to show that the name is added to it and doesn't replace it.
    std::string buffer = "x";
    append_escaped_name(buffer, c.text);
    EXPECT_EQ(buffer, "x" + std::string(c.escaped));
  }
}

TEST(NetNames, EscapedSizeIsCheckedAgainstTheLimit) {
  // "a/b\n" escapes to 9 bytes.
  ASSERT_TRUE(escape_net_name(naming("/", 9), "a/b\n"));
  auto over = escape_net_name(naming("/", 8), "a/b\n");
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "local net name bytes exceed their limit");
  EXPECT_EQ(over.error().kind, CoreErrorKind::ResourceLimit);
  EXPECT_EQ(over.error().source_path, "sub/a.vodur_sch");

  // The limit is on the escaped result: V, {slash}, A, -Pad and 1 make 1 + 7 + 1 + 4 + 1 = 14
  // bytes, the carriage return costing nothing. The number 12 makes 15 and is refused.
  auto joined = join_escaped_name(naming("/", 14), "V/A", "-Pad", "1\r");
  ASSERT_TRUE(joined);
  EXPECT_EQ(*joined, "V{slash}A-Pad1");
  EXPECT_FALSE(join_escaped_name(naming("/", 14), "V/A", "-Pad", "12"));
  auto pad = join_escaped_name(naming(), "Pad", "", "3/4");
  ASSERT_TRUE(pad);
  EXPECT_EQ(*pad, "Pad3{slash}4");
}

// A pin that is unnamed by default (~) and whose unit reference equals its reference. The pin
// count of 4 keeps the rule for a symbol's only pin from applying unless a test sets the count to
// 1.
PinRecord pin(std::string reference, std::string number, std::string name = "~", std::string type = "input") {
  PinRecord p;
  testing::change_symbol(p, [&](PinSymbol& s) {
    s.reference = testing::kept_text(std::move(reference));
    s.unit_reference = s.reference;
    s.pin_count = 4;
  });
  p.number = testing::kept_text(std::move(number));
  p.pin_name = testing::kept_text(std::move(name));
  p.electrical_type = testing::kept_text(std::move(type));
  return p;
}

// Sets the unit reference, used in the names of named pins, apart from the plain reference, used
// in the pad form. `shared` marks a name that other pins of the symbol have too, which makes the
// net name add the pad.
PinRecord with_unit(PinRecord p, std::string unit_reference, bool shared = false) {
  testing::change_symbol(p, [&](PinSymbol& s) { s.unit_reference = testing::kept_text(std::move(unit_reference)); });
  p.name_shared = shared;
  return p;
}

// Local and hierarchical labels and sheet pins take the sheet path in front, with one slash
// between: /x and /x/ both give /x/A{slash}B, and an empty path gives a lone slash. Global labels
// and both kinds of power pin stand without it. The slashes of the path stay unescaped, unlike
// those of the driver's text.
TEST(NetNames, DriverNames) {
  struct Case {
    std::string_view driver;
    std::uint8_t kind;
    std::string_view sheet_path;
    std::string_view expected;
  };
  const Case cases[] = {
      {"A/B", kGlobalLabelDriver, "/x/", "A{slash}B"},
      {"+3V3", kGlobalPowerPinDriver, "/x/", "+3V3"},
      {"VDD/2", kLocalPowerPinDriver, "/x/", "VDD{slash}2"},
      {"A/B", kLocalLabelDriver, "/x/", "/x/A{slash}B"},
      {"A/B", kLocalLabelDriver, "/x", "/x/A{slash}B"},
      {"A/B", kHierarchicalLabelDriver, "", "/A{slash}B"},
      {"EN", kSheetPinDriver, "/", "/EN"},
      {"RE\nSET", kLocalLabelDriver, "/", "/RESET"},
      {"RE\nSET", kGlobalLabelDriver, "/", "RESET"},
      {"\r\n", kGlobalLabelDriver, "/", ""},
  };
  for (const Case& c : cases) {
    auto name = local_net_name(naming(c.sheet_path), {{}, c.driver, c.kind, false});
    ASSERT_TRUE(name) << c.driver;
    // The flag is false for a name taken from a driver and true for an automatic one.
    EXPECT_EQ(*name, (LocalNetName{std::string(c.expected), false})) << c.driver << " kind " << int(c.kind);
  }
}

// One pin gives the name. Power references, which start with #, are passed over while others
// exist. A named pin beats the pad form; then the smaller text by bytes, the smaller reference,
// the smaller number and the earlier place decide. The prefix is unconnected- for a net with a
// marker, for a chosen no_connect pin, and for a single pin that is passive or unspecified, whose
// type mentions no_connect or that is alone in its symbol. An unconnected name adds the pad even
// to a named pin.
TEST(NetNames, AutomaticNames) {
  struct Case {
    const char* name;
    std::vector<PinRecord> pins;
    bool no_connect;
    std::string_view expected;
  };
  PinRecord lone_pin = pin("U1", "1");
  testing::change_symbol(lone_pin, [](PinSymbol& s) { s.pin_count = 1; });
  // How a tie comes about: R1-X with the pin name Pad9 gives the text R1-X-Pad9, and the
  // no_connect pin 9 of R1, named X, gives the same text through its added pad. R1 sorts before
  // R1-X, so the second pin wins, and the prefix unconnected- shows it.
  const Case cases[] = {
      {"no pins", {}, false, "unconnected"},
      {"one unnamed input pin", {pin("U1", "3")}, false, "Net-(U1-Pad3)"},
      {"one passive pin", {pin("U1", "3", "~", "passive")}, false, "unconnected-(U1-Pad3)"},
      {"one unspecified pin", {pin("U1", "3", "~", "unspecified")}, false, "unconnected-(U1-Pad3)"},
      {"one pin whose type mentions no_connect", {pin("U1", "3", "~", "free_no_connect")}, false,
       "unconnected-(U1-Pad3)"},
      {"the only pin of its symbol", {lone_pin}, false, "unconnected-(U1-Pad1)"},
      {"a marker on the net", {pin("U1", "3"), pin("U2", "3")}, true, "unconnected-(U1-Pad3)"},
      {"a no_connect pin beside another", {pin("U1", "3", "~", "no_connect"), pin("U2", "3")}, false,
       "unconnected-(U1-Pad3)"},
      {"named pin uses its unit reference", {with_unit(pin("U1", "3", "GND"), "U1A"), pin("U2", "1")}, false,
       "Net-(U1A-GND)"},
      {"shared name adds the pad", {with_unit(pin("U1", "3", "GND"), "U1A", true), pin("U2", "1")}, false,
       "Net-(U1A-GND-Pad3)"},
      {"unconnected named pin adds the pad", {with_unit(pin("U1", "3", "GND", "passive"), "U1A")}, false,
       "unconnected-(U1A-GND-Pad3)"},
      {"name equal to number is unnamed", {with_unit(pin("U1", "1", "1"), "U1A"), pin("U2", "1")}, false,
       "Net-(U1-Pad1)"},
      {"named pin wins over pad form", {pin("R1", "1"), pin("C1", "2", "VCC")}, false, "Net-(C1-VCC)"},
      {"bytewise text order", {pin("R2", "1"), pin("R10", "1")}, false, "Net-(R10-Pad1)"},
      // Each key against the next one. Of two equal texts only the chosen
      // pin's unconnected flag shows which won.
      {"a name before a smaller pad-form text", {pin("A1", "1"), pin("Z1", "2", "VCC")}, false, "Net-(Z1-VCC)"},
      {"smaller text before a smaller reference", {pin("R1", "1", "Z"), pin("R1-A", "2", "B")}, false,
       "Net-(R1-A-B)"},
      {"smaller reference before a smaller number", {pin("R1-X", "1", "Pad9"), pin("R1", "9", "X", "no_connect")},
       false, "unconnected-(R1-X-Pad9)"},
      {"smaller number at equal reference", {pin("U1", "2", "X-Pad1"), pin("U1", "1", "X", "no_connect")}, false,
       "unconnected-(U1-X-Pad1)"},
      {"a full tie keeps the earlier", {pin("U1", "1", "X-Pad1"), pin("U1", "1", "X", "no_connect")}, false,
       "Net-(U1-X-Pad1)"},
      {"power references are skipped", {pin("#FLG1", "1"), pin("R5", "2")}, false, "Net-(R5-Pad2)"},
      {"only power references still name", {pin("#PWR02", "1"), pin("#PWR01", "1")}, false, "Net-(#PWR01-Pad1)"},
      {"escaped name and number", {pin("U1", "A/1", "D/C"), pin("U2", "7")}, false, "Net-(U1-D{slash}C)"},
      {"escaped number in pad form", {pin("U1", "A/1"), pin("U2", "B")}, false, "Net-(U1-PadA{slash}1)"},
  };
  for (const Case& c : cases) {
    // Both kinds lead to the automatic name, so the driver text must not appear in the result.
    for (std::uint8_t kind : {kPlainPinDriver, kNoDriverKind}) {
      auto name = local_net_name(naming(), {c.pins, "ignored", kind, c.no_connect});
      ASSERT_TRUE(name) << c.name;
      EXPECT_EQ(*name, (LocalNetName{std::string(c.expected), true})) << c.name;
    }
  }
}

// The limit counts the whole name, with the sheet path and the wrapping around the pin text. For
// the first case that is 5 for "Net-(", 2 for U1, 4 for -Pad, 1 for the number and 1 for the
// closing bracket, 13 in all.
TEST(NetNames, NameLimitIsInclusive) {
  const std::vector<PinRecord> pins{pin("U1", "3")};
  struct Case {
    NetNameSubject net;
    std::uint64_t length;
  };
  const Case cases[] = {
      {{pins, "", kNoDriverKind, false}, 13},            // Net-(U1-Pad3)
      {{{}, "A/B", kLocalLabelDriver, false}, 12},       // /x/A{slash}B
      {{{}, "A/B", kGlobalLabelDriver, false}, 9},       // A{slash}B
  };
  for (const Case& c : cases) {
    auto fits = local_net_name(naming("/x", c.length), c.net);
    ASSERT_TRUE(fits) << c.length;
    EXPECT_EQ(fits->name.size(), c.length);
    auto over = local_net_name(naming("/x", c.length - 1), c.net);
    ASSERT_FALSE(over) << c.length;
    EXPECT_EQ(over.error().message, "local net name bytes exceed their limit");
    EXPECT_EQ(over.error().kind, CoreErrorKind::ResourceLimit);
    EXPECT_EQ(over.error().source_path, "sub/a.vodur_sch");
  }
}

// Long texts escaped through the table name their nets as without it, each
// by its own place: texts of one length apart, one text the same however
// often it is named; a limit on a name from the table is as inclusive.
TEST(NetNames, LongTextsEscapeThroughTheTableAsWithoutIt) {
  const std::size_t n = EscapedTexts::kLongBytes;
  // Long as written but short once escaped: the line breaks go and NM is left.
  const std::string breaks = "N" + std::string(n, '\n') + "\rM";
  // As long as `breaks` and different in its first byte; `plain_too` differs from `plain` in its
  // last. A table that told texts apart by length would give one the other's name.
  const std::string breaks_too = "Q" + std::string(n, '\n') + "\rM";
  const std::string slashes = std::string(n, '/');
  const std::string plain = std::string(n, 'p');
  const std::string plain_too = std::string(n - 1, 'p') + "q";
  const std::string number = "7" + std::string(n, '\n');
  const std::vector<PinRecord> pins{pin("U1", number, breaks), pin("U2", "2", "~", "passive")};
  const std::vector<PinRecord> pad{pin("U1", number), pin("U2", "2", "~", "passive")};
  struct Case {
    NetNameSubject net;
    std::string_view sheet_path;
  };
  const Case cases[] = {
      {{{}, breaks, kLocalLabelDriver, false}, "/x"},
      {{{}, breaks, kGlobalLabelDriver, false}, "/x"},
      {{{}, breaks_too, kGlobalLabelDriver, false}, "/x"},
      {{{}, slashes, kSheetPinDriver, false}, "/x/"},
      {{{}, slashes, kLocalPowerPinDriver, false}, "/"},
      {{{}, plain, kHierarchicalLabelDriver, false}, "/x/"},
      {{{}, plain_too, kHierarchicalLabelDriver, false}, "/x/"},
      {{{}, plain, kGlobalPowerPinDriver, false}, "/"},
      {{pins, "", kNoDriverKind, false}, "/"},
      {{pins, "", kPlainPinDriver, true}, "/"},
      {{pad, "", kPlainPinDriver, false}, "/"},
  };
  EscapedTexts table;
  // The second round asks for names whose texts the table has already met, so that both the first
  // use and the reuse are checked.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      auto plainly = local_net_name(naming(c.sheet_path, 1u << 20), c.net);
      ASSERT_TRUE(plainly);
      NetNamingContext through = naming(c.sheet_path, 1u << 20);
      through.escaped = &table;
      auto kept = local_net_name(through, c.net);
      ASSERT_TRUE(kept);
      EXPECT_EQ(*kept, *plainly) << int(c.net.driver_kind) << " " << c.net.driver_name.substr(0, 8);
      through.name_byte_limit = plainly->name.size();
      EXPECT_TRUE(local_net_name(through, c.net));
      // The shortest name in the table of cases is NM, so this limit stays above zero.
      through.name_byte_limit = plainly->name.size() - 1;
      auto over = local_net_name(through, c.net);
      ASSERT_FALSE(over);
      EXPECT_EQ(over.error().message, "local net name bytes exceed their limit");
    }
  }
  // The loop compares the two ways with each other; this fixes the result itself.
  EXPECT_EQ(*local_net_name(naming("/", 1u << 20), {{}, breaks, kGlobalLabelDriver, false}),
            (LocalNetName{"NM", false}));
}

}  // namespace
}  // namespace sarvel
