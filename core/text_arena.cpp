#include "core/text_arena.h"

#include <algorithm>
#include <cstring>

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

std::string_view TextArena::add(std::string_view text) {
  if (text.empty()) return {};
  if (room_ - used_ < text.size()) {
    // Growing never moves what is stored: a new block takes the rest.
    const std::size_t grown = std::clamp(room_ * 2, kFirstGrownBlock, std::max(room_, kLargestGrownBlock));
    room_ = std::max(text.size(), grown);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(room_));
    used_ = 0;
  }
  char* at = blocks_.back().get() + used_;
  std::memcpy(at, text.data(), text.size());
  used_ += text.size();
  return std::string_view(at, text.size());
}

}  // namespace sarvel
