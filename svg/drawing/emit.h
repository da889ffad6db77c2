// The element writers of the drawing operations: shapes, images, pads,
// text, metadata groups and block groups.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include "svg/drawing/context.h"
#include "svg/drawing/render_operation.h"
#include "svg/drawing/scope.h"
#include "svg/output/errors.h"
#include "svg/output/sink.h"

namespace sarvel::svg {

// Writes nothing for an operation that is not drawn under the context.
SvgStatus write_render_operation(const RenderOperation& operation, SvgSink& sink, const SvgContext& context,
                                 const OperationScope& scope, BlockDepthCounter& counter);

struct ArcSolution {
  double radius = 0;
  bool large_arc = false;
  bool sweep = false;
};
// Absent when the three points lie on one line.
std::optional<ArcSolution> solve_three_point_arc(Point start, Point mid, Point end);

SvgStatus write_line_coordinates(SvgSink& sink, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
// "x,y x,y ..." without the attribute name and quotes.
SvgStatus write_points_attribute(SvgSink& sink, std::span<const Point> points);
SvgStatus open_block_group(const RenderOperation& operation, SvgSink& sink, bool suppress_metadata,
                           BlockDepthCounter& counter);

// Doubled end points of an oval pad's centre line and its stroke width.
struct OvalCenterline {
  __int128 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::int64_t width = 0;
};
// Absent for a circular oval (equal sizes).
SvgResult<std::optional<OvalCenterline>> oval_centerline(Point center, std::int64_t size_x, std::int64_t size_y);

SvgStatus write_rotation_transform(SvgSink& sink, Point center, double angle_deg);
SvgStatus write_transformed_polygon(SvgSink& sink, Point center, double angle_deg, std::span<const Point> points,
                                    OperationKind kind, const SvgContext& context, const OperationScope& pad_scope);

struct TextLayout {
  std::int64_t origin_x = 0, origin_y = 0, step_x = 0, step_y = 0;
};
SvgResult<TextLayout> layout_text_lines(const render::Text& text, std::uint64_t lines);
SvgStatus write_text_operation(SvgSink& sink, const render::Text& text, const SvgContext& context,
                               const OperationScope& scope);

}  // namespace sarvel::svg
