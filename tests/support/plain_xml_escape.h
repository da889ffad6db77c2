// The five XML entities replaced one character at a time: the oracle the
// sink's escaping is compared with.
#pragma once

#include <string>
#include <string_view>

namespace sarvel::testing {

inline std::string escape_plainly(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace sarvel::testing
