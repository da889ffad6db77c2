// The process heap on huge pages where the kernel grants them: filling a
// 2 MiB page takes one fault where 4 KiB pages take 512, and a large
// request builds nearly all it holds on the heap in many small blocks.
#pragma once

#include <cstddef>

namespace sarvel::platform {

// For a design-facts run: reserves the heap's first stretch in one piece,
// asks for huge pages over it, and keeps freed memory there for reuse
// rather than handing it back. Only advice: where the kernel or the
// allocator declines, the heap works as before. Call once, before the
// run's large allocations.
void prefer_huge_heap_pages();

// Between the stages of a design-facts run: hands the pages of the freed
// blocks back. The heap keeps freed memory for reuse, but the tables a
// stage leaves behind rarely fit the next stage's requests, which then
// grow the heap while the freed pages stay resident.
void release_free_heap_pages();

// For a render (its typed document): grows the heap by about `bytes` ahead
// of need and asks for huge pages over it. While it lives, blocks below
// 32 MiB come from the heap and the heap keeps its top; when it ends, the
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

}  // namespace sarvel::platform
