// Footprint operations of board documents: the attribute records and their
// word sets, the generated key tables against the written lists, the
// start and end blocks, and the union read kind first against ordered trials.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contracts/json/value.h"
#include "contracts/plot/board_footprint_operation_records.h"
#include "contracts/plot_documents/board_fixtures.h"

namespace sarvel::plot {
namespace {

namespace board = testing::board;
using board::array_of;
using board::Members;
using board::object_of;
using board::with;
using board::without;

// Pins how JSON text becomes footprint operations of a board and which exact message comes back
// when it does not. Each table case is parsed into a document, its root goes to one reader, and
// the result is folded into a short string or number listed beside the input. The tests cover
// single records and word sets, the key tables that fix the order of values in the array form, and
// the union over fifteen operation types, whose message for input that fits none is the constant
// here. Valid starting points come from the fixtures in testing::board, and cases alter them by a
// key or a value.
constexpr std::string_view kNoVariant = "data did not match any variant of untagged enum BoardFootprintOperation";

// Folds a read into one comparable string: "ok" on success, else the reader's message. Text that
// is not JSON gets the prefix "parse: ", so a typo in a test input cannot pass for a refusal by
// the reader.
template <class F>
std::string outcome(F read, std::string_view text) {
  auto doc = json::parse_document(text);
  if (!doc) return "parse: " + doc.error().display();
  auto r = read(doc->root());
  return r ? std::string("ok") : r.error().message;
}

// Success gives the position of the chosen type in the variant as decimal text, so a case checks
// which operation was picked and not just that one was. The cases below expect 0 for a thick
// segment, 2 for a circle, 6 for a text and 14 for an end block.
std::string union_outcome(std::string_view text) {
  auto doc = json::parse_document(text);
  if (!doc) return "parse: " + doc.error().display();
  auto r = read_board_footprint_operation(doc->root());
  return r ? std::to_string(r->index()) : r.error().message;
}

TEST(BoardFootprintAttrs, ChildAttributes) {
  const Members& m = board::kChildAttrs;
  // Seven of the fourteen keys, enough for the object form to read; the other seven may be left
  // out. The primitive is written as a one-key object with a null value, the second spelling a
  // word may take, and the element step further down checks that it reads as FpArc.
  Members required = {{"component", R"("R1")"},           {"component_uid", R"("")"},
                      {"component_uuid", R"("")"},        {"footprint", R"("R1")"},
                      {"footprint_object_index", "0"},    {"footprint_primitive", R"({"fp_arc":null})"},
                      {"primitive", R"("footprint-text")"}};
  std::string all = array_of(m);
  // Cutting at the last comma drops the last element, which works while that value holds no comma
  // itself. The last key, property_name, is optional, so thirteen elements still read.
  std::string thirteen = all.substr(0, all.rfind(',')) + "]";
  const std::string ok = "ok";
  // The length in this message is the position of the first required element that is missing, not
  // the number given. With four elements, position 4 (footprint_graphic_kind) may be absent, but
  // position 5 (footprint_object_index) may not, so the message says 5. With two elements,
  // position 2 is required at once and the message says 2.
  const std::string length = " expected struct BoardFootprintChildAttrs with 14 elements";
  // An optional key may be absent but not null, in the object form and in the array form alike. Of
  // several missing keys the first in key order is named, so dropping primitive and component
  // reports component. Keys match by case, and 4294967296 is refused because it is one more than a
  // u32 can hold.
  const std::pair<std::string, std::string> cases[] = {
      {object_of(m), ok},
      {object_of(required), ok},
      {all, ok},
      {thirteen, ok},
      {R"(["a","b","c","d"])", "invalid length 5," + length},
      {R"(["a","b"])", "invalid length 2," + length},
      {R"(["a","b","c","d","line",0,"fp_line",0,"user","t","L","fab"])", "invalid length 12," + length},
      {all.substr(0, all.size() - 1) + R"(,"x"])", "invalid length 15, expected 14 elements in sequence"},
      {R"(["a","b","c","d",null,0,"fp_line",0,"user","t","L","fab","footprint-text"])",
       "invalid type: null, expected string or map"},
      {object_of(with(m, "fp_text_type", "null")), "invalid type: null, expected a string"},
      {object_of(with(m, "footprint_subop_index", "-1")), "invalid value: integer `-1`, expected u32"},
      {object_of(with(m, "footprint_object_index", "4294967296")),
       "invalid value: integer `4294967296`, expected u32"},
      {object_of(without(m, "footprint_primitive")), "missing field `footprint_primitive`"},
      {object_of(without(without(m, "primitive"), "component")), "missing field `component`"},
      {object_of(with(m, "footprint_primitive", R"("fp-line")")),
       "unknown variant `fp-line`, expected one of `property`, `fp_text`, `fp_text_box`, `fp_line`, `fp_arc`, "
       "`fp_circle`, `fp_rect`, `fp_poly`"},
      {object_of(with(m, "Component", R"("x")")),
       "unknown field `Component`, expected one of `component`, `component_uid`, `component_uuid`, `footprint`, "
       "`footprint_graphic_kind`, `footprint_object_index`, `footprint_primitive`, `footprint_subop_index`, "
       "`footprint_text_role`, `fp_text_type`, `layer_name`, `layer_role`, `primitive`, `property_name`"},
      {"null", "invalid type: null, expected struct BoardFootprintChildAttrs"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(outcome(read_board_footprint_child_attrs, input), expected) << input;

  // The element step: nothing at the end, else the record, counted.
  const std::string list = "[" + object_of(required) + "]";
  auto doc = json::parse_document(list);
  json::ElementCursor cursor = json::ElementCursor::over(doc->root());
  // The result has two layers: the outer one tells failure from success, the inner one tells a
  // record from the end of the list. Both must be checked before the record is used.
  auto first = next_board_footprint_child_attrs_element(cursor);
  ASSERT_TRUE(first && first->has_value());
  EXPECT_EQ((*first)->footprint_primitive, BoardFootprintDataRef::FpArc);
  EXPECT_FALSE((*first)->property_name);
  // Reaching the end is a success that holds no record, and it leaves the cursor's count at the
  // one element read.
  auto end = next_board_footprint_child_attrs_element(cursor);
  ASSERT_TRUE(end);
  EXPECT_FALSE(end->has_value());
  EXPECT_EQ(cursor.count, 1u);
}

TEST(BoardFootprintAttrs, PadBlockAttributesAndPlacement) {
  const std::string ok = "ok";
  // Builds an opening bracket and 21 values, each followed by a comma, so the text is left open on
  // purpose. One case adds the last value and the bracket to reach 22; the other cuts the trailing
  // comma to stop at 21. Positions 6 and 8 get words in place of the filler "t".
  std::string twenty_two = "[";
  for (int i = 0; i < 21; ++i) twenty_two += i == 6 ? R"("slot",)" : i == 8 ? R"("non_plated",)" : R"("t",)";
  // The primitive alone is enough for a record, and being last, at position 21, it is what the
  // 21-element array lacks. Spelling differs by key: the primitive takes "pad-hole" with a hyphen,
  // while the plating takes "non_plated" with an underscore. The net index is text, so the number
  // 3 is refused where "3" reads.
  const std::pair<std::string, std::string> pad[] = {
      {R"({"primitive":"pad"})", ok},
      {R"({"primitive":"pad-hole","hole_kind":"round","hole_plating":"plated","net_index":"3"})", ok},
      {R"({"primitive":"pad_hole"})", "unknown variant `pad_hole`, expected `pad` or `pad-hole`"},
      {R"({"hole_plating":"non-plated","primitive":"pad"})",
       "unknown variant `non-plated`, expected `plated` or `non_plated`"},
      {R"({"net_index":3,"primitive":"pad"})", "invalid type: integer `3`, expected a string"},
      {R"({"net":null,"primitive":"pad"})", "invalid type: null, expected a string"},
      {"{}", "missing field `primitive`"},
      {twenty_two + R"("pad"])", ok},
      {twenty_two.substr(0, twenty_two.size() - 1) + "]",
       "invalid length 21, expected struct BoardFootprintPadBlockAttrs with 22 elements"},
  };
  for (const auto& [input, expected] : pad) {
    EXPECT_EQ(outcome(read_board_footprint_pad_block_attrs, input), expected) << input;
  }
  // The angle takes whole numbers and fractions, but how the number is written matters: 90.5
  // reads, while 90.50 is refused and reported as a map. The coordinates are integers, so 0.5
  // fails there.
  const std::pair<std::string, std::string> placement[] = {
      {R"({"angle_deg":90,"x_nm":-1,"y_nm":9007199254740991})", ok},
      {R"([90.5,0,0])", ok},
      {R"([90.50,0,0])", "invalid type: map, expected f64"},
      {R"([0,0])", "invalid length 2, expected struct BoardFootprintPlacement with 3 elements"},
      {R"([0,0,0,0])", "invalid length 4, expected 3 elements in sequence"},
      {R"({"angle_deg":0,"x_nm":0.5,"y_nm":0})", "invalid type: floating point `0.5`, expected i64"},
      {R"({"angle_deg":0,"x_nm":0})", "missing field `y_nm`"},
      {R"({"angle":0})", "unknown field `angle`, expected one of `angle_deg`, `x_nm`, `y_nm`"},
  };
  for (const auto& [input, expected] : placement) {
    EXPECT_EQ(outcome(read_board_footprint_placement, input), expected) << input;
  }
}

// Each word set reads its own words, in its own spelling, by name or as a
// one-key object with a null value, and no number.
TEST(BoardFootprintAttrs, WordSets) {
  // One row gives a single input and what each of the six word readers makes of it, as the
  // enumerator's number. The same word may have a different number in each set: "user" is 3 as a
  // text role and 8 as a layer role.
  struct Case {
    std::string input;
    int data_ref, graphic_kind, text_role, layer_role, child_primitive, pad_data_ref;  // -1: refused
  };
  // Turns any refusal into -1 and drops the message. The parse result is used unchecked, so each
  // input in the table must be valid JSON.
  auto index = [](auto read, const std::string& text) {
    auto doc = json::parse_document(text);
    auto r = read(doc->root());
    return r ? static_cast<int>(*r) : -1;
  };
  // Many rows come in pairs that differ just in hyphen and underscore, to show that a set does not
  // accept the other spelling. The "pad_hole" row is read by the pad data reference, although the
  // primitive of the pad attributes spells it "pad-hole". In the object form the value must be
  // null and there must be one key, so both {"line":0} and a two-key object are refused.
  const Case cases[] = {
      {R"("property")", 0, -1, 2, -1, -1, -1},
      {R"("fp_text_box")", 2, -1, -1, -1, -1, -1},
      {R"({"fp_poly":null})", 7, -1, -1, -1, -1, -1},
      {R"("text-box-border")", -1, 0, -1, -1, -1, -1},
      {R"("text_box_border")", -1, -1, -1, -1, -1, -1},
      {R"("user")", -1, -1, 3, 8, -1, -1},
      {R"("board-outline")", -1, -1, -1, 6, -1, -1},
      {R"("board_outline")", -1, -1, -1, -1, -1, -1},
      {R"("footprint-graphic")", -1, -1, -1, -1, 1, -1},
      {R"("footprint_graphic")", -1, -1, -1, -1, -1, -1},
      {R"("pad_hole")", -1, -1, -1, -1, -1, 1},
      {R"("pad-hole")", -1, -1, -1, -1, -1, -1},
      {R"("pad")", -1, -1, -1, -1, -1, 0},
      {"0", -1, -1, -1, -1, -1, -1},
      {R"({"line":0})", -1, -1, -1, -1, -1, -1},
      {R"({"line":null,"arc":null})", -1, -1, -1, -1, -1, -1},
      {R"({"line":null})", -1, 1, -1, -1, -1, -1},
      {"null", -1, -1, -1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(index(read_board_footprint_data_ref, c.input), c.data_ref) << c.input;
    EXPECT_EQ(index(read_board_footprint_graphic_kind, c.input), c.graphic_kind) << c.input;
    EXPECT_EQ(index(read_board_footprint_text_role, c.input), c.text_role) << c.input;
    EXPECT_EQ(index(read_board_footprint_layer_role, c.input), c.layer_role) << c.input;
    EXPECT_EQ(index(read_board_footprint_child_primitive, c.input), c.child_primitive) << c.input;
    EXPECT_EQ(index(read_board_footprint_pad_block_data_ref, c.input), c.pad_data_ref) << c.input;
  }
}

// Cuts a written list at each comma and space. For "index, kind" the first cut is at 5, "index" is
// stored and the rest starts at 7; then no comma is found, the remainder is stored whole and the
// loop ends. An empty list gives no names. The results are views into the argument, so its text
// must outlive them.
std::vector<std::string_view> split(std::string_view list) {
  std::vector<std::string_view> out;
  while (!list.empty()) {
    std::size_t comma = list.find(", ");
    out.push_back(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 2);
  }
  return out;
}

// The tables built from the plotter tables, against the lists as written.
TEST(BoardFootprintOperations, GeneratedKeyTablesEqualTheWrittenLists) {
  struct Case {
    std::span<const std::string_view> keys;
    std::string_view written;
  };
  // The written lists are in byte order, which puts "polygon_widths_nm" before "polygons". Order
  // counts as much as the names, because the array form assigns values by position.
  const Case cases[] = {
      {board_footprint_thick_segment_record.keys(),
       "data_ref, data_uuid, end_x, end_y, extra_attrs, index, kind, label, layer, layers, mask_margin_nm, "
       "object_id, pad_size_x_nm, pad_size_y_nm, role, start_x, start_y, stroke_color, width_nm"},
      {board_footprint_arc_three_point_record.keys(),
       "data_ref, data_uuid, end_x, end_y, extra_attrs, fill, fill_color, index, kind, label, layer, line_style, "
       "mid_x, mid_y, object_id, start_x, start_y, stroke_color, width_nm"},
      {board_footprint_circle_record.keys(),
       "cx, cy, data_ref, data_uuid, diameter_nm, extra_attrs, fill, fill_color, index, kind, label, layer, "
       "layers, line_style, mask_margin_nm, object_id, pad_size_x_nm, pad_size_y_nm, role, stroke_color, width_nm"},
      {board_footprint_rect_record.keys(),
       "corner_radius_nm, data_ref, data_uuid, extra_attrs, fill, fill_color, index, kind, label, layer, "
       "line_style, object_id, stroke_color, width_nm, x1, x2, y1, y2"},
      {board_footprint_plot_poly_record.keys(),
       "data_ref, data_uuid, extra_attrs, fill, fill_color, index, kind, label, layer, line_style, object_id, "
       "points, stroke_color, width_nm"},
      {board_footprint_bezier_curve_record.keys(),
       "ctrl1_x, ctrl1_y, ctrl2_x, ctrl2_y, data_ref, data_uuid, end_x, end_y, extra_attrs, index, kind, label, "
       "layer, line_style, object_id, start_x, start_y, stroke_color, tolerance_nm, width_nm"},
      {board_footprint_text_record.keys(),
       "bold, color, context, data_ref, data_uuid, extra_attrs, font_face, h_align, index, italic, kind, "
       "knockout, label, layer, mirror, multiline, object_id, orient_deg, pen_width_nm, polyline_per_segment, "
       "render_cache, render_cache_exact, render_cache_polygons, render_cache_source, size_x_nm, size_y_nm, text, "
       "text_as_polygons, v_align, x, y"},
      {board_footprint_flash_pad_circle_record.keys(),
       "data_ref, data_uuid, diameter_nm, extra_attrs, index, kind, label, layers, mask_margin_nm, object_id, "
       "role, x, y"},
      {board_footprint_flash_pad_oval_record.keys(),
       "data_ref, data_uuid, extra_attrs, index, kind, label, layers, mask_margin_nm, object_id, orient_deg, "
       "size_x_nm, size_y_nm, x, y"},
      {board_footprint_flash_pad_rect_record.keys(),
       "data_ref, data_uuid, extra_attrs, index, kind, label, layers, mask_margin_nm, object_id, orient_deg, "
       "size_x_nm, size_y_nm, x, y"},
      {board_footprint_flash_pad_round_rect_record.keys(),
       "corner_radius_nm, data_ref, data_uuid, extra_attrs, index, kind, label, layers, mask_margin_nm, "
       "object_id, orient_deg, size_x_nm, size_y_nm, x, y"},
      {board_footprint_flash_pad_custom_record.keys(),
       "anchor_shape, data_ref, data_uuid, extra_attrs, index, kind, label, layers, mask_margin_nm, object_id, "
       "orient_deg, polygon_widths_nm, polygons, size_x_nm, size_y_nm, x, y"},
      {board_footprint_flash_pad_trapez_record.keys(),
       "corners, data_ref, data_uuid, extra_attrs, index, kind, label, layers, mask_margin_nm, object_id, "
       "orient_deg, x, y"},
      {board_footprint_start_block_record.keys(),
       "data_ref, data_uuid, extra_attrs, index, kind, label, layers, object_id"},
      {board_footprint_end_block_record.keys(), "index, kind"},
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> keys(c.keys.begin(), c.keys.end());
    // Comparing whole vectors catches a missing or extra key as well as one in the wrong place.
    EXPECT_EQ(keys, split(c.written)) << c.written;
  }
  // Positions shift where identity keys sort before a base key.
  EXPECT_EQ(*match_board_footprint_arc_three_point_field("index"), 7u);
  // Three identity keys, data_ref, data_uuid and extra_attrs, sort before "index", which moves it
  // from 4 in the base record to 7 in the footprint one. The other two, label and object_id, sort
  // after it and do not shift it.
  EXPECT_EQ(*match_arc_three_point_field("index"), 4u);
  EXPECT_EQ(*match_board_footprint_flash_pad_custom_field("polygons"), 12u);
  EXPECT_FALSE(match_board_footprint_thick_segment_field("fill"));
  EXPECT_FALSE(match_board_footprint_arc_three_point_field("layers"));
  EXPECT_FALSE(match_board_footprint_start_block_field("layer"));
  // Near misses: an empty name, a wrong case, a trailing space, a name one letter short and one a
  // letter long. A match needs the whole name, not a prefix.
  for (std::string_view k : {"", "Kind", "kind ", "data_re", "data_refs"}) {
    EXPECT_FALSE(match_board_footprint_rect_field(k)) << k;
  }
  // With two keys the message joins them with "or"; records with three or more say "expected one
  // of".
  EXPECT_EQ(match_end_block_field("x").error().message, "unknown field `x`, expected `index` or `kind`");
}

TEST(BoardFootprintOperations, IdentityKeysAndTheFootprintCircle) {
  // The closing brace is left off so that cases can append further keys before ending the object.
  const std::string circle =
      R"({"cx":0,"cy":0,"diameter_nm":10,"fill":"NO_FILL","index":0,"kind":"Circle","width_nm":1)";
  const std::string bare = circle + "}";
  auto doc = json::parse_document(bare);
  auto r = read_board_footprint_circle_operation(doc->root());
  ASSERT_TRUE(r);
  // Left out, a footprint circle's layers are the empty list.
  ASSERT_TRUE(r->layers.has_value());
  EXPECT_TRUE(r->layers->empty());
  // Identity keys that are left out read as unset, unlike layers, which gets an empty list.
  EXPECT_FALSE(r->data_ref || r->data_uuid || r->extra_attrs || r->label || r->object_id);

  // The union hides why a type refused: a null label, an unknown key or a word from the wrong set
  // all end in the same message. The exception is the index 18446744073709551616, one above the
  // largest 64-bit value, which fails with a message of its own. In the array form the order is
  // fixed, so [5,"EndBlock"] reads and ["EndBlock",5] does not.
  const std::pair<std::string, std::string> cases[] = {
      {circle + "}", "2"},
      {circle + R"(,"layers":[]})", "2"},
      {circle + R"(,"label":null})", std::string(kNoVariant)},
      {circle + R"(,"data_ref":null})", std::string(kNoVariant)},
      {circle + R"(,"extra_attrs":null})", std::string(kNoVariant)},
      {circle + R"(,"data_ref":"fp_circle","label":"","object_id":"o","data_uuid":"u"})", "2"},
      {circle + R"(,"data_ref":"pad"})", std::string(kNoVariant)},
      {circle + R"(,"x":0})", std::string(kNoVariant)},
      {object_of(board::kFootprintSegment), "0"},
      {array_of(board::kFootprintSegment), "0"},
      {array_of(with(board::kFootprintSegment, "data_ref", "null")), std::string(kNoVariant)},
      {array_of(without(board::kFootprintSegment, "width_nm")), std::string(kNoVariant)},
      {R"({"index":0,"kind":"EndBlock"})", "14"},
      {R"([5,"EndBlock"])", "14"},
      {R"(["EndBlock",5])", std::string(kNoVariant)},
      {R"([5,"EndBlock",1])", std::string(kNoVariant)},
      {R"({"index":0,"kind":"EndBlock","label":""})", std::string(kNoVariant)},
      {R"({"index":0,"kind":"PlotImage"})", std::string(kNoVariant)},
      {R"({"kind":"thicksegment"})", std::string(kNoVariant)},
      {R"(["FlashPadOval"])", std::string(kNoVariant)},
      {"null", std::string(kNoVariant)},
      {"{}", std::string(kNoVariant)},
      {"[]", std::string(kNoVariant)},
      {R"({"index":18446744073709551616,"kind":"EndBlock"})",
       "invalid type: integer `18446744073709551616` as u128, expected any value"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(union_outcome(input), expected) << input;
}

TEST(BoardFootprintOperations, StartBlock) {
  const Members& m = board::kStartBlock;
  std::string all = array_of(m);
  const std::string ok = "ok";
  const std::string length = " expected struct BoardFootprintStartBlockOperation with 8 elements";
  // Label is required here, though the footprint circle may leave it out, while layers may be
  // absent but not null. Six elements fail with length 7, not 6: layers at position 6 may be
  // missing, but object_id at position 7 may not. The index accepts 4294967295, the largest u32,
  // and refuses 1.0 because it is written as a fraction.
  const std::pair<std::string, std::string> cases[] = {
      {object_of(m), ok},
      {object_of(without(m, "layers")), ok},
      {all, ok},
      {object_of(without(m, "label")), "missing field `label`"},
      {object_of(with(m, "layers", "null")), "invalid type: null, expected a sequence"},
      {object_of(with(m, "data_ref", R"("pad-hole")")), "unknown variant `pad-hole`, expected `pad` or `pad_hole`"},
      {object_of(with(m, "data_ref", R"("fp_line")")), "unknown variant `fp_line`, expected `pad` or `pad_hole`"},
      {object_of(with(m, "kind", R"("StartBlock ")")), "expected operation kind StartBlock"},
      {object_of(with(m, "index", "4294967295")), ok},
      {object_of(with(m, "index", "1.0")), "invalid type: floating point `1.0`, expected u32"},
      {object_of(with(m, "net", R"("GND")")),
       "unknown field `net`, expected one of `data_ref`, `data_uuid`, `extra_attrs`, `index`, `kind`, `label`, "
       "`layers`, `object_id`"},
      {R"(["pad","u",{"primitive":"pad"}])", "invalid length 3," + length},
      {R"(["pad","u",{"primitive":"pad"},0,"StartBlock",""])", "invalid length 7," + length},
      {R"(["pad","u",{"primitive":"pad"},0,"StartBlock","",[]])", "invalid length 7," + length},
      {all.substr(0, all.size() - 1) + ",0]", "invalid length 9, expected 8 elements in sequence"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(outcome(read_board_footprint_start_block_operation, input), expected) << input;
  }
  const std::string no_layers = object_of(without(m, "layers"));
  auto doc = json::parse_document(no_layers);
  auto r = read_board_footprint_start_block_operation(doc->root());
  // The first half guards the second: the attributes are looked at once the read is known to have
  // worked.
  ASSERT_TRUE(r && r->extra_attrs);
  EXPECT_TRUE(r->layers.empty());
  EXPECT_EQ(r->extra_attrs->pad_number, "1");
  EXPECT_EQ(r->data_ref, BoardFootprintPadBlockDataRef::Pad);
}

// The text operation of a footprint: the board text with the identity.
TEST(BoardFootprintOperations, TextCarriesTheIdentityAndCachePolygons) {
  // Also left without its closing brace, and without any identity key, so it can serve as a bare
  // text or be extended.
  const std::string text =
      R"({"bold":false,"color":"#000","font_face":"","h_align":"GR_TEXT_H_ALIGN_LEFT","index":0,"italic":false,)"
      R"("kind":"Text","multiline":false,"orient_deg":0.0,"pen_width_nm":10,"size_x_nm":100,"size_y_nm":100,)"
      R"("text":"R1","v_align":"GR_TEXT_V_ALIGN_TOP","x":0,"y":0)";
  // The primitive of the shared attributes is set to "footprint-text" here, which the check on
  // extra_attrs below relies on.
  const std::string full = text + R"(,"data_ref":"property","render_cache_polygons":[[[0,0],[1,1]]],"extra_attrs":)" +
                           object_of(with(board::kChildAttrs, "primitive", R"("footprint-text")")) + "}";
  auto doc = json::parse_document(full);
  auto r = read_board_footprint_text_operation(doc->root());
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->text, "R1");
  EXPECT_EQ(r->data_ref, BoardFootprintDataRef::Property);
  // The nested list holds one polygon of two points, so the size is 1.
  ASSERT_EQ(r->render_cache_polygons().size(), 1u);
  ASSERT_TRUE(r->extra_attrs);
  EXPECT_EQ(r->extra_attrs->primitive, BoardFootprintChildPrimitive::FootprintText);
  EXPECT_EQ(union_outcome(text + "}"), "6");
  EXPECT_EQ(union_outcome(text + R"(,"object_id":null})"), kNoVariant);
}

// Elements of every variant, whole and broken: reading kind first accepts,
// refuses and chooses as trying the fifteen types in order does.
TEST(BoardFootprintOperations, KindFirstMatchesOrderedTrials) {
  // These four hold no identity keys. Keys left out shift the values after them in the array form:
  // the circle's third value, 10, lands on data_ref and is refused. Such inputs are kept, since
  // both readers must refuse them alike.
  const Members circle = {{"cx", "0"}, {"cy", "0"}, {"diameter_nm", "10"}, {"fill", R"("NO_FILL")"},
                          {"index", "0"}, {"kind", R"("Circle")"}, {"width_nm", "1"}};
  const Members oval = {{"index", "0"}, {"kind", R"("FlashPadOval")"}, {"layers", "[]"}, {"mask_margin_nm", "0"},
                        {"orient_deg", "0"}, {"size_x_nm", "1"}, {"size_y_nm", "1"}, {"x", "0"}, {"y", "0"}};
  const Members trapez = {{"corners", "[[0,0],[1,0],[1,1],[0,1]]"}, {"index", "0"}, {"kind", R"("FlashPadTrapez")"},
                          {"layers", "[]"}, {"mask_margin_nm", "0"}, {"orient_deg", "0"}, {"x", "0"}, {"y", "0"}};
  const Members poly = {{"fill", R"("NO_FILL")"}, {"index", "0"}, {"kind", R"("PlotPoly")"}, {"points", "[]"},
                        {"width_nm", "1"}};
  const Members end = {{"index", "0"}, {"kind", R"("EndBlock")"}};
  const Members identity = {{"data_ref", R"("fp_line")"}, {"data_uuid", R"("u")"},
                            {"extra_attrs", object_of(board::kChildAttrs)}, {"label", R"("l")"},
                            {"object_id", R"("o")"}};
  std::vector<Members> bases = {board::kFootprintSegment, board::kStartBlock, end};
  // The loop variable is a copy, so the identity keys can be added to it step by step. Each shape
  // goes in twice, first bare and then with all five keys, which makes eleven bases with the three
  // above.
  for (Members m : {circle, oval, trapez, poly}) {
    bases.push_back(m);
    for (const auto& [k, v] : identity) m = with(m, k, v);
    bases.push_back(m);
  }
  // Swapping the kind tests that it decides the type. The oval and rectangle pads have equal key
  // lists, so the kind is what tells them apart. "PlotImage" names none of the fifteen types, and
  // 5 is not text at all.
  const std::vector<std::string> kinds = {R"("ThickSegment")", R"("Circle")", R"("FlashPadRect")",
                                          R"("FlashPadCircle")", R"("StartBlock")", R"("EndBlock")",
                                          R"("PlotImage")", "5"};
  std::vector<std::string> inputs;
  for (const Members& m : bases) {
    inputs.push_back(object_of(m));
    inputs.push_back(array_of(m));
    for (const std::string& kind : kinds) {
      inputs.push_back(object_of(with(m, "kind", kind)));
      inputs.push_back(array_of(with(m, "kind", kind)));
    }
    // Breaks one key at a time: dropped, set to null, and in the array form also replaced by "x".
    // A base with k keys gives 2 + 16 + 5k inputs, so the end block with its two keys gives 28.
    for (const auto& [key, value] : m) {
      inputs.push_back(object_of(without(m, key)));
      inputs.push_back(array_of(without(m, key)));
      inputs.push_back(object_of(with(m, key, "null")));
      inputs.push_back(array_of(with(m, key, "null")));
      inputs.push_back(array_of(with(m, key, R"("x")")));
    }
  }
  std::size_t read = 0;
  for (const std::string& input : inputs) {
    auto doc = json::parse_document(input);
    ASSERT_TRUE(doc) << input;
    auto fast = read_board_footprint_operation(doc->root());
    auto ordered = read_board_footprint_operation_in_order(doc->root());
    // Stops the test on a mismatch, because the lines below use either the error or the value of
    // both results.
    ASSERT_EQ(fast.has_value(), ordered.has_value()) << input;
    if (!fast) {
      EXPECT_EQ(fast.error().message, ordered.error().message) << input;
      continue;
    }
    ++read;
    ASSERT_EQ(fast->index(), ordered->index()) << input;
    // Visits the ordered result and takes the same type out of the fast one. std::get throws when
    // another type is held, so the index check above has to come first.
    std::visit([&](const auto& a) { EXPECT_EQ(a, std::get<std::decay_t<decltype(a)>>(*fast)) << input; }, *ordered);
  }
  // Guards against a test that proves nothing: if both readers refused nearly every input they
  // would still agree. More than a tenth of the inputs must read.
  EXPECT_GT(read, inputs.size() / 10);
}

TEST(BoardFootprintOperations, TheListReadsWholeOrFailsAtItsFirstBadElement) {
  const std::string two = "[" + board::kEndBlock + "," + board::kEndBlock + "]";
  auto doc = json::parse_document(two);
  auto r = read_board_footprint_operation_list(doc->root());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->size(), 2u);
  // More than 1 MiB of operations, read into one block of their length.
  std::string many = "[" + board::kEndBlock;
  // Starts at 1 because the first element is already in the text, so the list ends up with 6000.
  for (int i = 1; i < 6000; ++i) many += "," + board::kEndBlock;
  many += "]";
  auto long_doc = json::parse_document(many);
  auto long_list = read_board_footprint_operation_list(long_doc->root());
  ASSERT_TRUE(long_list);
  EXPECT_EQ(long_list->size(), 6000u);
  // Capacity equal to size shows that the room was sized to the list; a vector grown step by step
  // would usually keep spare room.
  EXPECT_EQ(long_list->capacity(), 6000u);
  // One bad element fails the whole list, even after a good one, and its message is passed on
  // without a position.
  EXPECT_EQ(outcome([](json::Value v) { return read_board_footprint_operation_list(v); },
                    "[" + board::kEndBlock + ",{}]"),
            kNoVariant);
  // A root that is not a list is refused for its type, with a different message from that of a bad
  // element.
  EXPECT_EQ(outcome([](json::Value v) { return read_board_footprint_operation_list(v); }, "{}"),
            "invalid type: map, expected a sequence");
}

}  // namespace
}  // namespace sarvel::plot
