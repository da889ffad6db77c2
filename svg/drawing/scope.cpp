// The block depth counter: the depth limit checked on open, the orphan EndBlock on close.
#include "svg/drawing/scope.h"

#include <algorithm>

namespace sarvel::svg {

SvgStatus BlockDepthCounter::open() {
  if (open_depth == UINT64_MAX) return std::unexpected(make_fixed_svg_error(FixedSvgError::BlockDepthOverflowed));
  const std::uint64_t depth = open_depth + 1;
  if (depth > limit) return std::unexpected(limit_exceeded_error("block depth"));
  open_depth = depth;
  deepest_depth = std::max(deepest_depth, depth);
  return {};
}

SvgStatus BlockDepthCounter::close() {
  if (open_depth == 0) return std::unexpected(unbalanced_block_error(kOrphanEndBlock));
  --open_depth;
  return {};
}

}  // namespace sarvel::svg
