#include "platform/heap_pages.h"

#include <malloc.h>        // mallopt, malloc_trim
#include <sys/mman.h>      // madvise
#include <sys/resource.h>  // getrlimit
#include <unistd.h>        // sbrk

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace sarvel::platform {
namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
// Address space only: a page becomes resident when it is first written.
// The large reserve covers the heap of the largest bundles: past the
// reserve the heap grows on small pages, and a heap twice as large then
// costs more than twice the time in page-table misses.
constexpr std::size_t kLargeReservedHeap = std::size_t{1536} << 20;
constexpr std::size_t kReservedHeap = std::size_t{512} << 20;
// The largest request the allocator may take from the heap rather than
// from a mapping of its own (its ceiling for this setting).
constexpr int kMmapFrom = 32 << 20;
constexpr std::size_t kMaxBlocks = 32;  // 512 MiB, the room of the largest request
constexpr int kDefaultThreshold = 128 * 1024;

// Huge pages over the whole large pages between two heap addresses.
void advise_huge_pages(std::uintptr_t from, std::uintptr_t to) {
  from = (from + kLargePage - 1) & ~(kLargePage - 1);
  to &= ~(kLargePage - 1);
  if (to > from) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#define SARVEL_OWN_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SARVEL_OWN_ALLOCATOR 0
#endif
#endif
#ifndef SARVEL_OWN_ALLOCATOR
#define SARVEL_OWN_ALLOCATOR 1
#endif

HeapRoom::HeapRoom(std::size_t bytes) {
  // A sanitizer's allocator has no heap top to keep, and would hold the
  // blocks in its quarantine instead.
  if (!SARVEL_OWN_ALLOCATOR || bytes < kLargePage) return;
  // Served from the heap, and the top of the heap kept when it is freed:
  // the blocks below become the room the later blocks are cut from. Each
  // is under the largest threshold the allocator takes.
  set_ = mallopt(M_MMAP_THRESHOLD, kMmapFrom) != 0 && mallopt(M_TRIM_THRESHOLD, INT32_MAX) != 0;
  if (!set_) return;
  constexpr std::size_t kBlock = kMmapFrom / 2;
  void* blocks[kMaxBlocks];
  std::size_t taken = 0;
  for (std::size_t room = 0; room < bytes && taken < kMaxBlocks; room += kBlock) {
    blocks[taken] = std::malloc(kBlock);
    if (blocks[taken] == nullptr) break;
    ++taken;
  }
  if (taken == 0) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(blocks[0]);
  const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
  while (taken > 0) std::free(blocks[--taken]);
  // Only over the heap's own pages, which the blocks were cut from.
  if (end > begin && end - begin <= bytes + 2 * kBlock + kLargePage) advise_huge_pages(begin, end);
}

HeapRoom::~HeapRoom() {
  if (!set_) return;
  // The allocator's defaults.
  (void)mallopt(M_MMAP_THRESHOLD, kDefaultThreshold);
  (void)mallopt(M_TRIM_THRESHOLD, kDefaultThreshold);
}

namespace {

// Half of what a limit leaves the process, within the two reserves: an
// unused reserve is address space that mappings under a limit cannot have.
std::size_t heap_reserve() {
  std::size_t room = kLargeReservedHeap * 2;
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      room = std::min<std::size_t>(room, limit.rlim_cur);
    }
  }
  return std::clamp<std::size_t>(room / 2 & ~(kLargePage - 1), kReservedHeap, kLargeReservedHeap);
}

// One extension of the heap by `reserve`, then the usual padding again: a
// request larger than what is left at the heap's top extends it by the
// request and the padding. False when the heap could not grow by it.
bool extend_heap(std::size_t reserve) {
  if (mallopt(M_TOP_PAD, static_cast<int>(reserve)) != 1) return false;
  void* first = std::malloc(kLargePage);
  // The allocation is the point: it must not be optimised away.
  asm volatile("" : : "r"(first) : "memory");
  (void)mallopt(M_TOP_PAD, 128 << 10);
  std::free(first);
  return first != nullptr;
}

}  // namespace

void prefer_huge_heap_pages() {
  if (!SARVEL_OWN_ALLOCATOR) return;
  const std::size_t reserve = heap_reserve();
  // Freed memory stays in the heap for the next allocation: a page handed
  // back and taken again costs a fault each time.
  const auto trim = static_cast<int>(std::min<std::size_t>(reserve * 2, INT_MAX));
  if (mallopt(M_TRIM_THRESHOLD, trim) != 1) return;
  (void)mallopt(M_MMAP_THRESHOLD, kMmapFrom);
  void* const heap_start = sbrk(0);
  // A system that will not grant a larger reserve at once may grant the
  // smaller one.
  if (!extend_heap(reserve) && (reserve == kReservedHeap || !extend_heap(kReservedHeap))) return;
  void* const heap_end = sbrk(0);
  if (heap_start == reinterpret_cast<void*>(-1) || heap_end == reinterpret_cast<void*>(-1)) return;
  advise_huge_pages(reinterpret_cast<std::uintptr_t>(heap_start), reinterpret_cast<std::uintptr_t>(heap_end));
}

void release_free_heap_pages() {
  if (SARVEL_OWN_ALLOCATOR) (void)malloc_trim(0);
}

}  // namespace sarvel::platform
