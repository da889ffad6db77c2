// Bump allocation, and the rewind that merges a round's blocks into one of their total size.
#include "svg/drawing/scratch_arena.h"

#include <algorithm>

namespace sarvel::svg {

void ScratchArena::reset() {
  if (!retired_.empty()) {
    // One block as large as everything the last round needed.
    const std::size_t size = current_.size + retired_bytes_;
    retired_.clear();
    retired_bytes_ = 0;
    current_.data = std::make_unique_for_overwrite<std::byte[]>(size);
    current_.size = size;
  }
  used_ = 0;
}

void* ScratchArena::do_allocate(std::size_t bytes, std::size_t alignment) {
  auto fit = [&]() -> void* {
    if (!current_.data) return nullptr;
    const std::size_t start = (used_ + alignment - 1) & ~(alignment - 1);
    if (start > current_.size || bytes > current_.size - start) return nullptr;
    used_ = start + bytes;
    return current_.data.get() + start;
  };
  if (void* p = fit()) return p;
  if (current_.data) {
    retired_bytes_ += current_.size;
    retired_.push_back(std::move(current_));
  }
  const std::size_t size = std::max<std::size_t>({4096, 2 * current_.size, bytes + alignment});
  current_.data = std::make_unique_for_overwrite<std::byte[]>(size);
  current_.size = size;
  used_ = 0;
  return fit();
}

}  // namespace sarvel::svg
