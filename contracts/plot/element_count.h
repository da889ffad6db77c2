// The length of a list whose values are checked and then dropped.
#pragma once

#include <cstddef>

namespace sarvel::plot {

struct ElementCount {
  std::size_t count = 0;
  // The sized-list shape (of_size, set), so that a list reader fills it.
  static ElementCount of_size(std::size_t n) { return {n}; }
  template <class T>
  void set(std::size_t, const T&) {}
  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }
  bool operator==(const ElementCount&) const = default;
};

}  // namespace sarvel::plot
