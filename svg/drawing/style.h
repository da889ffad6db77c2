// Presentation attributes of stroked and filled elements: colour checks, the
// style of an operation under the context, and the writers of the stroke,
// fill and dash attributes. With the built-in context the document's own
// colours, widths and line styles are written with fixed defaults.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "contracts/json/enums.h"
#include "svg/drawing/context.h"
#include "svg/drawing/render_operation.h"
#include "svg/drawing/scope.h"
#include "svg/output/errors.h"
#include "svg/output/sink.h"

namespace sarvel::svg {

using json::PlotterLineStyle;

// The style fields of one operation as the writers see them; borrows all.
struct StyleInput {
  std::optional<std::string_view> role_text;
  std::optional<std::string_view> line_style_text;
  LayerNames layers;
  std::optional<std::string_view> layer;
  std::optional<std::string_view> stroke_color;  // not yet checked
  std::optional<std::string_view> fill_color;
  std::int64_t width = 0;  // 0: none given
  bool filled = false;
};

struct ResolvedStyle {
  std::optional<std::string> stroke_color;  // absent: black
  std::optional<std::string> fill_color;    // absent: the stroke colour
  std::int64_t width = 0;                   // 0: the default width
  double opacity = 1.0;                     // multiplied into every colour's alpha
  bool filled = false;
  std::optional<PlotterLineStyle> line_style;  // never Default
};

// 0.1524 mm, the width of a stroke the document gives none.
inline constexpr std::int64_t kDefaultStrokeWidthNm = 152400;

// "#" and six or eight hexadecimal digits, letters upper-cased.
SvgResult<std::string> normalize_color(std::string_view text);

// `name` with "#RRGGBB", and `name`-opacity when alpha times opacity is
// below 1.
SvgStatus write_color_attribute(SvgSink& sink, std::string_view name, std::string_view color,
                                std::optional<double> opacity);

// "SOLID", "DASH", "DOT", "DASH_DOT", "DASH_DOT_DOT"; anything else none.
std::optional<PlotterLineStyle> parse_line_style(std::optional<std::string_view> text);

SvgResult<ResolvedStyle> resolve_operation_style(const StyleInput& input, OperationKind kind,
                                                 const SvgContext& context, const OperationScope& scope);
void apply_context_default_style(ResolvedStyle& style, const SvgContext& context);
void merge_style_entry(ResolvedStyle& style, const SvgStyleOverride& entry);

SvgStatus write_stroke_and_fill(SvgSink& sink, const StyleInput& input, OperationKind kind,
                                const SvgContext& context, const OperationScope& scope);
SvgStatus write_dash_array(SvgSink& sink, std::optional<PlotterLineStyle> line_style, std::int64_t width);

// The style input of a stroked operation, the scope standing in for its
// missing layer and layers.
StyleInput style_input_of(const OperationStyle& style, const OperationScope& scope);
SvgStatus write_operation_style(SvgSink& sink, const OperationStyle& style, OperationKind kind,
                                const SvgContext& context, const OperationScope& scope);
// The style of a pad flash.
SvgStatus write_filled_style(SvgSink& sink, OperationKind kind, const SvgContext& context,
                             const OperationScope& scope);

}  // namespace sarvel::svg
