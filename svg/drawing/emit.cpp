// One writer per drawing kind, sharing the identity attributes, the three-point arc solve,
// oval centre lines and pad rotation; write_render_operation picks among them.
#include "svg/drawing/emit.h"

#include <cmath>
#include <string>
#include <vector>

#include "svg/drawing/angles.h"
#include "svg/drawing/roles.h"
#include "svg/drawing/style.h"
#include "svg/output/format.h"

namespace sarvel::svg {
namespace {

SvgStatus raw(SvgSink& sink, std::string_view text) { return write_svg_text(sink, text); }

SvgStatus attr_int(SvgSink& sink, std::string_view name, std::int64_t value) {
  return write_svg_attribute(sink, name, format_integer(value));
}

// Takes twice the value to be written, so that half nanometres stay exact integers: 15 stands for
// 7.5. The 128-bit type leaves room for doubling any 64-bit coordinate.
SvgStatus attr_half(SvgSink& sink, std::string_view name, __int128 doubled) {
  return write_svg_attribute(sink, name, format_half_value(doubled));
}

void append_int(std::string& out, std::int64_t value) { out += format_integer(value); }

// Subtracts as unsigned because the signed difference may not fit: the lowest and highest int64
// values are 2^64 - 1 apart. For 3 and -4 the wrapped subtraction gives 7.
std::uint64_t magnitude_difference(std::int64_t a, std::int64_t b) {
  return a >= b ? static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b)
                : static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
}

// Holds only views and a pointer into the operation, which must outlive it.
struct Identity {
  std::optional<std::string_view> label, data_uuid, data_ref, object_id;
  const AttributeList* extra = nullptr;
};

// Suppressing drops the label's registration as well as the data attributes, leaving a bare group.
SvgStatus write_identity(SvgSink& sink, const Identity& id, bool suppress) {
  if (suppress) return {};
  // An empty label is still passed on, unlike the data attributes below, which are left out when
  // empty.
  if (id.label) SVG_TRY(register_svg_id(sink, *id.label));
  auto optional_attr = [&](std::string_view name, std::optional<std::string_view> v) -> SvgStatus {
    if (v && !v->empty()) return write_svg_attribute(sink, name, *v);
    return {};
  };
  SVG_TRY(optional_attr("data-uuid", id.data_uuid));
  SVG_TRY(optional_attr("data-ref", id.data_ref));
  SVG_TRY(optional_attr("data-object-id", id.object_id));
  if (id.extra) {
    // Declared outside the loop so that its storage is reused. A key "net" becomes data-net, and
    // pairs with an empty value are skipped.
    std::string name;
    for (const auto& [key, value] : *id.extra) {
      if (value.empty()) continue;
      name = "data-";
      name += key;
      SVG_TRY(write_svg_attribute(sink, name, value));
    }
  }
  return {};
}

// The pad's own layers replace those of the record for the style lookup; an empty list keeps the
// record's. The caller's scope is copied, not changed, so the next operation still sees the
// record's layers.
OperationScope pad_scope_of(const OperationScope& scope, LayerNames layers) {
  OperationScope pad = scope;
  if (!layers.empty()) pad.record_layers = layers;
  return pad;
}

SvgStatus write_line(SvgSink& sink, const render::Line& op, const SvgContext& c, const OperationScope& s) {
  // The element is counted before its first byte, here and in the other writers, so that a refused
  // count leaves no half-written tag.
  SVG_TRY(count_svg_element(sink));
  SVG_TRY(raw(sink, "<line"));
  SVG_TRY(write_line_coordinates(sink, op.start.x, op.start.y, op.end.x, op.end.y));
  SVG_TRY(write_operation_style(sink, op.style, OperationKind::Line, c, s));
  return raw(sink, "/>\n");
}

SvgStatus write_arc(SvgSink& sink, const render::Arc& op, const SvgContext& c, const OperationScope& s) {
  SVG_TRY(count_svg_element(sink));
  const auto arc = solve_three_point_arc(op.start, op.mid, op.end);
  // Three points on one line, such as (0,0), (5,0), (10,0), have no circle. The arc becomes the
  // straight line from start to end and the middle point is dropped.
  if (!arc) {
    SVG_TRY(raw(sink, "<line"));
    SVG_TRY(write_line_coordinates(sink, op.start.x, op.start.y, op.end.x, op.end.y));
  } else {
    // The whole path is built first and sent as one write. The end points stay exact integers;
    // only the radius is a float. The radius appears twice, as x and y radius, and the 0 after it
    // is the axis rotation, which has no effect when both are equal.
    std::string d = "<path d=\"M ";
    append_int(d, op.start.x);
    d += ' ';
    append_int(d, op.start.y);
    d += " A ";
    const std::string r = format_float(arc->radius);
    d += r;
    d += ' ';
    d += r;
    d += " 0 ";
    d += arc->large_arc ? '1' : '0';
    d += ' ';
    d += arc->sweep ? '1' : '0';
    d += ' ';
    append_int(d, op.end.x);
    d += ' ';
    append_int(d, op.end.y);
    d += '"';
    SVG_TRY(raw(sink, d));
  }
  SVG_TRY(write_operation_style(sink, op.style, OperationKind::Arc, c, s));
  return raw(sink, "/>\n");
}

// The "<circle" element up to its style: a circle and a round pad share it.
template <class Op>
SvgStatus open_circle(SvgSink& sink, const Op& op) {
  // Tested before the element is counted, so a negative diameter fails with nothing counted or
  // written.
  SVG_TRY(require_nonnegative_field(op.diameter_nm, "diameter_nm"));
  SVG_TRY(count_svg_element(sink));
  SVG_TRY(raw(sink, "<circle"));
  SVG_TRY(attr_int(sink, "cx", op.center.x));
  SVG_TRY(attr_int(sink, "cy", op.center.y));
  // The diameter is the doubled radius, so it can be passed unchanged.
  SVG_TRY(attr_half(sink, "r", op.diameter_nm));
  return {};
}

SvgStatus write_circle(SvgSink& sink, const render::Circle& op, const SvgContext& c, const OperationScope& s) {
  SVG_TRY(open_circle(sink, op));
  SVG_TRY(write_operation_style(sink, op.style, OperationKind::Circle, c, s));
  return raw(sink, "/>\n");
}

SvgStatus write_rect(SvgSink& sink, const render::Rect& op, const SvgContext& c, const OperationScope& s) {
  SVG_TRY(count_svg_element(sink));
  SVG_TRY(raw(sink, "<rect"));
  // The two corners may come in any order. With x1 = 30 and x2 = 10 the rectangle starts at 10 and
  // is 20 wide.
  SVG_TRY(attr_int(sink, "x", std::min(op.x1, op.x2)));
  SVG_TRY(attr_int(sink, "y", std::min(op.y1, op.y2)));
  SVG_TRY(write_svg_attribute(sink, "width", format_unsigned(magnitude_difference(op.x2, op.x1))));
  SVG_TRY(write_svg_attribute(sink, "height", format_unsigned(magnitude_difference(op.y2, op.y1))));
  // A zero or negative radius just leaves square corners here, while write_pad_rect reports a
  // negative one as an error.
  if (op.corner_radius_nm > 0) {
    SVG_TRY(attr_int(sink, "rx", op.corner_radius_nm));
    SVG_TRY(attr_int(sink, "ry", op.corner_radius_nm));
  }
  SVG_TRY(write_operation_style(sink, op.style, OperationKind::Rect, c, s));
  return raw(sink, "/>\n");
}

SvgStatus write_poly(SvgSink& sink, const render::Poly& op, const SvgContext& c, const OperationScope& s) {
  // Filled outlines and closed ones become a polygon, others an open polyline. The empty test must
  // stand before front() and back(), which need at least one point. A single point equals itself
  // and so gives a polygon, while an unfilled (0,0), (1,0), (1,1) gives a polyline.
  const bool polygon = op.style.filled || op.points.empty() || op.points.front() == op.points.back();
  SVG_TRY(count_svg_element(sink));
  SVG_TRY(raw(sink, polygon ? "<polygon points=\"" : "<polyline points=\""));
  SVG_TRY(write_points_attribute(sink, op.points));
  SVG_TRY(raw(sink, "\""));
  SVG_TRY(write_operation_style(sink, op.style, OperationKind::Poly, c, s));
  return raw(sink, "/>\n");
}

SvgStatus write_bezier(SvgSink& sink, const render::Bezier& op, const SvgContext& c, const OperationScope& s) {
  SVG_TRY(count_svg_element(sink));
  std::string d = "<path d=\"M ";
  // Appends to d by reference, so the calls below must keep the order of the path: "M 0 0 C 1 2, 3
  // 4, 5 6" for start, both control points and end.
  auto point = [&](Point p) {
    append_int(d, p.x);
    d += ' ';
    append_int(d, p.y);
  };
  point(op.start);
  d += " C ";
  point(op.ctrl1);
  d += ", ";
  point(op.ctrl2);
  d += ", ";
  point(op.end);
  d += '"';
  SVG_TRY(raw(sink, d));
  SVG_TRY(write_operation_style(sink, op.style, OperationKind::Bezier, c, s));
  return raw(sink, "/>\n");
}

// The comparison is exact, so "JPG" in capitals, an empty name and any unknown format all come out
// as image/png.
std::string_view image_media_type(std::string_view format) {
  if (format == "jpg" || format == "jpeg") return "image/jpeg";
  if (format == "bmp") return "image/bmp";
  return "image/png";
}

SvgStatus write_image(SvgSink& sink, const render::Image& op, const SvgContext& c) {
  SVG_TRY(require_nonnegative_field(op.width_nm, "width_nm"));
  SVG_TRY(require_nonnegative_field(op.height_nm, "height_nm"));
  SVG_TRY(count_svg_element(sink));
  SVG_TRY(raw(sink, "<image"));
  // The position is the centre of the image, and the corner is computed doubled: centre 10 and
  // width 5 give 2 * 10 - 5 = 15, that is 7.5. Starting from __int128 keeps the whole expression
  // in 128 bits.
  SVG_TRY(attr_half(sink, "x", __int128{2} * op.position.x - op.width_nm));
  SVG_TRY(attr_half(sink, "y", __int128{2} * op.position.y - op.height_nm));
  SVG_TRY(attr_int(sink, "width", op.width_nm));
  SVG_TRY(attr_int(sink, "height", op.height_nm));
  // Stretches the picture to exactly the given width and height, whatever its own proportions.
  SVG_TRY(write_svg_attribute(sink, "preserveAspectRatio", "none"));
  // Entries are applied from general to specific: context defaults, then the semantic role, then
  // the operation kind. No scope is passed in, so layer styles play no part here, and only the
  // opacity of the result is used.
  ResolvedStyle style;
  apply_context_default_style(style, c);
  if (const SvgStyleOverride* e = find_semantic_style(c, SemanticRole::Image)) merge_style_entry(style, *e);
  if (const SvgStyleOverride* e = find_operation_style(c, OperationKind::Image)) merge_style_entry(style, *e);
  if (style.opacity < 1) SVG_TRY(write_svg_attribute(sink, "opacity", format_float(style.opacity)));
  // The attribute is opened by hand and closed in the last write, so the image data can go to the
  // sink without first being joined into one large string.
  SVG_TRY(raw(sink, " href=\"data:"));
  SVG_TRY(raw(sink, image_media_type(op.image_format)));
  SVG_TRY(raw(sink, ";base64,"));
  SVG_TRY(write_escaped_xml(sink, op.image_data_b64));
  return raw(sink, "\"/>\n");
}

SvgStatus write_pad_circle(SvgSink& sink, const render::PadCircle& op, const SvgContext& c, const OperationScope& s) {
  SVG_TRY(open_circle(sink, op));
  SVG_TRY(write_filled_style(sink, OperationKind::PadCircle, c, pad_scope_of(s, op.layers)));
  return raw(sink, "/>\n");
}

SvgStatus write_pad_oval(SvgSink& sink, const render::PadOval& op, const SvgContext& c, const OperationScope& s) {
  // Solved first because it also checks both sizes, so a negative size fails before anything is
  // counted or written.
  auto line = oval_centerline(op.center, op.size_x_nm, op.size_y_nm);
  if (!line) return std::unexpected(std::move(line.error()));
  const OperationScope pad = pad_scope_of(s, op.layers);
  SVG_TRY(count_svg_element(sink));
  // The result holds an optional: an empty one means equal sizes. The pad is then a circle, which
  // looks the same at any angle, so no rotation is written.
  if (!*line) {
    SVG_TRY(raw(sink, "<circle"));
    SVG_TRY(attr_int(sink, "cx", op.center.x));
    SVG_TRY(attr_int(sink, "cy", op.center.y));
    SVG_TRY(attr_half(sink, "r", op.size_x_nm));
    SVG_TRY(write_filled_style(sink, OperationKind::PadOval, c, pad));
    return raw(sink, "/>\n");
  }
  const OvalCenterline& l = **line;
  SVG_TRY(raw(sink, "<line"));
  SVG_TRY(attr_half(sink, "x1", l.x1));
  SVG_TRY(attr_half(sink, "y1", l.y1));
  SVG_TRY(attr_half(sink, "x2", l.x2));
  SVG_TRY(attr_half(sink, "y2", l.y2));
  SVG_TRY(write_rotation_transform(sink, op.center, op.orient_deg));
  // Without overrides the plain black stroke is written directly and the style lookup is skipped.
  // A change to the stroke here needs its match in the StyleInput below.
  if (!context_has_overrides(c)) {
    SVG_TRY(write_svg_attribute(sink, "fill", "none"));
    SVG_TRY(write_svg_attribute(sink, "stroke", "#000000"));
    SVG_TRY(attr_int(sink, "stroke-width", l.width));
    SVG_TRY(write_svg_attribute(sink, "stroke-linecap", "round"));
    SVG_TRY(write_svg_attribute(sink, "stroke-linejoin", "round"));
  } else {
    StyleInput input;
    // The layers come from the pad scope, so layer styles follow the pad's own layers where it
    // names any.
    input.layers = pad.record_layers;
    input.layer = pad.record_layer;
    input.stroke_color = "#000000FF";
    input.width = l.width;
    SVG_TRY(write_stroke_and_fill(sink, input, OperationKind::PadOval, c, pad));
  }
  return raw(sink, "/>\n");
}

SvgStatus write_pad_rect(SvgSink& sink, const render::PadRect& op, const SvgContext& c, const OperationScope& s) {
  SVG_TRY(require_nonnegative_field(op.size_x_nm, "size_x_nm"));
  SVG_TRY(require_nonnegative_field(op.size_y_nm, "size_y_nm"));
  // The radius is optional, and its presence, not its value, makes the pad a round rectangle: a
  // radius of 0 still writes rx and ry and is styled as PadRoundRect.
  if (op.corner_radius_nm) SVG_TRY(require_nonnegative_field(*op.corner_radius_nm, "corner_radius_nm"));
  SVG_TRY(count_svg_element(sink));
  SVG_TRY(raw(sink, "<rect"));
  SVG_TRY(attr_half(sink, "x", __int128{2} * op.center.x - op.size_x_nm));
  SVG_TRY(attr_half(sink, "y", __int128{2} * op.center.y - op.size_y_nm));
  SVG_TRY(attr_int(sink, "width", op.size_x_nm));
  SVG_TRY(attr_int(sink, "height", op.size_y_nm));
  if (op.corner_radius_nm) {
    SVG_TRY(attr_int(sink, "rx", *op.corner_radius_nm));
    SVG_TRY(attr_int(sink, "ry", *op.corner_radius_nm));
  }
  SVG_TRY(write_rotation_transform(sink, op.center, op.orient_deg));
  SVG_TRY(write_filled_style(sink, op.corner_radius_nm ? OperationKind::PadRoundRect : OperationKind::PadRect, c,
                             pad_scope_of(s, op.layers)));
  return raw(sink, "/>\n");
}

SvgStatus write_metadata_group(SvgSink& sink, const render::MetadataGroup& op, const SvgContext& c,
                               const OperationScope& s, BlockDepthCounter& counter) {
  SVG_TRY(count_svg_element(sink));
  // This group opens and closes within one call, so it does not touch the block depth counter; the
  // counter is only passed on to the inner operation.
  SVG_TRY(raw(sink, "<g"));
  Identity id{op.label, op.data_uuid, std::nullopt, op.object_id, &op.attributes};
  if (op.data_ref) id.data_ref = std::string_view(*op.data_ref);
  SVG_TRY(write_identity(sink, id, c.suppress_group_metadata));
  SVG_TRY(raw(sink, ">\n"));
  // Goes back through the dispatcher, so the wrapped operation gets its own visibility test and
  // its own element count.
  SVG_TRY(write_render_operation(*op.inner, sink, c, s, counter));
  return raw(sink, "</g>\n");
}

}  // namespace

// Finds the circle through the three points, then which way round it passes mid. For (10,0),
// (0,10), (-10,0) d is 400, the centre (0,0) and the radius 10. Mid lies at a quarter turn and end
// at a half turn, so sweep is set and large_arc is not.
std::optional<ArcSolution> solve_three_point_arc(Point start, Point mid, Point end) {
  const double x1 = static_cast<double>(start.x), y1 = static_cast<double>(start.y);
  const double x2 = static_cast<double>(mid.x), y2 = static_cast<double>(mid.y);
  const double x3 = static_cast<double>(end.x), y3 = static_cast<double>(end.y);
  // Four times the signed area of the triangle: zero when the points lie on one line or two of
  // them coincide. It is the divisor for both centre coordinates, so the test below must come
  // first.
  const double d = 2 * ((y1 - y2) * x3 + ((y3 - y1) * x2 + (y2 - y3) * x1));
  if (std::fabs(d) < 2.220446049250313e-16) return std::nullopt;
  const double s1 = x1 * x1 + y1 * y1, s2 = x2 * x2 + y2 * y2, s3 = x3 * x3 + y3 * y3;
  const double cx = ((y1 - y2) * s3 + (s2 * (y3 - y1) + s1 * (y2 - y3))) / d;
  const double cy = ((x2 - x1) * s3 + (s2 * (x1 - x3) + s1 * (x3 - x2))) / d;
  const double r = std::sqrt((x1 - cx) * (x1 - cx) + (y1 - cy) * (y1 - cy));
  const double a1 = std::atan2(y1 - cy, x1 - cx), a2 = std::atan2(y2 - cy, x2 - cx), a3 = std::atan2(y3 - cy, x3 - cx);
  // The turns from start to mid and from start to end, both measured towards growing angles so
  // that they can be compared.
  const double m = wrap_radians(a2 - a1), e = wrap_radians(a3 - a1);
  ArcSolution out;
  out.radius = r;
  double swept = 0;
  // If mid comes no later than end, growing angles pass through it, which is what SVG's sweep flag
  // of 1 means. Otherwise the arc runs the other way, and its length is the turn from end back to
  // start.
  if (e >= m) {
    out.sweep = true;
    swept = e;
  } else {
    swept = wrap_radians(a1 - a3);
  }
  // Strictly greater, so an exact half circle counts as the small arc.
  out.large_arc = swept > kPi;
  return out;
}

SvgStatus write_line_coordinates(SvgSink& sink, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  SVG_TRY(attr_int(sink, "x1", x1));
  SVG_TRY(attr_int(sink, "y1", y1));
  SVG_TRY(attr_int(sink, "x2", x2));
  return attr_int(sink, "y2", y2);
}

// The text goes out in pieces of a little over 4 KiB, so that a long
// list's attribute is never held whole beside the output while the writes
// stay few. Each piece is one write, which tests the render work budget
// before the byte budget: a list that passes both reports "SVG render work
// exceeds the configured limit" when both fall in one piece, and "SVG bytes
// exceed the configured limit" when the byte budget falls in an earlier
// piece. The piece size thus shows in answers.
SvgStatus write_points_attribute(SvgSink& sink, std::span<const Point> points) {
  // Writes only the list, such as "0,0 10,5"; the caller writes the attribute name and both
  // quotes.
  std::string text;
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The space goes in front of each point but the first, so a piece that starts mid-list begins
    // with its own separator and the pieces join correctly.
    if (i) text += ' ';
    append_int(text, points[i].x);
    text += ',';
    append_int(text, points[i].y);
    if (text.size() >= 4096) {
      SVG_TRY(raw(sink, text));
      text.clear();
    }
  }
  // Sends what is left, which may be empty text when the list is empty or its last point just
  // filled a piece.
  return raw(sink, text);
}

// Leaves the group open: the closing tag is written by the EndBlock branch of
// write_render_operation, which also takes the depth back down.
SvgStatus open_block_group(const RenderOperation& operation, SvgSink& sink, bool suppress_metadata,
                           BlockDepthCounter& counter) {
  const auto* block = std::get_if<render::StartBlock>(&operation.value);
  if (!block) return std::unexpected(unbalanced_block_error("expected StartBlock operation"));
  // Comes before the element count and the tag, so a refused depth writes nothing.
  SVG_TRY(counter.open());
  SVG_TRY(count_svg_element(sink));
  SVG_TRY(raw(sink, "<g"));
  const Identity id{block->label, block->data_uuid, std::string_view(block->data_ref), block->object_id,
                    &block->extra_attrs};
  SVG_TRY(write_identity(sink, id, suppress_metadata));
  return raw(sink, ">\n");
}

// Coordinates are returned doubled, the width is not. For centre (100,50) and size 30 by 10, d is
// 20 and the line runs from x 180 to 220 at y 100, which means 90 to 110 at 50, with width 10.
SvgResult<std::optional<OvalCenterline>> oval_centerline(Point center, std::int64_t sx, std::int64_t sy) {
  SVG_TRY(require_nonnegative_field(sx, "size_x_nm"));
  SVG_TRY(require_nonnegative_field(sy, "size_y_nm"));
  if (sx == sy) return std::optional<OvalCenterline>{};
  const __int128 cx2 = __int128{2} * center.x, cy2 = __int128{2} * center.y;
  OvalCenterline l;
  if (sx > sy) {
    // Half the line's length is (sx - sy) / 2, so in doubled units it is the plain difference and
    // nothing is rounded.
    const __int128 d = __int128{sx} - sy;
    l = {cx2 - d, cy2, cx2 + d, cy2, sy};
  } else {
    const __int128 d = __int128{sy} - sx;
    l = {cx2, cy2 - d, cx2, cy2 + d, sx};
  }
  return std::optional<OvalCenterline>{l};
}

SvgStatus write_rotation_transform(SvgSink& sink, Point center, double angle_deg) {
  // An angle of exactly zero needs no attribute; a full turn such as 360 is still written.
  if (angle_deg == 0) return {};
  // The sign is turned because a positive SVG rotation is clockwise on screen, with y pointing
  // down. The centre is given as the pivot, so the shape turns in place.
  std::string t = "rotate(" + format_float(-angle_deg) + " ";
  append_int(t, center.x);
  t += ' ';
  append_int(t, center.y);
  t += ')';
  return write_svg_attribute(sink, "transform", t);
}

SvgStatus write_transformed_polygon(SvgSink& sink, Point center, double angle_deg, std::span<const Point> points,
                                    OperationKind kind, const SvgContext& context, const OperationScope& pad_scope) {
  SVG_TRY(count_svg_element(sink));
  SVG_TRY(raw(sink, "<polygon points=\""));
  SVG_TRY(write_points_attribute(sink, points));
  SVG_TRY(raw(sink, "\""));
  // The points are relative to the pad's centre. SVG applies the rightmost transform first, so the
  // outline is turned about its own origin and then moved into place; the other order would swing
  // it around the drawing's origin. The translation is needed even at angle zero.
  std::string t = "translate(";
  append_int(t, center.x);
  t += ' ';
  append_int(t, center.y);
  t += ") rotate(" + format_float(-angle_deg) + ")";
  SVG_TRY(write_svg_attribute(sink, "transform", t));
  SVG_TRY(write_filled_style(sink, kind, context, pad_scope));
  return raw(sink, "/>\n");
}

SvgStatus write_render_operation(const RenderOperation& operation, SvgSink& sink, const SvgContext& context,
                                 const OperationScope& scope, BlockDepthCounter& counter) {
  // A hidden operation succeeds without writing. This holds for blocks too, and skips the counter
  // with them, so the visibility rule has to treat a StartBlock and its EndBlock alike to keep the
  // groups balanced.
  if (!is_operation_visible(operation, context, scope)) return {};
  return std::visit(
      [&](const auto& op) -> SvgStatus {
        using T = std::decay_t<decltype(op)>;
        if constexpr (std::is_same_v<T, render::MetadataGroup>) {
          return write_metadata_group(sink, op, context, scope, counter);
        } else if constexpr (std::is_same_v<T, render::Line>) {
          return write_line(sink, op, context, scope);
        } else if constexpr (std::is_same_v<T, render::Arc>) {
          return write_arc(sink, op, context, scope);
        } else if constexpr (std::is_same_v<T, render::Circle>) {
          return write_circle(sink, op, context, scope);
        } else if constexpr (std::is_same_v<T, render::Rect>) {
          return write_rect(sink, op, context, scope);
        } else if constexpr (std::is_same_v<T, render::Poly>) {
          return write_poly(sink, op, context, scope);
        } else if constexpr (std::is_same_v<T, render::Bezier>) {
          return write_bezier(sink, op, context, scope);
        } else if constexpr (std::is_same_v<T, render::Text>) {
          return write_text_operation(sink, op, context, scope);
        } else if constexpr (std::is_same_v<T, render::Image>) {
          return write_image(sink, op, context);
        } else if constexpr (std::is_same_v<T, render::PadCircle>) {
          return write_pad_circle(sink, op, context, scope);
        } else if constexpr (std::is_same_v<T, render::PadOval>) {
          return write_pad_oval(sink, op, context, scope);
        } else if constexpr (std::is_same_v<T, render::PadRect>) {
          return write_pad_rect(sink, op, context, scope);
        } else if constexpr (std::is_same_v<T, render::PadCustom>) {
          const OperationScope pad = pad_scope_of(scope, op.layers);
          // Each outline becomes its own polygon element with the same transform and style. A pad
          // without polygons writes nothing and succeeds.
          for (std::span<const Point> outline : op.polygons)
            SVG_TRY(write_transformed_polygon(sink, op.center, op.orient_deg, outline, OperationKind::PadCustom,
                                              context, pad));
          return {};
        } else if constexpr (std::is_same_v<T, render::PadTrapezoid>) {
          return write_transformed_polygon(sink, op.center, op.orient_deg, op.corners, OperationKind::PadTrapezoid,
                                           context, pad_scope_of(scope, op.layers));
        } else if constexpr (std::is_same_v<T, render::StartBlock>) {
          // Passes the whole operation, not op, because open_block_group tests the kind itself and
          // can be called directly.
          return open_block_group(operation, sink, context.suppress_group_metadata, counter);
        } else {
          // The last branch takes whatever is not named above, which is meant for EndBlock, so a
          // new render kind needs its own branch or it would close a group. The counter goes
          // first, so that an end without a start fails before a stray tag is written.
          SVG_TRY(counter.close());
          return raw(sink, "</g>\n");
        }
      },
      operation.value);
}

}  // namespace sarvel::svg
