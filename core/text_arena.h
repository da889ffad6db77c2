// Texts that stay where they were first stored: views into them remain valid
// however many more are added, and wherever the arena's owner moves. Not
// copyable: a copy's views would still point into the original.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "contracts/keyed_hash.h"

namespace sarvel {

class TextArena {
 public:
  // `first_block` bytes are reserved up front: a caller that knows an upper
  // bound of what it will store gets one block, filled without copies.
  TextArena() = default;
  explicit TextArena(std::size_t first_block);
  TextArena(TextArena&&) = default;
  TextArena& operator=(TextArena&&) = default;

  // A view of a copy of `text` (the empty view for an empty text).
  std::string_view add(std::string_view text);
  // The same, except that a text of kOnceBytes or more that was added this
  // way before is not copied again: for texts made alike for many records,
  // such as the names every occurrence of a reused sheet makes. A shorter
  // text is copied each time, as its table entry would cost about as much.
  static constexpr std::size_t kOnceBytes = 256;
  std::string_view add_once(std::string_view text);
  // The first byte of a copy of `text` preceded by its length in 4 bytes,
  // host order (`text` is shorter than 4 GiB).
  const char* add_counted(std::string_view text);
  // A view of the `size` bytes of `block`, which the arena keeps as it is:
  // for a large text built in a block of its own, not copied again.
  std::string_view adopt(std::unique_ptr<char[]> block, std::size_t size);
  // Room for `size` bytes (more than none) that the caller fills: a record
  // of texts laid out its own way.
  char* room_for(std::size_t size);

 private:
  // Keeps a block of a single text apart from the one being filled.
  char* keep_apart(std::unique_ptr<char[]> block);

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::unordered_set<std::string_view, KeyedTextHash> once_;  // views of this arena's copies
  std::size_t used_ = 0;  // of the last block
  std::size_t room_ = 0;  // of the last block
};

}  // namespace sarvel
