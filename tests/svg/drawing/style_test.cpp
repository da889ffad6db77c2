// Styles: colours, the attribute sequences of the writers, dash arrays and
// the resolution steps under a context.
#include "svg/drawing/style.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace sarvel::svg {
namespace {

// Runs the colour, dash and style writers and compares the exact attribute text, so the order of
// attributes is part of what is checked. The sink has limits of 1048576, far above what a case
// needs, so an error comes from the style and not from a full sink. For an operation, the
// document's values are combined with the context's base, layer, role and kind entries before
// anything is written. The finished stroke, dashes and fill then go out together. Helpers turn a
// result into one string, with failures marked by "error: ".
SvgSink roomy_sink() { return create_svg_sink(1 << 20, 1 << 20, 1 << 20); }

// On failure the text written so far is dropped and just the message is returned, so these tests
// say nothing about partial output. Expected strings begin with a space because the writers put
// one before each attribute.
std::string written(const std::function<SvgStatus(SvgSink&)>& write) {
  SvgSink sink = roomy_sink();
  auto r = write(sink);
  return r ? sink.output : "error: " + r.error().message;
}

TEST(Style, Colours) {
  EXPECT_EQ(normalize_color("#abcdef").value(), "#ABCDEF");
  EXPECT_EQ(normalize_color("#00ff00Aa").value(), "#00FF00AA");
  // Length alone does not decide: 123456# is as long as a good colour but has the hash at the
  // wrong end, and #GG0000 has digits that are not hexadecimal. The others have five, seven or
  // nine digits, or lack the hash.
  for (std::string_view bad : {"red", "#12345", "", "#1234567", "#GG0000", "123456#", "#12345678a"}) {
    auto r = normalize_color(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().kind, SvgErrorKind::InvalidContext);
  }
  EXPECT_EQ(normalize_color("red").error().message, "SVG context color must be #RRGGBB or #RRGGBBAA, got \"red\"");
  EXPECT_EQ(normalize_color("#12345").error().message,
            "SVG context color must be #RRGGBB or #RRGGBBAA, got \"#12345\"");
  // The rejected text is quoted with escapes, so a quote, a backslash or a line break in it cannot
  // break up the message.
  EXPECT_EQ(normalize_color("a\"\\\n").error().message,
            "SVG context color must be #RRGGBB or #RRGGBBAA, got \"a\\\"\\\\\\n\"");

  struct Case {
    const char* color;
    std::optional<double> opacity;
    const char* want;
  };
  // The last two hex digits are split off as opacity: 80 is 128, and 128 / 255 is written as
  // 0.501961. An opacity of 1 is left out, so FF adds no attribute, while 00 is written as 0. NaN
  // and 2.0 both end up as fully opaque.
  const Case cases[] = {
      {"#ff000080", 1.0, R"( fill="#FF0000" fill-opacity="0.501961")"},
      {"#00FF00", 0.5, R"( fill="#00FF00" fill-opacity="0.5")"},
      {"#000000FF", 1.0, R"( fill="#000000")"},
      {"#000000FF", std::nullopt, R"( fill="#000000")"},
      {"#00000000", std::nullopt, R"( fill="#000000" fill-opacity="0")"},
      {"#000000", std::nan(""), R"( fill="#000000")"},
      {"#000000", 2.0, R"( fill="#000000")"},
      {"bad", 1.0, "error: SVG context color must be #RRGGBB or #RRGGBBAA, got \"bad\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(written([&](SvgSink& s) { return write_color_attribute(s, "fill", c.color, c.opacity); }), c.want)
        << c.color;
  }
}

TEST(Style, DashArrays) {
  // These are the widths at which the multiplication leaves the 64-bit range. A dash is 4 times
  // the width, and 4 times 2^61 is 2^63, one more than the maximum, so 2^61 - 1 is the largest
  // that works. The negative range reaches -2^63, so -2^61 still fits. Dot multiplies by 2 at
  // most, which moves its limit to 2^62.
  const std::int64_t two61 = std::int64_t{1} << 61;
  const std::int64_t two62 = std::int64_t{1} << 62;
  struct Case {
    std::optional<PlotterLineStyle> style;
    std::int64_t width;
    const char* want;
  };
  // Dash lengths are multiples of the width: 4 for a dash, 1 for a dot and 2 for a gap. Dash at
  // 152400 gives 609600 and 304800. Solid and a missing style write nothing.
  const Case cases[] = {
      {PlotterLineStyle::Dash, 152400, R"( stroke-dasharray="609600 304800")"},
      {PlotterLineStyle::Dot, 152400, R"( stroke-dasharray="152400 304800")"},
      {PlotterLineStyle::DashDot, 10, R"( stroke-dasharray="40 20 10 20")"},
      {PlotterLineStyle::DashDotDot, 10, R"( stroke-dasharray="40 20 10 20 10 20")"},
      {PlotterLineStyle::Solid, 10, ""},
      {std::nullopt, 10, ""},
      {PlotterLineStyle::Dash, two61 - 1, R"( stroke-dasharray="9223372036854775804 4611686018427387902")"},
      {PlotterLineStyle::Dash, two61, "error: SVG dash length overflowed"},
      {PlotterLineStyle::Dash, -two61, R"( stroke-dasharray="-9223372036854775808 -4611686018427387904")"},
      {PlotterLineStyle::Dash, -two61 - 1, "error: SVG dash length overflowed"},
      {PlotterLineStyle::Dot, two62 - 1, R"( stroke-dasharray="4611686018427387903 9223372036854775806")"},
      {PlotterLineStyle::Dot, two62, "error: SVG dash length overflowed"},
      {PlotterLineStyle::DashDotDot, two61, "error: SVG dash length overflowed"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(written([&](SvgSink& s) { return write_dash_array(s, c.style, c.width); }), c.want) << c.width;
  }
}

// Width and filled are required because 0 has a meaning: it counts as no width, not as an
// invisible line. The colours and line style left out stay unset, so the context can fill them in.
OperationStyle op_style(std::int64_t width, bool filled, std::optional<std::string_view> stroke = std::nullopt,
                        std::optional<std::string_view> fill = std::nullopt,
                        std::optional<std::string_view> line_style = std::nullopt) {
  OperationStyle s;
  s.width_nm = width;
  s.filled = filled;
  s.stroke_color = stroke;
  s.fill_color = fill;
  s.line_style = line_style;
  return s;
}

// Kind and scope matter only to contexts with matching entries: the kind picks the operation
// style, and the scope can bring a layer.
std::string styled(const OperationStyle& style, const SvgContext& context, OperationKind kind = OperationKind::Line,
                   const OperationScope& scope = {}) {
  return written([&](SvgSink& s) { return write_operation_style(s, style, kind, context, scope); });
}

TEST(Style, WritersWithTheBuiltInContext) {
  const SvgContext c = build_default_svg_context();
  struct Case {
    const char* name;
    OperationStyle style;
    const char* want;
  };
  // A width of 0 gives an unfilled shape the default 152400, but a filled one gets no stroke at
  // all. A missing fill colour is taken from the stroke colour, then black. Dashes are worked out
  // from the width in effect, so DOT at 0 gives 152400 and 304800. Both colours are checked even
  // if one is not drawn, which is why a bad fill colour fails on an unfilled shape.
  const Case cases[] = {
      {"stroked line without colour or width", op_style(0, false),
       R"( stroke="#000000" stroke-width="152400" stroke-linecap="round" stroke-linejoin="round" fill="none")"},
      {"filled polygon without width", op_style(0, true, "#112233"), R"( stroke="none" fill="#112233")"},
      {"filled circle with a width", op_style(100, true, std::nullopt, "#abcdef80"),
       R"( stroke="#000000" stroke-width="100" stroke-linecap="round" stroke-linejoin="round" fill="#ABCDEF" fill-opacity="0.501961")"},
      {"filled without any colour", op_style(0, true), R"( stroke="none" fill="#000000")"},
      {"DEFAULT line style", op_style(5, false, std::nullopt, std::nullopt, "DEFAULT"),
       R"( stroke="#000000" stroke-width="5" stroke-linecap="round" stroke-linejoin="round" fill="none")"},
      {"DOT at width 0", op_style(0, false, std::nullopt, std::nullopt, "DOT"),
       R"( stroke="#000000" stroke-width="152400" stroke-linecap="round" stroke-linejoin="round" stroke-dasharray="152400 304800" fill="none")"},
      {"translucent stroke", op_style(1, false, "#FF000080"),
       R"( stroke="#FF0000" stroke-opacity="0.501961" stroke-width="1" stroke-linecap="round" stroke-linejoin="round" fill="none")"},
      {"five-digit colour", op_style(1, false, "#12345"),
       "error: SVG context color must be #RRGGBB or #RRGGBBAA, got \"#12345\""},
      {"bad fill colour on an unfilled shape", op_style(1, false, std::nullopt, "nope"),
       "error: SVG context color must be #RRGGBB or #RRGGBBAA, got \"nope\""},
      {"negative width", op_style(-1, true), "error: field width_nm must be nonnegative"},
  };
  for (const Case& row : cases) EXPECT_EQ(styled(row.style, c), row.want) << row.name;

  // Without overrides the pad writes fill before stroke. The general road used by the pads further
  // down writes stroke first, so the order shows which path was taken.
  EXPECT_EQ(written([&](SvgSink& s) { return write_filled_style(s, OperationKind::PadCircle, c, {}); }),
            R"( fill="#000000" stroke="none")");
}

TEST(Style, ResolutionUnderAContext) {
  SvgContext c;
  // The document gives no colour, width or line style, so all three come from the base. The dashes
  // follow the base width: 4 times 7 is 28 and 2 times 7 is 14.
  c.base_style.stroke_color = "#010101";
  c.base_style.stroke_width_nm = 7;
  c.base_style.opacity = 0.5;
  c.base_style.line_style = PlotterLineStyle::Dash;
  // Base values fill gaps only.
  EXPECT_EQ(styled(op_style(0, false), c),
            R"( stroke="#010101" stroke-opacity="0.5" stroke-width="7" stroke-linecap="round" stroke-linejoin="round" stroke-dasharray="28 14" fill="none")");
  // SOLID in the document is a value, not a gap, so the base Dash does not apply. Opacity still
  // comes from the base, because the document style has none to hold against it.
  EXPECT_EQ(styled(op_style(3, false, "#020202", std::nullopt, "SOLID"), c),
            R"( stroke="#020202" stroke-opacity="0.5" stroke-width="3" stroke-linecap="round" stroke-linejoin="round" fill="none")");

  // Remaps apply to the document's colour, normalised, not to colours set
  // by later entries.
  SvgContext r;
  // The key is in capitals because the document's #abcdef is normalised before the lookup. It
  // becomes #111111, while the #222222 set by the Line entry stays as it is despite having a
  // remap.
  r.color_remaps["#ABCDEF"] = "#111111";
  r.color_remaps["#222222"] = "#333333";
  r.operation_styles[OperationKind::Line].fill_color = "#222222";
  EXPECT_EQ(styled(op_style(1, true, "#abcdef"), r),
            R"( stroke="#111111" stroke-width="1" stroke-linecap="round" stroke-linejoin="round" fill="#222222")");

  // Layer styles in order, then the role's style, then the kind's.
  SvgContext l;
  SvgStyleOverride a, b, role, kind;
  a.stroke_color = "#0000A0";
  a.stroke_width_nm = 11;
  b.stroke_color = "#0000B0";
  role.fill = FillOverride::Filled;
  kind.opacity = 0.5;
  // F.Cu matches both patterns. The second entry replaces the colour with #0000B0 but has no
  // width, so 11 from the first survives. The Copper entry then turns the fill on, with the stroke
  // colour as its colour, and the Circle entry halves the opacity of both.
  l.layer_styles = {{LayerPattern::suffix(".Cu"), a}, {LayerPattern::exact("F.Cu"), b}};
  l.semantic_styles[SemanticRole::Copper] = role;
  l.operation_styles[OperationKind::Circle] = kind;
  OperationStyle on_cu = op_style(0, false);
  on_cu.layer = "F.Cu";
  EXPECT_EQ(styled(on_cu, l, OperationKind::Circle),
            R"( stroke="#0000B0" stroke-opacity="0.5" stroke-width="11" stroke-linecap="round" stroke-linejoin="round" fill="#0000B0" fill-opacity="0.5")");
  // The scope's record layer stands in for the operation's.
  OperationScope record;
  record.record_layer = "B.Cu";
  // B.Cu matches the suffix but not Exact(F.Cu), so the first entry's colour stays. It also makes
  // the line Copper and so filled. The Circle entry does not apply to a line, hence no opacity.
  EXPECT_EQ(styled(op_style(0, false), l, OperationKind::Line, record),
            R"( stroke="#0000A0" stroke-width="11" stroke-linecap="round" stroke-linejoin="round" fill="#0000A0")");

  // A style entry's width replaces a negative document width.
  SvgContext w;
  // The width is checked after the entries are applied. With no entry to replace it, -1 is an
  // error, as in the table of writer cases.
  w.operation_styles[OperationKind::Line].stroke_width_nm = 4;
  EXPECT_EQ(styled(op_style(-1, false), w),
            R"( stroke="#000000" stroke-width="4" stroke-linecap="round" stroke-linejoin="round" fill="none")");
  // A base fill of unfilled clears the document's fill.
  SvgContext unfill;
  unfill.base_style.fill = FillOverride::Unfilled;
  // Once the fill is cleared the shape needs a stroke to be seen, so width 0 turns into the
  // default 152400 instead of stroke none.
  EXPECT_EQ(styled(op_style(0, true, "#123456"), unfill),
            R"( stroke="#123456" stroke-width="152400" stroke-linecap="round" stroke-linejoin="round" fill="none")");

  // Pads under a context with overrides take the general road.
  SvgContext pads;
  pads.semantic_styles[SemanticRole::Copper].fill_color = "#00FF0080";
  OperationScope pad_scope;
  // The pad is given no layer other than this one. It makes the pad Copper, and so the role entry
  // applies.
  pad_scope.record_layer = "F.Cu";
  EXPECT_EQ(written([&](SvgSink& s) { return write_filled_style(s, OperationKind::PadCircle, pads, pad_scope); }),
            R"( stroke="none" fill="#00FF00" fill-opacity="0.501961")");
  // Nothing in this context matches a black pad, and yet the stroke comes first: having entries at
  // all is enough to leave the short path.
  EXPECT_EQ(written([&](SvgSink& s) { return write_filled_style(s, OperationKind::PadCircle, r, {}); }),
            R"( stroke="none" fill="#000000")");
}

}  // namespace
}  // namespace sarvel::svg
