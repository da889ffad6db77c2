/*
 * Hands out zero-filled anonymous memory straight from the kernel, in mappings whose byte count
 * the caller keeps and passes back.
 */
#include "platform/pages.h"

#include <sys/mman.h>
#include <unistd.h>

namespace sarvel::platform {

std::size_t page_size() {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

void* map_pages(std::size_t bytes) {
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure as MAP_FAILED, which is not null.
  return p == MAP_FAILED ? nullptr : p;
}

// mremap moves the pages instead of copying them.
void* grow_pages(void* data, std::size_t bytes, std::size_t new_bytes) {
  // The address may change, so `data` is dead after success; on failure the old mapping stays as
  // it was.
  void* p = ::mremap(data, bytes, new_bytes, MREMAP_MAYMOVE);
  return p == MAP_FAILED ? nullptr : p;
}

void unmap_pages(void* data, std::size_t bytes) { (void)::munmap(data, bytes); }

void advise_huge_pages(const void* data, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
  (void)::madvise(const_cast<void*>(data), bytes, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace sarvel::platform
