// Pages cannot be moved to a new address here, so a mapping that grows is
// given address space ahead of need (reserving costs no memory on a 64-bit
// system) and grows by committing pages in place.
#include "platform/pages.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace sarvel::platform {
namespace {

// The address space a growing mapping reserves at once: beyond any text
// the engine's limits let it build, so it is normally never moved.
constexpr std::size_t kGrowthSpan = std::size_t{4} << 30;

}  // namespace

std::size_t page_size() {
  static const std::size_t page = [] {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<std::size_t>(info.dwPageSize);
  }();
  return page;
}

void* map_pages(std::size_t bytes) { return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE); }

void* grow_pages(void* data, std::size_t bytes, std::size_t new_bytes) {
  char* const base = static_cast<char*>(data);
  // Within what the mapping has reserved: commit the pages past its end.
  MEMORY_BASIC_INFORMATION next{};
  if (VirtualQuery(base + bytes, &next, sizeof next) == sizeof next && next.AllocationBase == data &&
      next.State == MEM_RESERVE && next.RegionSize >= new_bytes - bytes) {
    return VirtualAlloc(base + bytes, new_bytes - bytes, MEM_COMMIT, PAGE_READWRITE) == nullptr ? nullptr : data;
  }
  // Otherwise a new reservation, with room to grow in place from then on,
  // and one copy of what is held.
  const std::size_t span = std::max(new_bytes, new_bytes > kGrowthSpan / 2 ? new_bytes * 2 : kGrowthSpan);
  void* fresh = VirtualAlloc(nullptr, span, MEM_RESERVE, PAGE_NOACCESS);
  if (fresh == nullptr) fresh = VirtualAlloc(nullptr, new_bytes, MEM_RESERVE, PAGE_NOACCESS);
  if (fresh == nullptr) return nullptr;
  if (VirtualAlloc(fresh, new_bytes, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    (void)VirtualFree(fresh, 0, MEM_RELEASE);
    return nullptr;
  }
  std::memcpy(fresh, data, bytes);
  (void)VirtualFree(data, 0, MEM_RELEASE);
  return fresh;
}

void unmap_pages(void* data, std::size_t) { (void)VirtualFree(data, 0, MEM_RELEASE); }

// The system gives large pages only to a privileged allocation made for
// them, never as advice.
void advise_huge_pages(const void*, std::size_t) {}

}  // namespace sarvel::platform
