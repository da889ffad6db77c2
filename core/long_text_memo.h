// Work on long texts done once per pair of places: the texts of a reused
// sheet are viewed in one place by every occurrence, and comparing two of
// them, or joining a pin's reference and number, cost their length again
// in each occurrence, where the name it decides may be short or nothing.
// Every text given must stay put while the memo lives.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "core/same_text.h"
#include "core/text_ids.h"

namespace sarvel {

class LongTextMemo {
 public:
  // Joins of fewer bytes are made as they come: their entries would cost
  // about as much. None is kept, so none is looked up.
  static constexpr std::size_t kLongBytes = 256;
  // Two texts are compared as they come up to this many bytes; only a pair
  // that far alike is compared once, so that an entry is paid for by the
  // bytes its first compare read.
  static constexpr std::size_t kComparedBytes = 4096;

  // The bytewise order of `a` against `b`: negative, 0 or positive.
  int compare(std::string_view a, std::string_view b);
  bool equal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.data() == b.data() || compare(a, b) == 0);
  }

  // The text kept for `first` "-" `second`, when one is.
  std::optional<std::string_view> joined(std::string_view first, std::string_view second) const;
  void keep_joined(std::string_view first, std::string_view second, std::string_view kept);

 private:
  static bool long_join(std::string_view first, std::string_view second) {
    return first.size() + 1 + second.size() >= kLongBytes;
  }
  struct Places {
    ViewKey a;
    ViewKey b;
    friend bool operator==(const Places&, const Places&) = default;
  };
  struct PlacesHash {
    std::size_t operator()(const Places& places) const;
  };
  std::unordered_map<Places, int, PlacesHash> orders_;
  std::unordered_map<Places, std::string_view, PlacesHash> joined_;
};

// The order of two texts, through `memo` when one is given and both stay
// put (`stay`) while it lives; else as they come, unread when they view
// one place.
inline int compare_texts(LongTextMemo* memo, bool stay, std::string_view a, std::string_view b) {
  if (memo != nullptr && stay) return memo->compare(a, b);
  return same_text(a, b) ? 0 : a.compare(b);
}

}  // namespace sarvel
