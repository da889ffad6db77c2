// Numbers for texts by their bytes, over views of texts that are kept once
// and viewed many times (a symbol's reference by each of its pins): each
// distinct view is read once, so a lookup costs a hash of the view's place
// and length, not of its bytes, and no copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>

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

}  // namespace sarvel
