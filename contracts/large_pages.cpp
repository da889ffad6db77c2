/*
 * Shrinks a block inward to 2 MiB boundaries before advising it: 5 MiB starting 1 MiB past a
 * boundary gives 4 MiB, and a block under 4 MiB is skipped.
 */
#include "contracts/large_pages.h"

#include <cstdint>

#include "platform/pages.h"

namespace sarvel {

void advise_large_pages(const void* data, std::size_t bytes) {
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  if (bytes < 2 * kLargePage) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t last = (start + bytes) & ~(kLargePage - 1);
  if (first < last) platform::advise_huge_pages(reinterpret_cast<const void*>(first), last - first);
}

}  // namespace sarvel
