// Normalisation: one table per operation kind, each row read through every
// family's union and normalised, compared as a one-line dump.
#include "svg/drawing/normalize.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contracts/json/value.h"
#include "svg/drawing/scratch_arena.h"

namespace sarvel::svg {
namespace {

// An absent value prints as a dash, which keeps it distinct from a present but empty string.
std::string opt(const std::optional<std::string_view>& v) { return v ? std::string(*v) : "-"; }
std::string pt(const Point& p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }
// A template because the point lists of polygons, cache contours, glyph polygons and trapezoid
// corners need not share one container type; range iteration over Point is all it needs.
template <class Points>
std::string pts(const Points& points) {
  std::string out = "[";
  for (const Point& p : points) out += pt(p);
  return out + "]";
}
// An empty list prints as [], so a pad or style without layers still leaves a visible mark in the
// dump.
std::string names(LayerNames layers) {
  std::string out = "[";
  for (std::size_t i = 0; i < layers.size(); ++i) out += (i ? "," : "") + std::string(layers[i]);
  return out + "]";
}
// The list `layers` and the single `layer` are separate fields and both are printed, so a name
// that lands in the wrong one changes the dump. The order of the parts here is repeated in the
// expected strings below, so changing it means changing those rows too.
std::string style(const OperationStyle& s) {
  return "role=" + opt(s.role) + " ls=" + opt(s.line_style) + " layers=" + names(s.layers) + " layer=" + opt(s.layer) +
         " stroke=" + opt(s.stroke_color) + " fill=" + opt(s.fill_color) + " w=" + std::to_string(s.width_nm) +
         " filled=" + (s.filled ? "1" : "0");
}

// Flattens an operation into one line of text, so that a table row can state the whole expected
// result. A field left out here is not checked by the tables: a new member of an operation needs a
// place in its branch before any row can catch a mistake in it.
std::string dump(const RenderOperation& op) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        // The chain has to be `if constexpr`: the lambda is instantiated for each alternative of
        // the variant, and a plain `if` would not compile where T lacks the members that a branch
        // reads.
        if constexpr (std::is_same_v<T, render::Line>) {
          return "Line " + style(v.style) + " " + pt(v.start) + pt(v.end);
        } else if constexpr (std::is_same_v<T, render::Arc>) {
          return "Arc " + style(v.style) + " " + pt(v.start) + pt(v.mid) + pt(v.end);
        } else if constexpr (std::is_same_v<T, render::Circle>) {
          return "Circle " + style(v.style) + " " + pt(v.center) + " d=" + std::to_string(v.diameter_nm);
        } else if constexpr (std::is_same_v<T, render::Rect>) {
          return "Rect " + style(v.style) + " " + std::to_string(v.x1) + "," + std::to_string(v.y1) + "," +
                 std::to_string(v.x2) + "," + std::to_string(v.y2) + " r=" + std::to_string(v.corner_radius_nm);
        } else if constexpr (std::is_same_v<T, render::Poly>) {
          return "Poly " + pts(v.points) + " " + style(v.style);
        } else if constexpr (std::is_same_v<T, render::Bezier>) {
          return "Bezier " + style(v.style) + " " + pt(v.start) + pt(v.ctrl1) + pt(v.ctrl2) + pt(v.end);
        } else if constexpr (std::is_same_v<T, render::Text>) {
          // The cache has one more level than the glyph polygons: braces enclose a polygon and
          // brackets each of its contours. Two polygons of one contour therefore read
          // {[..]}{[..]}, while one polygon of two contours reads {[..][..]}.
          std::string cache = "[";
          for (const auto& polygon : v.cache_polygons) {
            cache += "{";
            for (const auto& contour : polygon) cache += pts(contour);
            cache += "}";
          }
          cache += "]";
          std::string glyphs = "[";
          for (const auto& polygon : v.glyph_polygons) glyphs += pts(polygon);
          glyphs += "]";
          // The three digits after ibm= are italic, bold and multiline in that order, so bold
          // multiline text that is not italic ends in 011.
          return "Text " + std::string(v.h_align) + " " + std::string(v.v_align) + " cache=" + cache +
                 " glyphs=" + glyphs + " '" + std::string(v.text) + "' " + std::string(v.color) + " font='" +
                 std::string(v.font_face) + "' " + pt(v.position) + " a=" + std::to_string(v.orient_deg) +
                 " h=" + std::to_string(v.size_y_nm) + " layer=" + opt(v.layer) + " ibm=" + (v.italic ? "1" : "0") +
                 (v.bold ? "1" : "0") + (v.multiline ? "1" : "0");
        } else if constexpr (std::is_same_v<T, render::Image>) {
          return "Image " + std::string(v.image_format) + " " + std::string(v.image_data_b64) + " " + pt(v.position) +
                 " " + std::to_string(v.width_nm) + "x" + std::to_string(v.height_nm);
        } else if constexpr (std::is_same_v<T, render::PadCircle>) {
          return "PadCircle " + names(v.layers) + " " + pt(v.center) + " d=" + std::to_string(v.diameter_nm);
        } else if constexpr (std::is_same_v<T, render::PadOval>) {
          return "PadOval " + names(v.layers) + " " + pt(v.center) + " " + std::to_string(v.size_x_nm) + "x" +
                 std::to_string(v.size_y_nm) + " a=" + std::to_string(v.orient_deg);
        } else if constexpr (std::is_same_v<T, render::PadRect>) {
          // The radius is optional, and a missing one prints as a dash while a radius of zero
          // prints as 0. That difference is what separates a plain rectangle from a rounded one
          // with square corners.
          return "PadRect r=" + (v.corner_radius_nm ? std::to_string(*v.corner_radius_nm) : std::string("-")) + " " +
                 names(v.layers) + " " + pt(v.center) + " " + std::to_string(v.size_x_nm) + "x" +
                 std::to_string(v.size_y_nm) + " a=" + std::to_string(v.orient_deg);
        } else if constexpr (std::is_same_v<T, render::PadCustom>) {
          std::string polygons = "[";
          for (const auto& p : v.polygons) polygons += pts(p);
          return "PadCustom " + polygons + "] " + names(v.layers) + " " + pt(v.center) +
                 " a=" + std::to_string(v.orient_deg);
        } else if constexpr (std::is_same_v<T, render::PadTrapezoid>) {
          return "PadTrapezoid " + pts(v.corners) + " " + names(v.layers) + " " + pt(v.center) +
                 " a=" + std::to_string(v.orient_deg);
        } else {
          // Alternatives without a branch, such as EndBlock and MetadataGroup, all print the same
          // word. No row expects it, so an operation normalised into one of them fails its
          // comparison.
          return "other";
        }
      },
      op.value);
}

// Holds plain pointers and owns nothing, so strings built at run time must outlive the table that
// refers to them.
struct Case {
  const char* json;
  const char* want;
};

// Normalises every row in every family that reads it; a row no family
// reads is itself a fault of the table.
void run_table(std::span<const Case> cases, std::initializer_list<plot::PlotterFamily> families = {
                                               plot::PlotterFamily::Symbol, plot::PlotterFamily::Footprint,
                                               plot::PlotterFamily::Board, plot::PlotterFamily::Schematic}) {
  for (const Case& c : cases) {
    auto doc = json::parse_document(c.json);
    // A failed assertion leaves only this function: the remaining rows of the table are skipped,
    // but the calling test carries on with its next statement.
    ASSERT_TRUE(doc) << c.json;
    for (plot::PlotterFamily family : families) {
      auto op = plot::read_plotter_operation(family, doc->root());
      // Every family passed in must accept every row, so a row that some family rejects belongs in
      // a separate call with a shorter family list.
      ASSERT_TRUE(op) << plot::plotter_family_name(family) << ": " << op.error().message << "\n" << c.json;
      // The dump copies what it needs into its own string while the document and the operation are
      // still in scope, so the comparison depends on neither.
      EXPECT_EQ(dump(normalize_plotter_operation(*op)), c.want) << plot::plotter_family_name(family);
      // A fresh arena for each row and family, declared before the call so that it outlives the
      // normalised operation. The expected text is the same as without one: passing an arena must
      // not change the result.
      ScratchArena arena;
      EXPECT_EQ(dump(normalize_plotter_operation(*op, &arena)), c.want) << "in an arena";
    }
  }
}

// A thick segment becomes a Line. It has no fill, so filled is 0, and a width of -1 comes through
// as it is instead of being clamped or rejected.
TEST(Normalize, ThickSegment) {
  const Case cases[] = {
      {R"({"end_x":3,"end_y":4,"index":0,"kind":"ThickSegment","layer":"F.Cu","mask_margin_nm":5,"role":"via_drill","start_x":1,"start_y":2,"stroke_color":"#112233","width_nm":10})",
       "Line role=via_drill ls=- layers=[] layer=F.Cu stroke=#112233 fill=- w=10 filled=0 (1,2)(3,4)"},
      {R"({"end_x":0,"end_y":0,"index":0,"kind":"ThickSegment","start_x":0,"start_y":0,"width_nm":-1})",
       "Line role=- ls=- layers=[] layer=- stroke=- fill=- w=-1 filled=0 (0,0)(0,0)"},
  };
  run_table(cases);
  const Case layered[] = {
      {R"({"end_x":1,"end_y":1,"index":0,"kind":"ThickSegment","layers":["F.Cu","B.Cu"],"start_x":0,"start_y":0,"width_nm":1})",
       "Line role=- ls=- layers=[F.Cu,B.Cu] layer=- stroke=- fill=- w=1 filled=0 (0,0)(1,1)"}};
  // The schematic family is left out for the row with a layer list, since run_table asserts that
  // each family it is given can read the row.
  run_table(layered, {plot::PlotterFamily::Symbol, plot::PlotterFamily::Footprint, plot::PlotterFamily::Board});
}

// HATCH already counts as filled; in this table only NO_FILL gives 0. The line style DEFAULT stays
// as text and is not turned into an absent value, and an arc whose three points coincide is passed
// on unchanged.
TEST(Normalize, ArcThreePoint) {
  const Case cases[] = {
      {R"({"end_x":5,"end_y":6,"fill":"HATCH","fill_color":"#abcdef","index":0,"kind":"ArcThreePoint","layer":"F.SilkS","line_style":"DASH","mid_x":3,"mid_y":4,"start_x":1,"start_y":2,"width_nm":7})",
       "Arc role=- ls=DASH layers=[] layer=F.SilkS stroke=- fill=#abcdef w=7 filled=1 (1,2)(3,4)(5,6)"},
      {R"({"end_x":0,"end_y":0,"fill":"NO_FILL","index":0,"kind":"ArcThreePoint","line_style":"DEFAULT","mid_x":0,"mid_y":0,"start_x":0,"start_y":0,"width_nm":0})",
       "Arc role=- ls=DEFAULT layers=[] layer=- stroke=- fill=- w=0 filled=0 (0,0)(0,0)(0,0)"},
  };
  run_table(cases);
}

// The filled flag follows the fill mode and not the colour: the first row keeps its fill colour
// #000000 although NO_FILL makes filled 0. The last row shows that a diameter of -5 is not
// corrected.
TEST(Normalize, Circle) {
  const Case cases[] = {
      {R"({"cx":1,"cy":2,"diameter_nm":3,"fill":"NO_FILL","fill_color":"#000000","index":0,"kind":"Circle","layers":["F.Cu","B.Cu"],"role":"pad_drill","width_nm":4})",
       "Circle role=pad_drill ls=- layers=[F.Cu,B.Cu] layer=- stroke=- fill=#000000 w=4 filled=0 (1,2) d=3"},
      {R"({"cx":0,"cy":0,"diameter_nm":1,"fill":"FILLED_SHAPE","index":0,"kind":"Circle","layer":"F.Fab","line_style":"DOT","width_nm":0})",
       "Circle role=- ls=DOT layers=[] layer=F.Fab stroke=- fill=- w=0 filled=1 (0,0) d=1"},
      {R"({"cx":0,"cy":0,"diameter_nm":-5,"fill":"CROSS_HATCH","index":0,"kind":"Circle","width_nm":1})",
       "Circle role=- ls=- layers=[] layer=- stroke=- fill=- w=1 filled=1 (0,0) d=-5"},
  };
  run_table(cases);
}

// Corners are not sorted: x1=10 with x2=0 and y1=5 with y2=-5 stay in that order, so code that
// draws the rectangle cannot assume x1 <= x2. The shape is filled even though no fill colour is
// given.
TEST(Normalize, Rect) {
  const Case cases[] = {
      {R"({"corner_radius_nm":2,"fill":"FILLED_WITH_COLOR","index":0,"kind":"Rect","layer":"F.Cu","stroke_color":"#010203","width_nm":1,"x1":10,"x2":0,"y1":5,"y2":-5})",
       "Rect role=- ls=- layers=[] layer=F.Cu stroke=#010203 fill=- w=1 filled=1 10,5,0,-5 r=2"},
  };
  run_table(cases);
}

// An empty point list still yields a Poly, so later code has to cope with a polygon that has no
// points.
TEST(Normalize, PlotPoly) {
  const Case cases[] = {
      {R"({"fill":"REVERSE_HATCH","index":0,"kind":"PlotPoly","line_style":"DASH_DOT_DOT","points":[[0,0],[1,2],[3,4]],"width_nm":2})",
       "Poly [(0,0)(1,2)(3,4)] role=- ls=DASH_DOT_DOT layers=[] layer=- stroke=- fill=- w=2 filled=1"},
      {R"({"fill":"NO_FILL","index":0,"kind":"PlotPoly","points":[],"width_nm":2})",
       "Poly [] role=- ls=- layers=[] layer=- stroke=- fill=- w=2 filled=0"},
  };
  run_table(cases);
}

// The tolerance of 9 has no place in the dump, while both control points must keep their order
// between start and end.
TEST(Normalize, BezierCurve) {
  const Case cases[] = {
      {R"({"ctrl1_x":3,"ctrl1_y":4,"ctrl2_x":5,"ctrl2_y":6,"end_x":7,"end_y":8,"index":0,"kind":"BezierCurve","layer":"F.SilkS","line_style":"SOLID","start_x":1,"start_y":2,"stroke_color":"#FFFFFF","tolerance_nm":9,"width_nm":10})",
       "Bezier role=- ls=SOLID layers=[] layer=F.SilkS stroke=#FFFFFF fill=- w=10 filled=0 (1,2)(3,4)(5,6)(7,8)"},
  };
  run_table(cases);
}

// The head ends in a comma and the tail starts with a key, so either they join directly or an
// optional member goes between them. Such a member must bring its own trailing comma or the JSON
// will not parse.
const char* kTextHead =
    R"({"bold":true,"color":"#123456","font_face":"Sans","h_align":"GR_TEXT_H_ALIGN_RIGHT","index":0,"italic":false,)"
    R"("kind":"Text","layer":"F.SilkS","multiline":true,"orient_deg":90.0,"pen_width_nm":10,)";
const char* kTextTail = R"("size_x_nm":100,"size_y_nm":200,"text":"R1","v_align":"GR_TEXT_V_ALIGN_BOTTOM","x":1,"y":2})";
// The contours have two, one and three points, followed by a second polygon with a single one.
// With sizes this uneven, a boundary placed one point too early or late changes the dump.
const char* kCache =
    R"("render_cache":{"angle":0.0,"coordinate_space":"board","exact":true,"polygons":[)"
    R"({"contours":[[[0,0],[1,0]],[[2,2]],[[3,3],[4,4],[5,5]]]},{"contours":[[[9,9]]]}],)"
    R"("schema":"s","source":"existing_file_cache","text":"R1","unit":"nm"},)";

TEST(Normalize, Text) {
  // These strings are named locals because the table keeps only their c_str() pointers;
  // temporaries would be gone before run_table reads them.
  const std::string plain = std::string(kTextHead) + kTextTail;
  const std::string cached = std::string(kTextHead) + kCache + kTextTail;
  const Case cases[] = {
      {plain.c_str(),
       "Text GR_TEXT_H_ALIGN_RIGHT GR_TEXT_V_ALIGN_BOTTOM cache=[] glyphs=[] 'R1' #123456 font='Sans' (1,2) "
       "a=90.000000 h=200 layer=F.SilkS ibm=011"},
      {cached.c_str(),
       "Text GR_TEXT_H_ALIGN_RIGHT GR_TEXT_V_ALIGN_BOTTOM cache=[{[(0,0)(1,0)][(2,2)][(3,3)(4,4)(5,5)]}{[(9,9)]}] "
       "glyphs=[] 'R1' #123456 font='Sans' (1,2) a=90.000000 h=200 layer=F.SilkS ibm=011"},
  };
  run_table(cases);
  // Here the outlines come as a bare list of polygons without contours. They must land in the
  // glyph polygons and leave the cache empty, the reverse of the row above.
  const std::string glyphs = std::string(kTextHead) + R"("render_cache_polygons":[[[0,0],[1,1]],[[2,2]]],)" + kTextTail;
  const Case board[] = {
      {glyphs.c_str(),
       "Text GR_TEXT_H_ALIGN_RIGHT GR_TEXT_V_ALIGN_BOTTOM cache=[] glyphs=[[(0,0)(1,1)][(2,2)]] 'R1' #123456 "
       "font='Sans' (1,2) a=90.000000 h=200 layer=F.SilkS ibm=011"}};
  // Height 200 comes from size_y_nm, as in the other text rows; the width of 100 is not part of
  // the dump.
  run_table(board, {plot::PlotterFamily::Board});
}

// The two rows differ in scale, 2.5 against 1.0, yet both expect 10x20: the width and height are
// taken as given and not multiplied by the scale.
TEST(Normalize, PlotImage) {
  const Case cases[] = {
      {R"({"height_nm":20,"image_data_b64":"iVBO","image_format":"png","index":0,"kind":"PlotImage","scale":2.5,"stroke_color":"#000000","width_nm":10,"x":1,"y":2})",
       "Image png iVBO (1,2) 10x20"},
      {R"({"height_nm":20,"image_data_b64":"iVBO","image_format":"png","index":0,"kind":"PlotImage","scale":1.0,"width_nm":10,"x":1,"y":2})",
       "Image png iVBO (1,2) 10x20"},
  };
  run_table(cases);
}

// Values stay as the operation states them. The layer *.Cu is not expanded, -30 degrees is not
// wrapped to 330, and a mask margin of 1 does not enlarge the 3x4 oval. Custom polygons and
// trapezoid corners are neither moved to the pad centre nor rotated: the custom pad at (5,6) still
// has its first point at (0,0).
TEST(Normalize, Pads) {
  const Case cases[] = {
      {R"({"diameter_nm":10,"index":0,"kind":"FlashPadCircle","layers":["F.Cu"],"role":"via_aperture","x":1,"y":2})",
       "PadCircle [F.Cu] (1,2) d=10"},
      {R"({"index":0,"kind":"FlashPadOval","layers":["F.Cu","F.Mask"],"mask_margin_nm":1,"orient_deg":45.0,"size_x_nm":3,"size_y_nm":4,"x":1,"y":2})",
       "PadOval [F.Cu,F.Mask] (1,2) 3x4 a=45.000000"},
      {R"({"index":0,"kind":"FlashPadRect","layers":["*.Cu"],"mask_margin_nm":0,"orient_deg":0.0,"size_x_nm":3,"size_y_nm":4,"x":1,"y":2})",
       "PadRect r=- [*.Cu] (1,2) 3x4 a=0.000000"},
      {R"({"corner_radius_nm":0,"index":0,"kind":"FlashPadRoundRect","layers":["*.Cu"],"mask_margin_nm":0,"orient_deg":0.0,"size_x_nm":3,"size_y_nm":4,"x":1,"y":2})",
       "PadRect r=0 [*.Cu] (1,2) 3x4 a=0.000000"},
      {R"({"corner_radius_nm":7,"index":0,"kind":"FlashPadRoundRect","layers":[],"mask_margin_nm":0,"orient_deg":-30.0,"size_x_nm":3,"size_y_nm":4,"x":1,"y":2})",
       "PadRect r=7 [] (1,2) 3x4 a=-30.000000"},
      {R"({"index":0,"kind":"FlashPadCustom","layers":["F.Cu"],"mask_margin_nm":0,"orient_deg":0.0,"polygon_widths_nm":[1],"polygons":[[[0,0],[1,0],[1,1]],[[2,2]]],"size_x_nm":1,"size_y_nm":1,"x":5,"y":6})",
       "PadCustom [[(0,0)(1,0)(1,1)][(2,2)]] [F.Cu] (5,6) a=0.000000"},
      {R"({"index":0,"kind":"FlashPadCustom","layers":["F.Cu"],"mask_margin_nm":0,"orient_deg":0.0,"polygons":[],"size_x_nm":1,"size_y_nm":1,"x":0,"y":0})",
       "PadCustom [] [F.Cu] (0,0) a=0.000000"},
      {R"({"corners":[[0,0],[4,0],[3,2],[1,2]],"index":0,"kind":"FlashPadTrapez","layers":["F.Cu"],"mask_margin_nm":0,"orient_deg":90.0,"x":1,"y":1})",
       "PadTrapezoid [(0,0)(4,0)(3,2)(1,2)] [F.Cu] (1,1) a=90.000000"},
  };
  run_table(cases);
}

// The kind code is finer than the type: plain and rounded rectangles both become PadRect, but
// report different kinds. The rounded row uses radius 0, so the presence of a radius decides and
// not its size.
TEST(Normalize, KindCodes) {
  const std::pair<const char*, OperationKind> cases[] = {
      {R"({"index":0,"kind":"FlashPadRect","layers":[],"mask_margin_nm":0,"orient_deg":0.0,"size_x_nm":3,"size_y_nm":4,"x":1,"y":2})",
       OperationKind::PadRect},
      {R"({"corner_radius_nm":0,"index":0,"kind":"FlashPadRoundRect","layers":[],"mask_margin_nm":0,"orient_deg":0.0,"size_x_nm":3,"size_y_nm":4,"x":1,"y":2})",
       OperationKind::PadRoundRect},
      {R"({"corners":[[0,0],[4,0],[3,2],[1,2]],"index":0,"kind":"FlashPadTrapez","layers":[],"mask_margin_nm":0,"orient_deg":0.0,"x":1,"y":1})",
       OperationKind::PadTrapezoid},
      {R"({"fill":"NO_FILL","index":0,"kind":"PlotPoly","points":[],"width_nm":2})", OperationKind::Poly},
  };
  for (auto [text, kind] : cases) {
    auto doc = json::parse_document(text);
    // One family is enough here, because the tables above already compare the results across
    // families.
    auto op = plot::read_plotter_operation(plot::PlotterFamily::Symbol, doc->root());
    ASSERT_TRUE(op) << text;
    EXPECT_EQ(operation_kind(normalize_plotter_operation(*op)), kind) << text;
  }
  // Built by hand, since this one is checked without going through the reader.
  const RenderOperation end{render::EndBlock{}};
  EXPECT_EQ(operation_kind(end), OperationKind::EndBlock);
  RenderOperation group{render::MetadataGroup{}};
  // A group reports the kind of the operation it wraps, here PadCircle, and not a kind of its own.
  // The inner operation is held by unique_ptr, so it is moved into place through the reference
  // from std::get, and a group cannot be copied.
  std::get<render::MetadataGroup>(group.value).inner = std::make_unique<RenderOperation>(RenderOperation{render::PadCircle{}});
  EXPECT_EQ(operation_kind(group), OperationKind::PadCircle);
}

}  // namespace
}  // namespace sarvel::svg
