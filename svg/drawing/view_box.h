// The view box of a resolved viewport, in document nanometres, and the
// modes that choose it.
#pragma once

#include <cstdint>
#include <variant>

namespace sarvel::svg {

struct ViewBox {
  std::int64_t min_x_nm = 0;
  std::int64_t min_y_nm = 0;
  std::uint64_t width_nm = 0;
  std::uint64_t height_nm = 0;

  bool operator==(const ViewBox&) const = default;
};

// How the view box is chosen. The command always passes Explicit with the
// request's viewport; the fitted modes belong to the renderer's interface.
struct ExplicitViewport {
  ViewBox view_box;
};
struct FitViewport {
  std::uint64_t margin_nm = 0;
  std::uint64_t min_size_nm = 0;
};
struct FitOrExplicitViewport {
  ViewBox fallback;
  std::uint64_t margin_nm = 0;
  std::uint64_t min_size_nm = 0;
};
using ViewportMode = std::variant<ExplicitViewport, FitViewport, FitOrExplicitViewport>;

}  // namespace sarvel::svg
