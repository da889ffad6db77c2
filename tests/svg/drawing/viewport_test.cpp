// The view box chosen from the visible bounds in the three modes.
#include "svg/drawing/viewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace sarvel::svg {
namespace {

// Hands a mode and a set of visible bounds to compute_viewport and compares the outcome as one
// line of text. An explicit mode keeps the requested box, a fit mode grows the bounds by a margin
// and up to a minimum size, and the combined mode fits if it can and otherwise uses the request.
// The bounds arrive as doubles and leave as integers, so much of the table is about rounding and
// the ends of the 64-bit ranges.
VisibleBounds box(double x0, double y0, double x1, double y1) { return {x0, y0, x1, y1, true, false}; }

std::string describe(const SvgResult<ResolvedViewport>& r) {
  if (!r) return "error: " + r.error().message;
  std::string out = "view " + std::to_string(r->view_box.min_x_nm) + " " + std::to_string(r->view_box.min_y_nm) + " " +
                    std::to_string(r->view_box.width_nm) + " " + std::to_string(r->view_box.height_nm);
  // Bounds are printed only when the result has them, so a missing part in an expected string
  // means that none were reported.
  if (r->visible_bounds) {
    const BoundsBox& b = *r->visible_bounds;
    out += " bounds " + std::to_string(b.min_x_nm) + " " + std::to_string(b.min_y_nm) + " " + std::to_string(b.max_x_nm) +
           " " + std::to_string(b.max_y_nm);
  }
  if (!r->warnings.empty()) out += " text-warning";
  return out;
}

TEST(Viewport, Modes) {
  const ViewBox request{-5, -6, 100, 200};
  VisibleBounds text_unknown = box(0, 0, 10, 10);
  // There is a box, but some text could not be measured, so the box may be too small. Fitting
  // refuses it, and the modes with a request use that, report no bounds and add a warning.
  text_unknown.text_bounds_unknown = true;
  // This is 2^63, one more than the largest signed value. As an upper bound it is lowered to
  // 9223372036854775807, while twice as much is an error.
  const double two63 = 9223372036854775808.0;
  struct Case {
    ViewportMode mode;
    VisibleBounds bounds;
    const char* want;
  };
  // Bounds round outwards, so -0.5 and 10.2 become -1 and 11. A minimum of 15 on a width of 10
  // adds 5, of which 2 go to the left, and a box without size gets 1. The margin counts on both
  // sides: 2^62 + 1 twice is 2^63 + 2, and with a width of 2^63 - 1 the sum passes the unsigned
  // limit. Without a margin the full range still fits, at 2^64 - 1.
  const Case cases[] = {
      {ExplicitViewport{request}, {}, "view -5 -6 100 200"},
      {ExplicitViewport{request}, box(-0.5, 0, 10.2, 3), "view -5 -6 100 200 bounds -1 0 11 3"},
      {ExplicitViewport{request}, text_unknown, "view -5 -6 100 200 text-warning"},
      {ExplicitViewport{{0, 0, 0, 5}}, {}, "error: explicit SVG viewport must be positive"},
      {ExplicitViewport{request}, box(0, 0, INFINITY, 0), "error: SVG visible bounds exceed i64"},
      {ExplicitViewport{request}, box(0, 0, two63 * 2, 0), "error: SVG visible bounds exceed i64"},
      {ExplicitViewport{request}, box(0, 0, two63, 0), "view -5 -6 100 200 bounds 0 0 9223372036854775807 0"},
      {FitViewport{0, 0}, box(-76200, -76200, 76200, 76200), "view -76200 -76200 152400 152400 bounds -76200 -76200 76200 76200"},
      {FitViewport{0, 15}, box(0, 0, 10, 20), "view -2 0 15 20 bounds 0 0 10 20"},
      {FitViewport{0, 0}, box(7, 8, 7, 8), "view 7 8 1 1 bounds 7 8 7 8"},
      {FitViewport{5, 0}, box(0, 0, 10, 10), "view -5 -5 20 20 bounds 0 0 10 10"},
      {FitViewport{0, 0}, {}, "error: fit viewport has no visible geometry"},
      {FitViewport{0, 0}, text_unknown, "error: fit viewport requires deterministic cached text bounds"},
      {FitOrExplicitViewport{request, 0, 0}, text_unknown, "view -5 -6 100 200 text-warning"},
      {FitOrExplicitViewport{request, 0, 0}, {}, "view -5 -6 100 200"},
      {FitOrExplicitViewport{{0, 0, 1, 0}, 0, 0}, {}, "error: explicit SVG viewport must be positive"},
      {FitOrExplicitViewport{request, 1, 0}, box(0, 0, 2, 2), "view -1 -1 4 4 bounds 0 0 2 2"},
      {FitViewport{1, 0}, box(-two63, 0, 0, 0), "error: fitted viewport X exceeds i64"},
      {FitViewport{1, 0}, box(0, -two63, 0, 0), "error: fitted viewport Y exceeds i64"},
      {FitViewport{(1ull << 62) + 1, 0}, box(0, 0, two63, 0), "error: fitted viewport width exceeds u64"},
      {FitViewport{(1ull << 62) + 1, 0}, box(0, 0, 0, two63), "error: fitted viewport height exceeds u64"},
      {FitViewport{0, 0}, box(-two63, 0, two63, 0), "view -9223372036854775808 0 18446744073709551615 1 bounds -9223372036854775808 0 9223372036854775807 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(compute_viewport(c.mode, c.bounds)), c.want);
}

}  // namespace
}  // namespace sarvel::svg
