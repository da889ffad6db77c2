#include "core/text_arena.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>  // swap

namespace sarvel {
namespace {

// New blocks double from 4 KiB up to 1 MiB: few blocks for many texts, and
// at most one mostly empty block at the end.
constexpr std::size_t kFirstGrownBlock = 4096;
constexpr std::size_t kLargestGrownBlock = std::size_t{1} << 20;

}  // namespace

TextArena::TextArena(std::size_t first_block) {
  if (first_block == 0) return;
  blocks_.push_back(std::make_unique_for_overwrite<char[]>(first_block));
  room_ = first_block;
}

char* TextArena::keep_apart(std::unique_ptr<char[]> block) {
  char* at = block.get();
  blocks_.push_back(std::move(block));
  // The block being filled stays last; with none yet, room_ is 0 and the
  // next text starts one.
  if (room_ != 0) std::swap(blocks_.back(), blocks_[blocks_.size() - 2]);
  return at;
}

char* TextArena::room_for(std::size_t size) {
  if (room_ - used_ < size) {
    // Growing never moves what is stored: a new block takes the rest.
    const std::size_t grown = std::clamp(room_ * 2, kFirstGrownBlock, std::max(room_, kLargestGrownBlock));
    // A text past that size gets a block of its own, which does not set the
    // size of the blocks after it: they would all be as large.
    if (size > grown) return keep_apart(std::make_unique_for_overwrite<char[]>(size));
    room_ = grown;
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(room_));
    used_ = 0;
  }
  char* at = blocks_.back().get() + used_;
  used_ += size;
  return at;
}

std::string_view TextArena::add(std::string_view text) {
  if (text.empty()) return {};
  char* at = room_for(text.size());
  std::memcpy(at, text.data(), text.size());
  return std::string_view(at, text.size());
}

std::string_view TextArena::add_once(std::string_view text) {
  if (text.size() < kOnceBytes) return add(text);
  if (auto it = once_.find(text); it != once_.end()) return *it;
  const std::string_view kept = add(text);
  once_.insert(kept);
  return kept;
}

std::string_view TextArena::adopt(std::unique_ptr<char[]> block, std::size_t size) {
  if (size == 0) return {};
  return std::string_view(keep_apart(std::move(block)), size);
}

const char* TextArena::add_counted(std::string_view text) {
  const auto size = static_cast<std::uint32_t>(text.size());
  char* at = room_for(sizeof size + text.size());
  std::memcpy(at, &size, sizeof size);
  if (!text.empty()) std::memcpy(at + sizeof size, text.data(), text.size());
  return at + sizeof size;
}

}  // namespace sarvel
