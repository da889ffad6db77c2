// The sixteen drawing operations every stage after normalisation works on.
// Texts, colours, layer lists, a text's polygons and a custom pad's are
// views into the typed plot document, which outlives every operation made
// from it; the points of a polyline are an owned copy. Enumerated values are carried as their words
// ("DASH", "pad_drill"); those words are static, so a view of them owns
// nothing that can dangle.
//
// Owned lists take a memory resource, so that a counting pass can normalise
// operation after operation into one reused arena instead of the heap.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "contracts/json/plot_values.h"
#include "contracts/plot/polygon_list.h"
#include "contracts/plot/text_block.h"
#include "svg/drawing/role_codes.h"

namespace sarvel::svg {

using json::Point;
using RenderPoints = std::pmr::vector<Point>;
using LayerNames = plot::TextSpan;
using AttributeList = std::vector<std::pair<std::string, std::string>>;

// The style fields of the six stroked variants.
struct OperationStyle {
  std::optional<std::string_view> role;        // drill role word; Line and Circle only
  std::optional<std::string_view> line_style;  // line style word; never on Line
  LayerNames layers;                           // empty for Arc, Rect, Poly and Bezier
  std::optional<std::string_view> layer;
  std::optional<std::string_view> stroke_color;
  std::optional<std::string_view> fill_color;  // always absent for Line and Bezier
  std::int64_t width_nm = 0;
  bool filled = false;                         // always false for Line and Bezier
};

struct RenderOperation;

namespace render {

struct MetadataGroup {
  AttributeList attributes;
  std::optional<std::string> data_ref;
  std::optional<std::string_view> label;
  std::optional<std::string_view> data_uuid;
  std::optional<std::string_view> object_id;
  std::unique_ptr<RenderOperation> inner;  // never null
};
struct Line {
  OperationStyle style;
  Point start, end;
};
struct Arc {
  OperationStyle style;
  Point start, mid, end;
};
struct Circle {
  OperationStyle style;
  Point center;
  std::int64_t diameter_nm = 0;
};
struct Rect {
  OperationStyle style;
  std::int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // as the document gives them, not put in order
  std::int64_t corner_radius_nm = 0;
};
struct Poly {
  RenderPoints points;
  OperationStyle style;
};
struct Bezier {
  OperationStyle style;
  Point start, ctrl1, ctrl2, end;
};
struct Text {
  std::string_view h_align;
  std::string_view v_align;
  plot::ContourPolygons cache_polygons;  // each polygon a list of contours
  plot::PointListsView glyph_polygons;
  std::string_view text;
  std::string_view color;
  std::string_view font_face;
  Point position;
  double orient_deg = 0;
  std::int64_t size_y_nm = 0;
  std::optional<std::string_view> layer;
  bool italic = false;
  bool bold = false;
  bool multiline = false;
};
struct Image {
  std::string_view image_format;
  std::string_view image_data_b64;
  Point position;
  std::int64_t width_nm = 0;
  std::int64_t height_nm = 0;
};
struct PadCircle {
  LayerNames layers;
  Point center;
  std::int64_t diameter_nm = 0;
};
struct PadOval {
  LayerNames layers;
  Point center;
  std::int64_t size_x_nm = 0, size_y_nm = 0;
  double orient_deg = 0;
};
// corner_radius_nm is present exactly for a round-rectangle pad, 0 included.
struct PadRect {
  std::optional<std::int64_t> corner_radius_nm;
  LayerNames layers;
  Point center;
  std::int64_t size_x_nm = 0, size_y_nm = 0;
  double orient_deg = 0;
};
struct PadCustom {
  plot::PointListsView polygons;
  LayerNames layers;
  Point center;
  double orient_deg = 0;
};
struct PadTrapezoid {
  std::array<Point, 4> corners;
  LayerNames layers;
  Point center;
  double orient_deg = 0;
};
struct StartBlock {
  std::string data_ref;
  AttributeList extra_attrs;
  std::string_view label;
  std::string_view data_uuid;
  std::string_view object_id;
};
struct EndBlock {};

}  // namespace render

struct RenderOperation {
  using Variant = std::variant<render::MetadataGroup, render::Line, render::Arc, render::Circle, render::Rect,
                               render::Poly, render::Bezier, render::Text, render::Image, render::PadCircle,
                               render::PadOval, render::PadRect, render::PadCustom, render::PadTrapezoid,
                               render::StartBlock, render::EndBlock>;
  Variant value;
};

// Follows MetadataGroup wrappers to the drawn operation.
const RenderOperation& unwrap_metadata(const RenderOperation& operation);

// The kind code of variant position `index` of a RenderOperation, not the
// MetadataGroup's: Line to PadRect (1..11) are codes 0..10; from PadCustom
// on the codes are one higher, the round-rectangle pad (a PadRect with a
// corner radius) taking 11.
constexpr OperationKind kind_at_position(std::size_t index) {
  return static_cast<OperationKind>(index <= 11 ? index - 1 : index);
}

// The kind code of an operation that is not a MetadataGroup (a wrapped one
// is looked through).
OperationKind operation_kind(const RenderOperation& operation);

// The style of a stroked variant, or null.
const OperationStyle* operation_style(const RenderOperation& operation);

}  // namespace sarvel::svg
