// The element writers, byte for byte, under the built-in context.
#include "svg/drawing/emit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sarvel::svg {
namespace {

// What the built-in context adds to a stroked shape, starting with a space so that it can follow
// the geometry directly. kFilled does the same for pads.
constexpr const char* kStroke =
    R"( stroke="#000000" stroke-width="152400" stroke-linecap="round" stroke-linejoin="round" fill="none")";
constexpr const char* kFilled = R"( fill="#000000" stroke="none")";

// Writes one operation into a fresh sink and returns the output, or the message behind "error: ".
// On failure, elements already written are dropped, so the tests see one or the other. Byte limit
// and work budget are 1 MiB, far above what these shapes need; only the element limit is left to
// the caller.
std::string render(RenderOperation op, std::uint64_t max_elements = 100, SvgContext context = build_default_svg_context()) {
  SvgSink sink = create_svg_sink(1 << 20, max_elements, 1 << 20);
  BlockDepthCounter counter{0, 0, 8};
  auto r = write_render_operation(op, sink, context, OperationScope{}, counter);
  return r ? sink.output : "error: " + r.error().message;
}

RenderPoints pts(std::initializer_list<Point> p) { return RenderPoints(p); }

TEST(Emit, ShapeElements) {
  // Built outside the table because the fill flag is set afterwards. It has the same three points
  // as the open polyline in the table, but filled it must come out as a polygon.
  render::Poly filled{pts({{0, 0}, {10, 0}, {10, 10}}), {}};
  filled.style.filled = true;
  struct Case {
    RenderOperation op;
    std::string want;
  };
  // Arcs are given by start, middle and end, and the middle point picks the side: swapping the
  // ends of 0,0 / 50,50 / 100,0 turns the sweep flag from 0 to 1. Points on one line, or an end
  // equal to the start, have no circle and become a line. Rect corners may come in either order:
  // x1 = 10 and x2 = 0 give x = 0, width 10. An image is placed by its centre: 5 - 3/2 = 3.5. Of
  // two negative sizes, the width is reported.
  Case cases[] = {
      {{render::Line{{}, {0, 0}, {1000, 0}}}, std::string(R"(<line x1="0" y1="0" x2="1000" y2="0")") + kStroke + "/>\n"},
      {{render::Arc{{}, {0, 0}, {50, 50}, {100, 0}}}, std::string(R"(<path d="M 0 0 A 50 50 0 0 0 100 0")") + kStroke + "/>\n"},
      {{render::Arc{{}, {100, 0}, {50, 50}, {0, 0}}}, std::string(R"(<path d="M 100 0 A 50 50 0 0 1 0 0")") + kStroke + "/>\n"},
      {{render::Arc{{}, {0, 0}, {5, 5}, {10, 10}}}, std::string(R"(<line x1="0" y1="0" x2="10" y2="10")") + kStroke + "/>\n"},
      {{render::Arc{{}, {3, 4}, {9, 9}, {3, 4}}}, std::string(R"(<line x1="3" y1="4" x2="3" y2="4")") + kStroke + "/>\n"},
      // Three quarters of a circle: the large arc.
      {{render::Arc{{}, {100, 0}, {0, 100}, {0, -100}}}, std::string(R"(<path d="M 100 0 A 100 100 0 1 1 0 -100")") + kStroke + "/>\n"},
      {{render::Circle{{}, {1, 2}, 0}}, std::string(R"(<circle cx="1" cy="2" r="0")") + kStroke + "/>\n"},
      {{render::Circle{{}, {1, 2}, 1}}, std::string(R"(<circle cx="1" cy="2" r="0.5")") + kStroke + "/>\n"},
      {{render::Circle{{}, {1, 2}, -1}}, "error: field diameter_nm must be nonnegative"},
      {{render::Rect{{}, 10, 20, 0, 0, 0}}, std::string(R"(<rect x="0" y="0" width="10" height="20")") + kStroke + "/>\n"},
      {{render::Rect{{}, -5, 3, 5, -3, 2}}, std::string(R"(<rect x="-5" y="-3" width="10" height="6" rx="2" ry="2")") + kStroke + "/>\n"},
      {{render::Poly{pts({{0, 0}, {10, 0}, {0, 0}}), {}}}, std::string(R"(<polygon points="0,0 10,0 0,0")") + kStroke + "/>\n"},
      {{render::Poly{pts({{0, 0}, {10, 0}, {10, 10}}), {}}}, std::string(R"(<polyline points="0,0 10,0 10,10")") + kStroke + "/>\n"},
      {{render::Poly{pts({}), {}}}, std::string(R"(<polygon points="")") + kStroke + "/>\n"},
      {{render::Bezier{{}, {0, 0}, {1, -2}, {3, 4}, {5, 6}}}, std::string(R"(<path d="M 0 0 C 1 -2, 3 4, 5 6")") + kStroke + "/>\n"},
      {{render::Image{"PNG", "QUJD", {5, 5}, 3, 4}},
       "<image x=\"3.5\" y=\"3\" width=\"3\" height=\"4\" preserveAspectRatio=\"none\" href=\"data:image/png;base64,QUJD\"/>\n"},
      {{render::Image{"jpeg", "", {0, 0}, 2, 2}},
       "<image x=\"-1\" y=\"-1\" width=\"2\" height=\"2\" preserveAspectRatio=\"none\" href=\"data:image/jpeg;base64,\"/>\n"},
      {{render::Image{"bmp", "", {0, 0}, 0, 0}},
       "<image x=\"0\" y=\"0\" width=\"0\" height=\"0\" preserveAspectRatio=\"none\" href=\"data:image/bmp;base64,\"/>\n"},
      {{render::Image{"png", "", {0, 0}, 1, -1}}, "error: field height_nm must be nonnegative"},
      {{render::Image{"png", "", {0, 0}, -1, -1}}, "error: field width_nm must be nonnegative"},
  };
  // The operations are moved out of the table, which is why it is not const.
  for (Case& c : cases) EXPECT_EQ(render(std::move(c.op)), c.want);
  // The first 41 characters reach just to the opening quote of the stroke value, enough to pin the
  // element and its points without the style.
  EXPECT_EQ(render({std::move(filled)}).substr(0, 41), R"(<polygon points="0,0 10,0 10,10" stroke=")");
}

TEST(Emit, PadElements) {
  const plot::PolygonList outlines = {{{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {-1, 0}, {0, -1}}};
  render::PadCustom two{outlines, {}, {1, 2}, 0};
  struct Case {
    RenderOperation op;
    std::string want;
  };
  // An oval is a thick line with round caps: 3000 by 1000 runs (3000 - 1000) / 2 = 1000 to each
  // side of the centre with a width of 1000, and the longer side decides the direction. Equal
  // sides make a circle, whose rotation is dropped. Angles change sign on output, 45 becoming
  // rotate(-45). A rect without a radius has no rx, while a radius of 0 writes rx="0". Custom pads
  // and trapezoids keep their local points and write the transform even at angle 0.
  Case cases[] = {
      {{render::PadCircle{{}, {0, 0}, 1}}, std::string(R"(<circle cx="0" cy="0" r="0.5")") + kFilled + "/>\n"},
      {{render::PadCircle{{}, {0, 0}, -1}}, "error: field diameter_nm must be nonnegative"},
      {{render::PadOval{{}, {4, 5}, 7, 7, 30}}, std::string(R"(<circle cx="4" cy="5" r="3.5")") + kFilled + "/>\n"},
      {{render::PadOval{{}, {0, 0}, 3000, 1000, 30}},
       R"x(<line x1="-1000" y1="0" x2="1000" y2="0" transform="rotate(-30 0 0)" fill="none" stroke="#000000" stroke-width="1000" stroke-linecap="round" stroke-linejoin="round"/>)x"
       "\n"},
      {{render::PadOval{{}, {1, 1}, 2, 5, 0}},
       R"(<line x1="1" y1="-0.5" x2="1" y2="2.5" fill="none" stroke="#000000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)"
       "\n"},
      {{render::PadOval{{}, {1, 1}, 2, -5, 0}}, "error: field size_y_nm must be nonnegative"},
      {{render::PadRect{std::nullopt, {}, {10, 10}, 3, 2, 0}},
       std::string(R"(<rect x="8.5" y="9" width="3" height="2")") + kFilled + "/>\n"},
      {{render::PadRect{std::nullopt, {}, {10, 10}, 3, 2, 45}},
       std::string(R"x(<rect x="8.5" y="9" width="3" height="2" transform="rotate(-45 10 10)")x") + kFilled + "/>\n"},
      {{render::PadRect{0, {}, {10, 10}, 3, 2, 0}},
       std::string(R"(<rect x="8.5" y="9" width="3" height="2" rx="0" ry="0")") + kFilled + "/>\n"},
      {{render::PadRect{-1, {}, {10, 10}, 3, 2, 0}}, "error: field corner_radius_nm must be nonnegative"},
      {{render::PadRect{1, {}, {10, 10}, -3, -2, 0}}, "error: field size_x_nm must be nonnegative"},
      {{render::PadCustom{{}, {}, {1, 2}, 0}}, ""},
      {{std::move(two)},
       std::string(R"x(<polygon points="0,0 1,0 0,1" transform="translate(1 2) rotate(0)")x") + kFilled + "/>\n" +
           R"x(<polygon points="0,0 -1,0 0,-1" transform="translate(1 2) rotate(0)")x" + kFilled + "/>\n"},
      {{render::PadTrapezoid{{Point{-1, -1}, {1, -1}, {2, 1}, {-2, 1}}, {}, {5, -7}, 90}},
       std::string(R"x(<polygon points="-1,-1 1,-1 2,1 -2,1" transform="translate(5 -7) rotate(-90)")x") + kFilled + "/>\n"},
  };
  for (Case& c : cases) EXPECT_EQ(render(std::move(c.op)), c.want);
}

TEST(Emit, GroupsAndBlocks) {
  render::StartBlock block{"pad", {{"net", "GND"}, {"pin_type", ""}}, "U1-1", "u", "1"};
  EXPECT_EQ(render({block}), "<g id=\"U1-1\" data-uuid=\"u\" data-ref=\"pad\" data-object-id=\"1\" data-net=\"GND\">\n");
  SvgContext quiet = build_default_svg_context();
  // Suppressing the metadata removes the id and the data attributes but keeps the g element, so
  // the closing tag of the block still has its partner.
  quiet.suppress_group_metadata = true;
  EXPECT_EQ(render({block}, 100, quiet), "<g>\n");
  // render starts with no block open, so there is nothing for this end to close.
  EXPECT_EQ(render({render::EndBlock{}}), "error: plot document contains an orphan EndBlock");

  SvgSink sink = create_svg_sink(1 << 20, 100, 1 << 20);
  const SvgContext context = build_default_svg_context();
  // The last value is the depth limit: one open block is allowed, the second is refused.
  BlockDepthCounter counter{0, 0, 1};
  const RenderOperation start{block};
  ASSERT_TRUE(write_render_operation(start, sink, context, {}, counter));
  EXPECT_EQ(counter.deepest_depth, 1u);
  auto again = write_render_operation(start, sink, context, {}, counter);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "block depth exceeds the configured limit");
  // A single end brings the depth back to 0, which shows that the refused start did not raise it.
  ASSERT_TRUE(write_render_operation({render::EndBlock{}}, sink, context, {}, counter));
  EXPECT_EQ(counter.open_depth, 0u);
  // The same label twice is refused; two empty labels are not.
  auto dup = open_block_group(start, sink, false, counter);
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().message, "duplicate nonempty SVG id U1-1");
  EXPECT_EQ(open_block_group({render::EndBlock{}}, sink, false, counter).error().message, "expected StartBlock operation");

  render::MetadataGroup group;
  group.label = "g1";
  group.data_ref = "track";
  group.attributes = {{"net", "A"}};
  // The group owns the operation it wraps. Writing it gives the opening tag, the inner element and
  // the closing tag from a single call, unlike a block, whose start and end are operations of
  // their own.
  group.inner = std::make_unique<RenderOperation>(RenderOperation{render::Line{{}, {0, 0}, {1, 0}}});
  SvgSink gs = create_svg_sink(1 << 20, 100, 1 << 20);
  BlockDepthCounter gc{0, 0, 8};
  ASSERT_TRUE(write_render_operation({std::move(group)}, gs, context, {}, gc));
  EXPECT_EQ(gs.output, std::string("<g id=\"g1\" data-ref=\"track\" data-net=\"A\">\n<line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"") +
                           kStroke + "/>\n</g>\n");
  // The group and the line inside it each count as an element.
  EXPECT_EQ(gs.element_count, 2u);
}

TEST(Emit, ElementLimitAndVisibility) {
  EXPECT_EQ(render({render::Line{{}, {0, 0}, {1, 0}}}, 0), "error: SVG elements exceed the configured limit");
  SvgContext hidden = build_default_svg_context();
  hidden.operation_styles[OperationKind::Line].visible = false;
  // Invisible operations are left out before the element count is touched: with a limit of 0 the
  // same line succeeds and writes nothing.
  EXPECT_EQ(render({render::Line{{}, {0, 0}, {1, 0}}}, 0, hidden), "");
}

// A points list goes out in pieces of a little over 4 KiB, each one write
// that tests render work before bytes.
TEST(Emit, PointsListAcrossTwoBudgets) {
  // "1000000,1000000" and its separator make the 16 bytes, so the list is about 32000 bytes long
  // and spans several pieces.
  const std::vector<Point> points(2000, Point{1000000, 1000000});  // 16 bytes a point
  struct Case {
    std::uint64_t max_bytes, work_budget;
    std::string_view want;
  } cases[] = {
      {100, 200, "SVG render work exceeds the configured limit"},  // both in the first piece
      {100, 10000, "SVG bytes exceed the configured limit"},       // the work budget in the third
  };
  // In the first row the first piece breaks both limits and the work budget is named. In the
  // second row it passes the budget of 10000, so the byte limit stops it before later pieces could
  // use the budget up.
  for (const Case& c : cases) {
    SvgSink sink = create_svg_sink(c.max_bytes, 1, c.work_budget);
    auto r = write_points_attribute(sink, points);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.want) << c.max_bytes << " " << c.work_budget;
  }
}

// A one-line text at 100,200 with a height of 1000, left aligned, black and without a font face.
// The tests below change single fields of it, so their expected strings rest on these values.
render::Text plain(std::string_view s, std::string_view v_align = "GR_TEXT_V_ALIGN_BOTTOM") {
  render::Text t;
  t.h_align = "GR_TEXT_H_ALIGN_LEFT";
  t.v_align = v_align;
  t.text = s;
  t.color = "#000000";
  t.position = {100, 200};
  t.size_y_nm = 1000;
  return t;
}

TEST(Emit, TextElements) {
  render::Text a = plain("A");
  a.font_face = "Sarvel Stroke";
  EXPECT_EQ(render({a}), "<text x=\"100\" y=\"200\" font-size=\"1000\" font-family=\"Sarvel Stroke\" text-anchor=\"start\" "
                         "dominant-baseline=\"alphabetic\" fill=\"#000000\">A</text>\n");
  render::Text two = plain("a\nb", "GR_TEXT_V_ALIGN_TOP");
  two.multiline = true;
  // This height gives a line pitch of 2133600, so the second line of a top-aligned text stands at
  // 200 + 2133600 = 2133800.
  two.size_y_nm = 1270000;
  two.h_align = "GR_TEXT_H_ALIGN_RIGHT";
  const std::string tail = " font-size=\"1270000\" text-anchor=\"end\" dominant-baseline=\"hanging\" fill=\"#000000\"";
  EXPECT_EQ(render({two}), "<text x=\"100\" y=\"200\"" + tail + ">a</text>\n<text x=\"100\" y=\"2133800\"" + tail + ">b</text>\n");
  // Centring moves the block up by half of its one pitch: 200 - 1066800 = -1066600 for the first
  // line, and a full pitch further, 1067000, for the second.
  render::Text centred = two;
  centred.v_align = "GR_TEXT_V_ALIGN_CENTER";
  const std::string ctail = " font-size=\"1270000\" text-anchor=\"end\" dominant-baseline=\"central\" fill=\"#000000\"";
  EXPECT_EQ(render({centred}), "<text x=\"100\" y=\"-1066600\"" + ctail + ">a</text>\n<text x=\"100\" y=\"1067000\"" + ctail +
                                   ">b</text>\n");
  // At 90 degrees the lines advance along x instead of y: 100 + 2133600 = 2133700. Each line turns
  // about its own position, so the two transforms differ.
  render::Text turned = two;
  turned.orient_deg = 90;
  EXPECT_EQ(render({turned}), "<text x=\"100\" y=\"200\"" + tail + " transform=\"rotate(-90 100 200)\">a</text>\n<text x=\"2133700\" y=\"200\"" +
                                  tail + " transform=\"rotate(-90 2133700 200)\">b</text>\n");
  // The empty middle line writes no element but keeps its place, so b stands two pitches down, at
  // 200 + 4267200.
  render::Text gap = two;
  gap.text = "a\n\nb";
  EXPECT_EQ(render({gap}), "<text x=\"100\" y=\"200\"" + tail + ">a</text>\n<text x=\"100\" y=\"4267400\"" + tail + ">b</text>\n");
  // Without the flag a line feed stays in the one element, whatever the alignment.
  render::Text flat = plain("x\ny", "GR_TEXT_V_ALIGN_CENTER");
  flat.bold = flat.italic = true;
  // The font override supplies the family for a text that names none.
  SvgContext font = build_default_svg_context();
  font.font_override = "Mono";
  EXPECT_EQ(render({flat}, 100, font), "<text x=\"100\" y=\"200\" font-size=\"1000\" font-family=\"Mono\" font-weight=\"bold\" "
                                       "font-style=\"italic\" text-anchor=\"start\" dominant-baseline=\"central\" "
                                       "fill=\"#000000\">x\ny</text>\n");
  EXPECT_EQ(render({plain("")}), "<text x=\"100\" y=\"200\" font-size=\"1000\" text-anchor=\"start\" "
                                 "dominant-baseline=\"alphabetic\" fill=\"#000000\"></text>\n");
  // The colour is checked when the text is written; a colour name is refused, not passed on to the
  // SVG.
  render::Text bad = plain("A");
  bad.color = "red";
  EXPECT_EQ(render({bad}), "error: SVG context color must be #RRGGBB or #RRGGBBAA, got \"red\"");
}

// Multiline texts split at every line feed: empty lines keep their index
// (and count in the block's height) but write nothing; a carriage return
// stays in its line; without a line feed the text is one element at its
// position. Each line is counted and placed as it is written.
TEST(Emit, TextLines) {
  // Builds the expected element of one line; position, baseline and content are what varies
  // between the rows.
  auto line = [](std::int64_t y, std::string_view baseline, std::string_view content) {
    return "<text x=\"100\" y=\"" + std::to_string(y) +
           "\" font-size=\"1000\" text-anchor=\"start\" dominant-baseline=\"" + std::string(baseline) +
           "\" fill=\"#000000\">" + std::string(content) + "</text>\n";
  };
  struct Case {
    const char* name;
    std::string_view text;
    std::string_view v_align;
    std::uint64_t max_elements;
    std::string expected;
  };
  // The offsets follow from that pitch. Bottom alignment keeps the last line at 200 even if it is
  // empty: "a\n" has two lines, so a stands at 200 - 1700 = -1500, and of three lines the first is
  // at 200 - 3400 = -3200. The pitch is not a fixed multiple of the height: 1.7 times here, 1.68
  // times at 1270000.
  const std::string_view top = "GR_TEXT_V_ALIGN_TOP", bottom = "GR_TEXT_V_ALIGN_BOTTOM",
                         center = "GR_TEXT_V_ALIGN_CENTER";
  // A height of 1000 gives a pitch of 1700.
  const Case cases[] = {
      {"first line empty", "\na", top, 100, line(1900, "hanging", "a")},
      {"last line empty, bottom aligned", "a\n", bottom, 100, line(-1500, "alphabetic", "a")},
      {"three lines, the middle one empty", "a\n\nb", bottom, 100,
       line(-3200, "alphabetic", "a") + line(200, "alphabetic", "b")},
      {"only line feeds", "\n\n\n", top, 100, ""},
      {"carriage returns stay", "a\r\n\rb", top, 100, line(200, "hanging", "a\r") + line(1900, "hanging", "\rb")},
      {"no line feed, centred", "ab", center, 100, line(200, "central", "ab")},
      {"empty", "", center, 100, line(200, "central", "")},
      {"the element limit at the third line", "a\nb\nc", top, 2, "error: SVG elements exceed the configured limit"},
      {"a control character in a later line", "a\nb\x01", top, 100,
       "error: text contains an XML 1.0 control character"},
  };
  for (const Case& c : cases) {
    render::Text t = plain(c.text, c.v_align);
    t.multiline = true;
    EXPECT_EQ(render({t}, c.max_elements), c.expected) << c.name;
  }
  // The pitch itself still fits, about 2.35e17, but 9e18 plus one pitch passes the signed 64-bit
  // maximum of about 9.22e18. The error must come from placing the second line, not from computing
  // the step.
  render::Text far = plain("a\nb", top);
  far.multiline = true;
  far.size_y_nm = 140'000'000'000'000'000;
  far.position.y = 9'000'000'000'000'000'000;
  EXPECT_EQ(render({far}), "error: text line position overflowed");
}

TEST(Emit, TextOutlines) {
  render::Text cache = plain("A");
  // The text's polygons are views of the typed document's lists.
  const json::PointList outer = {{0, 0}, {10, 0}, {0, 10}}, short_one = {{1, 1}, {2, 1}};
  // A contour of two points encloses nothing and is skipped. The first polygon is left with one
  // contour and needs no fill rule; the second keeps two, and evenodd makes the inner one a hole.
  const plot::ContourPolygonList polygons = {plot::PolygonList{outer, short_one},
                                             plot::PolygonList{outer, short_one, {{5, 5}, {6, 5}, {5, 6}}}};
  cache.cache_polygons = polygons;
  // The alpha digits become a separate opacity, 0x80 / 255 = 0.501961, and the colour digits are
  // written in capitals.
  cache.color = "#ff000080";
  EXPECT_EQ(render({cache}),
            "<path d=\"M 0 0 L 10 0 L 0 10 Z \" fill=\"#FF0000\" fill-opacity=\"0.501961\" stroke=\"none\"/>\n"
            "<path d=\"M 0 0 L 10 0 L 0 10 Z M 5 5 L 6 5 L 5 6 Z \" fill=\"#FF0000\" fill-opacity=\"0.501961\" "
            "stroke=\"none\" fill-rule=\"evenodd\"/>\n");
  render::Text glyphs = plain("A");
  // Glyph outlines follow the same rule of three points. With nothing to draw no element is
  // counted, so even a limit of 0 passes, and the text does not fall back to a text element.
  const plot::PolygonList two_points = {{{0, 0}, {1, 1}}};
  glyphs.glyph_polygons = two_points;
  EXPECT_EQ(render({glyphs}, 0), "");
  // Unlike the cached polygons, which become paths, a glyph outline is written as a polygon
  // element.
  const plot::PolygonList with_triangle = {{{0, 0}, {1, 1}}, {{0, 0}, {1, 1}, {2, 0}}};
  glyphs.glyph_polygons = with_triangle;
  EXPECT_EQ(render({glyphs}), "<polygon points=\"0,0 1,1 2,0\" fill=\"#000000\" stroke=\"none\"/>\n");
}

TEST(Emit, TextLayout) {
  render::Text t = plain("", "GR_TEXT_V_ALIGN_BOTTOM");
  t.size_y_nm = 1270000;
  t.position = {0, 0};
  const TextLayout bottom = layout_text_lines(t, 3).value();
  // Three bottom-aligned lines: the first starts two pitches above the position so that the third
  // lands on it.
  EXPECT_EQ(bottom.origin_y, -2 * 2133600);
  EXPECT_EQ(bottom.step_y, 2133600);
  // Half a turn reverses the direction of the lines, so origin and step both change sign and the
  // last line still ends at the position: 2 - 2 = 0 pitches.
  t.orient_deg = 180;
  const TextLayout flipped = layout_text_lines(t, 3).value();
  EXPECT_EQ(flipped.origin_y, 2 * 2133600);
  EXPECT_EQ(flipped.step_y, -2133600);
  // Here the step itself no longer fits 64 bits, which is reported apart from the overflow of a
  // line position.
  t.size_y_nm = INT64_MAX;
  EXPECT_EQ(layout_text_lines(t, 2).error().message, "text line step overflowed");
}

}  // namespace
}  // namespace sarvel::svg
