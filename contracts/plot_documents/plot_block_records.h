// The record table of the end blocks and their shared key matcher.
#pragma once

#include <cstddef>
#include <string_view>

#include "contracts/json/readers.h"
#include "contracts/json/record.h"
#include "contracts/plot_documents/plot_blocks.h"

namespace sarvel::plot {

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
