// One rule per plotter operation type, each building its render operation (its point lists
// owned in the given memory, its texts, layers and custom pad polygons viewed), and the
// PlotterNormalizer forwards for derived types.
#include "svg/drawing/normalize.h"

#include <span>

namespace sarvel::svg {

namespace {

using plot::PlotterOperation;

// Turns a plotter operation of each type into the render operation that the drawing stages work
// on, one overload per type. normalize_plotter_operation picks the overload through std::visit and
// PlotterNormalizer calls the same overloads directly, so both ways give the same result. The
// helpers supply what the rules share: enum words, copied points and the common style fields.
// Texts and layer lists in the result are views, so the source operation must outlive it, and so
// must the memory resource that holds a polyline's points.
template <class OptionalEnum>
std::optional<std::string_view> word_of(const OptionalEnum& value) {
  if (!value) return std::nullopt;
  return json::enum_word(*value);
}

// The resource is handed to the vector itself and stays with it when the operation is moved.
// Copying such a vector without naming a resource would put the new points in the default one
// instead.
RenderPoints copy_points(const json::PointList& points, std::pmr::memory_resource* memory) {
  return RenderPoints(points.begin(), points.end(), memory);
}

// Leaves role and layers at their defaults; the circle rule sets both afterwards. Four parameters
// in a row have the same type, so swapping, say, layer and stroke_color at a call still compiles.
OperationStyle stroked(std::optional<std::string_view> line_style, std::optional<std::string_view> layer,
                       std::optional<std::string_view> stroke_color, std::optional<std::string_view> fill_color,
                       std::int64_t width_nm, json::PlotterFillType fill) {
  OperationStyle s;
  s.line_style = line_style;
  s.layer = layer;
  s.stroke_color = stroke_color;
  s.fill_color = fill_color;
  s.width_nm = width_nm;
  // The fill kind shrinks to a bool here, so later stages cannot tell a hatched shape from a solid
  // one.
  s.filled = is_filled(fill);
  return s;
}

// Serves as a std::visit visitor, which needs a callable overload for each alternative of the
// variant. A new plotter operation type therefore does not build until it has a rule here, unless
// it derives from a type that has one.
struct Normalizer {
  std::pmr::memory_resource* memory;

  // Fills the style by hand instead of through stroked(), since the line takes no line style or
  // fill from the operation; those fields stay absent and filled stays false.
  RenderOperation operator()(const plot::ThickSegmentOperation& op) const {
    render::Line line;
    line.style.role = word_of(op.role);
    line.style.layers = op.layers;
    line.style.layer = op.layer;
    line.style.stroke_color = op.stroke_color;
    line.style.width_nm = op.width_nm;
    line.start = {op.start_x, op.start_y};
    line.end = {op.end_x, op.end_y};
    return {std::move(line)};
  }
  // The three points are passed on as given. Points on one line are not refused here;
  // solve_three_point_arc reports them by returning nothing.
  RenderOperation operator()(const plot::ArcThreePointOperation& op) const {
    return {render::Arc{stroked(word_of(op.line_style), op.layer, op.stroke_color, op.fill_color, op.width_nm, op.fill),
                        {op.start_x, op.start_y},
                        {op.mid_x, op.mid_y},
                        {op.end_x, op.end_y}}};
  }
  RenderOperation operator()(const plot::CircleOperation& op) const {
    render::Circle c{stroked(word_of(op.line_style), op.layer, op.stroke_color, op.fill_color, op.width_nm, op.fill),
                     {op.cx, op.cy},
                     op.diameter_nm};
    c.style.role = word_of(op.role);
    // A missing list and an empty one both end up as an empty view, and resolve_operation_layers
    // then falls back to the record's layers for either.
    if (op.layers) c.style.layers = *op.layers;
    return {std::move(c)};
  }
  RenderOperation operator()(const plot::RectOperation& op) const {
    return {render::Rect{stroked(word_of(op.line_style), op.layer, op.stroke_color, op.fill_color, op.width_nm, op.fill),
                         op.x1, op.y1, op.x2, op.y2, op.corner_radius_nm}};
  }
  RenderOperation operator()(const plot::PlotPolyOperation& op) const {
    return {render::Poly{copy_points(op.points, memory),
                         stroked(word_of(op.line_style), op.layer, op.stroke_color, op.fill_color, op.width_nm, op.fill)}};
  }
  RenderOperation operator()(const plot::BezierCurveOperation& op) const {
    // The absent fill colour and NoFill keep filled false, so a curve is only ever stroked.
    return {render::Bezier{
        stroked(word_of(op.line_style), op.layer, op.stroke_color, std::nullopt, op.width_nm, json::PlotterFillType::NoFill),
        {op.start_x, op.start_y},
        {op.ctrl1_x, op.ctrl1_y},
        {op.ctrl2_x, op.ctrl2_y},
        {op.end_x, op.end_y}}};
  }
  RenderOperation operator()(const plot::TextOperation& op) const {
    // Carries both polygon sources side by side: the cached contours, empty when render_cache()
    // yields nothing, and the glyph polygons. The choice between them is not made here.
    render::Text t{.h_align = json::enum_word(op.h_align),
                   .v_align = json::enum_word(op.v_align),
                   .cache_polygons = op.render_cache() ? plot::ContourPolygons(op.render_cache()->polygons) : plot::ContourPolygons(),
                   .glyph_polygons = op.render_cache_polygons(),
                   .text = op.text,
                   .color = op.color,
                   .font_face = op.font_face,
                   .position = {op.x, op.y},
                   .orient_deg = op.orient_deg,
                   .size_y_nm = op.size_y_nm,
                   .layer = op.layer,
                   .italic = op.italic,
                   .bold = op.bold,
                   .multiline = op.multiline};
    return {std::move(t)};
  }
  RenderOperation operator()(const plot::PlotImageOperation& op) const {
    return {render::Image{op.image_format, op.image_data_b64, {op.x, op.y}, op.width_nm, op.height_nm}};
  }
  RenderOperation operator()(const plot::FlashPadCircleOperation& op) const {
    return {render::PadCircle{op.layers, {op.x, op.y}, op.diameter_nm}};
  }
  RenderOperation operator()(const plot::FlashPadOvalOperation& op) const {
    return {render::PadOval{op.layers, {op.x, op.y}, op.size_x_nm, op.size_y_nm, op.orient_deg}};
  }
  RenderOperation operator()(const plot::FlashPadRectOperation& op) const {
    // Plain and round-rectangle pads share PadRect, and only the presence of a radius separates
    // kind codes 10 and 11. Passing 0 here instead of nullopt would turn each plain pad into a
    // round-rectangle one.
    return {render::PadRect{std::nullopt, op.layers, {op.x, op.y}, op.size_x_nm, op.size_y_nm,
                            op.orient_deg}};
  }
  RenderOperation operator()(const plot::FlashPadRoundRectOperation& op) const {
    return {render::PadRect{op.corner_radius_nm, op.layers, {op.x, op.y}, op.size_x_nm, op.size_y_nm,
                            op.orient_deg}};
  }
  RenderOperation operator()(const plot::FlashPadCustomOperation& op) const {
    // Polygons, position and angle are kept apart; the points are neither moved nor turned at this
    // stage.
    return {render::PadCustom{op.polygons, op.layers, {op.x, op.y},
                              op.orient_deg}};
  }
  RenderOperation operator()(const plot::FlashPadTrapezOperation& op) const {
    return {render::PadTrapezoid{op.corners, op.layers, {op.x, op.y}, op.orient_deg}};
  }
};

}  // namespace

// Only NO_FILL, the first word, is unfilled; the six filled and hatched
// kinds are filled.
bool is_filled(json::PlotterFillType fill) { return fill != json::PlotterFillType::NoFill; }

// The public face of the per-type rules, for operation types that extend a
// plotter operation (the footprint children of a board).
#define SARVEL_FORWARD_NORMALIZER(T) \
  RenderOperation PlotterNormalizer::operator()(const plot::T& op) const { return Normalizer{memory}(op); }
// Each line defines one overload declared in PlotterNormalizer. The list has to match the header,
// because an overload left out here compiles and fails only when a caller is linked.
SARVEL_FORWARD_NORMALIZER(ThickSegmentOperation)
SARVEL_FORWARD_NORMALIZER(ArcThreePointOperation)
SARVEL_FORWARD_NORMALIZER(CircleOperation)
SARVEL_FORWARD_NORMALIZER(RectOperation)
SARVEL_FORWARD_NORMALIZER(PlotPolyOperation)
SARVEL_FORWARD_NORMALIZER(BezierCurveOperation)
SARVEL_FORWARD_NORMALIZER(TextOperation)
SARVEL_FORWARD_NORMALIZER(PlotImageOperation)
SARVEL_FORWARD_NORMALIZER(FlashPadCircleOperation)
SARVEL_FORWARD_NORMALIZER(FlashPadOvalOperation)
SARVEL_FORWARD_NORMALIZER(FlashPadRectOperation)
SARVEL_FORWARD_NORMALIZER(FlashPadRoundRectOperation)
SARVEL_FORWARD_NORMALIZER(FlashPadCustomOperation)
SARVEL_FORWARD_NORMALIZER(FlashPadTrapezOperation)
#undef SARVEL_FORWARD_NORMALIZER

RenderOperation normalize_plotter_operation(const plot::PlotterOperation& operation,
                                            std::pmr::memory_resource* memory) {
  // The const reference also accepts a temporary, but the returned views would then dangle once
  // the full expression ends.
  return std::visit(Normalizer{memory}, operation);
}

}  // namespace sarvel::svg
