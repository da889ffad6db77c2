// Text in its three forms: cache outlines as paths, glyph polygons, and
// text elements one per line at a pitch of 1.68 text heights.
#include <algorithm>
#include <cmath>
#include <string>

#include "svg/drawing/angles.h"
#include "svg/drawing/emit.h"
#include "svg/drawing/style.h"
#include "svg/output/format.h"

namespace sarvel::svg {
namespace {

// Writes one text operation to the sink, choosing the first form that has data: cached outlines,
// then glyph polygons, then plain text elements. The fill is resolved once up front and repeated
// on each element. Only the plain form needs a layout: an origin and a step per line in whole
// units, from which each line's position is computed by its index. Floating-point results pass
// through range-checked rounding and the integer products and sums of the layout are checked for
// overflow, so out-of-range input ends in an error instead of a wrapped coordinate.
SvgError rounding_error() { return make_svg_error(SvgErrorKind::ArithmeticOverflow, "text rounding exceeds i64"); }

// The bound is 2^63, as INT64_MAX has no exact double. The first test also stops NaN and
// infinities and lets both -2^63 and 2^63 through; the second drops 2^63, which does not fit.
// Casting an out-of-range double would be undefined behaviour.
SvgResult<std::int64_t> to_i64(double v) {
  if (!std::isfinite(v) || std::fabs(v) > 9223372036854775808.0) return std::unexpected(rounding_error());
  if (v >= 9223372036854775808.0) return std::unexpected(rounding_error());
  return static_cast<std::int64_t>(v);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. Used for text sizes.
SvgResult<std::int64_t> round_away(double v) { return to_i64(std::round(v)); }
// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
// Used for positions and steps.
SvgResult<std::int64_t> round_even(double v) { return to_i64(std::nearbyint(v)); }

SvgError fixed(FixedSvgError which) { return make_fixed_svg_error(which); }

// The colour may carry its own alpha digits; opacity stays apart until write_color_attribute
// multiplies the two.
struct TextFill {
  std::string color;
  double opacity = 1.0;
};

// Follows the order of resolve_operation_style with narrower inputs: only a single layer is
// matched, never a layer list, and the role is not classified from layers.
SvgResult<TextFill> resolve_text_fill(const render::Text& text, const SvgContext& c, const OperationScope& scope) {
  const std::optional<std::string_view> layer = text.layer ? text.layer : scope.record_layer;
  auto normalized = normalize_color(text.color);
  if (!normalized) return std::unexpected(std::move(normalized.error()));
  std::string color = std::move(*normalized);
  if (auto it = c.color_remaps.find(color); it != c.color_remaps.end()) color = it->second;
  ResolvedStyle style;
  style.fill_color = color;
  style.filled = true;
  // The fill colour is already set, so of the base style only the opacity can affect the result.
  apply_context_default_style(style, c);
  // Without a layer no layer style applies, not even one whose pattern is All.
  if (layer) {
    for (const auto& [pattern, entry] : c.layer_styles) {
      const bool applies = pattern.kind == LayerPattern::Kind::All ||
                           (pattern.kind == LayerPattern::Kind::Exact && pattern.text == *layer) ||
                           (pattern.kind == LayerPattern::Kind::Suffix && layer->ends_with(pattern.text));
      if (applies) merge_style_entry(style, entry);
    }
  }
  // Pin survives from the scope because pin text is styled as part of its pin; other scope roles
  // give way to Text.
  const SemanticRole role = scope.role == SemanticRole::Pin ? SemanticRole::Pin : SemanticRole::Text;
  if (const SvgStyleOverride* e = find_semantic_style(c, role)) merge_style_entry(style, *e);
  if (const SvgStyleOverride* e = find_operation_style(c, OperationKind::Text)) merge_style_entry(style, *e);
  TextFill fill;
  if (style.fill_color) {
    fill.color = *style.fill_color;
  } else {
    fill.color = "#000000FF";
  }
  fill.opacity = style.opacity;
  return fill;
}

void append_point(std::string& out, Point p) {
  out += format_integer(p.x);
  out += ' ';
  out += format_integer(p.y);
}

// Only the ending counts, so prefixed names work. The match is case-sensitive, and anything else,
// empty text included, anchors at the start.
std::string_view text_anchor(std::string_view h) {
  if (h.ends_with("CENTER")) return "middle";
  if (h.ends_with("RIGHT")) return "end";
  return "start";
}

// BOTTOM has no case of its own and ends up as alphabetic, sitting on the baseline.
std::string_view dominant_baseline(std::string_view v) {
  if (v.ends_with("TOP")) return "hanging";
  if (v.ends_with("CENTER")) return "central";
  return "alphabetic";
}

}  // namespace

// Height 1000000 and 3 lines: s = 10000, k = 16800, step = 1680000, and two steps make a block of
// 3360000. The first line then moves by -1680000 for CENTER, by -3360000 for BOTTOM and not at all
// otherwise.
SvgResult<TextLayout> layout_text_lines(const render::Text& text, std::uint64_t lines) {
  // Works in hundreds, so the unrotated step is a multiple of 100: height 149 gives s = 1, k = 2
  // and step 200.
  auto s = round_away(static_cast<double>(text.size_y_nm) / 100);
  if (!s) return std::unexpected(s.error());
  auto k = round_away(static_cast<double>(*s) * 1.68);
  if (!k) return std::unexpected(k.error());
  std::int64_t step = 0;
  if (__builtin_mul_overflow(*k, std::int64_t{100}, &step)) return std::unexpected(fixed(FixedSvgError::TextLineStepOverflowed));
  // Counts the gaps between lines. Zero lines are taken as one, since 0 - 1 would wrap to a huge
  // unsigned number.
  const std::uint64_t m_u = lines == 0 ? 0 : lines - 1;
  if (m_u > static_cast<std::uint64_t>(INT64_MAX)) return std::unexpected(fixed(FixedSvgError::TextBlockHeightOverflowed));
  const std::int64_t m = static_cast<std::int64_t>(m_u);
  std::int64_t block = 0;
  if (__builtin_mul_overflow(m, step, &block)) return std::unexpected(fixed(FixedSvgError::TextBlockHeightOverflowed));
  std::int64_t offset = 0;
  if (text.v_align.ends_with("CENTER")) {
    std::int64_t mk = 0, scaled = 0;
    // The halving is an integer division done before scaling by 100, so an odd product loses its
    // half: 16801 / 2 is 8400, giving -840000 and not -840050.
    if (__builtin_mul_overflow(m, *k, &mk) || __builtin_mul_overflow(std::int64_t{-100}, mk / 2, &scaled))
      return std::unexpected(fixed(FixedSvgError::TextCenteredOffsetOverflowed));
    offset = scaled;
  } else if (text.v_align.ends_with("BOTTOM")) {
    // INT64_MIN has no positive counterpart, so negating it would overflow.
    if (block == INT64_MIN) return std::unexpected(fixed(FixedSvgError::TextBottomOffsetOverflowed));
    offset = -block;
  }
  // The offset and the step are vertical vectors turned by the same negated angle as the rotate
  // transform in write_text_operation, which keeps the lines stacked across the text's own
  // direction.
  const double a = wrap_degrees(-text.orient_deg);
  const RotatedPoint off = rotate_wrapped_degrees(0, static_cast<double>(offset), a);
  const RotatedPoint st = rotate_wrapped_degrees(0, static_cast<double>(step), a);
  TextLayout out;
  auto ox = round_even(static_cast<double>(text.position.x) + off.x);
  if (!ox) return std::unexpected(ox.error());
  auto oy = round_even(static_cast<double>(text.position.y) + off.y);
  if (!oy) return std::unexpected(oy.error());
  // The step is rounded once and multiplied by the index later, so a rounding error of up to half
  // a unit grows with each line.
  auto sx = round_even(st.x);
  if (!sx) return std::unexpected(sx.error());
  auto sy = round_even(st.y);
  if (!sy) return std::unexpected(sy.error());
  out = {*ox, *oy, *sx, *sy};
  return out;
}

SvgStatus write_text_operation(SvgSink& sink, const render::Text& text, const SvgContext& context,
                               const OperationScope& scope) {
  // A bad colour fails here, before any element is counted or written.
  auto fill = resolve_text_fill(text, context, scope);
  if (!fill) return std::unexpected(std::move(fill.error()));
  auto fill_attributes = [&]() { return write_color_attribute(sink, "fill", fill->color, fill->opacity); };

  // A non-empty cache settles the form: the function returns after it even if every contour is too
  // short to draw.
  if (!text.cache_polygons.empty()) {
    for (plot::PointListsView polygon : text.cache_polygons) {
      SVG_TRY(count_svg_element(sink));
      SVG_TRY(write_svg_text(sink, "<path d=\""));
      std::size_t contours = 0;
      std::string d;
      for (std::span<const Point> contour : polygon) {
        // Fewer than three points enclose no area. Only the contour is dropped; its path element
        // is still written, if need be with empty data.
        if (contour.size() < 3) continue;
        ++contours;
        d = "M ";
        append_point(d, contour.front());
        for (std::size_t i = 1; i < contour.size(); ++i) {
          d += " L ";
          append_point(d, contour[i]);
          // Long contours go out in pieces so the buffer stays small. The rest, with the closing
          // Z, follows after the loop.
          if (d.size() >= 4096) {
            SVG_TRY(write_svg_text(sink, d));
            d.clear();
          }
        }
        d += " Z ";
        SVG_TRY(write_svg_text(sink, d));
      }
      SVG_TRY(write_svg_text(sink, "\""));
      SVG_TRY(fill_attributes());
      SVG_TRY(write_svg_attribute(sink, "stroke", "none"));
      // With even-odd filling an inner contour cuts a hole whichever way its points run; a single
      // contour needs no rule.
      if (contours >= 2) SVG_TRY(write_svg_attribute(sink, "fill-rule", "evenodd"));
      SVG_TRY(write_svg_text(sink, "/>\n"));
    }
    return {};
  }
  if (!text.glyph_polygons.empty()) {
    for (std::span<const Point> polygon : text.glyph_polygons) {
      // Skipped before counting, so unlike a short contour above it leaves no element behind.
      if (polygon.size() < 3) continue;
      SVG_TRY(count_svg_element(sink));
      SVG_TRY(write_svg_text(sink, "<polygon points=\""));
      SVG_TRY(write_points_attribute(sink, polygon));
      SVG_TRY(write_svg_text(sink, "\""));
      SVG_TRY(fill_attributes());
      SVG_TRY(write_svg_attribute(sink, "stroke", "none"));
      SVG_TRY(write_svg_text(sink, "/>\n"));
    }
    return {};
  }

  // Lines are counted first (the layout needs their number) and then
  // written one by one as views into the text, never collected.
  const bool split = text.multiline && text.text.find('\n') != std::string_view::npos;
  // "a\n\nb" has two line breaks and counts as three lines, the empty one included, so centring
  // and bottom alignment allow for its height.
  const std::uint64_t line_count =
      split ? static_cast<std::uint64_t>(std::count(text.text.begin(), text.text.end(), '\n')) + 1 : 1;
  // Unsplit text keeps its exact position and a zero step.
  TextLayout layout{text.position.x, text.position.y, 0, 0};
  if (split) {
    auto l = layout_text_lines(text, line_count);
    if (!l) return std::unexpected(std::move(l.error()));
    layout = *l;
  }
  // An override that is present but empty still replaces the font, and font-family is then left
  // out.
  const std::string_view family =
      context.font_override ? std::string_view(*context.font_override) : text.font_face;
  auto write_line = [&](std::uint64_t i, std::string_view line) -> SvgStatus {
    const std::int64_t index = static_cast<std::int64_t>(i);
    std::int64_t dx = 0, dy = 0, x = 0, y = 0;
    // Overflow is checked before this line's element begins, though earlier lines may already be
    // in the sink. With origin y 0 and step 1680000, index 2 lands at 3360000.
    if (__builtin_mul_overflow(index, layout.step_x, &dx) || __builtin_mul_overflow(index, layout.step_y, &dy))
      return std::unexpected(fixed(FixedSvgError::TextLineOffsetOverflowed));
    if (__builtin_add_overflow(layout.origin_x, dx, &x) || __builtin_add_overflow(layout.origin_y, dy, &y))
      return std::unexpected(fixed(FixedSvgError::TextLinePositionOverflowed));
    SVG_TRY(count_svg_element(sink));
    SVG_TRY(write_svg_text(sink, "<text"));
    SVG_TRY(write_svg_attribute(sink, "x", format_integer(x)));
    SVG_TRY(write_svg_attribute(sink, "y", format_integer(y)));
    SVG_TRY(write_svg_attribute(sink, "font-size", format_integer(text.size_y_nm)));
    if (!family.empty()) SVG_TRY(write_svg_attribute(sink, "font-family", family));
    if (text.bold) SVG_TRY(write_svg_attribute(sink, "font-weight", "bold"));
    if (text.italic) SVG_TRY(write_svg_attribute(sink, "font-style", "italic"));
    SVG_TRY(write_svg_attribute(sink, "text-anchor", text_anchor(text.h_align)));
    SVG_TRY(write_svg_attribute(sink, "dominant-baseline", dominant_baseline(text.v_align)));
    SVG_TRY(fill_attributes());
    // Each line turns about its own x and y, which the layout has already moved along the rotated
    // step.
    if (text.orient_deg != 0 || std::isnan(text.orient_deg)) {
      std::string t = "rotate(" + format_float(-text.orient_deg) + " " + format_integer(x) + " " +
                      format_integer(y) + ")";
      SVG_TRY(write_svg_attribute(sink, "transform", t));
    }
    SVG_TRY(write_svg_text(sink, ">"));
    SVG_TRY(write_escaped_xml(sink, line));
    return write_svg_text(sink, "</text>\n");
  };
  if (!split) return write_line(0, text.text);
  // An empty line is skipped but keeps its index, so the next line keeps
  // its place.
  const std::string_view t = text.text;
  std::uint64_t index = 0;
  std::size_t start = 0;
  // For "a\n\nb", "a" is written at index 0, the break at position 2 only raises the index to 2,
  // and "b" is written there.
  while (true) {
    if (start < t.size() && t[start] == '\n') {  // an empty line, found without a search
      ++index;
      ++start;
      continue;
    }
    const std::size_t at = t.find('\n', start);
    const std::size_t end = at == std::string_view::npos ? t.size() : at;
    // Empty only after a trailing line break, where start equals the text's size; nothing is
    // written then.
    if (end > start) SVG_TRY(write_line(index, t.substr(start, end - start)));
    if (at == std::string_view::npos) break;
    ++index;
    start = at + 1;
  }
  return {};
}

}  // namespace sarvel::svg
