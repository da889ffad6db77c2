// Whether a pointer is to one of the items of a span: the records of a
// reused sheet view several pools, and which pool a record's pin or symbol
// stands in tells whose it is.
#pragma once

#include <functional>  // less
#include <span>

namespace sarvel {

// std::less orders any two pointers, of one array or not.
template <class T>
bool views_into(std::span<const T> items, const T* item) {
  const std::less<const T*> before;
  return !items.empty() && !before(item, items.data()) && before(item, items.data() + items.size());
}

}  // namespace sarvel
