// Board plot documents: each record table in both forms, the shapes that
// decide the untagged record union, a differential check of choosing by
// shape against trying the ten types in order, and the document root.
#include "contracts/plot_documents/board_plot_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "contracts/json/value.h"
#include "contracts/plot_documents/board_fixtures.h"

namespace sarvel {
namespace board = testing::board;
namespace {

using board::array_of;
using board::Members;
using board::object_of;
using board::with;
using board::without;

// The union gives this one message whatever each type found wrong. A case expecting it shows that
// no type took the value, but not why; the reasons are tested on the single readers in TypeRules.
constexpr std::string_view kNoRecord = "data did not match any variant of untagged enum BoardPlotRecord";

// The union's choice (the variant index) or its message.
std::string record_outcome(std::string_view text) {
  // The prefix keeps text that is not valid JSON apart from a record that was refused, so a
  // mistyped case cannot pass as a refusal.
  auto doc = json::parse_document(text);
  if (!doc) return "parse: " + doc.error().display();
  auto r = read_board_plot_record(doc->root());
  // The index follows the order of kBoardRecords: 0 is a graphic record, 1 a track segment, 2 a
  // track arc, and so on up to 9 for a footprint.
  return r ? std::to_string(r->index()) : r.error().message;
}

// Three texts of one record are read: the object, the array of its values, and the object with its
// keys in reverse. All three should give equal records, apart from the text box array.
TEST(BoardPlotRecords, EveryTypeReadsTheSameFromItsObjectAndItsArray) {
  for (std::size_t t = 0; t < board::kBoardRecords.size(); ++t) {
    const Members& m = board::kBoardRecords[t];
    std::string object = object_of(m), array = array_of(m);
    // The fixtures list their keys in ascending order, so the reverse shows that an object's key
    // order plays no part in choosing the type or filling it.
    std::string reversed_text = object_of(Members(m.rbegin(), m.rend()));
    auto o = json::parse_document(object), a = json::parse_document(array), r = json::parse_document(reversed_text);
    auto ro = read_board_plot_record(o->root());
    auto ra = read_board_plot_record(a->root());
    auto rr = read_board_plot_record(r->root());
    // Stops here if one of the reads failed, because the lines below dereference all three
    // results.
    ASSERT_TRUE(ro && ra && rr) << object;
    EXPECT_EQ(ro->index(), t) << object;
    // An eight-value array is never a text box: board text reads it first.
    if (t == 8) {
      // The text box array starts with its `border` value, true, which board text takes as `hide`.
      // The result is a board text, index 7, so it cannot be compared with the record read from
      // the object.
      EXPECT_EQ(ra->index(), 7u);
    } else {
      EXPECT_EQ(*ro, *ra) << object;
    }
    EXPECT_EQ(*ro, *rr) << object;
  }
}

// Equal results from two forms would not reveal two members swapped in both. This test therefore
// checks single members against the values written in the fixture.
TEST(BoardPlotRecords, ValuesLandInTheirMembers) {
  std::string via = object_of(board::kViaRecord);
  auto doc = json::parse_document(via);
  auto r = read_board_plot_record(doc->root());
  ASSERT_TRUE(r);
  const auto& v = std::get<ViaPlotRecord>(*r);
  EXPECT_EQ(v.drill, 0.3);
  EXPECT_EQ(v.size, 1.0);
  EXPECT_EQ(v.ipc4761_capping, BoardStringBool::False);
  EXPECT_EQ(v.ipc4761_covering_back, BoardStringBool::True);
  // The fixture writes this flag as `{"false":null}`. It must give the same value as the quoted
  // word used for the other flags.
  EXPECT_EQ(v.ipc4761_covering_front, BoardStringBool::False);
  EXPECT_EQ(v.via_type, ViaType::Through);
  EXPECT_EQ(v.net_id, 1);
  EXPECT_EQ(v.layers, (BoardTextList{"F.Cu", "B.Cu"}));
  EXPECT_EQ(v.uuid, "u4");

  std::string footprint = object_of(board::kFootprintRecord);
  auto fdoc = json::parse_document(footprint);
  auto f = read_board_plot_record(fdoc->root());
  ASSERT_TRUE(f);
  const auto& fp = std::get<BoardFootprintPlotRecord>(*f);
  // The order is angle, x, y. The three numbers differ, so an exchange of two of them would show.
  EXPECT_EQ(fp.placement, (plot::BoardFootprintPlacement{90.0, 100, -5}));
  ASSERT_EQ(fp.operations.size(), 4u);
  // These are positions in the operation variant, in the order of the fixture's list: the segment
  // is 0, the start block 13, the round pad 7 and the end block 14. Moving an alternative in that
  // variant changes these numbers.
  EXPECT_EQ(fp.operations[0].index(), 0u);
  EXPECT_EQ(fp.operations[1].index(), 13u);
  EXPECT_EQ(fp.operations[2].index(), 7u);
  EXPECT_EQ(fp.operations[3].index(), 14u);
  const auto& seg = std::get<plot::BoardFootprintThickSegmentOperation>(fp.operations[0]);
  // The attributes are optional, so their presence is asserted before they are dereferenced.
  ASSERT_TRUE(seg.extra_attrs);
  EXPECT_EQ(seg.extra_attrs->layer_role, plot::BoardFootprintLayerRole::Silkscreen);
  EXPECT_EQ(seg.label, "l");
}

// What the try order and the tables make of each shape.
TEST(BoardPlotRecords, ShapeDecidesTheType) {
  // The six keys fit two types. With the kind `GR_LINE` the graphic record refuses the word, the
  // track segment lacks `locked`, and the track arc takes any text as its kind and may go without
  // net keys, so the result is 2. With a null layer as well, the arc refuses too and nothing is
  // left.
  const Members six = board::kGraphicRecord;
  // A bad `locked` leaves no way out: with the value 0 the track segment refuses the type, and the
  // track arc does not know the key. Taking the key away is what lets the arc accept.
  const Members segment = board::kTrackSegmentRecord;
  const std::string seg_op = "[" + board::kBoardSegment + "]";
  // Each case pairs an input with the index of the type chosen, as text, or with the message. The
  // two wide integers are 2^64 and its negative. They have their own message, while 1.5 in the
  // same place merely fails the types and gives the union's.
  const std::pair<std::string, std::string> cases[] = {
      {"null", std::string(kNoRecord)},
      {"true", std::string(kNoRecord)},
      {"5", std::string(kNoRecord)},
      {R"("gr_line")", std::string(kNoRecord)},
      {"{}", std::string(kNoRecord)},
      {"[]", std::string(kNoRecord)},
      // The six shared keys: a graphic kind name makes a graphic record,
      // any other text a track arc, which needs a text layer.
      {object_of(with(six, "kind", R"("gr_arc")")), "0"},
      {object_of(with(six, "kind", R"({"gr_circle":null})")), "0"},
      {object_of(with(with(six, "kind", R"("gr_arc")"), "layer", "null")), "0"},
      {object_of(with(six, "kind", R"("GR_LINE")")), "2"},
      {object_of(with(six, "kind", R"({"gr_circle":0})")), std::string(kNoRecord)},
      {object_of(with(with(six, "kind", R"("line")"), "layer", "null")), std::string(kNoRecord)},
      {object_of(without(six, "layer")), std::string(kNoRecord)},
      // A net key makes a track arc whatever the kind says.
      {object_of(with(six, "net_id", "7")), "2"},
      {object_of(with(six, "net_classes", "[]")), "2"},
      {object_of(with(with(six, "net_id", "7"), "layer", "null")), std::string(kNoRecord)},
      // `locked` only in a track segment.
      {object_of(segment), "1"},
      {object_of(with(segment, "kind", R"("via")")), "1"},
      {object_of(with(segment, "locked", "0")), std::string(kNoRecord)},
      {object_of(without(segment, "locked")), "2"},
      // A failing operation fails every type that declares the keys.
      {object_of(with(six, "operations", R"([{"index":0,"kind":"PlotImage"}])")), std::string(kNoRecord)},
      // Text and text box differ in key 0 only.
      {object_of(board::kBoardTextBoxRecord), "8"},
      {object_of(with(board::kBoardTextBoxRecord, "hide", "true")), std::string(kNoRecord)},
      {object_of(without(board::kBoardTextRecord, "hide")), std::string(kNoRecord)},
      // Arrays: the length decides, and for eight values the first.
      {array_of(six), "0"},
      {array_of(with(six, "layer", "null")), "0"},
      {array_of(board::kTableRecord), "4"},
      {array_of(board::kDimensionRecord), "5"},
      {array_of(with(board::kDimensionRecord, "dimension_type", R"({"radial":null})")), "5"},
      {array_of(board::kBoardTextRecord), "7"},
      {array_of(board::kBoardTextBoxRecord), "7"},
      {array_of(with(board::kBoardTextRecord, "hide", R"("false")")), std::string(kNoRecord)},
      {array_of(board::kTrackArcRecord), "2"},
      {array_of(segment), "1"},
      {array_of(board::kZoneFillRecord), "6"},
      {array_of(board::kFootprintRecord), "9"},
      {array_of(board::kViaRecord), "3"},
      {array_of(with(board::kDimensionRecord, "zz", "0")), std::string(kNoRecord)},
      {array_of(with(with(board::kZoneFillRecord, "zz", "0"), "zzz", "0")), std::string(kNoRecord)},
      // A wide integer anywhere fails the buffering, before any type.
      {object_of(with(six, "operation_count", "18446744073709551616")),
       "invalid type: integer `18446744073709551616` as u128, expected any value"},
      {object_of(with(six, "operation_count", "-18446744073709551616")),
       "invalid type: integer `-18446744073709551616` as i128, expected any value"},
      {object_of(with(six, "operation_count", "1.5")), std::string(kNoRecord)},
  };
  // Among the long arrays, a dimension with one more value has nine, a length no record type has.
  // A zone fill with two more has fourteen, the length of a footprint, but its values do not fit
  // the footprint's members, so length alone is not enough.
  for (const auto& [input, expected] : cases) EXPECT_EQ(record_outcome(input), expected) << input;
}

// The record types alone: null rules, word sets, integer ranges and the
// length results of their array forms.
TEST(BoardPlotRecords, TypeRules) {
  // `read` is a generic parameter because each reader returns its own record type. Calling a
  // reader directly brings out its own message, which the union would replace with its general
  // one.
  auto outcome = [](auto read, std::string_view text) {
    auto doc = json::parse_document(text);
    auto r = read(doc->root());
    return r ? std::string("ok") : r.error().message;
  };
  const std::string ok = "ok";
  // Graphic record.
  const std::pair<std::string, std::string> graphic[] = {
      {object_of(with(board::kGraphicRecord, "layer", "null")), ok},
      {object_of(with(board::kGraphicRecord, "layer", "5")), "invalid type: integer `5`, expected a string"},
      {object_of(with(board::kGraphicRecord, "kind", R"("gr_text")")),
       "unknown variant `gr_text`, expected one of `gr_line`, `gr_arc`, `gr_circle`, `gr_rect`, `gr_poly`, `gr_curve`"},
      {object_of(with(board::kGraphicRecord, "operation_count", "4294967296")),
       "invalid value: integer `4294967296`, expected u32"},
      {object_of(with(board::kGraphicRecord, "operations", "null")), "invalid type: null, expected a sequence"},
      {object_of(with(board::kGraphicRecord, "net_id", "1")),
       "unknown field `net_id`, expected one of `kind`, `layer`, `object_id`, `operation_count`, `operations`, "
       "`uuid`"},
      {R"(["gr_rect",null,"",0,[],""])", ok},
      {R"(["gr_rect",null,"",0,[]])", "invalid length 5, expected struct BoardGraphicPlotRecord with 6 elements"},
      {R"(["gr_rect",null,"",0,[],"",1])", "invalid length 7, expected 6 elements in sequence"},
      {"null", "invalid type: null, expected struct BoardGraphicPlotRecord"},
  };
  // `layer` may be null in a graphic record but may not be left out. An array that is too short
  // names the struct and its 6 elements, while one that is too long has a message of its own.
  // 4294967296 is 2^32, one more than a u32 can hold.
  for (const auto& [input, expected] : graphic) EXPECT_EQ(outcome(read_board_graphic_plot_record, input), expected) << input;

  // Track arc: the net keys may be left out, never null; `locked` is not its key.
  const std::pair<std::string, std::string> arc[] = {
      {object_of(without(without(without(without(board::kTrackArcRecord, "net_class"), "net_classes"), "net_id"),
                         "net_name")),
       ok},
      {object_of(with(board::kTrackArcRecord, "net_class", "null")), "invalid type: null, expected a string"},
      {object_of(with(board::kTrackArcRecord, "net_classes", "null")), "invalid type: null, expected a sequence"},
      {object_of(with(board::kTrackArcRecord, "net_id", "null")), "invalid type: null, expected i64"},
      {object_of(with(board::kTrackArcRecord, "net_id", "9007199254740992")),
       "9007199254740992 is outside the JavaScript safe-integer range"},
      {object_of(with(board::kTrackArcRecord, "layer", "null")), "invalid type: null, expected a string"},
      {object_of(with(board::kTrackArcRecord, "locked", "false")),
       "unknown field `locked`, expected one of `kind`, `layer`, `net_class`, `net_classes`, `net_id`, `net_name`, "
       "`object_id`, `operation_count`, `operations`, `uuid`"},
      {object_of(with(board::kTrackArcRecord, "kind", R"("")")), ok},
  };
  // Leaving out a key and giving it null are different things: all four net keys may be absent at
  // once, yet a null in one of them is refused. 9007199254740992 is 2^53; it fits an i64 but is
  // one above the largest safe integer, 2^53 - 1, and so is refused.
  for (const auto& [input, expected] : arc) EXPECT_EQ(outcome(read_track_arc_plot_record, input), expected) << input;

  // Via: the flags are the texts "true" and "false".
  const std::pair<std::string, std::string> via[] = {
      {object_of(with(board::kViaRecord, "ipc4761_filling", "true")),
       "invalid type: boolean `true`, expected string or map"},
      {object_of(with(board::kViaRecord, "ipc4761_filling", R"("TRUE")")),
       "unknown variant `TRUE`, expected `true` or `false`"},
      {object_of(with(board::kViaRecord, "ipc4761_filling", "null")),
       "invalid type: null, expected string or map"},
      {object_of(without(board::kViaRecord, "ipc4761_filling")), ok},
      {object_of(with(board::kViaRecord, "ipc4761_metadata", "null")), "invalid type: null, expected a string"},
      {object_of(with(board::kViaRecord, "via_type", R"("micro")")), ok},
      {object_of(with(board::kViaRecord, "via_type", R"("Micro")")),
       "unknown variant `Micro`, expected one of `through`, `blind`, `buried`, `micro`"},
      {object_of(with(board::kViaRecord, "drill", "0.30")), "invalid type: map, expected f64"},
      {object_of(without(board::kViaRecord, "size")), "missing field `size`"},
  };
  // How a number is spelled matters inside a record. The fixture's drill of 0.3 reads, but 0.30 is
  // refused as if it were a map, although the document root accepts 1.60 for its thickness. Of the
  // members left out here, `ipc4761_filling` may be absent and `size` may not.
  for (const auto& [input, expected] : via) EXPECT_EQ(outcome(read_via_plot_record, input), expected) << input;

  // The island list may be empty, but each entry must be a real boolean: 1, 0 and null do not
  // count. In the array form a null `net_class` is refused as well, so null does not stand for a
  // value left out.
  const std::pair<std::string, std::string> zone[] = {
      {object_of(with(board::kZoneFillRecord, "fill_island", "[]")), ok},
      {object_of(with(board::kZoneFillRecord, "fill_island", "[1,0]")),
       "invalid type: integer `1`, expected a boolean"},
      {object_of(with(board::kZoneFillRecord, "fill_island", "[null]")), "invalid type: null, expected a boolean"},
      {object_of(with(board::kZoneFillRecord, "layer", R"("F.Cu")")),
       "unknown field `layer`, expected one of `fill_island`, `fill_layers`, `kind`, `layers`, `net_class`, "
       "`net_classes`, `net_id`, `net_name`, `object_id`, `operation_count`, `operations`, `uuid`"},
      {array_of(with(board::kZoneFillRecord, "net_class", "null")), "invalid type: null, expected a string"},
  };
  for (const auto& [input, expected] : zone) EXPECT_EQ(outcome(read_zone_fill_plot_record, input), expected) << input;

  // `text` may be absent but not null. The accepted spelling is `center`; `centre` is an unknown
  // word, and the message lists the known ones in their declared order.
  const std::pair<std::string, std::string> dimension[] = {
      {object_of(without(board::kDimensionRecord, "text")), ok},
      {object_of(with(board::kDimensionRecord, "text", "null")), "invalid type: null, expected a string"},
      {object_of(with(board::kDimensionRecord, "dimension_type", R"("centre")")),
       "unknown variant `centre`, expected one of `aligned`, `orthogonal`, `radial`, `leader`, `center`"},
  };
  for (const auto& [input, expected] : dimension) {
    EXPECT_EQ(outcome(read_dimension_plot_record, input), expected) << input;
  }

  // Unlike the graphic record, a footprint needs a text layer. The angle 1e3 fails for its
  // exponent, not its size, since -720 reads without being brought into one turn. An empty object
  // among the operations brings up the operation union's message, not the record union's.
  const std::pair<std::string, std::string> footprint[] = {
      {object_of(with(board::kFootprintRecord, "layer", "null")), "invalid type: null, expected a string"},
      {object_of(with(board::kFootprintRecord, "tags", R"(["a"])")),
       "invalid type: sequence, expected a string"},
      {object_of(with(board::kFootprintRecord, "attr", R"("smd")")),
       R"(invalid type: string "smd", expected a sequence)"},
      {object_of(with(board::kFootprintRecord, "placement", "null")),
       "invalid type: null, expected struct BoardFootprintPlacement"},
      {object_of(with(board::kFootprintRecord, "placement", "[0.5,1]")),
       "invalid length 2, expected struct BoardFootprintPlacement with 3 elements"},
      {object_of(with(board::kFootprintRecord, "placement", R"({"angle_deg":1e3,"x_nm":0,"y_nm":0})")),
       "invalid type: map, expected f64"},
      {object_of(with(board::kFootprintRecord, "placement", R"({"angle_deg":-720,"x_nm":0,"y_nm":0})")), ok},
      {object_of(with(board::kFootprintRecord, "operations", "[{}]")),
       "data did not match any variant of untagged enum BoardFootprintOperation"},
      {object_of(with(board::kFootprintRecord, "data_ref", R"("fp_line")")),
       "unknown field `data_ref`, expected one of `attr`, `descr`, `kind`, `layer`, `library_link`, `locked`, "
       "`object_id`, `operation_count`, `operations`, `placement`, `reference`, `tags`, `uuid`, `value`"},
  };
  for (const auto& [input, expected] : footprint) {
    EXPECT_EQ(outcome(read_board_footprint_plot_record, input), expected) << input;
  }
}

TEST(BoardPlotRecords, WordSetsAcceptTheirOwnSpellingsOnly) {
  // Gives only yes or no, because the messages for unknown words are compared in the tables of
  // TypeRules.
  auto accepts = [](auto read, std::string_view text) {
    auto doc = json::parse_document(text);
    return static_cast<bool>(read(doc->root()));
  };
  // The words are spelled out here, not taken from the code under test, so a changed spelling
  // there makes this fail.
  for (std::string_view w : {"gr_line", "gr_arc", "gr_circle", "gr_rect", "gr_poly", "gr_curve"}) {
    EXPECT_TRUE(accepts(read_board_graphic_kind, "\"" + std::string(w) + "\"")) << w;
  }
  for (std::string_view w : {"through", "blind", "buried", "micro"}) {
    EXPECT_TRUE(accepts(read_via_type, "\"" + std::string(w) + "\"")) << w;
  }
  for (std::string_view w : {"aligned", "orthogonal", "radial", "leader", "center"}) {
    EXPECT_TRUE(accepts(read_dimension_type, "\"" + std::string(w) + "\"")) << w;
  }
  // A word can be given as a quoted text or as a map with that word as its one key and null as its
  // value.
  EXPECT_TRUE(accepts(read_board_string_bool, R"("true")"));
  EXPECT_TRUE(accepts(read_board_string_bool, R"({"false":null})"));
  // The first entry is the bare JSON boolean, not the quoted word accepted above. The maps fail
  // for having no key or two keys, and the last entry for wrapping a good word in an array.
  for (std::string_view bad : {"true", "1", "null", R"("True")", "{}", R"({"true":null,"false":null})", "[\"true\"]"}) {
    EXPECT_FALSE(accepts(read_board_string_bool, bad)) << bad;
  }
  // `{"gr_line":0}` has the right key but a value other than null, which is enough to refuse it.
  for (std::string_view bad : {R"("gr_text")", R"("GR_LINE")", "0", R"("")", R"({"gr_line":0})"}) {
    EXPECT_FALSE(accepts(read_board_graphic_kind, bad)) << bad;
  }
  // The match functions take the bare name, without JSON quotes. Their result must be tested
  // before use, as an unknown name gives an empty one.
  EXPECT_EQ(*match_via_type_name("buried"), ViaType::Buried);
  EXPECT_EQ(*match_dimension_type_name("center"), DimensionType::Center);
  // One capital letter is enough to miss, so names are compared with regard to case.
  EXPECT_FALSE(match_board_graphic_kind_name("gr_Line"));
}

// Every piece of each record mutated: choosing by shape and trying the
// ten types in order accept, refuse and choose alike, with equal records.
TEST(BoardPlotRecords, ChoosingByShapeMatchesTryingInOrder) {
  // The inputs are made by changing one member of a good record at a time, which keeps them close
  // to the border between accepted and refused. Each member gives 20 inputs: two with it removed
  // and nine replacements in two forms. With 109 members over the ten records, and 23 more inputs
  // per record, that makes 2410.
  std::vector<std::string> inputs;
  // The replacements cover the JSON kinds and add a few values that change the choice of type,
  // such as a graphic kind name or a negative integer where an unsigned one is expected.
  const std::vector<std::string> replacements = {"null", "0", "-1", "true", R"("gr_line")", R"("x")", "[]", "{}",
                                                 "1.5"};
  for (const Members& m : board::kBoardRecords) {
    inputs.push_back(object_of(m));
    inputs.push_back(array_of(m));
    for (const auto& [key, value] : m) {
      inputs.push_back(object_of(without(m, key)));
      // An array that loses a value often takes on the length of another type. A zone fill goes
      // from twelve to eleven, the length of a track segment, and a track segment goes from eleven
      // to ten, the length of a track arc.
      inputs.push_back(array_of(without(m, key)));
      for (const std::string& r : replacements) {
        inputs.push_back(object_of(with(m, key, r)));
        inputs.push_back(array_of(with(m, key, r)));
      }
    }
    // These are the keys that separate one type from another. Where the record already has the key
    // its value is replaced; elsewhere it arrives as a foreign key. So `locked` changes a track
    // segment but is new to a graphic record.
    for (std::string_view extra : {"locked", "net_id", "hide", "border", "layer", "text", "kind"}) {
      inputs.push_back(object_of(with(m, std::string(extra), "false")));
      inputs.push_back(object_of(with(m, std::string(extra), "1")));
      inputs.push_back(object_of(with(m, std::string(extra), R"("F.Cu")")));
    }
  }
  std::size_t read = 0;
  for (const std::string& input : inputs) {
    auto doc = json::parse_document(input);
    // Each changed text must still be valid JSON. A parse failure would mean a broken fixture, not
    // a refusal by the two readers.
    ASSERT_TRUE(doc) << input;
    auto by_shape = read_board_plot_record(doc->root());
    // The plain form of the rule: try each type in order and take the first that accepts. The
    // choice by shape is measured against it.
    auto in_order = read_board_plot_record_in_order(doc->root());
    // This has to stop the test on a mismatch, because the branch below dereferences both results
    // after looking at just one of them.
    ASSERT_EQ(by_shape.has_value(), in_order.has_value()) << input;
    if (by_shape) {
      ++read;
      EXPECT_EQ(*by_shape, *in_order) << input;
    } else {
      // Refusals are compared by message, so the choice by shape may not report a single type's
      // reason where trying in order gives the union's.
      EXPECT_EQ(by_shape.error().message, in_order.error().message) << input;
    }
  }
  // Both outcomes are well represented.
  EXPECT_GT(read, inputs.size() / 10);
  // Guards against a comparison that says little because nearly all inputs go the same way. With
  // 2410 inputs, more than 241 and fewer than 2169 must read.
  EXPECT_LT(read, inputs.size() - inputs.size() / 10);
}

// ---- the document ----

std::string document_outcome(std::string_view text) {
  // Works like record_outcome, but gives `ok` on success because there is only one document type
  // to choose.
  auto doc = json::parse_document(text);
  if (!doc) return "parse: " + doc.error().display();
  auto r = read_board_plot_document(doc->root());
  return r ? std::string("ok") : r.error().message;
}

// The object and array forms must give equal documents. After that the array is cut at several
// lengths to show which values may be left off its end.
TEST(BoardPlotDocument, ObjectAndArrayFormsAndTheirLengths) {
  const Members& d = board::kBoardDocument;
  std::string object = object_of(d);
  auto o = json::parse_document(object);
  auto r = read_board_plot_document(o->root());
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->records.size(), 10u);
  EXPECT_EQ(r->thickness_mm, 1.6);
  EXPECT_EQ(r->source_path, "boards/main.board");
  // The fixture holds one record of each type in the order of the union, so each record's position
  // equals its variant index.
  for (std::size_t i = 0; i < r->records.size(); ++i) EXPECT_EQ(r->records[i].index(), i);

  std::string array = array_of(d);
  auto a = json::parse_document(array);
  auto ra = read_board_plot_document(a->root());
  ASSERT_TRUE(ra) << ra.error().message;
  EXPECT_EQ(*r, *ra);

  // The first k values: source_path may end the array, thickness_mm may not.
  Members sorted = d;
  // Puts the values in the order array_of uses, so that `first(k)` is the start of the same array.
  std::sort(sorted.begin(), sorted.end());
  // Builds an array of the first k values, with a comma before each one except the first. With k =
  // 0 it gives `[]`.
  auto first = [&](std::size_t k) {
    std::string out = "[";
    for (std::size_t i = 0; i < k; ++i) out += (i ? "," : "") + sorted[i].second;
    return out + "]";
  };
  // Eight values stop just before `source_path`, the ninth. That one is optional, so the reader
  // passes over it and fails at the tenth, `thickness_mm`, reporting length 9. Eleven values lack
  // `version`, which is required. The longest case drops the closing bracket and adds a thirteenth
  // value.
  const std::pair<std::string, std::string> cases[] = {
      {"[]", "invalid length 0, expected struct BoardPlotDocumentA0 with 12 elements"},
      {first(8), "invalid length 9, expected struct BoardPlotDocumentA0 with 12 elements"},
      {first(11), "invalid length 11, expected struct BoardPlotDocumentA0 with 12 elements"},
      {first(12).substr(0, first(12).size() - 1) + ",0]", "invalid length 13, expected fewer elements in array"},
      {"null", "invalid type: null, expected struct BoardPlotDocumentA0"},
      {R"("board")", R"(invalid type: string "board", expected struct BoardPlotDocumentA0)"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(document_outcome(input), expected) << input;
}

// The root has number rules and messages of its own. A `total_operations` of 2^32 is just an
// `invalid number` here, where a record's `operation_count` has the value named in its message.
TEST(BoardPlotDocument, ValueRules) {
  const Members& d = board::kBoardDocument;
  const std::string ok = "ok";
  // The edges are tried from both sides: 4294967295 is the largest u32, and plus or minus
  // 9007199254740991 the safe-integer limits. One above that limit still fits an i64 and gets the
  // range message, while 12345678901234567890 does not fit and is an invalid number. With two
  // members left out, the one first in key order is named.
  const std::pair<std::string, std::string> cases[] = {
      {object_of(without(d, "source_path")), ok},
      {object_of(with(d, "source_path", R"("")")), ok},
      {object_of(with(d, "source_path", "null")), "invalid type: null, expected a string"},
      {object_of(with(d, "document_id", R"("")")), ok},
      {object_of(with(d, "records", "[]")), ok},
      {object_of(with(d, "records", "null")), "invalid type: null, expected a sequence"},
      {object_of(with(d, "records", "[{}]")), std::string(kNoRecord)},
      {object_of(with(d, "thickness_mm", "2")), ok},
      {object_of(with(d, "thickness_mm", "-2")), ok},
      {object_of(with(d, "thickness_mm", "1.60")), ok},
      {object_of(with(d, "thickness_mm", "true")), "invalid type: boolean `true`, expected f64"},
      {object_of(with(d, "thickness_mm", R"("1.6")")), R"(invalid type: string "1.6", expected f64)"},
      {object_of(with(d, "total_operations", "4294967295")), ok},
      {object_of(with(d, "total_operations", "4294967296")), "invalid number"},
      {object_of(with(d, "total_operations", "-0")), "invalid number"},
      {object_of(with(d, "total_operations", "5.0")), "invalid number"},
      {object_of(with(d, "total_operations", "1e3")), "invalid number"},
      {object_of(with(d, "total_operations", R"("7")")), R"(invalid type: string "7", expected u32)"},
      {object_of(with(d, "version", "9007199254740991")), ok},
      {object_of(with(d, "version", "-9007199254740991")), ok},
      {object_of(with(d, "version", "-0")), ok},
      {object_of(with(d, "version", "9007199254740992")),
       "9007199254740992 is outside the JavaScript safe-integer range"},
      {object_of(with(d, "version", "1.5")), "invalid number"},
      {object_of(with(d, "version", "12345678901234567890")), "invalid number"},
      {object_of(with(d, "version", R"("1")")), R"(invalid type: string "1", expected i64)"},
      {object_of(with(d, "layers", "[]")),
       "unknown field `layers`, expected one of `coordinate_space`, `document_id`, `generator`, "
       "`generator_version`, `paper`, `records`, `schema`, `source_kind`, `source_path`, `thickness_mm`, "
       "`total_operations`, `version`"},
      {object_of(without(without(d, "thickness_mm"), "version")), "missing field `thickness_mm`"},
      {object_of(with(d, "coordinate_space", R"(["nm"])")),
       "invalid length 1, expected struct PlotterCoordinateSpace with 2 elements"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(document_outcome(input), expected) << input;

  // The first failing member decides.
  Members first_bad = {{"document_id", "5"}, {"zz", "0"}};
  // Three things are wrong with this input: a number as the id, an unknown key and many absent
  // members. The id comes first in the text and its message is the one returned, so the unknown
  // key and the absent members are not reported ahead of it.
  EXPECT_EQ(document_outcome(object_of(first_bad)), "invalid type: number, expected a string");

  // 1e400 is beyond the largest double, about 1.8e308. It reads as infinity and is not refused, so
  // code that uses the thickness cannot take it to be finite just because the document was read.
  std::string huge = object_of(with(d, "thickness_mm", "1e400"));
  auto doc = json::parse_document(huge);
  auto r = read_board_plot_document(doc->root());
  ASSERT_TRUE(r);
  EXPECT_TRUE(std::isinf(r->thickness_mm));
  std::string zero = object_of(with(d, "version", "-0"));
  auto zdoc = json::parse_document(zero);
  // An integer has no negative zero, so the sign is lost and the version is 0. `total_operations`,
  // which is unsigned, refuses the same text.
  EXPECT_EQ(read_board_plot_document(zdoc->root())->version, 0);
}

// Both callers get the same bad document, with a number for `paper`, and each wraps the refusal in
// its own error type.
TEST(BoardPlotDocument, TheTwoFailureForms) {
  std::string bad = object_of(with(board::kBoardDocument, "paper", "1"));
  auto doc = json::parse_document(bad);
  auto c = read_board_plot_document_for_contract(doc->root());
  ASSERT_FALSE(c);
  // The contract form gives a fixed code, path and sentence, and does not pass on which member
  // failed or why.
  EXPECT_EQ(c.error().display(),
            "invalid_document at $.document.value: embedded plot document does not match its frozen contract");
  auto s = read_board_plot_document_for_render(doc->root());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind, SvgErrorKind::InvalidDocument);
  // The render form keeps the reader's reason and puts a prefix before it, so a change to the
  // wording of the reader's messages shows up here too.
  EXPECT_EQ(s.error().message, "invalid board plot document: invalid type: number, expected a string");
}

}  // namespace
}  // namespace sarvel
