// Numbers for texts by their bytes, over views of texts that are kept once
// and viewed many times (a symbol's reference by each of its pins): each
// distinct view is read once, so a lookup costs a hash of the view's place
// and length, not of its bytes, and no copy.
#pragma once

#include <algorithm>  // sort, unique
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "contracts/keyed_hash.h"

namespace sarvel {

// A view's place and length. No input picks an address, and two views of
// one place and length hold the same bytes while the texts live.
struct ViewKey {
  const char* data = nullptr;
  std::size_t size = 0;

  explicit ViewKey(std::string_view text) : data(text.data()), size(text.size()) {}
  friend bool operator==(const ViewKey&, const ViewKey&) = default;
};

struct ViewKeyHash {
  std::size_t operator()(const ViewKey& key) const {
    return static_cast<std::size_t>(keyed_hash_words(reinterpret_cast<std::uintptr_t>(key.data), key.size));
  }
};

// Equal bytes get one number, counting from 0 in the order first seen. The
// viewed texts must outlive the table.
class TextIds {
 public:
  std::uint32_t of(std::string_view text) {
    auto [seen, added] = by_view_.try_emplace(ViewKey(text), 0);
    if (added) seen->second = by_bytes_.try_emplace(text, static_cast<std::uint32_t>(by_bytes_.size())).first->second;
    return seen->second;
  }

  // A pair of texts as one key.
  std::uint64_t of(std::string_view a, std::string_view b) { return std::uint64_t{of(a)} << 32 | of(b); }

 private:
  std::unordered_map<ViewKey, std::uint32_t, ViewKeyHash> by_view_;
  std::unordered_map<std::string_view, std::uint32_t, KeyedTextHash> by_bytes_;
};

// The distinct (a, b) pairs of one group of text pairs at a time, such as
// the (reference, number) pairs of a net's pins: the group's pairs are
// sorted and equal neighbours counted once, with no table per group. A
// short text is its own bytes in the key; a longer one its id, whose bytes
// are hashed once per view. The viewed texts must outlive the counter.
class DistinctPairs {
 public:
  void add(std::string_view a, std::string_view b) { keys_.push_back(Key{part(a), part(b)}); }

  // The count of distinct pairs added since the last call; the next group
  // starts empty.
  std::size_t take_count() {
    const auto less = [](const Key& x, const Key& y) { return std::memcmp(&x, &y, sizeof(Key)) < 0; };
    const auto equal = [](const Key& x, const Key& y) { return std::memcmp(&x, &y, sizeof(Key)) == 0; };
    std::sort(keys_.begin(), keys_.end(), less);
    const std::size_t count = static_cast<std::size_t>(std::unique(keys_.begin(), keys_.end(), equal) - keys_.begin());
    keys_.clear();
    return count;
  }

 private:
  static constexpr std::size_t kShortBytes = 16;
  static constexpr unsigned char kLongMark = 0xFF;

  struct Part {
    unsigned char bytes[kShortBytes];
    unsigned char size;  // the text's length, or kLongMark when `bytes` hold its id
  };
  struct Key {
    Part a;
    Part b;
  };
  static_assert(sizeof(Key) == 2 * (kShortBytes + 1), "keys are compared as bytes: no padding");

  Part part(std::string_view text) {
    Part part{};
    if (text.size() <= kShortBytes) {
      if (!text.empty()) std::memcpy(part.bytes, text.data(), text.size());
      part.size = static_cast<unsigned char>(text.size());
    } else {
      const std::uint32_t id = ids_.of(text);
      std::memcpy(part.bytes, &id, sizeof id);
      part.size = kLongMark;
    }
    return part;
  }

  TextIds ids_;
  std::vector<Key> keys_;
};

}  // namespace sarvel
