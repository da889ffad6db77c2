// The length of a list whose values are checked and then dropped.
#pragma once

#include <cstddef>

namespace sarvel::plot {

struct ElementCount {
  std::size_t count = 0;
  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }
  bool operator==(const ElementCount&) const = default;
};

}  // namespace sarvel::plot
