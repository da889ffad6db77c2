// Texts that stay put for the whole test program: records that view their
// texts, as the design's records view the bundle's, take them from here.
#pragma once

#include <deque>
#include <string>
#include <string_view>

namespace sarvel::testing {

inline std::string_view kept_text(std::string text) {
  static std::deque<std::string> texts;
  return texts.emplace_back(std::move(text));
}

}  // namespace sarvel::testing
