// Reading schematic plot documents: every record type in both forms with
// its lengths and the presence of each key, the ordered maps, the canvas,
// the enums and identifiers, the document's two failure forms, and a
// differential check that reading a record kind first gives what trying
// the 23 types in order gives.
#include "contracts/plot_documents/schematic_plot_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "contracts/json/value.h"
#include "contracts/plot_documents/schematic_fixtures.h"
#include "native/render_svg/svg_fixtures.h"

namespace sarvel {
namespace {

using testing::kSchematicDocument;
using testing::replaced;
using testing::schematic_member_value;

// The union gives this one message whenever a record fits none of its types, so the reason a
// particular type refused is lost here. Tests that need the reason read the record as one type
// through outcome_as.
constexpr std::string_view kNoRecord = "data did not match any variant of untagged enum SchematicPlotRecord";

// Relies on the enum values running from 0 in the order of the variant's alternatives. The first
// test checks this by comparing the read record's index() with i.
SchematicRecordKind kind_at(std::size_t i) { return static_cast<SchematicRecordKind>(i); }
// The name table is indexed by the enum value, so its order has to follow the enum as well.
std::string_view literal(SchematicRecordKind k) { return kSchematicRecordKinds[static_cast<std::size_t>(k)]; }

// Keys that may be left out, and keys that take null, by record type.
bool may_be_absent(SchematicRecordKind k, std::string_view key) {
  // Applies to the object form, where a key can simply be missing. An array has no way to skip a
  // position: leaving an element out shifts the ones after it.
  return (k == SchematicRecordKind::Junction && key == "color") ||
         (k == SchematicRecordKind::SheetHeader && key == "title_block");
}
bool takes_null(SchematicRecordKind k, std::string_view key) {
  // Absence and null are separate permissions. A junction's color has both, the paper sizes and
  // mirror must be present but may be null, and title_block may be absent but fails on null.
  return (k == SchematicRecordKind::Junction && key == "color") ||
         (k == SchematicRecordKind::SheetHeader && (key == "paper_height_mm" || key == "paper_width_mm")) ||
         (k == SchematicRecordKind::SymbolInstance && key == "mirror");
}

// The key is bare text, while the value is raw JSON put into the output as it stands. A text value
// therefore brings its own quotes, as in "\"wire\"", and a test can put null or a malformed type
// there without special handling.
struct Member {
  std::string key;
  std::string value;
};

// The members of a record of kind `k` that reads, in declaration order.
std::vector<Member> members_of(SchematicRecordKind k) {
  std::vector<Member> out;
  // The key list sets the order of the members, and array_of drops the keys, so this order is what
  // gives array elements their meaning.
  for (std::string_view key : schematic_record_keys(k)) {
    out.push_back({std::string(key), schematic_member_value(literal(k), key)});
  }
  return out;
}
std::string object_of(const std::vector<Member>& members) {
  std::string out = "{";
  // The size is above 1 once something follows the opening brace, which puts a comma before each
  // member but the first. Members kind = "wire" and uuid = "u" give {"kind":"wire","uuid":"u"}.
  // Keys are not escaped, so they must need no escaping.
  for (const auto& m : members) out += (out.size() > 1 ? ",\"" : "\"") + m.key + "\":" + m.value;
  return out + "}";
}
std::string array_of(const std::vector<Member>& members) {
  std::string out = "[";
  // The same comma rule as in object_of, with the keys left out. An empty list gives "[]".
  for (const auto& m : members) out += (out.size() > 1 ? "," : "") + m.value;
  return out + "]";
}

// The record the union reads, or its message.
// `keep` owns the text, which the record's views point into.
json::Read<SchematicPlotRecord> read_record(const std::string& text, json::Document& keep) {
  // The text has to parse, because the result is dereferenced below even after the expectation has
  // reported a failure.
  auto doc = json::parse_owned_document(text);
  EXPECT_TRUE(doc) << text;
  // The move comes before the read so that the record's views refer to the caller's document and
  // outlast this function. Passing the same document again replaces it, and records read from it
  // earlier must not be used after that.
  keep = std::move(*doc);
  return read_schematic_plot_record(keep.root());
}
std::string outcome(const std::string& text) {
  json::Document doc;
  // A success is told by the literal of the type that was chosen, not by a plain "read", so
  // comparing with literal(k) also catches a record taken by the wrong type.
  auto r = read_record(text, doc);
  return r ? std::string(literal(schematic_record_kind(*r))) : r.error().message;
}
// The outcome of one record type alone.
std::string outcome_as(SchematicRecordKind k, const std::string& text) {
  auto doc = json::parse_document(text);
  EXPECT_TRUE(doc) << text;
  // Skips the choice between types, so the message is that type's own reason, such as "missing
  // field `uuid`", where the union would give kNoRecord. What is returned is a string of its own,
  // so the document may end with the call.
  auto r = read_schematic_record_as(k, doc->root());
  return r ? "read" : r.error().message;
}

TEST(SchematicRecords, EveryTypeInBothFormsWithItsLengthsAndPresence) {
  for (std::size_t i = 0; i < kSchematicRecordTypes; ++i) {
    SchematicRecordKind k = kind_at(i);
    SCOPED_TRACE(std::string(literal(k)));
    auto members = members_of(k);
    const std::string object = object_of(members);
    // Three documents are needed because the three records are compared with one another later.
    // With one shared document, reading the second record would replace the text the first one
    // views.
    json::Document d1, d2, d3;
    auto in_order = read_record(object, d1);
    ASSERT_TRUE(in_order) << in_order.error().message << " " << object;
    // Ties the order of the variant's alternatives to the enum, on which kind_at and the counters
    // of the differential test depend.
    EXPECT_EQ(in_order->index(), i);
    // Any key order, and the array form in declaration order, read alike.
    auto reversed = members;
    std::reverse(reversed.begin(), reversed.end());
    auto r2 = read_record(object_of(reversed), d2);
    auto r3 = read_record(array_of(members), d3);
    // Both must be present before they are dereferenced in the comparisons below.
    ASSERT_TRUE(r2 && r3);
    EXPECT_EQ(*r2, *in_order);
    EXPECT_EQ(*r3, *in_order);

    // Exactly its key count as an array: the last key is always required.
    auto shorter = members;
    // Shortens the array by one while the positions before it keep their meaning, so the failure
    // is about length and not about a shifted value.
    shorter.pop_back();
    EXPECT_EQ(outcome(array_of(shorter)), kNoRecord);
    // "..., expected struct <type> with <n> elements", as the empty array says it.
    const std::string tail = outcome_as(k, "[]").substr(std::string_view("invalid length 0").size());
    // For a junction, which has six keys, the shortened array has five elements and the message
    // starts "invalid length 5", followed by the same tail as for the empty array.
    EXPECT_EQ(outcome_as(k, array_of(shorter)), "invalid length " + std::to_string(shorter.size()) + tail);
    // The tail comes from the reader under test, so comparing messages alone would accept a wrong
    // count that appears in both. This line pins the count to the number of keys.
    EXPECT_NE(tail.find(" with " + std::to_string(members.size()) + " elements"), std::string::npos);
    auto longer = members;
    longer.push_back({"zz", "0"});
    // An array that is too long is worded differently from one that is too short: a junction with
    // seven elements gives "invalid length 7, expected 6 elements in sequence", without the
    // struct's name.
    EXPECT_EQ(outcome_as(k, array_of(longer)),
              "invalid length " + std::to_string(longer.size()) + ", expected " + std::to_string(members.size()) +
                  " elements in sequence");
    EXPECT_EQ(outcome(array_of(longer)), kNoRecord);

    // Each key left out, and each key null.
    for (std::size_t m = 0; m < members.size(); ++m) {
      SCOPED_TRACE(members[m].key);
      auto without = members;
      // Works on a fresh copy in each round, so one key at a time is missing and the others stay
      // valid.
      without.erase(without.begin() + static_cast<std::ptrdiff_t>(m));
      // Read as the single type, because the message has to name the missing key and the union
      // would hide it.
      EXPECT_EQ(outcome_as(k, object_of(without)),
                may_be_absent(k, members[m].key) ? "read" : "missing field `" + members[m].key + "`");
      auto null_at = members;
      null_at[m].value = "null";
      bool reads = takes_null(k, members[m].key);
      // Goes through the union, which shows two things at once: the type takes or refuses the
      // null, and no other type accepts the changed record in its place.
      EXPECT_EQ(outcome(object_of(null_at)), reads ? literal(k) : kNoRecord);
      EXPECT_EQ(outcome(array_of(null_at)), reads ? literal(k) : kNoRecord);
    }

    // A key of no type's set, and the kind of the next type.
    auto extra = members;
    // The added value is harmless in itself. The record fails because an unknown key is refused
    // rather than ignored.
    extra.push_back({"layers", "[]"});
    EXPECT_EQ(outcome(object_of(extra)), kNoRecord);
    auto other = members;
    // The remainder makes the last type wrap round to the first: with 23 types, index 22 takes the
    // literal of index 0. The kind is thus a valid one, but not this type's.
    std::string next(literal(kind_at((i + 1) % kSchematicRecordTypes)));
    for (auto& m : other) {
      if (m.key == "kind") m.value = "\"" + next + "\"";
    }
    // The rest of the record is valid, so the kind is the sole reason for the refusal. Both forms
    // word it alike.
    EXPECT_EQ(outcome_as(k, object_of(other)), "expected operation kind " + std::string(literal(k)));
    EXPECT_EQ(outcome_as(k, array_of(other)), "expected operation kind " + std::string(literal(k)));
  }
}

TEST(SchematicRecords, PresenceOfTheNullableAndOptionalKeys) {
  // Builds a sheet header in which one key has the given raw JSON value. The word absent is a
  // marker that drops the key. It is not valid JSON, so it cannot be mistaken for a value.
  auto header = [](std::string_view key, std::string_view value) {
    auto members = members_of(SchematicRecordKind::SheetHeader);
    std::vector<Member> out;
    for (auto& m : members) {
      if (m.key != key) out.push_back(m);
      else if (value != "absent") out.push_back({m.key, std::string(value)});
    }
    return object_of(out);
  };
  // On a failed read the expectation is recorded and an empty record returned, so the checks after
  // it still run. The returned record views the text held by `keep`, which the next call replaces.
  auto read_header = [](const std::string& text, json::Document& keep) {
    auto r = read_record(text, keep);
    EXPECT_TRUE(r) << text;
    return r ? std::get<SchematicSheetHeaderPlotRecord>(*r) : SchematicSheetHeaderPlotRecord{};
  };
  json::Document d;
  // Paper sizes: required, null reads as none; integers read as floats.
  EXPECT_FALSE(read_header(header("paper_width_mm", "null"), d).paper_width_mm.has_value());
  // Both spellings, 297 and 297.0, give the same stored float.
  EXPECT_EQ(read_header(header("paper_height_mm", "297"), d).paper_height_mm, 297.0);
  EXPECT_EQ(read_header(header("paper_height_mm", "297.0"), d).paper_height_mm, 297.0);
  // The spelling decides here, not the value: 2.97e2 equals 297, yet this way of writing it is
  // refused, and the message speaks of a map.
  EXPECT_EQ(outcome_as(SchematicRecordKind::SheetHeader, header("paper_height_mm", "2.97e2")),
            "invalid type: map, expected f64");
  // Leaving the key out is not the same as null: the width may be unknown, but the record has to
  // say so.
  EXPECT_EQ(outcome_as(SchematicRecordKind::SheetHeader, header("paper_width_mm", "absent")),
            "missing field `paper_width_mm`");
  // The title block: absent reads as none, null fails.
  EXPECT_FALSE(read_header(header("title_block", "absent"), d).title_block.has_value());
  EXPECT_EQ(outcome(header("title_block", "null")), kNoRecord);
  // The title block is given in array form, with the comments map first and four texts after it.
  // The comment keys are written out of order on purpose.
  auto tb = read_header(header("title_block", R"([{"x10":"a","x2":"b","x":"c"},"","","",""])"), d).title_block;
  ASSERT_TRUE(tb.has_value());
  std::vector<std::string_view> keys;
  for (const auto& [key, value] : tb->comments.sorted()) keys.push_back(key);
  // The order is by characters, not by number: x comes first as the shortest prefix, then x10
  // before x2 because 1 sorts before 2.
  EXPECT_EQ(keys, (std::vector<std::string_view>{"x", "x10", "x2"}));
  // Looking a key up gives its own value although the keys were not written in sorted order.
  EXPECT_EQ(tb->comments.find("x2"), "b");

  // The junction's colour: absent and null alike are none.
  auto junction = [](std::string_view color) {
    std::string text = R"({"kind":"junction","object_id":"j","operation_count":0,"operations":[],"uuid":"j")";
    // An empty argument leaves the key out, so an empty JSON text has to be passed as a pair of
    // quotes, as is done further down.
    if (!color.empty()) text += R"(,"color":)" + std::string(color);
    return text + "}";
  };
  // The first round has no color key at all, the second has "color":null.
  for (std::string_view c : {"", "null"}) {
    auto r = read_record(junction(c), d);
    ASSERT_TRUE(r) << c;
    EXPECT_FALSE(std::get<SchematicJunctionPlotRecord>(*r).color.has_value());
  }
  auto empty = read_record(junction(R"("")"), d);
  ASSERT_TRUE(empty);
  // An empty text is a value: the colour is present and empty, which differs from none.
  EXPECT_EQ(std::get<SchematicJunctionPlotRecord>(*empty).color, "");
  EXPECT_EQ(outcome(junction("0")), kNoRecord);
  // Its array form always has the colour first.
  EXPECT_EQ(outcome(R"([null,"junction","j",0,[],"j"])"), "junction");
  // With the colour left out, everything moves up one place: "junction" is taken as the colour and
  // "j" as the kind. The message is therefore about the kind, although the array is also one
  // element short.
  EXPECT_EQ(outcome_as(SchematicRecordKind::Junction, R"(["junction","j",0,[],"j"])"),
            "expected operation kind junction");

  // The symbol instance's mirror: required, null reads as none.
  auto symbol = members_of(SchematicRecordKind::SymbolInstance);
  // The list is changed in place and used again below, where the null gives way to false.
  for (auto& m : symbol) {
    if (m.key == "mirror") m.value = "null";
  }
  auto s = read_record(object_of(symbol), d);
  ASSERT_TRUE(s);
  EXPECT_FALSE(std::get<SchematicSymbolInstancePlotRecord>(*s).mirror.has_value());
  for (auto& m : symbol) {
    if (m.key == "mirror") m.value = "false";
  }
  // Mirror takes a text or null. A boolean false does not count as "no mirror".
  EXPECT_EQ(outcome(object_of(symbol)), kNoRecord);
}

TEST(SchematicRecords, SheetHeaderArrayLengths) {
  auto members = members_of(SchematicRecordKind::SheetHeader);
  // Takes the first n values in declaration order. The title block is at index 12, so a prefix of
  // 12 ends just before it and one of 13 just after it.
  auto prefix = [&](std::size_t n) {
    return array_of(std::vector<Member>(members.begin(), members.begin() + static_cast<std::ptrdiff_t>(n)));
  };
  const std::string h = "struct SchematicSheetHeaderPlotRecord with 15 elements";
  // Twelve elements report 13. The title block missing at index 12 reads as none, and the first
  // required element that is missing is at index 13. The number is thus the place where reading
  // stopped, not the array's length. With 13 elements it stops at the same place.
  EXPECT_EQ(outcome_as(SchematicRecordKind::SheetHeader, prefix(12)), "invalid length 13, expected " + h);
  EXPECT_EQ(outcome_as(SchematicRecordKind::SheetHeader, prefix(13)), "invalid length 13, expected " + h);
  EXPECT_EQ(outcome_as(SchematicRecordKind::SheetHeader, prefix(14)), "invalid length 14, expected " + h);
  EXPECT_EQ(outcome_as(SchematicRecordKind::SheetHeader, prefix(15)), "read");
  auto null_block = members;
  // Index 12 is the title block. An array may not use null to say there is none, so a block has to
  // be given whenever later elements follow.
  null_block[12].value = "null";
  EXPECT_EQ(outcome_as(SchematicRecordKind::SheetHeader, array_of(null_block)),
            "invalid type: null, expected struct SchematicPlotTitleBlock");
}

TEST(SchematicRecords, ValuesAtTheirEdges) {
  // One case puts a raw JSON value over one member of an otherwise valid record, so the outcome
  // depends on that value alone.
  struct Case {
    SchematicRecordKind kind;
    std::string key;
    std::string value;
    bool reads;
  };
  using K = SchematicRecordKind;
  // Counts are unsigned 32-bit, up to 4294967295. Coordinates stop at plus or minus
  // 9007199254740991, which is 2^53 - 1. Floats depend on spelling: 1e+16 reads and 1e16 does not.
  // An enum reads as its exact name or as a map with that one name and null, so two names or a
  // false inside fail. Names belong to their enum: dot is a netclass flag's shape but not a rule
  // area's.
  const Case cases[] = {
      {K::Wire, "operation_count", "4294967295", true},
      {K::Wire, "operation_count", "4294967296", false},
      {K::Wire, "operation_count", "-1", false},
      {K::Wire, "operation_count", "-0", true},
      {K::Wire, "operation_count", "1.0", false},
      {K::Wire, "operation_count", "\"3\"", false},
      {K::Wire, "operation_count", "3", true},  // not compared with the operations
      {K::Wire, "object_id", "\"\"", true},
      {K::NetclassFlag, "at_x_nm", "9007199254740991", true},
      {K::NetclassFlag, "at_x_nm", "-9007199254740991", true},
      {K::NetclassFlag, "at_x_nm", "9007199254740992", false},
      {K::NetclassFlag, "at_y_nm", "100.5", false},
      {K::NetclassFlag, "shape", "\"input\"", false},
      {K::NetclassFlag, "shape", R"({"dot":null})", true},
      {K::HierarchicalLabel, "shape", R"({"passive":null,"dot":null})", false},
      {K::HierarchicalLabel, "shape", R"({"passive":false})", false},
      {K::HierarchicalLabel, "shape", "\"Passive\"", false},
      {K::RuleArea, "dnp", "\"false\"", false},
      {K::RuleArea, "dnp", "0", false},
      {K::RuleArea, "shape", "\"dot\"", false},
      {K::SymbolInstance, "at_angle_deg", "90", true},
      {K::SymbolInstance, "at_angle_deg", "90.50", false},
      {K::SymbolInstance, "at_angle_deg", "\"90\"", false},
      {K::SymbolInstance, "unit", "4294967295", true},
      {K::Image, "scale", "1e+16", true},
      {K::Image, "scale", "1e16", false},
      {K::Image, "scale", "25e-1", false},
      {K::Image, "image_format", "\"PNG\"", false},
      {K::Image, "image_format", "\"bmp\"", true},
      {K::Table, "cell_count", "4294967296", false},
      {K::Sheet, "operations", "null", false},
      {K::Sheet, "operations", "{}", false},
      {K::Text, "operations", R"([{"index":0,"kind":"EndBlock"}])", false},
      {K::GraphicArc, "operations", R"([[0,0,"NO_FILL","#000",0,"ArcThreePoint","L","SOLID",0,0,0,0,"#000",1]])",
       true},
  };
  for (const Case& c : cases) {
    auto members = members_of(c.kind);
    // A key the record type does not have would change nothing, and a case expected to read would
    // then pass without testing its value. The key must be one from that type's list.
    for (auto& m : members) {
      if (m.key == c.key) m.value = c.value;
    }
    // Since the union is asked, a refused value must also not let the record pass as another type.
    EXPECT_EQ(outcome(object_of(members)), c.reads ? literal(c.kind) : kNoRecord)
        << literal(c.kind) << " " << c.key << " " << c.value;
  }
  // A wide integer anywhere fails the buffering, whatever the kind says.
  EXPECT_EQ(outcome(R"({"kind":"nothing","deep":[[18446744073709551616]]})"),
            "invalid type: integer `18446744073709551616` as u128, expected any value");
  // Values that are no record at all, including the bare text of a valid kind and the two empty
  // containers, give the same message as a failed record.
  for (std::string_view v : {"null", "true", "5", R"("wire")", "[]", "{}"}) EXPECT_EQ(outcome(std::string(v)), kNoRecord);
}

TEST(SchematicRecords, StoredValues) {
  json::Document d;
  auto members = members_of(SchematicRecordKind::SymbolInstance);
  auto r = read_record(object_of(members), d);
  ASSERT_TRUE(r);
  // A reference into r, whose texts view d. The checks on it have to come before the next
  // read_record call, which replaces d.
  const auto& s = std::get<SchematicSymbolInstancePlotRecord>(*r);
  EXPECT_EQ(s.at_angle_deg, 0.5);
  // A negative coordinate keeps its sign.
  EXPECT_EQ(s.at_x_nm, -7);
  EXPECT_TRUE(s.in_pos_files);
  EXPECT_EQ(s.mirror, "x");
  EXPECT_EQ(s.lib_id, "lib_id-text");
  // The kind is kept as text in the record, besides being told by the variant's alternative.
  EXPECT_EQ(s.kind, "symbol_instance");
  // From here d holds the image's text, and `s` above must not be used any more. The enum values
  // checked below are stored as numbers and do not depend on d.
  auto img = read_record(object_of(members_of(SchematicRecordKind::Image)), d);
  ASSERT_TRUE(img);
  EXPECT_EQ(std::get<SchematicImagePlotRecord>(*img).image_format, SchematicImageFormat::Jpeg);
  auto flag = read_record(object_of(members_of(SchematicRecordKind::NetclassFlag)), d);
  ASSERT_TRUE(flag);
  EXPECT_EQ(std::get<SchematicNetclassFlagPlotRecord>(*flag).shape, SchematicNetclassFlagShape::Dot);
  auto label = read_record(object_of(members_of(SchematicRecordKind::GlobalLabel)), d);
  ASSERT_TRUE(label);
  EXPECT_EQ(std::get<SchematicGlobalLabelPlotRecord>(*label).shape, SchematicLabelShape::TriState);
}

TEST(SchematicNames, IdentifiersAndEnums) {
  // The number returned is the key's position in that type's declaration order, which is also its
  // place in the array form. The same key can differ by type: uuid is 4 here and 18 in a symbol
  // instance.
  EXPECT_EQ(match_schematic_record_field("kind").value(), 0u);
  EXPECT_EQ(match_schematic_record_field("uuid").value(), 4u);
  EXPECT_EQ(match_schematic_record_field("operations").value(), 3u);
  // Matching respects case, and the message lists the accepted keys in declaration order.
  EXPECT_EQ(match_schematic_record_field("Kind").error().message,
            "unknown field `Kind`, expected one of `kind`, `object_id`, `operation_count`, `operations`, `uuid`");
  // Near misses: empty, a prefix of a real key, a trailing blank, an added letter, and a key that
  // belongs to other record types.
  for (std::string_view bad : {"", "operation", "kind ", "uuidx", "shape"}) {
    EXPECT_FALSE(match_schematic_record_field(bad)) << bad;
  }
  EXPECT_EQ(match_schematic_shaped_label_field("shape").value(), 4u);
  // Position 0 is why the junction's array form starts with the colour.
  EXPECT_EQ(match_schematic_junction_field("color").value(), 0u);
  EXPECT_EQ(match_schematic_symbol_instance_field("uuid").value(), 18u);
  // The same 12 that the array length test uses to put a null in the title block's place.
  EXPECT_EQ(match_schematic_sheet_header_field("title_block").value(), 12u);
  EXPECT_EQ(match_schematic_title_block_field("title").value(), 4u);
  EXPECT_EQ(match_schematic_start_block_field("object_id").value(), 6u);
  EXPECT_EQ(match_schematic_netclass_flag_field("shape").value(), 7u);
  EXPECT_EQ(match_schematic_image_field("width_nm").value(), 8u);
  EXPECT_EQ(match_schematic_table_field("cell_count").value(), 0u);
  EXPECT_EQ(match_schematic_rule_area_field("uuid").value(), 10u);
  EXPECT_EQ(match_schematic_sheet_field("uuid").value(), 11u);
  EXPECT_EQ(match_schematic_symbol_overplot_field("source_symbol_uuid").value(), 5u);
  EXPECT_EQ(match_schematic_text_field("text").value(), 4u);

  // Enums share names but not numbers: round is 6 for a label and 0 for a netclass flag, and
  // rectangle is 8, 3 and 1 in the three shape enums. A number from one must not be used as a
  // value of another.
  EXPECT_EQ(match_schematic_label_shape_name("round").value(), 6u);
  EXPECT_EQ(match_schematic_netclass_flag_shape_name("round").value(), 0u);
  EXPECT_EQ(match_schematic_label_shape_name("rectangle").value(), 8u);
  EXPECT_EQ(match_schematic_netclass_flag_shape_name("rectangle").value(), 3u);
  EXPECT_EQ(match_schematic_rule_area_shape_name("rectangle").value(), 1u);
  // Sharing some names does not make the sets equal: tri_state is a label's shape and polyline a
  // rule area's.
  EXPECT_FALSE(match_schematic_netclass_flag_shape_name("tri_state"));
  EXPECT_FALSE(match_schematic_label_shape_name("polyline"));
  EXPECT_EQ(match_schematic_image_format_name("PNG").error().message,
            "unknown variant `PNG`, expected one of `png`, `jpeg`, `bmp`");
  // The common short form of jpeg is not accepted as an alias.
  EXPECT_FALSE(match_schematic_image_format_name("jpg"));

  // Gives the enum's number as text so that one comparison covers both a value and a failure.
  auto format = [](std::string_view text) {
    auto doc = json::parse_document(text);
    auto r = read_schematic_image_format(doc->root());
    return r ? std::to_string(static_cast<int>(*r)) : "fails";
  };
  EXPECT_EQ(format(R"("png")"), "0");
  EXPECT_EQ(format(R"({"png":null})"), "0");
  // The map form needs exactly one name whose value is null. The list covers no name, two names,
  // and a name with {} or false in place of the null.
  for (std::string_view bad : {"null", "0", "[]", "{}", R"({"png":null,"bmp":null})", R"({"png":{}})", R"({"png":false})"}) {
    EXPECT_EQ(format(bad), "fails") << bad;
  }
  auto shape = [](std::string_view text) {
    auto doc = json::parse_document(text);
    auto r = read_schematic_rule_area_shape(doc->root());
    return r ? std::to_string(static_cast<int>(*r)) : "fails";
  };
  // Shows the same two forms for a second enum, with its first and a later value.
  EXPECT_EQ(shape(R"({"polyline":null})"), "0");
  EXPECT_EQ(shape(R"("bezier")"), "4");
}

TEST(SchematicCanvas, BothFormsAndTheSafeRange) {
  // Prints height before width, the order of the array form, so that swapped members would show up
  // in the text.
  auto canvas = [](std::string_view text) {
    auto doc = json::parse_document(text);
    auto r = read_schematic_plot_canvas(doc->root());
    return r ? std::to_string(r->height_nm) + "x" + std::to_string(r->width_nm) : r.error().message;
  };
  // The first two cases give one canvas: [7000000, 5000000] means height, then width, whatever
  // order an object uses. A width of -1 reads, so the check is on the safe range and not on the
  // sign. When both keys are missing, the first in declaration order is named. Unlike a record in
  // the union, the canvas reports its own reason.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"[7000000, 5000000]", "7000000x5000000"},
      {R"({"width_nm": 5000000, "height_nm": 7000000})", "7000000x5000000"},
      {R"({"height_nm":0,"width_nm":-1})", "0x-1"},
      {"[9007199254740991,1]", "9007199254740991x1"},
      {"[9007199254740992,1]", "9007199254740992 is outside the JavaScript safe-integer range"},
      {"[1.0,1]", "invalid number"},
      {"[1e3,1]", "invalid number"},
      {"[1,2,3]", "invalid length 3, expected fewer elements in array"},
      {"[1]", "invalid length 1, expected struct SchematicPlotCanvas with 2 elements"},
      {"[]", "invalid length 0, expected struct SchematicPlotCanvas with 2 elements"},
      {R"({"width_nm":1})", "missing field `height_nm`"},
      {R"({"height_nm":1})", "missing field `width_nm`"},
      {"{}", "missing field `height_nm`"},
      {R"({"height_nm":1,"width_nm":1,"depth_nm":null})",
       "unknown field `depth_nm`, expected `height_nm` or `width_nm`"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(canvas(text), expected) << text;
  // For these two, just the sort of failure is checked and not the full wording.
  EXPECT_NE(canvas(R"(["7",1])").find("invalid type"), std::string::npos);
  EXPECT_NE(canvas("null").find("invalid type"), std::string::npos);
}

// ---- the document ----

std::string doc_outcome(const std::string& text) {
  auto doc = json::parse_document(text);
  EXPECT_TRUE(doc) << text;
  // Stops here because there is no root to read when parsing failed.
  if (!doc) return "unparsed";
  auto r = read_schematic_plot_document(doc->root());
  return r ? "read" : r.error().message;
}

TEST(SchematicDocument, MembersAndBothForms) {
  const std::string base = kSchematicDocument;
  // This document has to stay alive as long as d, whose texts view it.
  auto doc = json::parse_document(base);
  auto d = read_schematic_plot_document(doc->root());
  ASSERT_TRUE(d) << d.error().message;
  EXPECT_EQ(d->records.size(), 3u);
  EXPECT_EQ(d->canvas, (SchematicPlotCanvas{100, 100}));
  // The base document has no source_path key, and absence reads as none. The cases below show that
  // null is refused.
  EXPECT_FALSE(d->source_path.has_value());
  EXPECT_EQ(d->total_operations, 3u);
  const auto& symbol = std::get<SchematicSymbolInstancePlotRecord>(d->records[2]);
  // Asserted before the operations are indexed below.
  ASSERT_EQ(symbol.operations.size(), 2u);
  EXPECT_EQ(std::get<plot::SchematicSymbolStartBlockOperation>(symbol.operations[0]).label, "1");

  // The eight members in declaration order. Unlike the object form, the array has to fill the
  // place of the source path with a text.
  const std::string array_form =
      R"([[100,100],["nm","down"],"sch-1",[],"vodur.plotter_ir.a0","SCH","p.vodur_sch",0])";
  // Must match the text between the brackets of "records" exactly, commas included, because the
  // cases below find it by replacing.
  const std::string records = testing::kSchematicSheetHeader + "," + testing::kSchematicWire + "," +
                              testing::kSchematicSymbol;
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // The source path may be absent but not null. One failing record fails the whole document with
  // the union's message. The total has to fit 32 bits but is not compared with the records, so
  // 4294967295 reads. Here -0 is an invalid number, although a record's operation_count accepts
  // it. An unknown key is refused by name.
  const Case cases[] = {
      {"array form", array_form, "read"},
      {"seven elements", R"([[1,1],["nm","down"],"d",[],"s","SCH","p"])",
       "invalid length 7, expected struct SchematicPlotDocumentA0 with 8 elements"},
      {"nine elements", R"([[1,1],["nm","down"],"d",[],"s","SCH","p",0,0])",
       "invalid length 9, expected fewer elements in array"},
      {"null source path in the array", R"([[1,1],["nm","down"],"d",[],"s","SCH",null,0])",
       "invalid type: null, expected a string"},
      {"a ninth key", replaced(base, R"("document_id")", R"("generator":"g","document_id")"),
       "unknown field `generator`, expected one of `canvas`, `coordinate_space`, `document_id`, `records`, "
       "`schema`, `source_kind`, `source_path`, `total_operations`"},
      {"source path", replaced(base, R"("schema")", R"("source_path":"a.vodur_sch","schema")"), "read"},
      {"source path null", replaced(base, R"("schema")", R"("source_path":null,"schema")"),
       "invalid type: null, expected a string"},
      {"no records", replaced(base, records, ""), "read"},
      {"records null", replaced(base, "[" + records + "]", "null"), "invalid type: null, expected a sequence"},
      {"one failing record", replaced(base, R"("kind":"wire")", R"("kind":"Wire")"), std::string(kNoRecord)},
      {"total 4294967295", replaced(base, R"("total_operations":3)", R"("total_operations":4294967295)"), "read"},
      {"total 4294967296", replaced(base, R"("total_operations":3)", R"("total_operations":4294967296)"),
       "invalid number"},
      {"total -0", replaced(base, R"("total_operations":3)", R"("total_operations":-0)"), "invalid number"},
      {"total 1.0", replaced(base, R"("total_operations":3)", R"("total_operations":1.0)"), "invalid number"},
      {"total as text", replaced(base, R"("total_operations":3)", R"("total_operations":"7")"),
       "invalid type: string \"7\", expected u32"},
      {"no canvas", replaced(base, R"("canvas":{"height_nm":100,"width_nm":100},)", ""), "missing field `canvas`"},
      {"empty document id", replaced(base, R"("sch-1")", R"("")"), "read"},
      {"null", "null", "invalid type: null, expected struct SchematicPlotDocumentA0"},
  };
  for (const Case& c : cases) EXPECT_EQ(doc_outcome(c.text), c.expected) << c.name;
}

TEST(SchematicDocument, FailureForms) {
  // The kind "wires" matches no type, so one record and with it the document fails.
  const std::string bad = replaced(kSchematicDocument, R"("kind":"wire")", R"("kind":"wires")");
  auto doc = json::parse_document(bad);
  auto contract = read_schematic_plot_document_for_contract(doc->root());
  ASSERT_FALSE(contract);
  // The contract form has a fixed text that leaves out which part failed.
  EXPECT_EQ(contract.error().display(),
            "invalid_document at $.document.value: embedded plot document does not match its frozen contract");
  auto render = read_schematic_plot_document_for_render(doc->root());
  ASSERT_FALSE(render);
  EXPECT_EQ(render.error().kind, SvgErrorKind::InvalidDocument);
  // The render form keeps the reading message after its own prefix, so the reason still reaches
  // the caller.
  EXPECT_EQ(render.error().message, "invalid schematic plot document: " + std::string(kNoRecord));
  // The value is only lent: it reads again with the same result.
  auto good = json::parse_document(kSchematicDocument);
  auto a = read_schematic_plot_document_for_contract(good->root());
  auto b = read_schematic_plot_document_for_render(good->root());
  ASSERT_TRUE(a && b);
  // Both wrappers give equal records on success. They differ in how they report a failure.
  EXPECT_EQ(a->records, b->records);
}

// ---- kind first against ordered trials ----

// A generated element: the keys of one record type with mostly valid
// values and mostly its own kind, as an object (shuffled, sometimes a key
// dropped or one of another type added, sometimes operations before kind)
// or an array (its length near the key count).
std::string generate_record(std::mt19937& rng) {
  std::uniform_int_distribution<std::size_t> type(0, kSchematicRecordTypes - 1);
  // Draws 0 to 99, so a test such as pct(rng) < 30 holds in about 30 of 100 draws.
  std::uniform_int_distribution<int> pct(0, 99);
  const auto& ops = testing::schematic_operation_samples();
  SchematicRecordKind k = kind_at(type(rng));
  auto members = members_of(k);
  for (auto& m : members) {
    // The new kind is drawn from the whole set and may be the record's own again. A wrong kind
    // thus comes up in about 0.30 * 22 / 23, or 29 of 100 records. A kind left alone here can
    // still become null in the last branch.
    if (m.key == "kind" && pct(rng) < 30) m.value = "\"" + std::string(literal(kind_at(type(rng)))) + "\"";
    else if (m.key == "operations" && pct(rng) < 60) {
      m.value = "[";
      // The draw modulo 3 gives 0 to 2 and the loop runs down to 0 inclusive, so one to three
      // operations are written. When this branch is not taken, the default operations stay or
      // become null.
      for (int n = pct(rng) % 3; n >= 0; --n) {
        m.value += (m.value.size() > 1 ? "," : "") + ops[std::uniform_int_distribution<std::size_t>(0, ops.size() - 1)(rng)].text;
      }
      m.value += "]";
    } else if (pct(rng) < 5) {
      m.value = "null";
    }
  }
  if (pct(rng) < 50) {
    // The upper bound is inclusive, hence size minus one. Any member can go, the kind among them.
    if (pct(rng) < 15) members.erase(members.begin() + std::uniform_int_distribution<std::ptrdiff_t>(0, static_cast<std::ptrdiff_t>(members.size()) - 1)(rng));
    if (pct(rng) < 10) {
      auto other = members_of(kind_at(type(rng)));
      auto add = other[std::uniform_int_distribution<std::size_t>(0, other.size() - 1)(rng)];
      // Adds the other type's key only when the record lacks it, so that the object has no key
      // twice.
      if (std::none_of(members.begin(), members.end(), [&](const Member& m) { return m.key == add.key; })) {
        members.push_back(add);
      }
    }
    // Shuffling puts the kind at any place, so a reader that looks for it first has to find it
    // behind the other members too.
    std::shuffle(members.begin(), members.end(), rng);
    return object_of(members);
  }
  // One draw serves both tests, which makes them exclusive: about 10 in 100 arrays lose their last
  // element, 5 gain one, and 85 keep the right length.
  int r = pct(rng);
  if (r < 10) members.pop_back();
  else if (r < 15) members.push_back({"x", "0"});
  return array_of(members);
}

TEST(SchematicRecordUnion, KindFirstAgreesWithOrderedTrials) {
  // The fixed seed makes runs repeatable with one standard library. The distributions and the
  // shuffle may differ between libraries, so the checks on the counts below leave room.
  std::mt19937 rng(17);
  // Counted so that the test cannot pass on records that all read or all fail.
  int read = 0, refused = 0;
  std::vector<int> seen(kSchematicRecordTypes, 0);
  for (int i = 0; i < 8000; ++i) {
    std::string text = generate_record(rng);
    auto doc = json::parse_document(text);
    ASSERT_TRUE(doc) << text;
    auto fast = read_schematic_plot_record(doc->root());
    auto ordered = read_schematic_plot_record_in_order(doc->root());
    // Agreement on success comes first, because the branches below use the value or the error of
    // both results.
    ASSERT_EQ(fast.has_value(), ordered.has_value()) << text;
    if (fast) {
      ++read;
      ++seen[fast->index()];
      // Compares the whole record, and with it the alternative that was chosen.
      ASSERT_EQ(*fast, *ordered) << text;
    } else {
      ++refused;
      ASSERT_EQ(fast.error().message, ordered.error().message) << text;
    }
  }
  // At least a tenth of the 8000 records must go each way for the comparison to mean something.
  EXPECT_GT(read, 800);
  EXPECT_GT(refused, 800);
  // About 348 records are made per type (8000 / 23), and at least one of them has to read, so no
  // type goes untested on the accepting side.
  for (std::size_t i = 0; i < kSchematicRecordTypes; ++i) EXPECT_GT(seen[i], 0) << literal(kind_at(i));
}

}  // namespace
}  // namespace sarvel
