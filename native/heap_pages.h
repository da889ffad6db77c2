// Room made on the heap, once per run, for what a large request builds
// there in many small blocks (the typed document of a render).
#pragma once

#include <cstddef>

namespace sarvel {

// Grows the heap by about `bytes` ahead of need and asks for large pages
// over it, so that the blocks carved from it later fault in two megabytes
// at a time instead of four kilobytes. While it lives, blocks below 32 MiB
// come from the heap and the heap keeps its top; when it ends, the
// allocator's first settings are back, and what is left of the room is
// given back at the next release. A hint: when the heap cannot grow,
// nothing changes.
class HeapRoom {
 public:
  explicit HeapRoom(std::size_t bytes);
  ~HeapRoom();
  HeapRoom(const HeapRoom&) = delete;
  HeapRoom& operator=(const HeapRoom&) = delete;

 private:
  bool set_ = false;
};

}  // namespace sarvel
