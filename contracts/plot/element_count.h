// The lengths of lists whose values are checked and then dropped.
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

// The length of a list of lists whose items are checked and then dropped,
// and the count of their items over all the lists: what one flat block for
// them takes.
struct ListsCount {
  std::size_t lists = 0;
  std::size_t items = 0;
  // The sized-list shape, filled with the counts of the inner lists.
  static ListsCount of_size(std::size_t n) { return {n, 0}; }
  void set(std::size_t, ElementCount list) { items += list.count; }
  std::size_t size() const { return lists; }
  bool empty() const { return lists == 0; }
  bool operator==(const ListsCount&) const = default;
};

}  // namespace sarvel::plot
