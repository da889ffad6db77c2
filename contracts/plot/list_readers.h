// Readers of JSON arrays straight into the compact lists of operation
// records (ShortTextList, ThinTextList, SmallList), sized once from the
// array's length: the failures of json::list_of, with no vector built on
// the way.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "contracts/json/node_access.h"
#include "contracts/json/readers.h"
#include "contracts/json/text_ref.h"
#include "contracts/json/value.h"
#include "contracts/plot/element_count.h"
#include "contracts/plot/short_text_list.h"
#include "contracts/plot/small_list.h"
#include "contracts/plot/text_block.h"

namespace sarvel::plot {

// Elements read by `element` into a List made by List::of_size(n) (or, for
// a list of text refs, List::of_size(n, base) with the document's text
// base) and filled by set(i, value), as list_of(element) reads them.
template <class List, class R>
struct SizedListReader {
  using value_type = List;
  R element;

  json::Read<List> read(json::Value v, json::Origin origin) const {
    if (!v.is_array()) return std::unexpected(json::not_a_sequence(v, origin));
    List out = [&] {
      if constexpr (requires { List::of_size(std::size_t{}, json::TextBase{}); }) {
        return List::of_size(json::detail::container_size(v), json::TextBase::of(v));
      } else {
        return List::of_size(json::detail::container_size(v));
      }
    }();
    std::size_t i = 0;
    for (json::Value e : v.elements()) {
      if constexpr (json::has_try_read<R>) {
        typename R::value_type x;
        if (element.try_read(e, origin, x)) {
          out.set(i++, x);
          continue;
        }
      }
      auto r = element.read(e, origin);
      if (!r) return std::unexpected(std::move(r.error()));
      out.set(i++, std::move(*r));
    }
    return out;
  }
};
template <class List, class R>
constexpr SizedListReader<List, R> list_into(R element) {
  return SizedListReader<List, R>{element};
}

// The length of a JSON array whose elements `element` accepts, with the
// failures of json::list_of(element): for a list whose values nothing
// reads, which then costs no memory per element.
template <class R>
constexpr SizedListReader<ElementCount, R> counted_list(R element) {
  return list_into<ElementCount>(element);
}

inline constexpr auto short_text_list_reader = list_into<ShortTextList>(json::text_view_reader);
inline constexpr auto thin_text_list_reader = list_into<ThinTextList>(json::text_view_reader);

}  // namespace sarvel::plot
