// Hierarchical sheets, sheet pins, page instances and sheet-pin keys.
#include <gtest/gtest.h>

#include "core/schematic_source/readers.h"
#include "core/schematic_source/sheet_pin_key.h"
#include "schematic_fixture.h"

namespace sarvel {
namespace {

using testing::expect_failure;
using testing::fixture_limits;
using testing::parse;
using testing::sch;
using testing::value_of;

// Checks sheets with their pins, properties and page entries, and the key made for a sheet pin.
// The sheet helper supplies the required Sheetfile, so a case fails for its own fault, and sch
// then puts the root around the result for parse. Because Sheetfile comes first, it is
// properties[0] and counts towards the property limit. Page entries draw on totals shared by the
// whole text, and the overflow test calls their reader directly to set those totals itself. The
// key test builds its records by hand and parses nothing.
std::string sheet(std::string_view children) {
  return "(sheet (at 0 0) (size 10 10) (property \"Sheetfile\" \"child.vodur_sch\") " + std::string(children) + ")";
}

TEST(Sheets, ReadsIdentityPropertiesFlagsAndPins) {
  const auto source = value_of(parse(sch(R"(
    (sheet (at 10 20) (size 30 40) (uuid "s-1")
      (property "Sheet name" "Power") (property "Sheet file" "power.vodur_sch")
      (property "Sheetname" "Other") (property "Sheetfile" "other.vodur_sch") (property "Extra" "x")
      (in_bom no) (on_board no) (dnp yes) (exclude_from_sim yes) (fields_autoplaced yes)
      (pin "VIN" input (at 10 25.4 180) (uuid "p-1") (effects (font (size 1.27 1.27))))
      (pin "CLK" Output)
      (pin "D" tri_state (at 1 2) (uuid "p-3") (uuid "p-4") (at 3 4))
      (instances (project "demo" (path "/root" (page "2")))))
    (sheet (uuid "s-2") (property "Sheetfile" "b.vodur_sch"))
  )")));
  ASSERT_EQ(source.sheets.size(), 2U);
  const SchematicSheet& power = source.sheets[0];
  EXPECT_EQ(power.uuid, "s-1");
  // The sheet has both spellings of its name and file properties. The pair with a space, which
  // comes first, supplies the two fields, while the later pair is still kept in the property list.
  EXPECT_EQ(power.name, "Power");
  EXPECT_EQ(power.file, "power.vodur_sch");
  ASSERT_EQ(power.properties.size(), 5U);
  EXPECT_EQ(power.properties[3].name, "Sheetfile");
  EXPECT_EQ(power.properties[3].value, "other.vodur_sch");
  EXPECT_FALSE(power.in_bom);
  EXPECT_FALSE(power.on_board);
  EXPECT_TRUE(power.dnp);
  EXPECT_TRUE(power.exclude_from_sim);
  ASSERT_EQ(power.pins.size(), 3U);
  EXPECT_EQ(power.pins[0].name, "VIN");
  EXPECT_EQ(power.pins[0].uuid, "p-1");
  EXPECT_EQ(power.pins[0].at, (SchematicPoint{100'000, 254'000}));
  EXPECT_EQ(power.pins[0].shape, LabelShape::Input);
  EXPECT_EQ(power.pins[1].shape, LabelShape::Input);  // case matters
  // CLK has neither a uuid nor an at form. Both are optional and leave an empty text and the
  // origin.
  EXPECT_EQ(power.pins[1].uuid, "");
  EXPECT_EQ(power.pins[1].at, (SchematicPoint{0, 0}));
  EXPECT_EQ(power.pins[2].shape, LabelShape::TriState);
  // This pin has two uuid and two at forms, and the first of each is taken. A second uuid on the
  // sheet itself is an error instead.
  EXPECT_EQ(power.pins[2].uuid, "p-3");
  EXPECT_EQ(power.pins[2].at, (SchematicPoint{10'000, 20'000}));
  ASSERT_EQ(power.page_instances.size(), 1U);
  EXPECT_EQ(power.page_instances[0].path, "/root");
  EXPECT_EQ(power.page_instances[0].page, 2U);

  const SchematicSheet& second = source.sheets[1];
  // Without a Sheetname the name stays empty, whereas a missing Sheetfile makes the parse fail.
  EXPECT_EQ(second.name, "");
  // Flags that are not written have different defaults: in_bom and on_board are on, dnp and
  // exclude_from_sim are off.
  EXPECT_TRUE(second.in_bom);
  EXPECT_TRUE(second.on_board);
  EXPECT_FALSE(second.dnp);
  EXPECT_FALSE(second.exclude_from_sim);
}

TEST(Sheets, LabelShapeKeywords) {
  // The last two rows are unknown words, one of them wrong just in its capital, and fall back to
  // Input. So does a missing keyword, which means that the result does not tell a fallback from a
  // written input.
  const std::pair<std::string_view, LabelShape> cases[] = {
      {"input", LabelShape::Input},         {"output", LabelShape::Output},
      {"bidirectional", LabelShape::Bidirectional}, {"tri_state", LabelShape::TriState},
      {"passive", LabelShape::Passive},     {"dot", LabelShape::Dot},
      {"round", LabelShape::Round},         {"diamond", LabelShape::Diamond},
      {"rectangle", LabelShape::Rectangle}, {"Input", LabelShape::Input},
      {"free", LabelShape::Input},
  };
  for (const auto& [keyword, shape] : cases) EXPECT_EQ(label_shape_from_keyword(keyword), shape) << keyword;
  EXPECT_EQ(label_shape_from_keyword(std::nullopt), LabelShape::Input);
}

TEST(Sheets, FlagsReadOnlyTheFirstChildAndRequireYesOrNo) {
  // The second dnp and the second in_bom would fail if they were read, as such values do in the
  // loop below. Success therefore shows that reading stops at the first of each.
  const auto source = value_of(parse(sch(sheet("(dnp yes) (dnp true) (in_bom no) (in_bom)"))));
  ASSERT_EQ(source.sheets.size(), 1U);
  EXPECT_TRUE(source.sheets[0].dnp);
  EXPECT_FALSE(source.sheets[0].in_bom);
  // The exact lowercase words are required: another word, no value, a capital letter and a number
  // are refused alike.
  for (std::string_view flag : {"(dnp true)", "(on_board)", "(in_bom Yes)", "(exclude_from_sim 1)"}) {
    expect_failure(parse(sch(sheet(flag))), CoreErrorKind::Schematic, "schematic boolean requires yes or no");
  }
  // The number of values is checked before their meaning, so a valid yes followed by no gives the
  // limit error and not the yes-or-no message.
  expect_failure(parse(sch(sheet("(dnp yes no)"))), CoreErrorKind::ResourceLimit,
                 "direct scalar count exceeds its limit");
}

TEST(Sheets, ChildErrors) {
  // A quoted pin head is refused, although the root accepts its name in quotes. In the last row
  // the eight uuid forms fit and the pin form, closing at byte 78, is the ninth. That position
  // counts from the start of the pin, not of the whole text, and the kind is Schematic although a
  // limit was hit.
  const struct {
    std::string body;
    CoreErrorKind kind;
    std::string_view message;
  } cases[] = {
      {sheet("(uuid a) (uuid a)"), CoreErrorKind::Schematic, "duplicate sheet uuid form"},
      {sheet("(uuid)"), CoreErrorKind::Schematic, "uuid form is missing its value"},
      {sheet("(property \"Sheetname\")"), CoreErrorKind::Schematic, "sheet property requires a name and value"},
      {sheet("(property a b c)"), CoreErrorKind::ResourceLimit, "direct scalar count exceeds its limit"},
      {sheet("(pin a input extra)"), CoreErrorKind::ResourceLimit, "direct scalar count exceeds its limit"},
      {sheet("(pin a (at 1))"), CoreErrorKind::Schematic, "schematic point requires X and Y coordinates"},
      {sheet("(\"pin\" a (at 1 2))"), CoreErrorKind::Schematic, "selected schematic form has an invalid header"},
      {sheet("(pin a (uuid 1) (uuid 2) (uuid 3) (uuid 4) (uuid 5) (uuid 6) (uuid 7) (uuid 8))"),
       CoreErrorKind::Schematic, "Projection selection exceeds max_selected_forms at line 1, column 79 (byte 78)"},
  };
  for (const auto& c : cases) expect_failure(parse(sch(c.body)), c.kind, c.message);
}

TEST(Sheets, CountLimits) {
  SchematicSourceLimits limits = fixture_limits();
  // This limit covers the whole text and includes its own value: two sheets pass and the third
  // fails.
  limits.max_sheets = 2;
  EXPECT_TRUE(parse(sch(sheet("") + sheet("")), limits).has_value());
  expect_failure(parse(sch(sheet("") + sheet("") + sheet("")), limits), CoreErrorKind::ResourceLimit,
                 "sheet count exceeds its limit");

  limits = fixture_limits();
  // This limit applies to each sheet by itself. Two sheets with two properties each pass, though
  // the text holds four, while three in one sheet fail.
  limits.max_sheet_properties = 2;  // the fixture's Sheetfile is one of them
  EXPECT_TRUE(parse(sch(sheet("(property a b)") + sheet("(property c d)")), limits).has_value());
  expect_failure(parse(sch(sheet("(property a b) (property c d)")), limits), CoreErrorKind::ResourceLimit,
                 "sheet property count exceeds its limit");

  limits = fixture_limits();
  // Pins are also counted for each sheet: one pin in each of two sheets passes, two in the same
  // sheet do not.
  limits.max_sheet_pins = 1;
  EXPECT_TRUE(parse(sch(sheet("(pin a)") + sheet("(pin b)")), limits).has_value());
  expect_failure(parse(sch(sheet("(pin a) (pin b)")), limits), CoreErrorKind::ResourceLimit,
                 "sheet pin count exceeds its limit");
}

TEST(PageInstances, EntriesAtAnyDepthWithTheCurrentPath) {
  // The reader carries a current path through the list. Leaving a path form does not clear it, so
  // page +7 in project q still gets /a, and a page ahead of the first path gets the empty text.
  // The second sheet_instances form replaces the first, which is why page 9 does not turn up.
  const auto source = value_of(parse(sch(R"(
    (sheet_instances (path "/" (page "9")))
    (sheet_instances
      (page "1")
      (project "p" (path "/a" (page "2")))
      (project "q" (page "+7"))
      (path "/b" (page "A") (page "-1") (page "") (page "1.5") (page 3) (page "18446744073709551616"))
      (deep (deeper (path /c extra (page 4)))))
  )")));
  // Pages that do not fit an unsigned 64-bit number are skipped without an error: A, -1, the empty
  // text, 1.5 and 18446744073709551616, which is one above the largest value. A plus sign and an
  // unquoted number are accepted, and the word extra after /c is ignored.
  const std::vector<std::pair<std::string, std::uint64_t>> expected{
      {"", 1}, {"/a", 2}, {"/a", 7}, {"/b", 3}, {"/c", 4}};
  ASSERT_EQ(source.sheet_instances.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(source.sheet_instances[i].path, expected[i].first) << i;
    EXPECT_EQ(source.sheet_instances[i].page, expected[i].second) << i;
  }
}

TEST(PageInstances, BudgetsCoverTheWholeFile) {
  SchematicSourceLimits limits = fixture_limits();
  // The list under the root and the instances inside a sheet draw on the same total, so one entry
  // in each makes two and breaks this limit.
  limits.max_sheet_page_instances = 1;
  const std::string sheet_with_page = sheet(R"((instances (project "p" (path "/s" (page "2")))))");
  EXPECT_TRUE(parse(sch(sheet_with_page), limits).has_value());
  expect_failure(parse(sch(R"((sheet_instances (path "/" (page "1"))))" + sheet_with_page), limits),
                 CoreErrorKind::ResourceLimit, "sheet page instance count exceeds its limit");
  // A replaced list still counted.
  expect_failure(parse(sch(R"((sheet_instances (path "/" (page "1"))) (sheet_instances (path "/" (page "1"))))"),
                       limits),
                 CoreErrorKind::ResourceLimit, "sheet page instance count exceeds its limit");

  limits = fixture_limits();
  // The leading slash counts: /123456789 is ten bytes and fails, while /12345678 is nine and
  // passes, so the limit itself is still allowed.
  limits.max_sheet_page_instance_path_bytes = 9;
  // The same text passes under the usual limits, which leaves the path limit as the cause of the
  // next failure.
  EXPECT_TRUE(parse(sch(R"((sheet_instances (path "/123456789" (page "1"))))"), fixture_limits()).has_value());
  expect_failure(parse(sch(R"((sheet_instances (path "/123456789" (page "1"))))"), limits),
                 CoreErrorKind::ResourceLimit, "sheet page instance path bytes exceed their limit");
  EXPECT_TRUE(parse(sch(R"((sheet_instances (path "/12345678" (page "1"))))"), limits).has_value());
}

TEST(Sheets, PropertiesAndPagesKeepTheirTextsAcrossManySheets) {
  // Short texts live inside a string's own bytes, which move with it: the
  // texts of the first sheets must survive the sheet list growing.
  std::string body;
  // Each sheet carries its own number in its texts, so a record that picked up another sheet's
  // bytes shows as a mismatch.
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i);
    // Page 7 stands after the /r form has closed and still gets its path; then /q takes over. That
    // makes four page entries for each sheet, the first three with the same path.
    body += sheet("(property \"p" + n + "\" \"v" + n + "\") (property \"\" \"\") (instances (path \"/r" + n +
                  "\" (page \"1\") (page \"" + n + "\")) (page \"7\") (path \"/q\" (page \"3\")))") + "\n";
  }
  const auto source = value_of(parse(sch(body + R"((sheet_instances (path "/" (page "1") (page "2"))))")));
  ASSERT_EQ(source.sheets.size(), 40U);
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    const std::string n = std::to_string(i);
    const SchematicSheet& sheet = source.sheets[static_cast<std::size_t>(i)];
    // The three are the Sheetfile from the helper, the numbered property and the empty one. An
    // empty name and value are accepted and keep their place.
    ASSERT_EQ(sheet.properties.size(), 3U);
    EXPECT_EQ(sheet.properties[0].name, "Sheetfile");
    EXPECT_EQ(sheet.properties[0].value, "child.vodur_sch");
    EXPECT_EQ(sheet.properties[1].name, "p" + n);
    EXPECT_EQ(sheet.properties[1].value, "v" + n);
    EXPECT_EQ(sheet.properties[2].name, "");
    EXPECT_EQ(sheet.properties[2].value, "");
    ASSERT_EQ(sheet.page_instances.size(), 4U);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(sheet.page_instances[k].path, "/r" + n) << k;
    // For the first sheet this is page 0, which is a valid number and is not skipped.
    EXPECT_EQ(sheet.page_instances[1].page, static_cast<std::uint64_t>(i));
    EXPECT_EQ(sheet.page_instances[2].page, 7U);
    EXPECT_EQ(sheet.page_instances[3].path, "/q");
  }
  ASSERT_EQ(source.sheet_instances.size(), 2U);
  EXPECT_EQ(source.sheet_instances[1].path, "/");
  EXPECT_EQ(source.sheet_instances[1].page, 2U);
}

TEST(PageInstances, CountOverflowIsReportedBeforeTheLimit) {
  const std::string text = R"((instances (path "/x" (page 1))))";
  sexpr::ProjectedForm form;
  // The reader is given the whole text and finds its form through the span, so the span has to
  // cover all of it.
  form.span = {0, text.size()};
  // The count starts at the largest 64-bit value, so one more entry would wrap to 0 and pass as a
  // small number. The limit is set to the same maximum, which leaves the overflow check as the one
  // that must fail.
  SheetPageInstanceTotals totals{std::numeric_limits<std::uint64_t>::max(), 0};
  auto full = read_sheet_page_instances(text, form, "p", std::numeric_limits<std::uint64_t>::max(), 100, totals);
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error().message, "sheet page instance count overflowed");

  // The path /x has two bytes; added to the maximum minus one, they go past the end by one. The
  // entry count starts at 0 again so that it stays within its limit of 10.
  totals = {0, std::numeric_limits<std::uint64_t>::max() - 1};
  auto bytes = read_sheet_page_instances(text, form, "p", 10, std::numeric_limits<std::uint64_t>::max(), totals);
  ASSERT_FALSE(bytes.has_value());
  EXPECT_EQ(bytes.error().message, "sheet page instance path bytes overflowed");
  EXPECT_EQ(bytes.error().kind, CoreErrorKind::ResourceLimit);
}

TEST(SheetPinKey, UsesThePinUuidOrTheSheetUuidAndTheReducedName) {
  // A pin uuid is the key by itself. Without one, an empty sheet uuid gives an empty key and an
  // empty pin name gives the sheet uuid alone; otherwise the reduced name follows after
  // __sheet_pin__. The sheet uuid is not reduced: S/{x} keeps its characters.
  const struct {
    std::string sheet_uuid;
    std::string pin_uuid;
    // A hex escape in a C++ string takes in all the hex digits that follow it. In a new row, \xA9
    // may be followed by a hyphen but not directly by a letter from a to f.
    std::string pin_name;
    // Whitespace around the name is dropped, a run of characters that are not kept becomes one
    // underscore, and underscores at the ends are removed: D[0..7] turns into D_0..7_ and then
    // D_0..7. Underscores already in the name are not merged with new ones, so "a _b" gives a__b.
    // If nothing is left, the word pin is used.
    std::string key;
  } cases[] = {
      {"S", "P", "anything", "P"},
      {"", "", "DATA", ""},
      {"S", "", "", "S"},
      {"S", "", "DATA", "S__sheet_pin__DATA"},
      {"S", "", "  D[0..7] ", "S__sheet_pin__D_0..7"},
      {"S", "", "a b", "S__sheet_pin__a_b"},
      {"S", "", "a _b", "S__sheet_pin__a__b"},
      {"S", "", "~{RESET}", "S__sheet_pin__RESET"},
      {"S", "", "+3V3", "S__sheet_pin__3V3"},
      {"S", "", "\xCE\xA9", "S__sheet_pin__pin"},
      {"S", "", "_x_", "S__sheet_pin__x"},
      {"S", "", "a\xC2\xA0\xCE\xA9-b:c", "S__sheet_pin__a_-b:c"},
      {"S", "", "\xE3\x80\x80x\t", "S__sheet_pin__x"},
      {"S/{x}", "", "n", "S/{x}__sheet_pin__n"},
  };
  for (const auto& c : cases) {
    SchematicSheet sheet;
    sheet.uuid = c.sheet_uuid;
    // The sheet's name is set to show that it has no part in the key.
    sheet.name = "ignored";
    SheetPin pin;
    pin.uuid = c.pin_uuid;
    pin.name = c.pin_name;
    EXPECT_EQ(make_sheet_pin_key(sheet, pin), c.key) << c.pin_name;
  }
}

}  // namespace
}  // namespace sarvel
