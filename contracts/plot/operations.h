// The plotter operation types other than text. Their record tables are in
// operation_records.h, apart so that code which only uses the types
// compiles without them.
//
// Texts are views into the parsed document; see text_operation.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "contracts/json/enums.h"
#include "contracts/json/plot_value_types.h"
#include "contracts/plot/compact_optional.h"
#include "contracts/plot/element_count.h"
#include "contracts/plot/family.h"
#include "contracts/plot/kind_text.h"
#include "contracts/plot/polygon_list.h"
#include "contracts/plot/short_text_list.h"
#include "contracts/plot/text_block.h"

namespace sarvel::plot {

using json::Read;
using TextList = std::vector<std::string_view>;

// Members run widest first, so that records carry no padding; optional
// members keep their none in the room of the value (compact_optional.h).

struct ThickSegmentOperation {
  ShortTextList layers;  // absent: empty; always empty in the schematic family
  OptionalText layer;
  OptionalText stroke_color;
  KindText<"ThickSegment"> kind;
  OptionalInteger mask_margin_nm;
  OptionalInteger pad_size_x_nm;
  OptionalInteger pad_size_y_nm;
  std::int64_t end_x = 0;
  std::int64_t end_y = 0;
  std::int64_t start_x = 0;
  std::int64_t start_y = 0;
  std::int64_t width_nm = 0;
  std::uint32_t index = 0;
  CompactOptional<json::PlotterDrillRole> role;
  bool operator==(const ThickSegmentOperation&) const = default;
};

struct ArcThreePointOperation {
  OptionalText fill_color;
  KindText<"ArcThreePoint"> kind;
  OptionalText layer;
  OptionalText stroke_color;
  std::int64_t end_x = 0;
  std::int64_t end_y = 0;
  std::int64_t mid_x = 0;
  std::int64_t mid_y = 0;
  std::int64_t start_x = 0;
  std::int64_t start_y = 0;
  std::int64_t width_nm = 0;
  std::uint32_t index = 0;
  json::PlotterFillType fill{};
  CompactOptional<json::PlotterLineStyle> line_style;  // none differs from DEFAULT
  bool operator==(const ArcThreePointOperation&) const = default;
};

struct CircleOperation {
  // Absent: none in the board family, apart from a present []; the empty
  // list in the others, so there it always holds a list.
  std::optional<ThinTextList> layers;
  OptionalText fill_color;
  OptionalText layer;
  OptionalText stroke_color;
  KindText<"Circle"> kind;
  OptionalInteger mask_margin_nm;
  OptionalInteger pad_size_x_nm;
  OptionalInteger pad_size_y_nm;
  std::int64_t cx = 0;
  std::int64_t cy = 0;
  std::int64_t diameter_nm = 0;
  std::int64_t width_nm = 0;
  std::uint32_t index = 0;
  json::PlotterFillType fill{};
  CompactOptional<json::PlotterLineStyle> line_style;
  CompactOptional<json::PlotterDrillRole> role;
  bool operator==(const CircleOperation&) const = default;
};

struct RectOperation {
  OptionalText fill_color;
  KindText<"Rect"> kind;
  OptionalText layer;
  OptionalText stroke_color;
  std::int64_t corner_radius_nm = 0;
  std::int64_t width_nm = 0;
  std::int64_t x1 = 0;
  std::int64_t x2 = 0;
  std::int64_t y1 = 0;
  std::int64_t y2 = 0;
  std::uint32_t index = 0;
  json::PlotterFillType fill{};
  CompactOptional<json::PlotterLineStyle> line_style;
  bool operator==(const RectOperation&) const = default;
};

struct PlotPolyOperation {
  json::PointList points;
  OptionalText fill_color;
  KindText<"PlotPoly"> kind;
  OptionalText layer;
  OptionalText stroke_color;
  std::int64_t width_nm = 0;
  std::uint32_t index = 0;
  json::PlotterFillType fill{};
  CompactOptional<json::PlotterLineStyle> line_style;
  bool operator==(const PlotPolyOperation&) const = default;
};

struct BezierCurveOperation {
  KindText<"BezierCurve"> kind;
  OptionalText layer;
  OptionalText stroke_color;
  std::int64_t ctrl1_x = 0;
  std::int64_t ctrl1_y = 0;
  std::int64_t ctrl2_x = 0;
  std::int64_t ctrl2_y = 0;
  std::int64_t end_x = 0;
  std::int64_t end_y = 0;
  std::int64_t start_x = 0;
  std::int64_t start_y = 0;
  std::int64_t tolerance_nm = 0;
  std::int64_t width_nm = 0;
  std::uint32_t index = 0;
  CompactOptional<json::PlotterLineStyle> line_style;
  bool operator==(const BezierCurveOperation&) const = default;
};

struct PlotImageOperation {
  std::string_view image_data_b64;  // as written; not decoded
  std::string_view image_format;
  KindText<"PlotImage"> kind;
  OptionalText stroke_color;
  std::int64_t height_nm = 0;
  double scale = 0;
  std::int64_t width_nm = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint32_t index = 0;
  bool operator==(const PlotImageOperation&) const = default;
};

struct FlashPadCircleOperation {
  ShortTextList layers;
  KindText<"FlashPadCircle"> kind;
  std::int64_t diameter_nm = 0;
  OptionalInteger mask_margin_nm;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint32_t index = 0;
  CompactOptional<json::PlotterApertureRole> role;
  bool operator==(const FlashPadCircleOperation&) const = default;
};

// The oval and the rectangular pad flash: one key table, told apart by
// their kind literal alone.
enum class PadShape : std::uint8_t { Oval, Rect };
template <PadShape S>
struct FlashPadOvalRectOperation {
  ShortTextList layers;
  KindText<S == PadShape::Oval ? FixedText("FlashPadOval") : FixedText("FlashPadRect")> kind;
  std::int64_t mask_margin_nm = 0;
  double orient_deg = 0;
  std::int64_t size_x_nm = 0;
  std::int64_t size_y_nm = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint32_t index = 0;
  bool operator==(const FlashPadOvalRectOperation&) const = default;
};
using FlashPadOvalOperation = FlashPadOvalRectOperation<PadShape::Oval>;
using FlashPadRectOperation = FlashPadOvalRectOperation<PadShape::Rect>;

struct FlashPadRoundRectOperation {
  ShortTextList layers;
  KindText<"FlashPadRoundRect"> kind;
  std::int64_t corner_radius_nm = 0;
  std::int64_t mask_margin_nm = 0;
  double orient_deg = 0;
  std::int64_t size_x_nm = 0;
  std::int64_t size_y_nm = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint32_t index = 0;
  bool operator==(const FlashPadRoundRectOperation&) const = default;
};

struct FlashPadCustomOperation {
  ShortTextList layers;
  // Absent: empty. Only their count is checked, against the polygons', and
  // nothing draws them, so their values are not kept.
  ElementCount polygon_widths_nm;
  PolygonList polygons;
  OptionalText anchor_shape;
  KindText<"FlashPadCustom"> kind;
  std::int64_t mask_margin_nm = 0;
  double orient_deg = 0;
  std::int64_t size_x_nm = 0;
  std::int64_t size_y_nm = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint32_t index = 0;
  bool operator==(const FlashPadCustomOperation&) const = default;
};

struct FlashPadTrapezOperation {
  json::TrapezCorners corners{};
  ShortTextList layers;
  KindText<"FlashPadTrapez"> kind;
  std::int64_t mask_margin_nm = 0;
  double orient_deg = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint32_t index = 0;
  bool operator==(const FlashPadTrapezOperation&) const = default;
};

}  // namespace sarvel::plot
