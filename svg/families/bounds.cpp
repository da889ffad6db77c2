// The extent of each render operation kind (arcs by their ends and the axis extremes they
// sweep, pads rotated about their centre), placements, and the symbol and footprint walks.
#include "svg/families/bounds.h"

#include <cmath>
#include <memory_resource>
#include <vector>

#include "svg/drawing/angles.h"
#include "svg/drawing/emit.h"
#include "svg/drawing/normalize.h"
#include "svg/drawing/roles.h"
#include "svg/drawing/style.h"
#include "svg/families/block_walk.h"

namespace sarvel::svg {
namespace {

// Half away from zero, saturated to the 64-bit range, NaN as 0.
double round_nm(double v) {
  // NaN has to leave first: it fails both range tests below, and converting it to an integer is
  // undefined.
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  // The literal has no exact double and becomes 2^63, so >= catches the first value that no longer
  // fits; INT64_MAX cast back is 2^63 as well.
  if (r >= 9223372036854775807.0) return static_cast<double>(INT64_MAX);
  if (r <= -9223372036854775808.0) return static_cast<double>(INT64_MIN);
  // The trip through the integer turns a negative zero into plain zero: -0.4 rounds to -0.0 and
  // returns as 0.
  return static_cast<double>(static_cast<std::int64_t>(r));
}

// Exact up to 2^53 in magnitude; a larger coordinate goes to a nearby double.
double dbl(std::int64_t v) { return static_cast<double>(v); }

// Sends points through the placement before they reach the bounds, so callers work in the record's
// own coordinates. The radius is applied after the turn, as an upright square around the placed
// point. Holds references, so it must not outlive either.
struct Adder {
  const PlacementTransform& placement;
  VisibleBounds& bounds;
  void add(double x, double y, double r) { extend_bounds(bounds, transform_point(placement, x, y), r); }
  void add(Point p, double r) { add(dbl(p.x), dbl(p.y), r); }
};

// Rotated about the origin by angle (exact at multiples of 90).
PlacedPoint rotate(double x, double y, double angle_deg) { return transform_point({0, 0, angle_deg}, x, y); }

// Finds the circle through the three points, then adds the two ends and those axis extremes that
// the arc passes. For (10,0), (0,10), (-10,0), d is 400, the centre (0,0) and the radius 10; the
// sweep is half a turn, so the extremes at 0, 90 and 180 degrees count and 270 does not, giving x
// from -10 to 10 and y from 0 to 10 before the width.
void accumulate_arc(Adder& add, Point s, Point m, Point e, double w) {
  const double x0 = dbl(s.x), y0 = dbl(s.y), x1 = dbl(m.x), y1 = dbl(m.y), x2 = dbl(e.x), y2 = dbl(e.y);
  const double d = 2 * ((y0 - y1) * x2 + ((y2 - y0) * x1 + (y1 - y2) * x0));
  // d is four times the signed area of the triangle, so zero means points in a line or coinciding:
  // no circle exists and the divisions below would fail. The arc is then measured by its ends
  // alone.
  if (d == 0) {
    add.add(s, w);
    add.add(e, w);
    return;
  }
  const double a0 = y0 * y0 + x0 * x0, a1 = y1 * y1 + x1 * x1, a2 = y2 * y2 + x2 * x2;
  const double ux = ((y0 - y1) * a2 + (a1 * (y2 - y0) + a0 * (y1 - y2))) / d;
  const double uy = ((x1 - x0) * a2 + (a1 * (x0 - x2) + a0 * (x2 - x1))) / d;
  const double radius = std::hypot(x0 - ux, y0 - uy);
  const double t0 = std::atan2(y0 - uy, x0 - ux), t1 = std::atan2(y1 - uy, x1 - ux), t2 = std::atan2(y2 - uy, x2 - ux);
  const double d1 = wrap_radians(t1 - t0), d2 = wrap_radians(t2 - t0);
  add.add(s, w);
  add.add(e, w);
  // Meeting the middle point before the end while angles grow tells the direction. With start 0,
  // middle 270 and end 180 degrees, 270 > 180, so the arc runs through falling angles and its
  // sweep is measured from end to start, here 180.
  const bool increasing = d1 <= d2;
  const double sweep = increasing ? d2 : wrap_radians(t0 - t2);
  const double rot = add.placement.angle_deg * kDegToRad;
  constexpr double kTolerance = 3.552713678800501e-15;
  for (double base : {0.0, kHalfPi, kPi, 3 * kHalfPi}) {
    // The extremes are wanted along the axes after placement, while t0 and the sweep are in the
    // arc's own frame, so the placement angle is taken off first.
    const double phi = base - rot;
    const double t = increasing ? wrap_radians(phi - t0) : wrap_radians(t0 - phi);
    // The tolerance keeps an extreme that falls on the arc's far end from being lost to rounding.
    if (t <= sweep + kTolerance) add.add(ux + radius * std::cos(phi), uy + radius * std::sin(phi), w);
  }
}

// Points are relative to the pad's centre: they turn about zero by the negated angle, move to the
// centre and are rounded to whole units, all before the placement is applied. Rounding after
// placement would give other values.
void accumulate_pad_polygon(Adder& add, Point center, double angle_deg, std::span<const Point> points, double w) {
  const double e = wrap_degrees(-angle_deg);
  for (const Point& p : points) {
    const PlacedPoint r = rotate(dbl(p.x), dbl(p.y), e);
    add.add(round_nm(r.x + dbl(center.x)), round_nm(r.y + dbl(center.y)), w);
  }
}

// Half the resolved stroke width, so 150000 gives 75000. With a width of zero a filled shape adds
// nothing, while an unfilled one still reaches 76200 to each side.
SvgResult<double> half_width(const StyleInput& input, OperationKind kind, const SvgContext& context,
                             const OperationScope& scope) {
  auto style = resolve_operation_style(input, kind, context, scope);
  if (!style) return std::unexpected(std::move(style.error()));
  if (style->width != 0) return dbl(style->width) / 2;
  return style->filled ? 0.0 : 76200.0;
}

// The pad's own layers win, and the record's list serves only when the pad has none. The style is
// a black fill without a width set here.
StyleInput pad_input(LayerNames layers, const OperationScope& scope) {
  StyleInput input;
  input.layers = layers.empty() ? scope.record_layers : layers;
  input.layer = scope.record_layer;
  input.fill_color = "#000000FF";
  input.filled = true;
  return input;
}

}  // namespace

// Turns first and moves second; the other order would swing the origin itself around. The angle is
// wrapped beforehand because rotate_wrapped_degrees takes wrapped input.
PlacedPoint transform_point(const PlacementTransform& placement, double x, double y) {
  const RotatedPoint p = rotate_wrapped_degrees(x, y, wrap_degrees(placement.angle_deg));
  return {p.x + placement.origin_x, p.y + placement.origin_y};
}

void extend_bounds(VisibleBounds& b, PlacedPoint p, double r) {
  const double x0 = p.x - r, y0 = p.y - r, x1 = p.x + r, y1 = p.y + r;
  // The first point sets the box outright, as comparing it with the starting values could pull in
  // a place where nothing is drawn. Point (100,50) with radius 5 gives 95, 45, 105, 55.
  if (!b.has_geometry) {
    b.min_x = x0, b.min_y = y0, b.max_x = x1, b.max_y = y1;
    b.has_geometry = true;
    return;
  }
  // fmin and fmax take the other side of a NaN.
  b.min_x = std::fmin(b.min_x, x0);
  b.min_y = std::fmin(b.min_y, y0);
  b.max_x = std::fmax(b.max_x, x1);
  b.max_y = std::fmax(b.max_y, y1);
}

SvgStatus accumulate_operation_bounds(const RenderOperation& operation, const OperationScope& scope,
                                      const SvgContext& context, const PlacementTransform& placement,
                                      VisibleBounds& bounds) {
  const RenderOperation& op = unwrap_metadata(operation);
  // A hidden operation succeeds and leaves the bounds untouched, so it cannot enlarge the
  // viewport.
  if (!is_operation_visible(op, context, scope)) return {};
  Adder add{placement, bounds};
  double w = 0;
  // Operations without a style keep w at 0 here; the pad branches work out theirs from their own
  // layers.
  if (const OperationStyle* style = operation_style(op)) {
    auto hw = half_width(style_input_of(*style, scope), operation_kind(op), context, scope);
    if (!hw) return std::unexpected(std::move(hw.error()));
    w = *hw;
  }
  return std::visit(
      [&](const auto& v) -> SvgStatus {
        using T = std::decay_t<decltype(v)>;
        // Sets the shared w, so a pad branch must call it before adding points.
        auto pad_w = [&](LayerNames layers) -> SvgStatus {
          auto hw = half_width(pad_input(layers, scope), operation_kind(op), context, scope);
          if (!hw) return std::unexpected(std::move(hw.error()));
          w = *hw;
          return {};
        };
        if constexpr (std::is_same_v<T, render::Line>) {
          add.add(v.start, w);
          add.add(v.end, w);
        } else if constexpr (std::is_same_v<T, render::Arc>) {
          accumulate_arc(add, v.start, v.mid, v.end, w);
        } else if constexpr (std::is_same_v<T, render::Circle>) {
          SVG_TRY(require_nonnegative_field(v.diameter_nm, "diameter_nm"));
          // One point with a large radius covers the circle at any placement angle: diameter 600
          // and half width 50 reach 350 to each side. A negative diameter, refused above, would
          // turn the box inside out.
          add.add(v.center, dbl(v.diameter_nm) / 2 + w);
        } else if constexpr (std::is_same_v<T, render::Rect>) {
          // Two opposite corners would not do, since a turned placement can make any of the four
          // the outermost.
          add.add(dbl(v.x1), dbl(v.y1), w);
          add.add(dbl(v.x1), dbl(v.y2), w);
          add.add(dbl(v.x2), dbl(v.y2), w);
          add.add(dbl(v.x2), dbl(v.y1), w);
        } else if constexpr (std::is_same_v<T, render::Poly>) {
          for (const Point& p : v.points) add.add(p, w);
        } else if constexpr (std::is_same_v<T, render::Bezier>) {
          // A Bezier curve stays within the hull of its four points, so the box may be too large
          // but does not cut the curve.
          for (const Point& p : {v.start, v.ctrl1, v.ctrl2, v.end}) add.add(p, w);
        } else if constexpr (std::is_same_v<T, render::Text>) {
          bool any = false;
          for (const auto& polygon : v.cache_polygons)
            for (const auto& contour : polygon)
              for (const Point& p : contour) add.add(p, 0), any = true;
          for (const auto& polygon : v.glyph_polygons)
            for (const Point& p : polygon) add.add(p, 0), any = true;
          // Text without a single outline point adds no geometry and raises this flag instead;
          // empty contours count as none.
          if (!any) bounds.text_bounds_unknown = true;
        } else if constexpr (std::is_same_v<T, render::Image>) {
          SVG_TRY(require_nonnegative_field(v.width_nm, "width_nm"));
          SVG_TRY(require_nonnegative_field(v.height_nm, "height_nm"));
          const double x = dbl(v.position.x), y = dbl(v.position.y);
          // Edges are rounded one by one: width 5 centred on 10 runs from 7.5 to 12.5 and becomes
          // 8 to 13.
          const double l = round_nm(x - dbl(v.width_nm) / 2), r = round_nm(x + dbl(v.width_nm) / 2);
          const double t = round_nm(y - dbl(v.height_nm) / 2), b = round_nm(y + dbl(v.height_nm) / 2);
          add.add(l, t, 0);
          add.add(r, t, 0);
          add.add(r, b, 0);
          add.add(l, b, 0);
        } else if constexpr (std::is_same_v<T, render::PadCircle>) {
          SVG_TRY(pad_w(v.layers));
          SVG_TRY(require_nonnegative_field(v.diameter_nm, "diameter_nm"));
          add.add(v.center, dbl(v.diameter_nm) / 2 + w);
        } else if constexpr (std::is_same_v<T, render::PadOval>) {
          auto line = oval_centerline(v.center, v.size_x_nm, v.size_y_nm);
          if (!line) return std::unexpected(std::move(line.error()));
          // Without a centreline the oval is measured as a circle with size_x as its diameter, and
          // the visitor ends here.
          if (!*line) {
            SVG_TRY(pad_w(v.layers));
            add.add(v.center, dbl(v.size_x_nm) / 2 + w);
            return {};
          }
          // With a centreline the oval is a thick stroke, so the fill is swapped for a stroke of
          // the line's width, and half of the resolved width becomes the reach around both ends.
          StyleInput input = pad_input(v.layers, scope);
          input.fill_color.reset();
          input.stroke_color = "#000000FF";
          input.width = (*line)->width;
          input.filled = false;
          auto hw = half_width(input, OperationKind::PadOval, context, scope);
          if (!hw) return std::unexpected(std::move(hw.error()));
          const double e = wrap_degrees(-v.orient_deg);
          const double cx = dbl(v.center.x), cy = dbl(v.center.y);
          for (auto [x2, y2] : {std::pair{(*line)->x1, (*line)->y1}, std::pair{(*line)->x2, (*line)->y2}}) {
            // The line's ends come doubled, which keeps half units exact in integers; they are
            // halved, taken relative to the centre, turned and moved back. Unlike rectangle
            // corners they are not rounded.
            const PlacedPoint r = rotate(static_cast<double>(x2) / 2 - cx, static_cast<double>(y2) / 2 - cy, e);
            add.add(r.x + cx, r.y + cy, *hw);
          }
        } else if constexpr (std::is_same_v<T, render::PadRect>) {
          SVG_TRY(pad_w(v.layers));
          SVG_TRY(require_nonnegative_field(v.size_x_nm, "size_x_nm"));
          SVG_TRY(require_nonnegative_field(v.size_y_nm, "size_y_nm"));
          const double hx = dbl(v.size_x_nm) / 2, hy = dbl(v.size_y_nm) / 2;
          const double e = wrap_degrees(-v.orient_deg);
          for (auto [x, y] : {std::pair{-hx, -hy}, std::pair{hx, -hy}, std::pair{hx, hy}, std::pair{-hx, hy}}) {
            const PlacedPoint r = rotate(x, y, e);
            add.add(round_nm(r.x + dbl(v.center.x)), round_nm(r.y + dbl(v.center.y)), w);
          }
        } else if constexpr (std::is_same_v<T, render::PadCustom>) {
          SVG_TRY(pad_w(v.layers));
          for (std::span<const Point> polygon : v.polygons) accumulate_pad_polygon(add, v.center, v.orient_deg, polygon, w);
        } else if constexpr (std::is_same_v<T, render::PadTrapezoid>) {
          SVG_TRY(pad_w(v.layers));
          accumulate_pad_polygon(add, v.center, v.orient_deg, v.corners, w);
        }
        return {};
      },
      op.value);
}

SvgStatus accumulate_block_bounds(std::span<const RenderOperation> operations, const OperationScope& scope,
                                  const SvgContext& context, const PlacementTransform& placement,
                                  VisibleBounds& bounds) {
  BlockSurvey survey;
  survey.bounds = &bounds;
  ScratchArena arena;  // a normalised list makes nothing
  SVG_TRY(survey_block_operations(RecordOperations(operations), scope, context, placement, survey, arena));
  // The survey reports its own failure through the return value above and a failure in measuring
  // through this field, so both have to be looked at.
  return survey.bounds_status;
}

namespace {

// Folds the operations of all records into one box, without a placement and with only the record's
// default role in scope. The callback must return the operations as a pointer into the document,
// since the loop reads them after it returns.
template <class Records, class KindOf>
SvgResult<ResolvedViewport> walk_records(const Records& records, std::string_view code, KindOf&& kind_and_operations,
                                         const ViewportMode& mode, const SvgContext& context) {
  VisibleBounds bounds;
  // Declared outside the loops so that the memory of one normalised operation can serve the next.
  std::pmr::unsynchronized_pool_resource pool;
  for (const auto& record : records) {
    const auto [kind, operations] = kind_and_operations(record);
    OperationScope scope;
    scope.role = record_default_role(code, kind);
    for (const plot::PlotterOperation& operation : *operations) {
      const RenderOperation normalized = normalize_plotter_operation(operation, &pool);
      SVG_TRY(accumulate_operation_bounds(normalized, scope, context, PlacementTransform{}, bounds));
    }
  }
  return compute_viewport(mode, bounds);
}

}  // namespace

SvgResult<ResolvedViewport> compute_symbol_viewport(const SymbolPlotDocumentA0& document, const ViewportMode& mode,
                                                    const SvgContext& context) {
  return walk_records(
      document.records, "SYM",
      [](const SymbolPlotRecord& r) {
        // Records are a variant here, so each alternative must yield the same pair type; the
        // address is taken through a reference and points into the document.
        return std::visit([](const auto& rec) { return std::pair{rec.kind, &rec.operations}; }, r);
      },
      mode, context);
}

SvgResult<ResolvedViewport> compute_footprint_viewport(const FootprintPlotDocumentA0& document,
                                                       const ViewportMode& mode, const SvgContext& context) {
  return walk_records(
      document.records, "MOD", [](const FootprintPlotRecord& r) { return std::pair{r.kind, &r.operations}; }, mode,
      context);
}

}  // namespace sarvel::svg
