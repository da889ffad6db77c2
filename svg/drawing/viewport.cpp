// The view box chosen by mode: explicit, fitted to the bounds with margin and minimum size in
// 128-bit arithmetic, or the fallback when text bounds are unknown or nothing is drawn.
#include "svg/drawing/viewport.h"

#include <cmath>

namespace sarvel::svg {
namespace {

// 2^63 is exact as a double, while INT64_MAX is not and would round up to it, so range checks on
// doubles use this constant.
constexpr double kTwo63 = 9223372036854775808.0;

SvgError error(SvgErrorKind kind, std::string_view message) { return make_svg_error(kind, std::string(message)); }

// Casting a double outside the int64 range is undefined, so both ends are handled first. 2^63
// itself passes the check in compute_viewport and becomes INT64_MAX here. NaN would reach the
// cast, so callers must refuse it beforehand.
std::int64_t saturate(double v) {
  if (v >= kTwo63) return INT64_MAX;
  if (v <= -kTwo63) return INT64_MIN;
  return static_cast<std::int64_t>(v);
}

// The sizes are unsigned, so zero is the only value to refuse. A fallback box is checked here too
// and fails with the same message.
SvgResult<ViewBox> positive(const ViewBox& box) {
  if (box.width_nm == 0 || box.height_nm == 0)
    return std::unexpected(error(SvgErrorKind::InvalidViewport, "explicit SVG viewport must be positive"));
  return box;
}

struct Fit {
  std::uint64_t margin = 0, min_size = 0;
};

// Widens the bounds by the margin on each side, then centres them in the minimum size if they are
// still smaller. Bounds 0 to 100 with margin 10 and minimum 200 give w0 = 120, pad_x = 40, ox =
// -50 and width = 200.
SvgResult<ViewBox> fit(const BoundsBox& b, Fit f) {
  using i128 = __int128;
  const i128 m = f.margin;
  // A minimum of 0 counts as 1, so a single point without margin still gets a nonempty box.
  const i128 s = f.min_size == 0 ? 1 : i128{f.min_size};
  const i128 w0 = i128{b.max_x_nm} - b.min_x_nm + 2 * m;
  const i128 h0 = i128{b.max_y_nm} - b.min_y_nm + 2 * m;
  const i128 width = w0 > s ? w0 : s, height = h0 > s ? h0 : s;
  // Halving rounds down: a shortfall of 5 puts 2 before the bounds and 3 after.
  const i128 pad_x = w0 < s ? (s - w0) / 2 : 0, pad_y = h0 < s ? (s - h0) / 2 : 0;
  const i128 ox = b.min_x_nm - m - pad_x, oy = b.min_y_nm - m - pad_y;
  const i128 min64 = -(i128{1} << 63), two64 = i128{1} << 64;
  // Margin and padding only lower the origin from an int64 value, so the upper end needs no check.
  if (ox < min64) return std::unexpected(error(SvgErrorKind::ArithmeticOverflow, "fitted viewport X exceeds i64"));
  if (oy < min64) return std::unexpected(error(SvgErrorKind::ArithmeticOverflow, "fitted viewport Y exceeds i64"));
  if (w0 >= two64) return std::unexpected(error(SvgErrorKind::ArithmeticOverflow, "fitted viewport width exceeds u64"));
  if (h0 >= two64) return std::unexpected(make_fixed_svg_error(FixedSvgError::FittedViewportHeightExceedsU64));
  // w0 and h0 are below 2^64 here, and so are width and height unless the
  // minimum size set them, which is itself a 64-bit value.
  return ViewBox{static_cast<std::int64_t>(ox), static_cast<std::int64_t>(oy), static_cast<std::uint64_t>(width),
                 static_cast<std::uint64_t>(height)};
}

}  // namespace

SvgResult<ResolvedViewport> compute_viewport(const ViewportMode& mode, const VisibleBounds& bounds) {
  std::optional<BoundsBox> box;
  if (bounds.has_geometry) {
    // Runs before the mode is looked at, so bad bounds fail an explicit viewport as well.
    for (double v : {bounds.min_x, bounds.min_y, bounds.max_x, bounds.max_y}) {
      if (!std::isfinite(v) || std::fabs(v) > kTwo63)
        return std::unexpected(error(SvgErrorKind::ArithmeticOverflow, "SVG visible bounds exceed i64"));
    }
    box = BoundsBox{saturate(std::floor(bounds.min_x)), saturate(std::floor(bounds.min_y)),
                    saturate(std::ceil(bounds.max_x)), saturate(std::ceil(bounds.max_y))};
  }
  const std::vector<ViewportWarning> text_warning{ViewportWarning::TextBoundsUnavailable};
  if (const auto* e = std::get_if<ExplicitViewport>(&mode)) {
    auto view = positive(e->view_box);
    if (!view) return std::unexpected(view.error());
    if (bounds.text_bounds_unknown) return ResolvedViewport{std::nullopt, *view, text_warning};
    return ResolvedViewport{box, *view, {}};
  }
  const auto* fallback = std::get_if<FitOrExplicitViewport>(&mode);
  // Unknown text leaves the bounds incomplete even when other geometry was drawn, so they are not
  // fitted; its error wins when both conditions hold.
  if (bounds.text_bounds_unknown || !bounds.has_geometry) {
    if (!fallback) {
      return std::unexpected(bounds.text_bounds_unknown
                                 ? error(SvgErrorKind::UnsupportedFitText,
                                         "fit viewport requires deterministic cached text bounds")
                                 : error(SvgErrorKind::EmptyBounds, "fit viewport has no visible geometry"));
    }
    auto view = positive(fallback->fallback);
    if (!view) return std::unexpected(view.error());
    return ResolvedViewport{std::nullopt, *view,
                            bounds.text_bounds_unknown ? text_warning : std::vector<ViewportWarning>{}};
  }
  const Fit f = fallback ? Fit{fallback->margin_nm, fallback->min_size_nm}
                         : Fit{std::get<FitViewport>(mode).margin_nm, std::get<FitViewport>(mode).min_size_nm};
  // box is set here because has_geometry is true. An overflow while fitting is returned even when
  // a fallback exists.
  auto view = fit(*box, f);
  if (!view) return std::unexpected(view.error());
  return ResolvedViewport{box, *view, {}};
}

}  // namespace sarvel::svg
