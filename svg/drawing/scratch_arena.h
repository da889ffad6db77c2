// A memory resource for values built and dropped one after another: each
// reset() rewinds it, and it keeps the largest block it has needed, so a
// loop that normalises operation after operation stops allocating once it
// has seen its largest operation.
#pragma once

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <vector>

namespace sarvel::svg {

class ScratchArena final : public std::pmr::memory_resource {
 public:
  ScratchArena() = default;
  ScratchArena(const ScratchArena&) = delete;
  ScratchArena& operator=(const ScratchArena&) = delete;

  // Precondition: nothing allocated since the last reset is still in use.
  void reset();

 private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override;
  void do_deallocate(void*, std::size_t, std::size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  struct Block {
    std::unique_ptr<std::byte[]> data;
    std::size_t size = 0;
  };
  Block current_;
  std::size_t used_ = 0;
  // Blocks filled since the last reset; merged into one on reset.
  std::vector<Block> retired_;
  std::size_t retired_bytes_ = 0;
};

}  // namespace sarvel::svg
