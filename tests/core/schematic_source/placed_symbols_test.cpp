// Placed symbols with their instances and variants, and the legacy instance block.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/schematic_source/symbol_instances/symbol_occurrence.h"
#include "core/schematic_source/symbols/placed_symbol_reader.h"
#include "core/sexpr/projection.h"
#include "schematic_fixture.h"

namespace sarvel {
namespace {

using testing::expect_failure;
using testing::fixture_limits;
using testing::kFixturePath;
using testing::parse;
using testing::sch;
using testing::value_of;

// Wraps the given forms with sch() and hands back just the placed symbols, so a test states only
// the symbol text it cares about. It is for input that must parse. Tests that expect an error call
// parse() themselves and pass the result to expect_failure.
std::vector<PlacedSymbol> placed(std::string_view symbols, const SchematicSourceLimits& limits = fixture_limits()) {
  return value_of(parse(sch(symbols), limits)).placed_symbols;
}

// Reads text that must hold exactly one placed symbol. ADD_FAILURE is used because the fatal
// ASSERT macros need a function that returns void. On a wrong count the test is marked failed and
// goes on with a default symbol, so front() is never called on an empty list.
PlacedSymbol one(std::string_view symbol) {
  auto symbols = placed(symbol);
  if (symbols.size() != 1) {
    ADD_FAILURE() << "expected one symbol from " << symbol;
    return {};
  }
  return std::move(symbols.front());
}

// Pins the value of each field when its form is absent. The defaults are not uniform: in_bom,
// on_board and in_pos_files start true, the other flags start false, and unit and convert start at
// 1. A change to one of them alters how sparse sheets are read.
TEST(PlacedSymbols, DefaultsOfABareSymbol) {
  const PlacedSymbol symbol = one("(symbol (lib_id Device:R))");
  EXPECT_EQ(symbol.lib_id(), "Device:R");
  EXPECT_EQ(symbol.lib_name(), "");
  EXPECT_EQ(symbol.position, (SchematicPoint{0, 0}));
  EXPECT_EQ(symbol.angle, 0.0);
  EXPECT_FALSE(symbol.mirror().has_value());
  EXPECT_EQ(symbol.unit, 1);
  EXPECT_EQ(symbol.convert, 1);
  EXPECT_TRUE(symbol.in_bom);
  EXPECT_TRUE(symbol.on_board);
  EXPECT_TRUE(symbol.in_pos_files);
  EXPECT_FALSE(symbol.exclude_from_sim);
  EXPECT_FALSE(symbol.dnp);
  EXPECT_FALSE(symbol.fields_autoplaced);
  EXPECT_EQ(symbol.uuid(), "");
  EXPECT_TRUE(symbol.properties.empty());
  EXPECT_TRUE(symbol.pins.empty());
  EXPECT_TRUE(symbol.instances.empty());
}

// Gives every child a value other than its default, so a child that is skipped shows up as the
// default. It also mixes in repeated forms, a flag with an odd word, a property without a value
// and a pin without a number.
TEST(PlacedSymbols, ReadsEveryChild) {
  const PlacedSymbol symbol = one(R"((symbol (lib_name "R_local") (lib_id "Device:R") (at 10.16 -5.08 90)
      (mirror x) (unit 2) (convert 2) (exclude_from_sim yes) (in_bom no) (on_board maybe) (in_pos_files no)
      (dnp yes) (fields_autoplaced) (uuid "u-1") (uuid "u-2")
      (property "Reference" "R1" (at 0 0 0) (effects (font (size 1.27 1.27)))) (property "Value")
      (property "Value" "2k")
      (pin "1" (uuid "p1")) (pin "2" (uuid "p2") (alternate "ALT")) (pin)
      (instances (project "demo" (path "/root-uuid" (reference "R1") (unit 2))))))");
  EXPECT_EQ(symbol.lib_id(), "Device:R");
  EXPECT_EQ(symbol.lib_name(), "R_local");
  // Coordinates are kept as integers scaled by 10,000: 10.16 becomes 101,600 and -5.08 becomes
  // -50,800. The angle stays a floating-point number in the unit it was written in.
  EXPECT_EQ(symbol.position, (SchematicPoint{101'600, -50'800}));
  EXPECT_EQ(symbol.angle, 90.0);
  EXPECT_EQ(symbol.mirror(), "x");
  EXPECT_EQ(symbol.unit, 2);
  EXPECT_EQ(symbol.convert, 2);
  EXPECT_TRUE(symbol.exclude_from_sim);
  EXPECT_FALSE(symbol.in_bom);
  // The word written is "maybe". A flag that carries a word other than yes reads as false, even
  // where its default is true.
  EXPECT_FALSE(symbol.on_board);
  EXPECT_FALSE(symbol.in_pos_files);
  EXPECT_TRUE(symbol.dnp);
  // The form is written without a word. For this flag its presence alone means true, while the
  // bare symbol above, which lacks the form, reads false.
  EXPECT_TRUE(symbol.fields_autoplaced);
  // With two uuid forms the first one wins and "u-2" is dropped.
  EXPECT_EQ(symbol.uuid(), "u-1");
  // Repeated property names are all kept in file order: "Reference", then "Value" without a value,
  // then "Value" with "2k". Picking one value for each name is left to field_order().
  ASSERT_EQ(symbol.properties.size(), 3U);
  EXPECT_EQ(symbol.properties[0].name, "Reference");
  EXPECT_EQ(symbol.properties[0].value, "R1");
  EXPECT_EQ(symbol.properties[1].value, "");
  ASSERT_EQ(symbol.pins.size(), 3U);
  EXPECT_EQ(symbol.pins[0].number, "1");
  EXPECT_EQ(symbol.pins[0].uuid, "p1");
  EXPECT_FALSE(symbol.pins[0].alternate.has_value());
  EXPECT_EQ(symbol.pins[1].alternate, "ALT");
  // A bare pin form still makes a record, with an empty number, so the pin count matches the forms
  // written.
  EXPECT_EQ(symbol.pins[2].number, "");
  ASSERT_EQ(symbol.instances.size(), 1U);
  EXPECT_EQ(symbol.instances[0].project(), "demo");
  EXPECT_EQ(symbol.instances[0].path(), "/root-uuid");
  EXPECT_EQ(symbol.instances[0].reference(), "R1");
  EXPECT_EQ(symbol.instances[0].unit(), 2);
  // The index is built over the instances as read.
  EXPECT_EQ(find_path_instance(symbol.instance_index(), "/root-uuid/"), InstanceLookup::found(0));
}

// Collects the small rules for flags, angles and integers, then the errors they give. The flags
// fall into two groups: most go back to their default when written without a word, while
// fields_autoplaced turns true.
TEST(PlacedSymbols, FlagAndIntegerRules) {
  EXPECT_FALSE(one("(symbol (in_bom no))").in_bom);
  EXPECT_FALSE(one("(symbol (in_bom maybe))").in_bom);
  // A flag form without a word leaves the default in place, so in_bom stays true here and dnp
  // stays false on the next line.
  EXPECT_TRUE(one("(symbol (in_bom))").in_bom);
  EXPECT_FALSE(one("(symbol (dnp))").dnp);
  EXPECT_TRUE(one("(symbol (fields_autoplaced yes))").fields_autoplaced);
  EXPECT_FALSE(one("(symbol (fields_autoplaced no))").fields_autoplaced);
  // The angle is optional in the position form. With two coordinates only it reads as zero, not as
  // an error.
  EXPECT_EQ(one("(symbol (at 10 20))").angle, 0.0);
  EXPECT_EQ(one("(symbol (at 0 0 -45.5))").angle, -45.5);

  // A leading plus is accepted, and the whole signed 64-bit range is open, down to its minimum. An
  // empty form gives 1. In the last entry the first unit wins and the second is not parsed at all,
  // since its x would otherwise be an invalid integer.
  const std::pair<std::string_view, std::int64_t> units[] = {
      {"(unit +2)", 2}, {"(unit -1)", -1}, {"(unit -9223372036854775808)", std::numeric_limits<std::int64_t>::min()},
      {"(unit)", 1}, {"(unit 3) (unit x)", 3}};
  for (const auto& [form, unit] : units) EXPECT_EQ(one("(symbol " + std::string(form) + ")").unit, unit) << form;

  // Integers must be plain digits with an optional sign, so 1.0 is refused though it is whole, and
  // 9223372036854775808 is one past the signed 64-bit maximum. The position form takes up to three
  // scalars, a property two, and lib_id and pin one each. Words for infinity, NaN and an
  // overflowing 1e999 are refused as not finite, while abc is refused as not a number.
  const struct {
    std::string symbol;
    CoreErrorKind kind;
    std::string_view message;
  } cases[] = {
      {"(symbol (unit 1.0))", CoreErrorKind::Schematic, "invalid unit integer"},
      {"(symbol (unit +))", CoreErrorKind::Schematic, "invalid unit integer"},
      {"(symbol (unit 9223372036854775808))", CoreErrorKind::Schematic, "invalid unit integer"},
      {"(symbol (convert x))", CoreErrorKind::Schematic, "invalid convert integer"},
      {"(symbol (at 10 20 90 5))", CoreErrorKind::ResourceLimit, "direct scalar count exceeds its limit"},
      {"(symbol (at 1 2 inf))", CoreErrorKind::Schematic, "symbol angle must be finite"},
      {"(symbol (at 1 2 NaN))", CoreErrorKind::Schematic, "symbol angle must be finite"},
      {"(symbol (at 1 2 1e999))", CoreErrorKind::Schematic, "symbol angle must be finite"},
      {"(symbol (at 1 2 abc))", CoreErrorKind::Schematic, "invalid symbol angle"},
      {"(symbol (at 1))", CoreErrorKind::Schematic, "schematic point requires X and Y coordinates"},
      {"(symbol (property a b c))", CoreErrorKind::ResourceLimit, "direct scalar count exceeds its limit"},
      {"(symbol (lib_id a b))", CoreErrorKind::ResourceLimit, "direct scalar count exceeds its limit"},
      {"(symbol (pin 1 2))", CoreErrorKind::ResourceLimit, "direct scalar count exceeds its limit"},
      {"(symbol (\"pin\" 1))", CoreErrorKind::Schematic, "selected schematic form has an invalid header"},
      // The position is read first, the unit later.
      {"(symbol (unit x) (at 1 2 abc))", CoreErrorKind::Schematic, "invalid symbol angle"},
  };
  for (const auto& c : cases) expect_failure(parse(sch(c.symbol)), c.kind, c.message);
}

// Covers the nesting from instances through project, path and variant to field. One record is made
// for each path form directly under a project. The records come in file order over all projects,
// and each carries its own project name.
TEST(PlacedSymbols, InstancesProjectsAndVariants) {
  const PlacedSymbol symbol = one(R"((symbol (uuid "s")
      (instances
        (path "/skipped")
        (project "a" (path "/r/x" (reference "U1") (unit 3)
                        (variant (name "V1") (dnp yes) (in_bom no) (exclude_from_sim) (on_board maybe)
                                 (field (name "Value") (value "10k")) (field (value "only")))
                        (variant (name "V1") (dnp no))
                        (variant (dnp yes)))
                     (path "/r/y"))
        (project (path "/r/z") (other (project "ignored")))))
    )");
  // Six forms could be mistaken for records. The path straight under instances and the project
  // nested in another form add nothing, so /r/x, /r/y and /r/z are the three that remain.
  ASSERT_EQ(symbol.instances.size(), 3U);
  const SymbolInstance& x = symbol.instances[0];
  EXPECT_EQ(x.project(), "a");
  EXPECT_EQ(x.reference(), "U1");
  EXPECT_EQ(x.unit(), 3);
  // Variants with the same name, and those without a name, are all kept in the list. Only the
  // index leaves out repeats.
  ASSERT_EQ(x.variants().size(), 3U);
  const SymbolVariant& v1 = x.variants()[0];
  EXPECT_EQ(v1.name, "V1");
  EXPECT_EQ(v1.dnp, true);
  EXPECT_EQ(v1.in_bom, false);
  // Variant flags are optional values, unlike those of the symbol. A flag without a word gives no
  // value, the same result as in_pos_files below, which is not written at all. A word other than
  // yes, such as "maybe" for on_board, still gives false.
  EXPECT_FALSE(v1.exclude_from_sim.has_value());
  EXPECT_EQ(v1.on_board, false);
  EXPECT_FALSE(v1.in_pos_files.has_value());
  ASSERT_EQ(v1.fields.size(), 2U);
  EXPECT_EQ(v1.fields[0].name, "Value");
  EXPECT_EQ(v1.fields[0].value, "10k");
  // A field without a name is kept with an empty one, so its value "only" is not lost.
  EXPECT_EQ(v1.fields[1].name, "");
  EXPECT_EQ(v1.fields[1].value, "only");
  EXPECT_EQ(x.variants()[2].name, "");
  // The first variant of a name is the one indexed.
  EXPECT_EQ(x.variant_index().size(), 2U);
  EXPECT_EQ(x.variant_index().at("V1"), 0U);
  // The index holds positions in the full variant list, not in a list cleared of repeats. The
  // second V1 still takes position 1, so the unnamed variant is found at 2.
  EXPECT_EQ(x.variant_index().at(""), 2U);

  EXPECT_EQ(symbol.instances[1].project(), "a");
  EXPECT_EQ(symbol.instances[1].path(), "/r/y");
  EXPECT_EQ(symbol.instances[1].reference(), "");
  EXPECT_EQ(symbol.instances[1].unit(), 1);
  // A project without a name still owns its paths, and the record then carries an empty project
  // name.
  EXPECT_EQ(symbol.instances[2].project(), "");
  EXPECT_EQ(symbol.instances[2].path(), "/r/z");

  // A path directly under instances is passed over without an error. A path one level deeper,
  // inside a form that is not a project, is refused, as the first case of InstanceErrors shows.
  EXPECT_TRUE(one("(symbol (instances (path /a)))").instances.empty());
}

// A path form without children is read apart from one with them, and a unit
// other than 1 is kept beside the record's texts: each way must give the
// same record, whatever texts are empty.
TEST(PlacedSymbols, InstanceRecordsOfEveryForm) {
  // Covers each mix of empty and set path, empty and set reference, and unit 1 or another value.
  // The units 7, 0 and the signed 64-bit minimum check the separate storage, and the escaped quote
  // checks that a path is decoded, not copied raw.
  const struct {
    std::string_view path_form;
    std::string_view path;
    std::string_view reference;
    std::int64_t unit;
  } cases[] = {
      {"(path)", "", "", 1},
      {"(path \"\")", "", "", 1},
      {"(path /a/b)", "/a/b", "", 1},
      {"(path \"/a\\\"b\")", "/a\"b", "", 1},
      {"(path \"\" (unit 1))", "", "", 1},
      {"(path \"\" (unit 7))", "", "", 7},
      {"(path \"/a\" (unit -9223372036854775808))", "/a", "", std::numeric_limits<std::int64_t>::min()},
      {"(path \"\" (reference \"R9\") (unit 0))", "", "R9", 0},
      {"(path \"/x\" (unit 3) (reference \"U2\"))", "/x", "U2", 3},
  };
  for (const auto& c : cases) {
    // A second path with unit 5 follows each form under test. If the texts or units of
    // neighbouring records ran into each other, one of the two records would read wrongly.
    const PlacedSymbol symbol =
        one("(symbol (instances (project p " + std::string(c.path_form) + " (path /z (unit 5)))))");
    ASSERT_EQ(symbol.instances.size(), 2U) << c.path_form;
    // The record is copied and both are checked through the same loop, because a copy must bring
    // along its texts and any unit kept beside them.
    const SymbolInstance copy = symbol.instances[0];
    for (const SymbolInstance* instance : {&symbol.instances[0], &copy}) {
      EXPECT_EQ(instance->project(), "p") << c.path_form;
      EXPECT_EQ(instance->path(), c.path) << c.path_form;
      EXPECT_EQ(instance->reference(), c.reference) << c.path_form;
      EXPECT_EQ(instance->unit(), c.unit) << c.path_form;
    }
    EXPECT_EQ(symbol.instances[1].path(), "/z");
    EXPECT_EQ(symbol.instances[1].unit(), 5);
    // Alone under two projects, a form without children is read straight
    // from the tokens.
    const PlacedSymbol alone =
        one("(symbol (instances (project \"\") (project p " + std::string(c.path_form) + ") (project q (path /q))))");
    // Three projects are written, but the first has an empty name and no path, so it adds no
    // record. Project p is therefore instance 0 and project q instance 1.
    ASSERT_EQ(alone.instances.size(), 2U) << c.path_form;
    EXPECT_EQ(alone.instances[0].project(), "p") << c.path_form;
    EXPECT_EQ(alone.instances[0].path(), c.path) << c.path_form;
    EXPECT_EQ(alone.instances[0].reference(), c.reference) << c.path_form;
    EXPECT_EQ(alone.instances[0].unit(), c.unit) << c.path_form;
    EXPECT_EQ(alone.instances[1].project(), "q");
    EXPECT_EQ(find_project_instance(alone.instance_index(), "q", "/q"), InstanceLookup::found(1));
  }
  // A path too long for the string limit fails alike either way.
  SchematicSourceLimits limits = fixture_limits();
  // The limit is inclusive. "/abcdefg" has 8 bytes and is accepted, while "/abcdefgh" has 9 and is
  // refused. The loop tries the long path once without children and once with a unit child, so
  // that both ways of reading meet the limit.
  limits.max_string_bytes = 8;
  EXPECT_TRUE(parse(sch("(symbol (instances (project p (path \"/abcdefg\"))))"), limits).has_value());
  for (std::string_view form : {"(path \"/abcdefgh\")", "(path \"/abcdefgh\" (unit 2))"}) {
    expect_failure(parse(sch("(symbol (instances (project p " + std::string(form) + ")))"), limits),
                   CoreErrorKind::ResourceLimit, "decoded string exceeds its limit");
  }
}

// A path is looked for at the depth where a project would hold it, so one inside another form is
// an error. The message depends on what came before: no project at all, or a project that has
// already ended. Scalar counts and integer rules hold at each level as they do for the symbol
// itself.
TEST(PlacedSymbols, InstanceErrors) {
  const struct {
    std::string symbol;
    CoreErrorKind kind;
    std::string_view message;
  } cases[] = {
      {"(symbol (instances (other (path \"/x\"))))", CoreErrorKind::Schematic,
       "symbol instance path has no owning project"},
      {"(symbol (instances (project a) (other (path \"/x\"))))", CoreErrorKind::Schematic,
       "symbol instance path is outside its owning project"},
      {"(symbol (instances (project a b)))", CoreErrorKind::ResourceLimit, "direct scalar count exceeds its limit"},
      {"(symbol (instances (project a (path /x /y))))", CoreErrorKind::ResourceLimit,
       "direct scalar count exceeds its limit"},
      {"(symbol (instances (project a (\"path\" /x))))", CoreErrorKind::Schematic,
       "selected schematic form has an invalid header"},
      {"(symbol (instances (project a (path /x (unit 1.5)))))", CoreErrorKind::Schematic, "invalid unit integer"},
      {"(symbol (instances (project a (path /x (reference a b)))))", CoreErrorKind::ResourceLimit,
       "direct scalar count exceeds its limit"},
      {"(symbol (instances (project a (path /x (variant (name a b))))))", CoreErrorKind::ResourceLimit,
       "direct scalar count exceeds its limit"},
      {"(symbol (instances (project a (path /x (variant (field (name a) (name b) (value c)))))))",
       CoreErrorKind::Schematic, "Projection selection exceeds max_selected_forms at line 1, column 35 (byte 34)"},
  };
  // The position in the selection error counts from the start of the form being read, not from the
  // sheet. In the last case byte 34 is the bracket that closes the field form, which with its
  // three children makes one form more than a field with one name and one value.
  for (const auto& c : cases) expect_failure(parse(sch(c.symbol)), c.kind, c.message);
}

// A form read straight from its tokens fails first where it breaks off from
// that shape, or over the budget of its forms, as the projection would:
// not at an earlier record that alone would fail.
TEST(PlacedSymbols, InstanceErrorsAfterAPlainStart) {
  // With two projects and two paths allowed, an instances form may hold five selected forms,
  // itself included. The first three cases have five projects and paths between them, so the
  // instances form is the sixth. Each reported byte is that form's closing bracket, counted from
  // its own start: 80, 74 and 66.
  SchematicSourceLimits limits = fixture_limits();
  limits.max_string_bytes = 8;
  limits.max_symbol_instance_projects = 2;
  limits.max_symbol_instance_paths = 2;
  // The order of the errors is what matters. "long name" and "/longpath" have 9 bytes against a
  // limit of 8. In the first case the selection error still comes before the long name. In the
  // next two pairs the form count fits, so the long name fails first, and then the project or path
  // count fails before a later long path is decoded.
  const struct {
    std::string instances;
    CoreErrorKind kind;
    std::string_view message;
  } cases[] = {
      {"(project \"long name\") (other (path /1) (path /2) (path /3) (path /4))", CoreErrorKind::Schematic,
       "Projection selection exceeds max_selected_forms at line 1, column 81 (byte 80)"},
      {"(project a) (project b) (project c) (other (path /1) (path /2))", CoreErrorKind::Schematic,
       "Projection selection exceeds max_selected_forms at line 1, column 75 (byte 74)"},
      {"(project a (path /1)) (project b (path /2)) (project c)", CoreErrorKind::Schematic,
       "Projection selection exceeds max_selected_forms at line 1, column 67 (byte 66)"},
      {"(project \"long name\") (project a (\"path\" /x))", CoreErrorKind::ResourceLimit,
       "decoded string exceeds its limit"},
      {"(project \"long name\") (project a (path /1))", CoreErrorKind::ResourceLimit,
       "decoded string exceeds its limit"},
      {"(project a) (project b) (project c (path \"/longpath\"))", CoreErrorKind::ResourceLimit,
       "symbol instance project count exceeds its limit"},
      {"(project a (path /1) (path /2) (path \"/longpath\"))", CoreErrorKind::ResourceLimit,
       "symbol instance path count exceeds its limit"},
  };
  for (const auto& c : cases) {
    expect_failure(parse(sch("(symbol (instances " + c.instances + "))"), limits), c.kind, c.message);
  }
}

// Sets one limit at a time to 2 and reads one text that just fits and one that goes over by one.
// The texts that fit also show what a limit is counted over, because several hold more than two
// items in total.
TEST(PlacedSymbols, CountLimits) {
  const struct {
    // A pointer to member lets each row name the limit it changes. Properties are counted for each
    // symbol, variants for each path and fields for each variant, so 2 and 2 in separate owners
    // fit. Paths are counted over all projects of a symbol: one under a and two under b make 3 and
    // fail.
    std::uint64_t SchematicSourceLimits::*field;
    std::string at_limit;
    std::string over;
    std::string_view message;
  } cases[] = {
      {&SchematicSourceLimits::max_placed_symbols, "(symbol) (symbol)", "(symbol) (symbol) (symbol)",
       "placed symbol count exceeds its limit"},
      {&SchematicSourceLimits::max_symbol_properties, "(symbol (property a) (property b)) (symbol (property c) (property d))",
       "(symbol (property a) (property b) (property c))", "symbol property count exceeds its limit"},
      {&SchematicSourceLimits::max_symbol_pins, "(symbol (pin 1) (pin 2))", "(symbol (pin 1) (pin 2) (pin 3))",
       "symbol pin count exceeds its limit"},
      {&SchematicSourceLimits::max_symbol_instance_projects, "(symbol (instances (project a) (project b)))",
       "(symbol (instances (project a) (project b) (project c)))", "symbol instance project count exceeds its limit"},
      {&SchematicSourceLimits::max_symbol_instance_paths,
       "(symbol (instances (project a (path /1)) (project b (path /2))))",
       "(symbol (instances (project a (path /1)) (project b (path /2) (path /3))))",
       "symbol instance path count exceeds its limit"},
      {&SchematicSourceLimits::max_symbol_instance_variants,
       "(symbol (instances (project a (path /1 (variant) (variant)) (path /2 (variant) (variant)))))",
       "(symbol (instances (project a (path /1 (variant) (variant) (variant)))))",
       "symbol instance variant count exceeds its limit"},
      {&SchematicSourceLimits::max_symbol_variant_fields,
       "(symbol (instances (project a (path /1 (variant (field) (field)) (variant (field) (field))))))",
       "(symbol (instances (project a (path /1 (variant (field) (field) (field))))))",
       "symbol variant field count exceeds its limit"},
  };
  for (const auto& c : cases) {
    SchematicSourceLimits limits = fixture_limits();
    // The other limits keep their fixture values, so a failure can be put down to the one limit in
    // the row.
    limits.*c.field = 2;
    const auto fitted = parse(sch(c.at_limit), limits);
    EXPECT_TRUE(fitted.has_value()) << c.message << ": " << (fitted ? "" : fitted.error().display());
    expect_failure(parse(sch(c.over), limits), CoreErrorKind::ResourceLimit, c.message);
  }
}

TEST(PlacedSymbols, FieldOrderNamesEveryFieldAtEachCount) {
  // Fields written in name order keep no list of their own up to a count;
  // the order holds each name once, its last value, on both sides of it.
  const auto name = [](int k) { return std::string(k < 10 ? "F0" : "F") + std::to_string(k); };
  // The names are padded to two digits so that text order is also number order, otherwise F10
  // would sort before F2. The counts 63, 64 and 65 step over the point where the storage changes.
  // The repeat row writes 64 properties but only 63 names.
  const struct {
    int count;
    bool reversed;
    bool repeat;  // the first name written once more, last
  } cases[] = {{1, false, false}, {63, false, false}, {64, false, false}, {65, false, false},
               {64, true, false}, {63, false, true}};
  for (const auto& c : cases) {
    std::string text = "(symbol";
    for (int k = 0; k < c.count; ++k) {
      // The reversed row writes F63 first and F00 last, so here the order cannot be the same as
      // the order written.
      const int n = c.reversed ? c.count - 1 - k : k;
      text += " (property \"" + name(n) + "\" \"v" + std::to_string(n) + "\")";
    }
    if (c.repeat) text += " (property \"" + name(0) + "\" \"again\")";
    const PlacedSymbol symbol = one(text + ")");
    std::vector<std::string> fields;
    // field_order() gives positions in the property list, so names and values are looked up
    // through it.
    for (const std::uint32_t k : symbol.field_order()) {
      fields.push_back(std::string(symbol.properties[k].name) + "=" + std::string(symbol.properties[k].value));
    }
    std::vector<std::string> expected;
    for (int k = 0; k < c.count; ++k) {
      // The repeated F00 stays first because the order goes by name, but its value comes from the
      // last property written.
      expected.push_back(name(k) + "=" + (c.repeat && k == 0 ? "again" : "v" + std::to_string(k)));
    }
    EXPECT_EQ(fields, expected) << c.count << (c.reversed ? " reversed" : "") << (c.repeat ? " repeat" : "");
  }
}

TEST(PlacedSymbols, InstanceIndexBytesRunOverTheWholeSchematic) {
  // "/a" costs 116, "/" costs 16 and "/bc" 118: 250 for the first symbol.
  const std::string first = "(symbol (instances (project p (path \"/a\") (path \"/\") (path \"/bc\"))))";
  SchematicSourceLimits limits = fixture_limits();
  // The limit is 250 for the first symbol plus 16 for one more "/", so the first sheet fits to the
  // byte.
  limits.max_symbol_instance_index_bytes = 266;
  EXPECT_TRUE(parse(sch(first + "(symbol (instances (project p (path \"/\"))))"), limits).has_value());
  // The same sheet with one further path, an empty one, goes over. The second symbol is small by
  // itself, so this fails only if the bytes of the first are still counted, and it shows that an
  // empty path has a cost too.
  expect_failure(parse(sch(first + "(symbol (instances (project p (path \"/\") (path \"\"))))"), limits),
                 CoreErrorKind::ResourceLimit, "symbol instance index bytes exceed their limit");
}

// Symbol forms appear both inside lib_symbols and directly in the sheet, under the same head. Only
// the outer level of each place counts: "R_1_1" is nested in its library symbol and becomes
// neither a placed symbol nor a second library symbol.
TEST(PlacedSymbols, LibrarySymbolsAreNotPlaced) {
  const auto source = value_of(parse(sch("(lib_symbols (symbol \"Device:R\" (symbol \"R_1_1\"))) (symbol (lib_id x))")));
  ASSERT_EQ(source.placed_symbols.size(), 1U);
  EXPECT_EQ(source.placed_symbols[0].lib_id(), "x");
  EXPECT_EQ(source.library_symbols.size(), 1U);
}

// The second block holds a unit that is no integer and a repeated unit. Reading it would give an
// error, so the parse can succeed only if blocks after the first are left unread.
TEST(LegacyInstances, ReadsTheFirstBlock) {
  const auto source = value_of(parse(sch(R"(
    (symbol_instances
      (path "/a/b" (reference "R1"))
      (path "/a/c" (reference "R2") (unit 2) (value "10k") (footprint "R_1608") (extra 1))
      (other (path "/not"))
      (path))
    (symbol_instances (path "/ignored" (unit bad) (unit worse)))
  )")));
  // The path inside the other form adds no record, while the bare path does, with empty texts and
  // unit 1. Children such as extra, which the reader has no use for, are passed over.
  ASSERT_EQ(source.legacy_instances.size(), 3U);
  const LegacySymbolInstance& first = source.legacy_instances[0];
  EXPECT_EQ(first.path(), "/a/b");
  EXPECT_EQ(first.reference(), "R1");
  EXPECT_EQ(first.unit(), 1);
  const LegacySymbolInstance& second = source.legacy_instances[1];
  EXPECT_EQ(second.path(), "/a/c");
  EXPECT_EQ(second.reference(), "R2");
  EXPECT_EQ(second.unit(), 2);
  EXPECT_EQ(source.legacy_instances[2].path(), "");
  // A sheet without the block gives an empty list, not an error.
  EXPECT_TRUE(value_of(parse(sch(""))).legacy_instances.empty());
}

// Records without children are read apart, and a unit other than 1 is kept
// beside the texts in the block: neighbours of every kind must keep their
// own texts.
TEST(LegacyInstances, RecordsOfEveryFormKeepTheirTexts) {
  const auto source = value_of(parse(sch(R"(
    (symbol_instances
      (path "" (unit 7)) (path) (path "/a") (path "" (reference "R9") (unit -2)) (path "/b" (unit 1))
      (path "/c" (unit 3) (reference "U3")) (path ""))
  )")));
  // Lists the records in file order. Empty paths stand next to ones with texts, and units of 1
  // next to others, so a text or unit taken from the wrong neighbour changes at least one row.
  const struct {
    std::string_view path;
    std::string_view reference;
    std::int64_t unit;
  } expected[] = {{"", "", 7}, {"", "", 1}, {"/a", "", 1}, {"", "R9", -2}, {"/b", "", 1}, {"/c", "U3", 3}, {"", "", 1}};
  // This check is fatal because the loop below indexes the parsed list by the expected length.
  ASSERT_EQ(source.legacy_instances.size(), std::size(expected));
  for (std::size_t k = 0; k < std::size(expected); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(source.legacy_instances[k].path(), expected[k].path);
    EXPECT_EQ(source.legacy_instances[k].reference(), expected[k].reference);
    EXPECT_EQ(source.legacy_instances[k].unit(), expected[k].unit);
  }
}

// Checks the count limit, the number of forms within a record, and the scalars in its children.
// These records follow the same strictness as the instances of a placed symbol.
TEST(LegacyInstances, Errors) {
  SchematicSourceLimits limits = fixture_limits();
  limits.max_legacy_symbol_instances = 1;
  expect_failure(parse(sch("(symbol_instances (path /a) (path /b))"), limits), CoreErrorKind::ResourceLimit,
                 "legacy symbol instance count exceeds its limit");
  // Four children and the path itself are allowed, so a second reference makes one form too many.
  // Byte 71 is the closing bracket of the path form, counted from that form's start.
  expect_failure(parse(sch("(symbol_instances (path /a (reference R1) (unit 1) (value v) (footprint f) (reference R2)))")),
                 CoreErrorKind::Schematic, "Projection selection exceeds max_selected_forms at line 1, column 72 (byte 71)");
  expect_failure(parse(sch("(symbol_instances (path /a (reference R1 R2)))")), CoreErrorKind::ResourceLimit,
                 "direct scalar count exceeds its limit");
  expect_failure(parse(sch("(symbol_instances (path /a (unit 2.0)))")), CoreErrorKind::Schematic,
                 "invalid unit integer");
  // The value and footprint are not kept, but read as strictly.
  for (const char* head : {"value", "footprint"}) {
    expect_failure(parse(sch(std::string("(symbol_instances (path /a (") + head + " v w)))")),
                   CoreErrorKind::ResourceLimit, "direct scalar count exceeds its limit");
  }
}

}  // namespace
}  // namespace sarvel

namespace sarvel {
namespace {

// A sheet's properties share chunks that grow as they fill: every symbol
// reads its own texts back, empty names and values included, and a copy
// of a symbol keeps them when the sheet is gone.
TEST(PlacedSymbols, PropertiesOfManySymbolsKeepTheirTextsPastTheirSheet) {
  // The third property of each symbol has an empty value, the second an empty name, and its value
  // runs from 0 to 699 bytes. Over 3,000 symbols those values alone come to nearly one million
  // bytes, so the texts cannot all sit in one small piece of storage.
  std::string symbols;
  constexpr int kSymbols = 3000;  // past the largest chunk's worth of texts
  for (int k = 0; k < kSymbols; ++k) {
    const std::string value(static_cast<std::size_t>(k % 700), static_cast<char>('a' + k % 26));
    symbols += "(symbol (lib_id \"L:S\") (at 0 0 0) (uuid \"u" + std::to_string(k) +
               "\") (property \"Reference\" \"R" + std::to_string(k) + "\") (property \"\" \"" + value +
               "\") (property \"Value\" \"\"))\n";
  }
  // Declared outside the inner block so that it outlives the list the symbols were read into.
  PlacedSymbol kept;
  {
    const std::vector<PlacedSymbol> read = placed(symbols);
    ASSERT_EQ(read.size(), static_cast<std::size_t>(kSymbols));
    for (int k = 0; k < kSymbols; ++k) {
      const SymbolProperties& p = read[k].properties;
      ASSERT_EQ(p.size(), 3U);
      EXPECT_EQ(p[0].name, "Reference");
      EXPECT_EQ(p[0].value, "R" + std::to_string(k));
      EXPECT_EQ(read[k].designator(), "R" + std::to_string(k));
      EXPECT_EQ(p[1].name, "");
      // Only the length is compared here. The bytes are compared once, for the copied symbol at
      // the end.
      EXPECT_EQ(p[1].value.size(), static_cast<std::size_t>(k % 700));
      EXPECT_EQ(p[2].name, "Value");
      EXPECT_EQ(p[2].value, "");
    }
    // The list is const, so this is a copy and not a move. The list is destroyed at the end of the
    // block, and the checks below then fail if the copy still depends on storage that went with
    // it.
    kept = read[kSymbols - 1];
  }
  const std::vector<SymbolProperty> texts(kept.properties.begin(), kept.properties.end());
  ASSERT_EQ(texts.size(), 3U);
  EXPECT_EQ(texts[0].value, "R" + std::to_string(kSymbols - 1));
  EXPECT_EQ(kept.designator(), texts[0].value);
  // The last symbol is number 2999: 2999 modulo 700 gives 199 bytes, and 2999 modulo 26 gives 9,
  // the letter j.
  EXPECT_EQ(texts[1].value, std::string((kSymbols - 1) % 700, static_cast<char>('a' + (kSymbols - 1) % 26)));
}

// The designator is the first "Reference" property, however far it stands.
TEST(PlacedSymbols, DesignatorIsTheFirstReferenceWhereverItStands) {
  // The positions 65,533 and 65,534 lie at the top of the 16-bit range and 70,000 lies past it, so
  // a position that was cut to 16 bits would give the wrong property.
  for (const std::size_t at : {std::size_t{0}, std::size_t{3}, std::size_t{0xFFFD}, std::size_t{0xFFFE},
                               std::size_t{70000}}) {
    // Fills the list with exactly as many other properties as the position asks for, so the first
    // "Reference" stands at that index. The second one right after it must not win.
    std::vector<SymbolProperty> properties(at, SymbolProperty{"Other", "x"});
    properties.push_back({"Reference", "R1"});
    properties.push_back({"Reference", "R2"});
    PlacedSymbol symbol;
    symbol.properties = SymbolProperties(properties);
    // The properties are assigned directly and not read from a sheet, so the search has to be run
    // by hand before designator() is asked.
    symbol.find_designator();
    EXPECT_EQ(symbol.designator(), "R1") << at;
  }
  // With 65,536 properties and no "Reference" among them the answer must be empty, even though the
  // count itself no longer fits in 16 bits.
  PlacedSymbol none;
  none.properties = SymbolProperties(std::vector<SymbolProperty>(0x10000, SymbolProperty{"Other", "x"}));
  none.find_designator();
  EXPECT_EQ(none.designator(), "");
}

// A symbol's library id and uuid are kept after its properties: none until
// they are set, and setting them leaves the properties as they were.
TEST(PlacedSymbols, OwnTextsStandAfterTheProperties) {
  // Goes through the states in order: a default symbol, one with properties but no ids, and one
  // with both. The ids must read as empty in the first two, so no property text may show through
  // as an id.
  PlacedSymbol symbol;
  EXPECT_EQ(symbol.lib_id(), "");
  EXPECT_EQ(symbol.uuid(), "");
  const std::vector<SymbolProperty> properties{{"Reference", "R1"}, {"Value", "10k"}};
  symbol.properties = SymbolProperties(properties);
  EXPECT_EQ(symbol.lib_id(), "");
  EXPECT_EQ(symbol.uuid(), "");
  // Both ids are set in one call after the properties are in place. The checks that follow look at
  // the first name and the last value, the two ends of the property texts.
  symbol.set_ids("Device:R", "u-1");
  EXPECT_EQ(symbol.lib_id(), "Device:R");
  EXPECT_EQ(symbol.uuid(), "u-1");
  ASSERT_EQ(symbol.properties.size(), 2u);
  EXPECT_EQ(symbol.properties[0].name, "Reference");
  EXPECT_EQ(symbol.properties[1].value, "10k");
}

// Past 64 KiB of texts the ends of a symbol's properties take four bytes.
TEST(PlacedSymbols, PropertiesOfEitherWidthReadBack) {
  // 19 bytes beside the long value: 65,516 is the longest of two-byte ends.
  for (const std::size_t long_size : {std::size_t{10}, std::size_t{65516}, std::size_t{65517},
                                      std::size_t{70000}}) {
    // The 19 bytes are 9 and 1 for the first property, 5 for the name "Value", and 3 and 1 for the
    // two extra texts. With a long value of 65,516 the total is 65,535, the largest 16-bit number,
    // and one byte more needs the wider form.
    const std::string long_value(long_size, 'v');
    const std::vector<SymbolProperty> properties{{"Reference", "R"}, {"", long_value}, {"Value", ""}};
    // Each pair holds the lengths of a name and its value, in the order the texts are joined
    // below. The constructor gets no separators, so lengths and joined text must agree exactly,
    // zeros included.
    const std::pair<std::size_t, std::size_t> sizes[] = {{9, 1}, {0, long_size}, {5, 0}};
    const std::string texts = "ReferenceR" + long_value + "Value";
    const std::string_view extras[] = {"L:S", "u"};
    // Builds the same properties once without a room and once with one. The room is declared in
    // the loop header so that it outlives each object built in the body.
    for (SymbolProperties::Room room; const bool in_room : {false, true}) {
      const SymbolProperties read(texts, sizes, in_room ? &room : nullptr, extras);
      ASSERT_EQ(read.size(), 3U);
      for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(read[k].name, properties[k].name) << long_size << " " << k;
        EXPECT_EQ(read[k].value, properties[k].value) << long_size << " " << k;
      }
      // The extra texts come back by their position in the array passed in, at either width and
      // with or without a room.
      EXPECT_EQ(read.extra(0), "L:S") << long_size;
      EXPECT_EQ(read.extra(1), "u") << long_size;
    }
  }
}

// A symbol assigned a copy of another looks its instances up in the records
// it now holds, not in an index built over the ones it held.
TEST(PlacedSymbols, ACopiedSymbolLooksItsInstancesUpInItsOwnRecords) {
  // The two symbols share no path. "/B" is the second record of the second symbol, behind the
  // longer "/B/C", so its expected position 1 cannot come from the first symbol, which has only
  // one record.
  const std::vector<PlacedSymbol> read = placed(
      "(symbol (lib_id \"L:S\") (at 0 0 0) (uuid \"a\") (instances (project \"p\" (path \"/A\" (reference \"R1\") (unit 1)))))\n"
      "(symbol (lib_id \"L:S\") (at 0 0 0) (uuid \"b\") (instances (project \"p\" (path \"/B/C\" (reference \"R2\") (unit 1))"
      " (path \"/B\" (reference \"R3\") (unit 1)))))\n");
  ASSERT_EQ(read.size(), 2U);
  PlacedSymbol symbol = read[0];
  // This lookup has to come before the assignment. It makes the symbol use an index over its first
  // records, so that an index wrongly carried over would show in the lookups that follow.
  EXPECT_EQ(find_path_instance(symbol, "/A"), InstanceLookup::found(0));
  symbol = read[1];
  EXPECT_EQ(find_path_instance(symbol, "/B"), InstanceLookup::found(1));
  // The old path must be gone as well. Finding it would mean the answer came from the records the
  // symbol held before.
  EXPECT_EQ(find_path_instance(symbol, "/A"), InstanceLookup::not_found());
}

// Everything a reader of a placed symbol can see of it, or its error.
std::string describe(const std::expected<PlacedSymbol, CoreError>& read) {
  // An error is turned into text with its kind and message, so two failed readings are equal only
  // if they failed in the same way.
  if (!read) return "error " + std::string(format_core_error_kind(read.error().kind)) + ": " + read.error().message;
  const PlacedSymbol& s = *read;
  // Optional values are written as "none" or in brackets, so an empty text and an absent one give
  // different output. The six flags follow each other as single digits, in the order they are
  // named here.
  std::string out = "lib_id=" + std::string(s.lib_id()) + " lib_name=" + std::string(s.lib_name()) +
                    " at=" + std::to_string(s.position.x) + "," + std::to_string(s.position.y) + "," +
                    std::to_string(s.angle) + " mirror=" + (s.mirror() ? "[" + *s.mirror() + "]" : "none") +
                    " unit=" + std::to_string(s.unit) + " convert=" + std::to_string(s.convert) + " flags=" +
                    std::to_string(s.exclude_from_sim) + std::to_string(s.in_bom) + std::to_string(s.on_board) +
                    std::to_string(s.in_pos_files) + std::to_string(s.dnp) + std::to_string(s.fields_autoplaced) +
                    " uuid=" + std::string(s.uuid()) + " designator=" + std::string(s.designator()) + "\n";
  for (std::size_t k = 0; k < s.properties.size(); ++k) {
    out += "property [" + std::string(s.properties[k].name) + "] [" + std::string(s.properties[k].value) + "]\n";
  }
  out += "order";
  // Writes the positions and not the names, so two readings that choose different properties of
  // the same name are told apart.
  for (const std::uint32_t k : s.field_order()) out += " " + std::to_string(k);
  out += "\n";
  for (const SymbolPin& pin : s.pins) {
    out += "pin [" + pin.number + "] [" + pin.uuid + "] " + (pin.alternate ? "[" + *pin.alternate + "]" : "none") + "\n";
  }
  for (const SymbolInstance& instance : s.instances) {
    out += "instance [" + std::string(instance.project()) + "] [" + std::string(instance.path()) + "] [" +
           std::string(instance.reference()) + "] " + std::to_string(instance.unit()) + "\n";
  }
  return out;
}

// One symbol form read as a sheet reads it, from tokens linked by the
// sheet's projection (with `link_depth` as its deepest form), and from
// tokens never linked, whose children only a projection of their own finds.
std::pair<std::string, std::string> read_both_ways(std::string_view text, const SchematicSourceLimits& limits,
                                                   std::uint64_t link_depth,
                                                   std::uint64_t link_head_bytes = sexpr::kProjectionMaxHeadBytes) {
  // Links the tokens up front with a selector for the symbol head at depth 0. The linking has
  // limits of its own, separate from those the reader gets, so a test can let the linking accept
  // what the reader must refuse.
  sexpr::TokenArray linked;
  const std::string_view heads[] = {"symbol"};
  const sexpr::CompiledSelector selector(heads, 0, 0);
  const sexpr::ProjectionLimits link_limits{std::uint64_t{1} << 24, link_depth, 1 << 20, link_head_bytes};
  EXPECT_TRUE(sexpr::tokenize_and_link(text, linked, selector, link_limits).has_value()) << text;
  // Without this check a failed linking would go unseen: both readings would then take the same
  // way and agree with each other for no good reason.
  EXPECT_TRUE(linked.linked);
  const sexpr::TokenArray unlinked = sexpr::tokenize(text);
  std::uint64_t index_bytes = 0;
  const std::string walked = describe(parse_placed_symbol(sexpr::whole_text(linked), kFixturePath, limits, index_bytes));
  // The reader adds to this running total, so it goes back to zero. Otherwise the second reading
  // would start with the bytes of the first and could meet the index limit earlier.
  index_bytes = 0;
  const std::string projected =
      describe(parse_placed_symbol(sexpr::whole_text(unlinked), kFixturePath, limits, index_bytes));
  return {walked, projected};
}

// Reads each text both ways and asks for the same description or the same error. The cases aim at
// spots where walking linked tokens could drift from the projection: odd nesting, quoted heads,
// the order of checks, and limits on forms, depth and source size.
TEST(PlacedSymbols, LinkedTokensReadAsTheProjectionReadsThem) {
  std::string nineteen_uuids;
  for (int k = 0; k < 19; ++k) nineteen_uuids += " (uuid u" + std::to_string(k) + ")";
  SchematicSourceLimits tight = fixture_limits();
  // With 19 uuid children the symbol just fits. One more uuid at depth 1 or 2, quoted or not,
  // makes it fail. The same form at depth 3, inside a further pair of brackets, is not counted and
  // the text is read.
  tight.max_symbol_pins = 0;  // 20 forms: the symbol and 19 children
  tight.max_symbol_properties = 0;
  SchematicSourceLimits short_strings = fixture_limits();
  // Scalars are checked in the order written. In the property case the first scalar is too long,
  // so the string error comes before the third scalar is counted. In the unit case the second
  // scalar is already one too many, so the count error comes before its length matters.
  short_strings.max_string_bytes = 4;
  SchematicSourceLimits shallow = fixture_limits();
  // The same text is linked once with a deep limit and once with a depth of 3, and both times the
  // reader's own limit of 2 must refuse it.
  shallow.max_depth = 2;
  SchematicSourceLimits small_source = fixture_limits();
  small_source.max_source_bytes = 20;
  const std::uint64_t deep = fixture_limits().max_depth;
  const struct {
    std::string text;
    SchematicSourceLimits limits;
    std::uint64_t link_depth;
    std::string_view expect;  // a part of the projection's answer, when it is not read in full elsewhere
  } cases[] = {
      // Every head, with texts to decode, forms within children and repeated children.
      {R"((symbol (lib_name "R\"x") (lib_id (x 1) "Device:R") (at 10.16 (q 5) -5.08 90 (r)) (mirror y)
        (unit 2) (unit 3) (convert 2) (exclude_from_sim yes) (in_bom no) (on_board no) (in_pos_files no) (dnp yes)
        (fields_autoplaced) (uuid "u\n1") (property (at 0 0) "Value" "2k" (effects (font (size 1 1))))
        (property "Reference" "R1") (property) (pin "1" (uuid "p1")) (pin "2" (alternate "A")) (pin)
        (instances (project "demo" (path "/a" (reference "R1") (unit 2))) (project "x" (path "/b")))
        (symbol (lib_id "nested")) () ((lib_id "headless")) (other (lib_id "deeper"))))",
       fixture_limits(), deep, "lib_id=Device:R"},
      {"(symbol (property Value 1) (property Reference R) (property A 2) (property A 3))", fixture_limits(), deep,
       "order 3 1 0"},
      // A head written as a string is selected by its decoded text, and refused as a header.
      {R"((symbol ("lib_id" X) (lib_id Y)))", fixture_limits(), deep, "has an invalid header"},
      // A bare ")" ends a teardrops parameter, not the form: read by levels, the child's atom is X.
      {"(symbol (lib_id (teardrops max_width 1) X) Y) (uuid U))", fixture_limits(), deep, "lib_id=X"},
      // The direct scalars of a child, their limits and their order.
      {"(symbol (unit 1 2))", fixture_limits(), deep, "direct scalar count exceeds its limit"},
      {"(symbol (at 1 2 3 4))", fixture_limits(), deep, "direct scalar count exceeds its limit"},
      {"(symbol (property a b c))", fixture_limits(), deep, "direct scalar count exceeds its limit"},
      {"(symbol (property abcdefghij b c))", short_strings, deep, "decoded string exceeds its limit"},
      {"(symbol (unit 1 abcdefghij))", short_strings, deep, "direct scalar count exceeds its limit"},
      {"(symbol (at 1))", fixture_limits(), deep, "schematic point requires X and Y coordinates"},
      // The forms selected down to depth 2, strings among them, against the budget.
      {"(symbol" + nineteen_uuids + ")", tight, deep, "uuid=u0"},
      {"(symbol" + nineteen_uuids + " (uuid z))", tight, deep, "error"},
      {"(symbol" + nineteen_uuids + " (x (uuid 1)))", tight, deep, "error"},
      {"(symbol" + nineteen_uuids + " (x (\"uuid\" 1)))", tight, deep, "error"},
      {"(symbol" + nineteen_uuids + " (x ((uuid 1))))", tight, deep, "uuid=u0"},
      // Limits other than the linking's.
      {"(symbol (property a b (effects (font 1))))", shallow, deep, "error"},
      {"(symbol (property a b (effects (font 1))))", shallow, 3, "error"},
      {"(symbol (lib_id abcdefghijklmnopqrstuvwxyz))", small_source, deep, "error"},
  };
  for (const auto& c : cases) {
    const auto [walked, projected] = read_both_ways(c.text, c.limits, c.link_depth);
    EXPECT_EQ(walked, projected) << c.text;
    // Agreement alone would let both ways be wrong together, so a known part of the right answer
    // is looked for too. In the property order case "3 1 0" is the last A, then Reference, then
    // Value.
    EXPECT_NE(projected.find(c.expect), std::string::npos) << c.text << "\n" << projected;
  }
  // A head one byte past what the readers allow, where the linking allowed it.
  const std::string long_head = "(symbol (" + std::string(sexpr::kProjectionMaxHeadBytes + 1, 'h') + ") (lib_id X))";
  // The linking is given one byte more than usual, so it accepts the head. The walk over linked
  // tokens then has to apply the normal head limit itself to end in the same error as the
  // projection.
  const auto [walked, projected] =
      read_both_ways(long_head, fixture_limits(), deep, sexpr::kProjectionMaxHeadBytes + 1);
  EXPECT_EQ(walked, projected);
  EXPECT_NE(projected.find("error"), std::string::npos) << projected;
}

}  // namespace
}  // namespace sarvel
