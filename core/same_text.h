// Whether two views hold the same bytes, without reading them when they
// view the same place: the texts of a reused sheet are one text viewed by
// every occurrence, and a long one compared byte by byte per occurrence
// cost its length each time.
#pragma once

#include <string_view>

namespace sarvel {

inline bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.data() == b.data() || a == b);
}

}  // namespace sarvel
