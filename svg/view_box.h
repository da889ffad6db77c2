// The view box of a resolved viewport, in document nanometres.
#pragma once

#include <cstdint>

namespace sarvel::svg {

struct ViewBox {
  std::int64_t min_x_nm = 0;
  std::int64_t min_y_nm = 0;
  std::uint64_t width_nm = 0;
  std::uint64_t height_nm = 0;

  bool operator==(const ViewBox&) const = default;
};

}  // namespace sarvel::svg
