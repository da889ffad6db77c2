// Texts that stay where they were first stored: views into them remain valid
// however many more are added, and wherever the arena's owner moves. Not
// copyable: a copy's views would still point into the original.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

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
  // The first byte of a copy of `text` preceded by its length in 4 bytes,
  // host order (`text` is shorter than 4 GiB).
  const char* add_counted(std::string_view text);

 private:
  char* room_for(std::size_t size);

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0;  // of the last block
  std::size_t room_ = 0;  // of the last block
};

}  // namespace sarvel
