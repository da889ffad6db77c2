#include "native/heap_pages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace sarvel {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
// Address space only: a page becomes resident when it is first written.
constexpr std::size_t kReservedHeap = std::size_t{512} << 20;
// The largest request the allocator may take from the heap rather than
// from a mapping of its own (its ceiling for this setting).
constexpr int kLargestHeapRequest = 32 << 20;

}  // namespace

void prefer_huge_heap_pages() {
  // Freed memory stays in the heap for the next allocation: a page handed
  // back and taken again costs a fault each time.
  if (mallopt(M_TRIM_THRESHOLD, static_cast<int>(kReservedHeap * 2)) != 1) return;
  (void)mallopt(M_MMAP_THRESHOLD, kLargestHeapRequest);
  void* const heap_start = sbrk(0);
  // One extension of the heap by the reserve, then the usual padding again:
  // a request larger than what is left at the heap's top extends it by the
  // request and the padding.
  if (mallopt(M_TOP_PAD, static_cast<int>(kReservedHeap)) != 1) return;
  void* first = std::malloc(kHugePage);
  // The allocation is the point: it must not be optimised away.
  asm volatile("" : : "r"(first) : "memory");
  (void)mallopt(M_TOP_PAD, 128 << 10);
  void* const heap_end = sbrk(0);
  std::free(first);
  if (heap_start == reinterpret_cast<void*>(-1) || heap_end == reinterpret_cast<void*>(-1)) return;
  const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(heap_start) + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(heap_end) & ~(kHugePage - 1);
  if (to <= from) return;
  (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace sarvel
