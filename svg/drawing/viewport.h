// The visible extent of a render and the view box chosen from it.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>
#include "svg/drawing/view_box.h"
#include "svg/output/errors.h"

namespace sarvel::svg {

// Folded from every visible operation; starts all zero with both flags clear.
struct VisibleBounds {
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  bool has_geometry = false;
  bool text_bounds_unknown = false;  // visible text without a cached outline point
};

struct BoundsBox {
  std::int64_t min_x_nm = 0, min_y_nm = 0, max_x_nm = 0, max_y_nm = 0;
  bool operator==(const BoundsBox&) const = default;
};

enum class ViewportWarning : std::uint8_t { TextBoundsUnavailable };

struct ResolvedViewport {
  std::optional<BoundsBox> visible_bounds;  // rounded outwards; absent when none or unknown
  ViewBox view_box;
  std::vector<ViewportWarning> warnings;
};

SvgResult<ResolvedViewport> compute_viewport(const ViewportMode& mode, const VisibleBounds& bounds);

}  // namespace sarvel::svg
