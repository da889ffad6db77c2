// The end block that closes a group of operations: two keys, `index` and
// `kind` ("EndBlock"). Every end-block type of the plot documents (the
// board footprint's and the schematic sheet's and symbol's) shares this
// key list and its matcher; each type differs only by its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "contracts/json/readers.h"
#include "contracts/json/record.h"

namespace sarvel::plot {

inline constexpr std::string_view kEndBlockKind = "EndBlock";

// The fields of an end block; `Tag` makes each owner's block its own type.
template <class Tag>
struct EndBlock {
  std::uint32_t index = 0;
  std::string_view kind;
  bool operator==(const EndBlock&) const = default;
};

// The record table of an end block type T (with `index` and `kind`),
// named `type_name` in its failures.
template <class T>
constexpr auto end_block_record(std::string_view type_name) {
  return json::record<T>(type_name, json::required("index", &T::index, json::u32_reader),
                         json::required("kind", &T::kind, json::kind_literal_view(kEndBlockKind)));
}

namespace detail {
struct AnyEndBlock {};
inline constexpr auto kEndBlockKeys = end_block_record<EndBlock<AnyEndBlock>>("EndBlock");
}  // namespace detail

// `index` is 0, `kind` 1; any other key fails as an unknown key that lists
// both.
inline json::Read<std::size_t> match_end_block_field(std::string_view key) {
  return detail::kEndBlockKeys.match_key(key);
}

}  // namespace sarvel::plot
