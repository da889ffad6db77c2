// The end block that closes a group of operations: two keys, `index` and
// `kind` ("EndBlock"). Every end-block type of the plot documents (the
// board footprint's and the schematic sheet's and symbol's) shares this
// key list and its matcher (plot_block_records.h); each type differs only
// by its name.
#pragma once

#include <cstdint>
#include <string_view>

namespace sarvel::plot {

inline constexpr std::string_view kEndBlockKind = "EndBlock";

// The fields of an end block; `Tag` makes each owner's block its own type.
template <class Tag>
struct EndBlock {
  std::uint32_t index = 0;
  std::string_view kind;
  bool operator==(const EndBlock&) const = default;
};

}  // namespace sarvel::plot
