// Insertion and growth of the id table: linear probing on a process-keyed hash, each slot a
// 32-bit tag and the offset of a length-prefixed text.
#include "svg/output/id_set.h"

#include <cstring>
#include <new>

#include "contracts/keyed_hash.h"

namespace sarvel::svg {

std::string_view SvgIdSet::text_at(std::uint32_t at) const {
  std::uint32_t length;
  std::memcpy(&length, texts_.data() + at, sizeof length);
  return std::string_view(texts_).substr(at + sizeof length, length);
}

bool SvgIdSet::insert(std::string_view id) {
  if (2 * (count_ + 1) > capacity_) grow();
  // The process key makes the hashes unpredictable, so no set of ids can
  // be built to make the probes long.
  const std::uint64_t tag = keyed_hash(id) & 0xFFFFFFFF;
  const std::size_t mask = capacity_ - 1;
  for (std::size_t i = static_cast<std::size_t>(tag) & mask;; i = (i + 1) & mask) {
    const std::uint64_t slot = slots_[i];
    if (slot == 0) {
      const auto at = static_cast<std::uint32_t>(texts_.size());
      const auto length = static_cast<std::uint32_t>(id.size());
      texts_.append(reinterpret_cast<const char*>(&length), sizeof length);
      texts_.append(id);
      slots_[i] = tag << 32 | (std::uint64_t{at} + 1);
      ++count_;
      return true;
    }
    if (slot >> 32 == tag && text_at(static_cast<std::uint32_t>(slot) - 1) == id) return false;
  }
}

void SvgIdSet::grow() {
  const std::size_t old_capacity = capacity_;
  std::unique_ptr<std::uint64_t[], Free> old = std::move(slots_);
  capacity_ = old_capacity == 0 ? 64 : 2 * old_capacity;
  // Zeroed by the allocator: a fresh mapping's pages already are.
  slots_.reset(static_cast<std::uint64_t*>(std::calloc(capacity_, sizeof(std::uint64_t))));
  if (!slots_) throw std::bad_alloc();
  const std::size_t mask = capacity_ - 1;
  for (std::size_t k = 0; k < old_capacity; ++k) {
    const std::uint64_t slot = old[k];
    if (slot == 0) continue;
    std::size_t i = static_cast<std::size_t>(slot >> 32) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

}  // namespace sarvel::svg
