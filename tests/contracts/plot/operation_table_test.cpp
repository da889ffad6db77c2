// One table of cases per operation type, run against the union of every
// family: both forms, every positional length, null at every key, a missing
// and an unknown key, the kind, and number spellings at the integer and
// float edges. Expected outcomes follow from each fixture's own key list
// (written out here, not taken from the tables under test); the rows where
// a family's producer refuses a key are the only cases that differ.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "contracts/json/value.h"
#include "contracts/plot/plotter_operation.h"

namespace sarvel::plot {
namespace {

using json::PlotterApertureRole;
using json::PlotterDrillRole;
using json::PlotterFillType;
using json::PlotterLineStyle;

// The union gives this same message whichever key was at fault, so expect compares it for a failed
// union read and takes the exact message from the type's own reader. Integers too wide for 64 bits
// are the exception: run_table checks them against a message of their own.
constexpr std::string_view kNoVariant = "data did not match any variant of untagged enum PlotterOperation";

// Sorts keys by how their values fail. The class picks the null message in null_message, and for
// Int, U32 and F64 also the number spellings run against the key. Text and Kind share a null
// message, as do the four list classes.
enum class Cls { Int, U32, F64, Text, Bool, Kind, TextList, Enum, Points, Polylines, Widths, Corners, Cache, Context };

// Builds the message a null must give at a key of this class. It serves optional keys too, because
// a null there is an error and not the same as leaving the key out. A new class needs a case here,
// or its message would end right after "expected ".
std::string null_message(Cls c) {
  const char* expected = "";
  switch (c) {
    case Cls::Int: expected = "i64"; break;
    case Cls::U32: expected = "u32"; break;
    case Cls::F64: expected = "f64"; break;
    case Cls::Text:
    case Cls::Kind: expected = "a string"; break;
    case Cls::Bool: expected = "a boolean"; break;
    case Cls::TextList:
    case Cls::Points:
    case Cls::Polylines:
    case Cls::Widths: expected = "a sequence"; break;
    // An enum's expected text names two shapes because it may come as a bare string or as a
    // one-key object. The fixtures use both: "HATCH" on the rectangle and {"NO_FILL":null} on the
    // arc.
    case Cls::Enum: expected = "string or map"; break;
    case Cls::Corners: expected = "an array of length 4"; break;
    case Cls::Cache: expected = "struct TextRenderCache"; break;
    case Cls::Context: expected = "struct PlotterOperationContext"; break;
  }
  return std::string("invalid type: null, expected ") + expected;
}

// One key of an operation. When the key is left out, required decides between "missing field" and
// a good read in the object form, and in the array form it decides which position an "invalid
// length" message names.
struct Row {
  std::string_view key;
  std::string_view value;  // JSON text of a valid value
  bool required;
  Cls cls;
};

// One operation type with its JSON and the record that JSON must read as. The order of rows is
// part of the expectation: array_text writes the values by position, positional_outcome reports
// positions from it, and key_list repeats it in the unknown-field message.
struct Fixture {
  std::string_view type_name;
  std::size_t variant;
  std::vector<Row> rows;  // in ascending key order
  PlotterOperation expected;
};

// These two numbers must match the variant given in the fixtures below and the alternative's place
// in PlotterOperation. expected_in relies on that when it calls std::get after comparing only the
// number.
constexpr std::size_t kText = 6;
constexpr std::size_t kThickSegment = 0;

// The keys a family's producer refuses.
bool refused(PlotterFamily f, const Fixture& fx, std::string_view key) {
  // A rule added here needs its message in refused_message and its field cleared in expected_in.
  // Both refused keys are optional, which is why object_text can drop them and still give a text
  // that reads.
  if (fx.variant == kText && key == "render_cache_polygons") return f != PlotterFamily::Board;
  if (fx.variant == kThickSegment && key == "layers") return f == PlotterFamily::Schematic;
  return false;
}
std::string refused_message(const Fixture& fx) {
  // Picks by variant alone, so the answer means something only after refused has returned true.
  // Anything but text gets the segment message.
  return fx.variant == kText ? "cache-free producer text forbids render_cache_polygons"
                             : "schematic producer segments forbid layers";
}

// ---- the fixtures ----

constexpr std::string_view kCache =
    R"({"angle":0,"coordinate_space":"board","exact":true,"polygons":[{"contours":[[[0,0],[5,0],[5,5]]]}],)"
    R"("schema":"vodur.render_cache.v1","source":"native_generated_cache","text":"R1","unit":"nm"})";

// Builds the fourteen fixtures afresh on each call, in variant order, so that a fixture's place in
// the vector equals its variant. The test suite's range runs over these places.
std::vector<Fixture> fixtures() {
  std::vector<Fixture> out;
  // Rows stand in key order, but the designated initializers must follow the order in which the
  // struct declares its members, so the two lists differ on purpose. The layers repeat "F.Cu" and
  // must keep both copies in the order given. The margin of -5 shows that a negative length reads.
  out.push_back({"ThickSegmentOperation", 0,
                 {{"end_x", "10", true, Cls::Int},
                  {"end_y", "20", true, Cls::Int},
                  {"index", "7", true, Cls::U32},
                  {"kind", R"("ThickSegment")", true, Cls::Kind},
                  {"layer", R"("F.Cu")", false, Cls::Text},
                  {"layers", R"(["F.Cu","B.Cu","F.Cu"])", false, Cls::TextList},
                  {"mask_margin_nm", "-5", false, Cls::Int},
                  {"pad_size_x_nm", "100", false, Cls::Int},
                  {"pad_size_y_nm", "200", false, Cls::Int},
                  {"role", R"("npth_hole")", false, Cls::Enum},
                  {"start_x", "1", true, Cls::Int},
                  {"start_y", "2", true, Cls::Int},
                  {"stroke_color", R"("#102030")", false, Cls::Text},
                  {"width_nm", "150", true, Cls::Int}},
                 ThickSegmentOperation{.layers = {"F.Cu", "B.Cu", "F.Cu"},
                                       .layer = "F.Cu",
                                       .stroke_color = "#102030",
                                       .kind = "ThickSegment",
                                       .mask_margin_nm = -5,
                                       .pad_size_x_nm = 100,
                                       .pad_size_y_nm = 200,
                                       .end_x = 10,
                                       .end_y = 20,
                                       .start_x = 1,
                                       .start_y = 2,
                                       .width_nm = 150,
                                       .index = 7,
                                       .role = PlotterDrillRole::NpthHole}});
  // The fill is written as an object with a null inside, the other accepted shape of an enum; that
  // inner null is valid, while a null in place of the whole value is not. A width of 0 and an
  // empty stroke colour are also valid values.
  out.push_back({"ArcThreePointOperation", 1,
                 {{"end_x", "10", true, Cls::Int},
                  {"end_y", "20", true, Cls::Int},
                  {"fill", R"({"NO_FILL":null})", true, Cls::Enum},
                  {"fill_color", R"("#111111")", false, Cls::Text},
                  {"index", "1", true, Cls::U32},
                  {"kind", R"("ArcThreePoint")", true, Cls::Kind},
                  {"layer", R"("F.SilkS")", false, Cls::Text},
                  {"line_style", R"("DASH")", false, Cls::Enum},
                  {"mid_x", "5", true, Cls::Int},
                  {"mid_y", "6", true, Cls::Int},
                  {"start_x", "1", true, Cls::Int},
                  {"start_y", "2", true, Cls::Int},
                  {"stroke_color", R"("")", false, Cls::Text},
                  {"width_nm", "0", true, Cls::Int}},
                 ArcThreePointOperation{.fill_color = "#111111",
                                        .kind = "ArcThreePoint",
                                        .layer = "F.SilkS",
                                        .stroke_color = "",
                                        .end_x = 10,
                                        .end_y = 20,
                                        .mid_x = 5,
                                        .mid_y = 6,
                                        .start_x = 1,
                                        .start_y = 2,
                                        .width_nm = 0,
                                        .index = 1,
                                        .fill = PlotterFillType::NoFill,
                                        .line_style = PlotterLineStyle::Dash}});
  // The role here is a PlotterDrillRole, as on the thick segment, while the circular pad further
  // down uses the same key name for a PlotterApertureRole. This type also takes both layer and
  // layers, and no family refuses either of them here.
  out.push_back({"CircleOperation", 2,
                 {{"cx", "3", true, Cls::Int},
                  {"cy", "4", true, Cls::Int},
                  {"diameter_nm", "500", true, Cls::Int},
                  {"fill", R"("FILLED_SHAPE")", true, Cls::Enum},
                  {"fill_color", R"("#222222")", false, Cls::Text},
                  {"index", "2", true, Cls::U32},
                  {"kind", R"("Circle")", true, Cls::Kind},
                  {"layer", R"("Edge.Cuts")", false, Cls::Text},
                  {"layers", R"(["F.Cu"])", false, Cls::TextList},
                  {"line_style", R"("SOLID")", false, Cls::Enum},
                  {"mask_margin_nm", "0", false, Cls::Int},
                  {"pad_size_x_nm", "11", false, Cls::Int},
                  {"pad_size_y_nm", "12", false, Cls::Int},
                  {"role", R"("via_drill")", false, Cls::Enum},
                  {"stroke_color", R"("#333333")", false, Cls::Text},
                  {"width_nm", "25", true, Cls::Int}},
                 CircleOperation{.layers = TextList{"F.Cu"},
                                 .fill_color = "#222222",
                                 .layer = "Edge.Cuts",
                                 .stroke_color = "#333333",
                                 .kind = "Circle",
                                 .mask_margin_nm = 0,
                                 .pad_size_x_nm = 11,
                                 .pad_size_y_nm = 12,
                                 .cx = 3,
                                 .cy = 4,
                                 .diameter_nm = 500,
                                 .width_nm = 25,
                                 .index = 2,
                                 .fill = PlotterFillType::FilledShape,
                                 .line_style = PlotterLineStyle::Solid,
                                 .role = PlotterDrillRole::ViaDrill}});
  // The width of -1 must read, so the reader checks that an integer is in range but not that a
  // size makes sense. The coordinates differ by sign and axis, so a swap of x1 and x2 or of x and
  // y would show in the comparison.
  out.push_back({"RectOperation", 3,
                 {{"corner_radius_nm", "0", true, Cls::Int},
                  {"fill", R"("HATCH")", true, Cls::Enum},
                  {"fill_color", R"("#444444")", false, Cls::Text},
                  {"index", "3", true, Cls::U32},
                  {"kind", R"("Rect")", true, Cls::Kind},
                  {"layer", R"("F.Fab")", false, Cls::Text},
                  {"line_style", R"("DOT")", false, Cls::Enum},
                  {"stroke_color", R"("#555555")", false, Cls::Text},
                  {"width_nm", "-1", true, Cls::Int},
                  {"x1", "-10", true, Cls::Int},
                  {"x2", "10", true, Cls::Int},
                  {"y1", "-20", true, Cls::Int},
                  {"y2", "20", true, Cls::Int}},
                 RectOperation{.fill_color = "#444444",
                               .kind = "Rect",
                               .layer = "F.Fab",
                               .stroke_color = "#555555",
                               .corner_radius_nm = 0,
                               .width_nm = -1,
                               .x1 = -10,
                               .x2 = 10,
                               .y1 = -20,
                               .y2 = 20,
                               .index = 3,
                               .fill = PlotterFillType::Hatch,
                               .line_style = PlotterLineStyle::Dot}});
  // The three points form an open list, with the first not repeated at the end, and must come back
  // as just those three. DASH_DOT_DOT checks a line style whose name contains other styles' names.
  out.push_back({"PlotPolyOperation", 4,
                 {{"fill", R"("FILLED_WITH_COLOR")", true, Cls::Enum},
                  {"fill_color", R"("#666666")", false, Cls::Text},
                  {"index", "4", true, Cls::U32},
                  {"kind", R"("PlotPoly")", true, Cls::Kind},
                  {"layer", R"("B.SilkS")", false, Cls::Text},
                  {"line_style", R"("DASH_DOT_DOT")", false, Cls::Enum},
                  {"points", "[[0,0],[10,0],[10,10]]", true, Cls::Points},
                  {"stroke_color", R"("#777777")", false, Cls::Text},
                  {"width_nm", "30", true, Cls::Int}},
                 PlotPolyOperation{.points = {{0, 0}, {10, 0}, {10, 10}},
                                   .fill_color = "#666666",
                                   .kind = "PlotPoly",
                                   .layer = "B.SilkS",
                                   .stroke_color = "#777777",
                                   .width_nm = 30,
                                   .index = 4,
                                   .fill = PlotterFillType::FilledWithColor,
                                   .line_style = PlotterLineStyle::DashDotDot}});
  // The ten lengths run from 11 to 20 with no repeats, so a value stored under a neighbouring key
  // makes the record unequal. With equal values, a mix-up of ctrl1_x and ctrl2_x would pass
  // unseen.
  out.push_back({"BezierCurveOperation", 5,
                 {{"ctrl1_x", "11", true, Cls::Int},
                  {"ctrl1_y", "12", true, Cls::Int},
                  {"ctrl2_x", "13", true, Cls::Int},
                  {"ctrl2_y", "14", true, Cls::Int},
                  {"end_x", "15", true, Cls::Int},
                  {"end_y", "16", true, Cls::Int},
                  {"index", "5", true, Cls::U32},
                  {"kind", R"("BezierCurve")", true, Cls::Kind},
                  {"layer", R"("User.1")", false, Cls::Text},
                  {"line_style", R"("DEFAULT")", false, Cls::Enum},
                  {"start_x", "17", true, Cls::Int},
                  {"start_y", "18", true, Cls::Int},
                  {"stroke_color", R"("#888888")", false, Cls::Text},
                  {"tolerance_nm", "19", true, Cls::Int},
                  {"width_nm", "20", true, Cls::Int}},
                 BezierCurveOperation{.kind = "BezierCurve",
                                      .layer = "User.1",
                                      .stroke_color = "#888888",
                                      .ctrl1_x = 11,
                                      .ctrl1_y = 12,
                                      .ctrl2_x = 13,
                                      .ctrl2_y = 14,
                                      .end_x = 15,
                                      .end_y = 16,
                                      .start_x = 17,
                                      .start_y = 18,
                                      .tolerance_nm = 19,
                                      .width_nm = 20,
                                      .index = 5,
                                      .line_style = PlotterLineStyle::Default}});
  {
    // This record is filled field by field because context, render_cache and render_cache_polygons
    // are reached through extras.edit() and not as direct members. The block keeps t local, and it
    // is moved into the fixture at the end.
    TextOperation t;
    t.bold = true;
    t.color = "#FF0000";
    t.extras.edit().context = PlotterOperationContext{{"https://example.invalid/r1"}};
    t.font_face = "";
    t.h_align = json::TextHAlign::Center;
    t.index = 6;
    t.italic = false;
    t.kind = "Text";
    t.knockout = false;
    t.layer = "F.SilkS";
    t.mirror = true;
    t.multiline = false;
    // The JSON value is the integer 90 and must read as the double 90.0; a float key does not need
    // a decimal point.
    t.orient_deg = 90.0;
    t.pen_width_nm = 150;
    t.polyline_per_segment = false;
    // Mirrors kCache member by member. That text has no knockout key, so the field must stay
    // nullopt, whereas the operation's own knockout is present and false.
    t.extras.edit().render_cache = TextRenderCache{.angle = 0,
                                     .coordinate_space = json::TextRenderCacheCoordinateSpace::Board,
                                     .exact = true,
                                     .knockout = std::nullopt,
                                     .polygons = {PolygonList{{{0, 0}, {5, 0}, {5, 5}}}},
                                     .schema = "vodur.render_cache.v1",
                                     .source = json::TextRenderCacheSource::NativeGeneratedCache,
                                     .text = "R1",
                                     .unit = "nm"};
    t.render_cache_exact = true;
    // Two polygons of three points each. Only the board family may carry them, so expected_in
    // clears them for the other three before comparing.
    t.extras.edit().render_cache_polygons = {{{0, 0}, {1, 0}, {1, 1}}, {{2, 2}, {3, 2}, {3, 3}}};
    // Differs on purpose from the source inside render_cache, which is NativeGeneratedCache, so
    // that taking one for the other would show.
    t.render_cache_source = json::TextRenderCacheSource::ExistingFileCache;
    // A negative text width is valid input and keeps its sign. The height is positive and of
    // another size, so swapping the two would be noticed as well.
    t.size_x_nm = -1000;
    t.size_y_nm = 1200;
    t.text = "R1";
    t.text_as_polygons = false;
    t.v_align = json::TextVAlign::Bottom;
    t.x = 100;
    t.y = 200;
    // With 26 keys this is the longest table. Counting from 0, render_cache_polygons stands at
    // position 17, so outside the board family an array of 18 or more values fails there, even if
    // a later value is bad too.
    out.push_back({"TextOperation", 6,
                   {{"bold", "true", true, Cls::Bool},
                    {"color", R"("#FF0000")", true, Cls::Text},
                    {"context", R"({"hyperlink":{"href":"https://example.invalid/r1"}})", false, Cls::Context},
                    {"font_face", R"("")", true, Cls::Text},
                    {"h_align", R"("GR_TEXT_H_ALIGN_CENTER")", true, Cls::Enum},
                    {"index", "6", true, Cls::U32},
                    {"italic", "false", true, Cls::Bool},
                    {"kind", R"("Text")", true, Cls::Kind},
                    {"knockout", "false", false, Cls::Bool},
                    {"layer", R"("F.SilkS")", false, Cls::Text},
                    {"mirror", "true", false, Cls::Bool},
                    {"multiline", "false", true, Cls::Bool},
                    {"orient_deg", "90", true, Cls::F64},
                    {"pen_width_nm", "150", true, Cls::Int},
                    {"polyline_per_segment", "false", false, Cls::Bool},
                    {"render_cache", kCache, false, Cls::Cache},
                    {"render_cache_exact", "true", false, Cls::Bool},
                    {"render_cache_polygons", "[[[0,0],[1,0],[1,1]],[[2,2],[3,2],[3,3]]]", false, Cls::Polylines},
                    {"render_cache_source", R"("existing_file_cache")", false, Cls::Enum},
                    {"size_x_nm", "-1000", true, Cls::Int},
                    {"size_y_nm", "1200", true, Cls::Int},
                    {"text", R"("R1")", true, Cls::Text},
                    {"text_as_polygons", "false", false, Cls::Bool},
                    {"v_align", R"("GR_TEXT_V_ALIGN_BOTTOM")", true, Cls::Enum},
                    {"x", "100", true, Cls::Int},
                    {"y", "200", true, Cls::Int}},
                   std::move(t)});
  }
  // The image data is not base64 and must still read, so reading keeps the text without decoding
  // it. The index is 8 while the variant is 7: index is an ordinary field of the record and says
  // nothing about its type.
  out.push_back({"PlotImageOperation", 7,
                 {{"height_nm", "480", true, Cls::Int},
                  {"image_data_b64", R"("not base64 at all")", true, Cls::Text},
                  {"image_format", R"("png")", true, Cls::Text},
                  {"index", "8", true, Cls::U32},
                  {"kind", R"("PlotImage")", true, Cls::Kind},
                  {"scale", "1.5", true, Cls::F64},
                  {"stroke_color", R"("#999999")", false, Cls::Text},
                  {"width_nm", "640", true, Cls::Int},
                  {"x", "-7", true, Cls::Int},
                  {"y", "-8", true, Cls::Int}},
                 PlotImageOperation{.image_data_b64 = "not base64 at all",
                                    .image_format = "png",
                                    .kind = "PlotImage",
                                    .stroke_color = "#999999",
                                    .height_nm = 480,
                                    .scale = 1.5,
                                    .width_nm = 640,
                                    .x = -7,
                                    .y = -8,
                                    .index = 8}});
  // In contrast to the other pads, the mask margin is optional here and there is no orientation.
  // The layers are required, so an object without them fails, although an empty list would count
  // as given.
  out.push_back({"FlashPadCircleOperation", 8,
                 {{"diameter_nm", "800", true, Cls::Int},
                  {"index", "9", true, Cls::U32},
                  {"kind", R"("FlashPadCircle")", true, Cls::Kind},
                  {"layers", R"(["F.Cu","F.Mask"])", true, Cls::TextList},
                  {"mask_margin_nm", "50", false, Cls::Int},
                  {"role", R"("via_mask_opening")", false, Cls::Enum},
                  {"x", "1", true, Cls::Int},
                  {"y", "2", true, Cls::Int}},
                 FlashPadCircleOperation{.layers = {"F.Cu", "F.Mask"},
                                         .kind = "FlashPadCircle",
                                         .diameter_nm = 800,
                                         .mask_margin_nm = 50,
                                         .x = 1,
                                         .y = 2,
                                         .index = 9,
                                         .role = PlotterApertureRole::ViaMaskOpening}});
  // The caller passes kind as JSON text with its quotes, since a row's value goes into the input
  // unchanged. The empty layers list shows that a required list may have no elements.
  auto oval_rect_rows = [](std::string_view kind) {
    return std::vector<Row>{{"index", "10", true, Cls::U32},
                            {"kind", kind, true, Cls::Kind},
                            {"layers", R"([])", true, Cls::TextList},
                            {"mask_margin_nm", "3", true, Cls::Int},
                            {"orient_deg", "45.5", true, Cls::F64},
                            {"size_x_nm", "300", true, Cls::Int},
                            {"size_y_nm", "400", true, Cls::Int},
                            {"x", "5", true, Cls::Int},
                            {"y", "6", true, Cls::Int}};
  };
  // The oval and rect pads share one key table and differ by kind only.
  auto oval_rect_value = []<class Op>(Op op) {
    // Sets the shared fields by member name, so one lambda serves both pad types. The values must
    // agree with oval_rect_rows; both records therefore have index 10, although their variants are
    // 9 and 10.
    op.mask_margin_nm = 3;
    op.orient_deg = 45.5;
    op.size_x_nm = 300;
    op.size_y_nm = 400;
    op.x = 5;
    op.y = 6;
    op.index = 10;
    return op;
  };
  // Apart from kind, this input is the same as the next fixture's. The check of the variant index
  // in expect therefore fails if the union takes the first type with matching keys and does not
  // compare the kind.
  out.push_back({"FlashPadOvalOperation", 9, oval_rect_rows(R"("FlashPadOval")"),
                 oval_rect_value(FlashPadOvalOperation{.layers = {}, .kind = "FlashPadOval"})});
  out.push_back({"FlashPadRectOperation", 10, oval_rect_rows(R"("FlashPadRect")"),
                 oval_rect_value(FlashPadRectOperation{.layers = {}, .kind = "FlashPadRect"})});
  // The layer "*.Cu" must come back as written, with no expansion into separate layers. The
  // orientation is a negative integer in the JSON and is stored as a double.
  out.push_back({"FlashPadRoundRectOperation", 11,
                 {{"corner_radius_nm", "25", true, Cls::Int},
                  {"index", "11", true, Cls::U32},
                  {"kind", R"("FlashPadRoundRect")", true, Cls::Kind},
                  {"layers", R"(["*.Cu"])", true, Cls::TextList},
                  {"mask_margin_nm", "4", true, Cls::Int},
                  {"orient_deg", "-90", true, Cls::F64},
                  {"size_x_nm", "310", true, Cls::Int},
                  {"size_y_nm", "410", true, Cls::Int},
                  {"x", "7", true, Cls::Int},
                  {"y", "8", true, Cls::Int}},
                 FlashPadRoundRectOperation{.layers = {"*.Cu"},
                                            .kind = "FlashPadRoundRect",
                                            .corner_radius_nm = 25,
                                            .mask_margin_nm = 4,
                                            .orient_deg = -90,
                                            .size_x_nm = 310,
                                            .size_y_nm = 410,
                                            .x = 7,
                                            .y = 8,
                                            .index = 11}});
  // The JSON gives three widths but only two polygons, and the second polygon is empty. This must
  // read, so the reader does not require the lists to match in length or a polygon to have points.
  out.push_back({"FlashPadCustomOperation", 12,
                 {{"anchor_shape", R"("circle")", false, Cls::Text},
                  {"index", "12", true, Cls::U32},
                  {"kind", R"("FlashPadCustom")", true, Cls::Kind},
                  {"layers", R"(["F.Cu"])", true, Cls::TextList},
                  {"mask_margin_nm", "5", true, Cls::Int},
                  {"orient_deg", "0.25", true, Cls::F64},
                  {"polygon_widths_nm", "[0,7,9]", false, Cls::Widths},
                  {"polygons", "[[[0,0],[4,0],[4,4]],[]]", true, Cls::Polylines},
                  {"size_x_nm", "320", true, Cls::Int},
                  {"size_y_nm", "420", true, Cls::Int},
                  {"x", "9", true, Cls::Int},
                  {"y", "10", true, Cls::Int}},
                 FlashPadCustomOperation{.layers = {"F.Cu"},
                                         .polygon_widths_nm = {3},
                                         .polygons = {{{0, 0}, {4, 0}, {4, 4}}, {}},
                                         .anchor_shape = "circle",
                                         .kind = "FlashPadCustom",
                                         .mask_margin_nm = 5,
                                         .orient_deg = 0.25,
                                         .size_x_nm = 320,
                                         .size_y_nm = 420,
                                         .x = 9,
                                         .y = 10,
                                         .index = 12}});
  // Corners is the one list here with a fixed length, which is why its null message asks for an
  // array of length 4. The orientation 1e-7 must equal the same double literal exactly.
  out.push_back({"FlashPadTrapezOperation", 13,
                 {{"corners", "[[0,0],[10,0],[8,5],[2,5]]", true, Cls::Corners},
                  {"index", "13", true, Cls::U32},
                  {"kind", R"("FlashPadTrapez")", true, Cls::Kind},
                  {"layers", R"(["B.Cu"])", true, Cls::TextList},
                  {"mask_margin_nm", "6", true, Cls::Int},
                  {"orient_deg", "1e-7", true, Cls::F64},
                  {"x", "11", true, Cls::Int},
                  {"y", "12", true, Cls::Int}},
                 FlashPadTrapezOperation{.corners = {{{0, 0}, {10, 0}, {8, 5}, {2, 5}}},
                                         .layers = {"B.Cu"},
                                         .kind = "FlashPadTrapez",
                                         .mask_margin_nm = 6,
                                         .orient_deg = 1e-7,
                                         .x = 11,
                                         .y = 12,
                                         .index = 13}});
  return out;
}

// ---- building inputs ----

// The object form, members in reverse key order (so `kind` is never first
// unless it is the last key), leaving out `omit` and replacing the value of
// `key` by `value`.
std::string object_text(const Fixture& fx, PlotterFamily f, std::string_view key = {}, std::string_view value = {},
                        bool omit = false) {
  // With key left empty no row matches, and the result is the plain valid object. An empty value
  // means that the row keeps its own, so a caller can name a key just to omit it.
  std::string out = "{";
  bool first = true;
  for (auto it = fx.rows.rbegin(); it != fx.rows.rend(); ++it) {
    bool is_key = it->key == key;
    // Leaving a key out comes before the refusal test, so omitting a refused key gives a valid
    // object.
    if (is_key && omit) continue;
    // A refused key is dropped unless it is the one under test. That exception lets run_table put
    // null at layers in the schematic family and expect the refusal message, not the null one.
    if (!is_key && refused(f, fx, it->key)) continue;
    if (!first) out += ",";
    first = false;
    // The value goes in as raw JSON, so strings must bring their own quotes.
    out += "\"" + std::string(it->key) + "\":" + std::string(is_key && !value.empty() ? value : it->value);
  }
  return out + "}";
}

// The first `length` values of the array form (one more than the keys adds
// a trailing 0), with position `at` replaced by `value`.
std::string array_text(const Fixture& fx, std::size_t length, std::size_t at = SIZE_MAX, std::string_view value = {}) {
  // Unlike object_text, this takes no family: a position cannot be skipped without shifting the
  // values after it. A refused key's value is therefore always written once the array is long
  // enough, and positional_outcome has to expect the refusal.
  std::string out = "[";
  for (std::size_t i = 0; i < length; ++i) {
    if (i) out += ",";
    // The default for at is SIZE_MAX, which no position reaches, so nothing is replaced. A
    // replacement wins over the row's own value, and the 0 is written only past the last key.
    out += i == at ? std::string(value) : i < fx.rows.size() ? std::string(fx.rows[i].value) : std::string("0");
  }
  return out + "]";
}

// What the array form of `length` values yields, with `failure` at position
// `at`: the refused key where it stands, the failing value, the first
// required position with no value, or surplus elements.
std::string positional_outcome(const Fixture& fx, PlotterFamily f, std::size_t length, std::size_t at = SIZE_MAX,
                               const std::string& failure = {}) {
  // Follows the positions from left to right and returns the first failure, because the reader is
  // expected to stop there. The order of the tests is thus part of the expectation.
  const std::size_t keys = fx.rows.size();
  for (std::size_t p = 0; p < keys; ++p) {
    if (p < length) {
      // Refusal comes before the value is looked at. For a schematic thick segment, layers is at
      // position 5: a bad value at 2 is reported as itself, a bad value at 5 or 10 gives the
      // refusal.
      if (refused(f, fx, fx.rows[p].key)) return refused_message(fx);
      // Callers may pass "ok" as the failure when the replaced value is a valid spelling; the walk
      // then goes on, since a later key can still be refused.
      if (p == at && failure != "ok") return failure;
    } else if (fx.rows[p].required) {
      // The message names the first required position without a value, not the array's length. A
      // board thick segment cut to 4 values lacks optional keys at 4 to 9 and the required start_x
      // at 10, so it says "invalid length 10, expected struct ThickSegmentOperation with 14
      // elements".
      return "invalid length " + std::to_string(p) + ", expected struct " + std::string(fx.type_name) + " with " +
             std::to_string(keys) + " elements";
    }
  }
  // Surplus is tested last, so a bad value inside the array is reported before it. Fifteen values
  // for the fourteen keys of a board thick segment give "invalid length 15, expected 14 elements
  // in sequence".
  if (length > keys) return "invalid length " + std::to_string(length) + ", expected " + std::to_string(keys) +
                            " elements in sequence";
  return "ok";
}

// The record to expect from object_text's plain output in family F. The fields emptied here must
// be the ones refused makes object_text leave out. The change is made on a copy, as the same
// fixture is used for four families in turn.
PlotterOperation expected_in(const Fixture& fx, PlotterFamily f) {
  PlotterOperation e = fx.expected;
  if (fx.variant == kText && f != PlotterFamily::Board) std::get<TextOperation>(e).extras.edit().render_cache_polygons.clear();
  if (fx.variant == kThickSegment && f == PlotterFamily::Schematic) std::get<ThickSegmentOperation>(e).layers.clear();
  return e;
}

// ---- reading ----

// The type's own reader of family F, alone: "ok" or its message.
template <PlotterFamily F>
std::string read_alone(std::size_t variant, json::Value v) {
  // Names the type by its variant number, so no other type is tried and the reader's exact message
  // can be seen; the union would hide it behind its general one.
  auto r = read_plotter_operation_as<F>(variant, v);
  return r ? std::string("ok") : r.error().message;
}

// Holds both results for one text, so that expect can check them against each other.
struct Outcome {
  std::string alone;  // the type's reader
  json::Read<PlotterOperation> in_union;
};

template <PlotterFamily F>
Outcome read_both(const Fixture& fx, const std::string& text) {
  auto doc = json::parse_document(text);
  // A text that does not parse fails both halves. The "parse:" prefix matches no expected outcome,
  // so a badly built input shows up as a mismatch and the missing document is never read.
  if (!doc) return {"parse: " + doc.error().display(), std::unexpected(json::ReadError{"parse"})};
  return {read_alone<F>(fx.variant, doc->root()),
          read_plotter_operation<F>(doc->root())};
}

// The type's reader gives `expected`; the union agrees: the fixture's
// variant when it reads, its one message when it does not.
template <PlotterFamily F>
void expect(const Fixture& fx, const std::string& text, const std::string& expected) {
  // Hundreds of inputs go through this one function, so the trace adds the family and the whole
  // input to a failure message.
  SCOPED_TRACE(std::string(plotter_family_name(F)) + " " + text);
  Outcome o = read_both<F>(fx, text);
  EXPECT_EQ(o.alone, expected);
  if (expected == "ok") {
    // An ASSERT returns from this function only, so run_table carries on with its next input. It
    // is needed here because the following line reads the operation, which exists only on success.
    ASSERT_TRUE(o.in_union) << o.in_union.error().message;
    EXPECT_EQ(o.in_union->index(), fx.variant);
  } else {
    ASSERT_FALSE(o.in_union);
    EXPECT_EQ(o.in_union.error().message, kNoVariant);
  }
}

// Lists the fixture's keys in row order, each in backquotes, as in "one of `cx`, `cy`". Keys that
// the family refuses are listed as well, because the unknown-field message does not depend on the
// family.
std::string key_list(const Fixture& fx) {
  std::string out = "one of ";
  for (std::size_t i = 0; i < fx.rows.size(); ++i) out += (i ? ", `" : "`") + std::string(fx.rows[i].key) + "`";
  return out;
}

// A way of writing a number and what the type's reader must say to it. These cases check the
// outcome and the variant, not the value that was read.
struct Spelling {
  std::string_view text;
  std::string_view outcome;  // "ok" or the reader's message
};
// Returns a reference to a static list, so callers may keep it while they loop. Classes that are
// not numbers get the empty list and run no spelling cases.
const std::vector<Spelling>& spellings(Cls c) {
  // Integers end at 2^53 - 1 on both sides. One step further, 9007199254740992 still fits 64 bits
  // and gets the safe-integer message, while 2^63 does not fit and fails earlier as not an i64. A
  // decimal point or exponent is refused even when the value is whole.
  static const std::vector<Spelling> ints = {
      {"9007199254740991", "ok"},
      {"-9007199254740991", "ok"},
      {"-0", "ok"},
      {"9007199254740992", "9007199254740992 is outside the JavaScript safe-integer range"},
      {"-9007199254740992", "-9007199254740992 is outside the JavaScript safe-integer range"},
      {"9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64"},
      {"5.0", "invalid type: floating point `5.0`, expected i64"},
      {"1e3", "invalid type: map, expected i64"},
      {R"("5")", R"(invalid type: string "5", expected i64)"},
  };
  // The upper end is 2^32 - 1 and the next integer fails. Minus zero is accepted although -1 is
  // not, so the test is on the value and not on the sign character.
  static const std::vector<Spelling> u32s = {
      {"4294967295", "ok"},
      {"0", "ok"},
      {"-0", "ok"},
      {"4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"-1", "invalid value: integer `-1`, expected u32"},
      {"1.5", "invalid type: floating point `1.5`, expected u32"},
      {"1e0", "invalid type: map, expected u32"},
  };
  // Whether a float reads depends on its spelling: 1e+16 is accepted, but 1e16 without the plus is
  // expected to fail as a map. Needless trailing zeros fail too, as in 90.50 and 0.10. The largest
  // unsigned 64-bit integer is accepted as a float.
  static const std::vector<Spelling> floats = {
      {"90", "ok"},      {"-3", "ok"},       {"12.5", "ok"},
      {"1e+16", "ok"},   {"1e+21", "ok"},    {"0.0000001", "ok"},
      {"1e-7", "ok"},    {"18446744073709551615", "ok"},
      {"1e16", "invalid type: map, expected f64"},
      {"1E+21", "invalid type: map, expected f64"},
      {"90.50", "invalid type: map, expected f64"},
      {"1e2", "invalid type: map, expected f64"},
      {"0.10", "invalid type: map, expected f64"},
      {R"("1")", R"(invalid type: string "1", expected f64)"},
  };
  static const std::vector<Spelling> none;
  switch (c) {
    case Cls::Int: return ints;
    case Cls::U32: return u32s;
    case Cls::F64: return floats;
    default: return none;
  }
}

// Runs one fixture through one family. The object form is compared with the full expected record
// first; the later cases change one thing at a time in that same text, so a failure points to the
// changed part.
template <PlotterFamily F>
void run_table(const Fixture& fx) {
  const std::size_t keys = fx.rows.size();

  // Both forms read the same record.
  {
    const std::string object = object_text(fx, F);
    const std::string array = array_text(fx, keys);
    auto doc = json::parse_document(object);
    // A failed ASSERT ends this family's run, as the rest depends on a readable base text. The
    // test then goes on to the next family.
    ASSERT_TRUE(doc);
    auto r = read_plotter_operation<F>(doc->root());
    ASSERT_TRUE(r) << plotter_family_name(F) << " " << object;
    EXPECT_EQ(*r, expected_in(fx, F)) << plotter_family_name(F) << " " << fx.type_name;
    auto arr = json::parse_document(array);
    auto a = read_plotter_operation<F>(arr->root());
    // The full array contains the refused key as well, so for text outside the board family and
    // for schematic segments it cannot read. The comparison with the object is skipped there, and
    // the loop over lengths checks the refusal.
    if (positional_outcome(fx, F, keys) == "ok") {
      ASSERT_TRUE(a);
      EXPECT_EQ(*a, *r);
    }
  }

  // Every length of the array form, and one past it.
  for (std::size_t n = 0; n <= keys + 1; ++n) expect<F>(fx, array_text(fx, n), positional_outcome(fx, F, n));

  for (std::size_t p = 0; p < keys; ++p) {
    const Row& row = fx.rows[p];
    bool refused_here = refused(F, fx, row.key);
    // Null, in both forms.
    std::string null_outcome = refused_here ? refused_message(fx) : null_message(row.cls);
    expect<F>(fx, object_text(fx, F, row.key, "null"), null_outcome);
    // The array case passes the plain null message and lets positional_outcome choose, since a
    // refused key standing earlier, or at this same position, takes precedence.
    expect<F>(fx, array_text(fx, keys, p, "null"), positional_outcome(fx, F, keys, p, null_message(row.cls)));
    // Left out of the object.
    expect<F>(fx, object_text(fx, F, row.key, {}, true),
              row.required ? "missing field `" + std::string(row.key) + "`" : "ok");
    // Number spellings at the edges; a wide integer passes through the union.
    for (const Spelling& s : spellings(row.cls)) {
      expect<F>(fx, object_text(fx, F, row.key, s.text), std::string(s.outcome));
      expect<F>(fx, array_text(fx, keys, p, s.text), positional_outcome(fx, F, keys, p, std::string(s.outcome)));
    }
    if (row.cls == Cls::Int || row.cls == Cls::U32 || row.cls == Cls::F64) {
      // These are 2^64 and one below the lowest signed 64-bit integer. Here the union gives a
      // message about the number and not kNoVariant, which is why expect cannot be used.
      for (std::string_view wide : {"18446744073709551616", "-9223372036854775809"}) {
        std::string message = std::string("invalid type: integer `") + std::string(wide) +
                              (wide[0] == '-' ? "` as i128" : "` as u128") + ", expected any value";
        // Both forms must give the same message, even where the array also holds a refused key
        // before the number. The wide integer is thus reported ahead of the reasons that belong to
        // a single type.
        for (const std::string& text : {object_text(fx, F, row.key, wide), array_text(fx, keys, p, wide)}) {
          auto doc = json::parse_document(text);
          auto r = read_plotter_operation<F>(doc->root());
          ASSERT_FALSE(r);
          EXPECT_EQ(r.error().message, message) << text;
        }
      }
    }
  }

  // Only a type's own keys; its own kind literal; objects and arrays only.
  expect<F>(fx, object_text(fx, F, "zz", {}) .insert(1, R"("zz":0,)"),
            "unknown field `zz`, expected " + key_list(fx));
  for (const Row& row : fx.rows) {
    if (row.key != "kind") continue;
    // Strips the quotes from the row's JSON, turning "Rect" with quotes into the bare word that
    // the error message uses.
    std::string bare(row.value.substr(1, row.value.size() - 2));
    for (std::string_view wrong : {"\"x\"", "\" \"", "\"text\""}) {
      // The quoted space is a marker for the type's own kind followed by a space, so the kind must
      // match exactly, without trimming. The lower-case "text" does the same for letter case when
      // the fixture is the text operation.
      std::string w = wrong == "\" \"" ? "\"" + bare + " \"" : std::string(wrong);
      expect<F>(fx, object_text(fx, F, "kind", w), "expected operation kind " + bare);
    }
    // A kind that is not a string fails on its type, before its content is compared with the
    // expected word.
    expect<F>(fx, object_text(fx, F, "kind", "1"), "invalid type: integer `1`, expected a string");
  }
  // The string "Rect" is tried as a whole document, so a bare kind name must not pass for an
  // operation, not even for the rectangle itself.
  for (std::string_view other : {"null", "5", "\"Rect\"", "true"}) {
    expect<F>(fx, std::string(other),
              "invalid type: " + std::string(other == "null" ? "null" : other == "5" ? "integer `5`"
                                                                 : other == "true" ? "boolean `true`"
                                                                                   : "string \"Rect\"") +
                  ", expected struct " + std::string(fx.type_name));
  }
}

// The parameter is a place in the vector from fixtures, so each operation type becomes a test of
// its own and can fail without stopping the others.
class OperationTable : public ::testing::TestWithParam<std::size_t> {};

TEST_P(OperationTable, EveryFamily) {
  // Takes a copy, because the vector returned by fixtures is gone at the end of this statement and
  // a reference to its element would dangle.
  const Fixture fx = fixtures()[GetParam()];
  run_table<PlotterFamily::Symbol>(fx);
  run_table<PlotterFamily::Footprint>(fx);
  run_table<PlotterFamily::Board>(fx);
  run_table<PlotterFamily::Schematic>(fx);
}

// The upper end of Range is excluded, so 0 to 14 covers places 0 to 13. A fixture added to the
// vector runs only once this bound is raised. The generator names each test after its operation
// type, and those names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Types, OperationTable, ::testing::Range<std::size_t>(0, 14),
                         [](const auto& info) { return std::string(fixtures()[info.param].type_name); });

}  // namespace
}  // namespace sarvel::plot
