// Colour normalisation and remaps, an operation's style resolved through the layer, semantic
// and operation overrides, and the dash-array and fill writers.
#include "svg/drawing/style.h"

#include "svg/drawing/roles.h"
#include "svg/output/format.h"

namespace sarvel::svg {

namespace {

// Turns the style fields of one operation into stroke, fill and dash attributes. The fields are
// gathered first, with the scope filling gaps, then resolved against the context, and only then
// written to the sink. Resolution runs from weak to strong: the operation's own values, the
// context's base style, colour remaps, then layer, role and operation-kind overrides, so a later
// step replaces colours and widths set earlier while opacities multiply. Colours are brought to
// one upper-case form on the way in because remaps are looked up by exact text.
bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Expects a character that is_hex_digit accepts; whatever is not a digit or a lower-case letter is
// computed as if it were 'A' to 'F'.
unsigned hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return static_cast<unsigned>(c - 'A' + 10);
}

// Looks up once and does not follow chains: with A mapped to B and B to C, A ends as B. The colour
// must already be normalised to match a key by its exact text.
void remap(std::optional<std::string>& color, const SvgContext& context) {
  if (!color) return;
  if (auto it = context.color_remaps.find(*color); it != context.color_remaps.end()) color = it->second;
}

// Default as a line style leaves the current one in place. Fill replaces the flag, but opacity
// accumulates: 0.5 applied on top of 0.5 gives 0.25.
void apply_override(ResolvedStyle& style, const SvgStyleOverride& entry) {
  if (entry.line_style && *entry.line_style != PlotterLineStyle::Default) style.line_style = entry.line_style;
  if (entry.fill) style.filled = *entry.fill == FillOverride::Filled;
  if (entry.opacity) style.opacity *= *entry.opacity;
}

}  // namespace

SvgResult<std::string> normalize_color(std::string_view text) {
  // The length test comes first, so text[0] is not read on empty input.
  bool ok = (text.size() == 7 || text.size() == 9) && text[0] == '#';
  for (std::size_t i = 1; ok && i < text.size(); ++i) ok = is_hex_digit(text[i]);
  if (!ok) {
    std::string m = "SVG context color must be #RRGGBB or #RRGGBBAA, got ";
    m += debug_quoted(text);
    return std::unexpected(SvgError{SvgErrorKind::InvalidContext, std::move(m)});
  }
  // "#12ab9f" becomes "#12AB9F"; six digits stay six, no alpha is appended, so a remap key with
  // "FF" at the end does not match it.
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

SvgStatus write_color_attribute(SvgSink& sink, std::string_view name, std::string_view color,
                                std::optional<double> opacity) {
  // Normalised again here because colours merged from overrides have not passed through
  // normalize_color in this file.
  auto normal = normalize_color(color);
  if (!normal) return std::unexpected(std::move(normal.error()));
  SVG_TRY(write_svg_attribute(sink, name, std::string_view(*normal).substr(0, 7)));
  // Alpha is the last two digits, and a colour without them counts as 255. "#FF000080" with
  // opacity 0.5 gives 8 * 16 + 0 = 128, then 128 / 255 * 0.5, about 0.251.
  const unsigned alpha = normal->size() == 9 ? hex_value((*normal)[7]) * 16 + hex_value((*normal)[8]) : 255;
  const double base = alpha / 255.0;
  const double effective = opacity ? base * *opacity : base;
  // At 1 or above the attribute is left out, since full opacity is what SVG assumes without it.
  if (effective < 1.0) {
    std::string opacity_name(name);
    opacity_name += "-opacity";
    SVG_TRY(write_svg_attribute(sink, opacity_name, format_float(effective)));
  }
  return {};
}

// The match is exact and case-sensitive. Unknown text gives the same result as missing text, so
// the context's base line style can still step in.
std::optional<PlotterLineStyle> parse_line_style(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  if (*text == "SOLID") return PlotterLineStyle::Solid;
  if (*text == "DASH") return PlotterLineStyle::Dash;
  if (*text == "DOT") return PlotterLineStyle::Dot;
  if (*text == "DASH_DOT") return PlotterLineStyle::DashDot;
  if (*text == "DASH_DOT_DOT") return PlotterLineStyle::DashDotDot;
  return std::nullopt;
}

// Colours, width and line style only fill gaps, with width 0 counting as a gap. Fill and opacity
// differ: they act even when the operation has its own values.
void apply_context_default_style(ResolvedStyle& style, const SvgContext& context) {
  const SvgStyleOverride& base = context.base_style;
  if (!style.stroke_color && base.stroke_color) style.stroke_color = *base.stroke_color;
  if (!style.fill_color && base.fill_color) style.fill_color = *base.fill_color;
  if (style.width == 0 && base.stroke_width_nm) style.width = static_cast<std::int64_t>(*base.stroke_width_nm);
  if (!style.line_style && base.line_style && *base.line_style != PlotterLineStyle::Default)
    style.line_style = base.line_style;
  if (base.fill) style.filled = *base.fill == FillOverride::Filled;
  if (base.opacity) style.opacity *= *base.opacity;
}

// Unlike the base style, an entry replaces values that are already set, so the entry merged last
// wins for colours, width, line style and fill.
void merge_style_entry(ResolvedStyle& style, const SvgStyleOverride& entry) {
  if (entry.stroke_color) style.stroke_color = *entry.stroke_color;
  if (entry.fill_color) style.fill_color = *entry.fill_color;
  if (entry.stroke_width_nm) style.width = static_cast<std::int64_t>(*entry.stroke_width_nm);
  apply_override(style, entry);
}

SvgResult<ResolvedStyle> resolve_operation_style(const StyleInput& input, OperationKind kind,
                                                 const SvgContext& context, const OperationScope& scope) {
  ResolvedStyle style;
  // The document's colours are checked before any override, so a malformed one fails even where an
  // override would have replaced it.
  if (input.stroke_color) {
    auto c = normalize_color(*input.stroke_color);
    if (!c) return std::unexpected(std::move(c.error()));
    style.stroke_color = std::move(*c);
  }
  if (input.fill_color) {
    auto c = normalize_color(*input.fill_color);
    if (!c) return std::unexpected(std::move(c.error()));
    style.fill_color = std::move(*c);
  }
  style.line_style = parse_line_style(input.line_style_text);
  style.width = input.width;
  style.filled = input.filled;
  apply_context_default_style(style, context);
  // Remaps come after the base style, so base colours are remapped too, and before the overrides,
  // whose colours are used as given.
  remap(style.stroke_color, context);
  remap(style.fill_color, context);
  const SemanticRole role = classify_semantic_role(input.role_text, input.layer, input.layers, scope.role);
  // Every matching entry is merged in the order of the collection: the last match decides the
  // colour, while two matches with opacity 0.5 leave 0.25.
  for (const auto& [pattern, entry] : context.layer_styles) {
    if (layer_style_applies(pattern, input.layer, input.layers)) merge_style_entry(style, entry);
  }
  if (const SvgStyleOverride* s = find_semantic_style(context, role)) merge_style_entry(style, *s);
  if (const SvgStyleOverride* s = find_operation_style(context, kind)) merge_style_entry(style, *s);
  // Tested after all merges, so a negative document width passes if an override replaced it. The
  // base style does not, as it only fills a width of exactly 0.
  if (style.width < 0)
    return std::unexpected(SvgError{SvgErrorKind::InvalidDocument, "field width_nm must be nonnegative"});
  return style;
}

SvgStatus write_dash_array(SvgSink& sink, std::optional<PlotterLineStyle> line_style, std::int64_t w) {
  if (!line_style || *line_style == PlotterLineStyle::Solid || *line_style == PlotterLineStyle::Default) return {};
  // Keeps the largest multiple of w inside 64 bits: 2w for Dot, 4w for the rest. With w = 2^61, 4w
  // would be 2^63, one too many, hence the exclusive upper end; the lower end -2^63 still fits.
  const std::int64_t bound = *line_style == PlotterLineStyle::Dot ? (std::int64_t{1} << 62) : (std::int64_t{1} << 61);
  if (w < -bound || w >= bound) return std::unexpected(make_fixed_svg_error(FixedSvgError::DashLengthOverflowed));
  const std::string one = format_integer(w);
  const std::string two = format_integer(2 * w);
  std::string value;
  // Dashes are 4w, dots w and gaps 2w: a width of 152400 with Dash gives "609600 304800". Solid
  // and Default have returned above, so DashDotDot is left for the default case.
  switch (*line_style) {
    case PlotterLineStyle::Dash: value = format_integer(4 * w) + " " + two; break;
    case PlotterLineStyle::Dot: value = one + " " + two; break;
    case PlotterLineStyle::DashDot: value = format_integer(4 * w) + " " + two + " " + one + " " + two; break;
    default: value = format_integer(4 * w) + " " + two + " " + one + " " + two + " " + one + " " + two; break;
  }
  return write_svg_attribute(sink, "stroke-dasharray", value);
}

SvgStatus write_stroke_and_fill(SvgSink& sink, const StyleInput& input, OperationKind kind,
                                const SvgContext& context, const OperationScope& scope) {
  // Resolved before the first write, so a failure here adds nothing to the sink.
  auto resolved = resolve_operation_style(input, kind, context, scope);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  const ResolvedStyle& style = *resolved;
  // Width 0 means no outline on a filled shape, but the default width on an unfilled one, which
  // would otherwise not be seen.
  if (style.width == 0 && style.filled) {
    SVG_TRY(write_svg_attribute(sink, "stroke", "none"));
  } else {
    const std::int64_t width = style.width == 0 ? kDefaultStrokeWidthNm : style.width;
    SVG_TRY(write_color_attribute(sink, "stroke", style.stroke_color ? *style.stroke_color : "#000000FF",
                                  style.opacity));
    SVG_TRY(write_svg_attribute(sink, "stroke-width", format_integer(width)));
    SVG_TRY(write_svg_attribute(sink, "stroke-linecap", "round"));
    SVG_TRY(write_svg_attribute(sink, "stroke-linejoin", "round"));
    // Takes the substituted width, not style.width, so the dashes of a stroke without a width are
    // not all zero.
    SVG_TRY(write_dash_array(sink, style.line_style, width));
    if (!style.filled) return write_svg_attribute(sink, "fill", "none");
  }
  // Reached only by filled shapes; one without a fill colour takes its stroke colour, then black.
  const std::string_view fill = style.fill_color     ? std::string_view(*style.fill_color)
                                : style.stroke_color ? std::string_view(*style.stroke_color)
                                                     : std::string_view("#000000FF");
  return write_color_attribute(sink, "fill", fill, style.opacity);
}

StyleInput style_input_of(const OperationStyle& style, const OperationScope& scope) {
  StyleInput input;
  input.role_text = style.role;
  input.line_style_text = style.line_style;
  // Layer and list fall back separately: an operation with its own layer but an empty list still
  // gets the record's list.
  input.layers = style.layers.empty() ? scope.record_layers : style.layers;
  input.layer = style.layer ? style.layer : scope.record_layer;
  input.stroke_color = style.stroke_color;
  input.fill_color = style.fill_color;
  input.width = style.width_nm;
  input.filled = style.filled;
  return input;
}

SvgStatus write_operation_style(SvgSink& sink, const OperationStyle& style, OperationKind kind,
                                const SvgContext& context, const OperationScope& scope) {
  return write_stroke_and_fill(sink, style_input_of(style, scope), kind, context, scope);
}

SvgStatus write_filled_style(SvgSink& sink, OperationKind kind, const SvgContext& context,
                             const OperationScope& scope) {
  // Shortcut for a context without overrides, where resolving would change nothing. It writes fill
  // before stroke, the reverse of write_stroke_and_fill.
  if (!context_has_overrides(context)) {
    SVG_TRY(write_svg_attribute(sink, "fill", "#000000"));
    return write_svg_attribute(sink, "stroke", "none");
  }
  StyleInput input;
  input.layers = scope.record_layers;
  input.layer = scope.record_layer;
  // Black is set as the operation's own colour, so the base fill colour cannot replace it; remaps
  // and the layer, role and kind overrides still can.
  input.fill_color = "#000000FF";
  // Width 0 with a fill yields no stroke unless the context supplies a width.
  input.width = 0;
  input.filled = true;
  return write_stroke_and_fill(sink, input, kind, context, scope);
}

}  // namespace sarvel::svg
