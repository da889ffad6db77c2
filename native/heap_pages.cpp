#include "native/heap_pages.h"

#include <malloc.h>    // mallopt
#include <sys/mman.h>  // madvise
#include <unistd.h>    // sbrk

#include <cstdint>
#include <cstdlib>

namespace sarvel {
namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
constexpr int kMmapFrom = 32 << 20;
constexpr std::size_t kMaxBlocks = 32;  // 512 MiB, the room of the largest request
constexpr int kDefaultThreshold = 128 * 1024;

}  // namespace

HeapRoom::HeapRoom(std::size_t bytes) {
  if (bytes < kLargePage) return;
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
  const auto begin = (reinterpret_cast<std::uintptr_t>(blocks[0]) + kLargePage - 1) & ~(kLargePage - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0)) & ~(kLargePage - 1);
  while (taken > 0) std::free(blocks[--taken]);
  // Only over the heap's own pages, which the blocks were cut from.
  if (end > begin && end - begin <= bytes + 2 * kBlock) {
    (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
}

HeapRoom::~HeapRoom() {
  if (!set_) return;
  // The allocator's defaults.
  (void)mallopt(M_MMAP_THRESHOLD, kDefaultThreshold);
  (void)mallopt(M_TRIM_THRESHOLD, kDefaultThreshold);
}

}  // namespace sarvel
