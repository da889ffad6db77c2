// The member names of one object in a table keyed through the process
// hasher, so that whatever names an input chooses, a repeat is found in
// expected constant time per name. Any table of texts by a well-mixed
// 64-bit hash may use it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/pages.h"

namespace sarvel::json::detail {

// A slot holds 32 bits of a name's hash (never 0, which marks a free slot)
// and an entry the caller gives, and is placed by the other 32 bits scaled
// to the slot count. Half again as many slots as names, probed linearly,
// keep the table at 12 bytes a name.
class NameTable {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  NameTable() = default;
  NameTable(NameTable&&) noexcept = default;
  NameTable& operator=(NameTable&&) noexcept = default;
  NameTable(const NameTable& other) { *this = other; }
  NameTable& operator=(const NameTable& other) {
    if (this == &other) return *this;
    release();
    if (other.size_ == 0) return *this;
    slots_.reset(static_cast<Slot*>(std::malloc(other.size_ * sizeof(Slot))));
    if (!slots_) throw std::bad_alloc();
    std::memcpy(slots_.get(), other.slots_.get(), other.size_ * sizeof(Slot));
    size_ = other.size_;
    return *this;
  }

  // Empty, with room for `names` names (fewer than 2^31).
  void reset(std::size_t names) {
    size_ = names + names / 2 + 1;
    // Zeroed by the allocator: a fresh mapping's pages already are. Large
    // pages keep the faults and the misses of the scattered probes few.
    slots_.reset(static_cast<Slot*>(std::calloc(size_, sizeof(Slot))));
    if (!slots_) throw std::bad_alloc();
    constexpr std::uintptr_t kPage = 4096;
    const auto begin = (reinterpret_cast<std::uintptr_t>(slots_.get()) + kPage - 1) & ~(kPage - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(slots_.get() + size_) & ~(kPage - 1);
    if (size_ * sizeof(Slot) >= (std::size_t{2} << 20) && end > begin) {
      platform::advise_huge_pages(reinterpret_cast<const void*>(begin), end - begin);
    }
  }
  void release() {
    slots_.reset();
    size_ = 0;
  }

  // The entry of the name hashed to `hash` for which `is(entry)` holds,
  // or kNone after adding `entry` for it.
  template <class Is>
  std::uint32_t add(std::uint64_t hash, std::uint32_t entry, Is is) {
    const std::uint32_t tag = static_cast<std::uint32_t>(hash) | 1u;
    for (std::size_t s = place(hash);;) {
      Slot& slot = slots_[s];
      if (slot.tag == 0) {
        slot = Slot{tag, entry};
        return kNone;
      }
      if (slot.tag == tag && is(slot.entry)) return slot.entry;
      if (++s == size_) s = 0;
    }
  }

  // The entry of the name hashed to `hash` for which `is(entry)` holds, or
  // kNone.
  template <class Is>
  std::uint32_t find(std::uint64_t hash, Is is) const {
    if (size_ == 0) return kNone;
    const std::uint32_t tag = static_cast<std::uint32_t>(hash) | 1u;
    for (std::size_t s = place(hash);;) {
      const Slot& slot = slots_[s];
      if (slot.tag == 0) return kNone;
      if (slot.tag == tag && is(slot.entry)) return slot.entry;
      if (++s == size_) s = 0;
    }
  }

  // Calls `add(entry, hash)` for each entry that `next()` yields, in order,
  // until it yields kNone. Each hash is taken a few entries ahead and its
  // slot fetched, so that the misses of scattered probes overlap instead of
  // following one another.
  template <class Next, class HashOf, class Add>
  void add_each(Next next, HashOf hash_of, Add add) {
    constexpr std::size_t kAhead = 16;
    struct Pending {
      std::uint32_t entry;
      std::uint64_t hash;
    };
    std::array<Pending, kAhead> ahead;
    std::size_t taken = 0;
    for (std::uint32_t e = next(); e != kNone; e = next(), ++taken) {
      const std::uint64_t h = hash_of(e);
      __builtin_prefetch(&slots_[place(h)]);
      Pending& p = ahead[taken % kAhead];
      if (taken >= kAhead) add(p.entry, p.hash);
      p = Pending{e, h};
    }
    for (std::size_t k = taken > kAhead ? taken - kAhead : 0; k < taken; ++k) {
      const Pending& p = ahead[k % kAhead];
      add(p.entry, p.hash);
    }
  }

 private:
  struct Slot {
    std::uint32_t tag;
    std::uint32_t entry;
  };
  struct Free {
    void operator()(Slot* p) const { std::free(p); }
  };
  std::size_t place(std::uint64_t hash) const { return static_cast<std::size_t>(((hash >> 32) * size_) >> 32); }

  std::unique_ptr<Slot[], Free> slots_;
  std::size_t size_ = 0;
};

}  // namespace sarvel::json::detail
