// The slots of an open-addressing hash table whose entries live elsewhere
// (in the caller's own array): each slot holds an entry's position and 32
// bits of its hash, so a probe reads an entry only when those bits agree.
// Linear probing, at most half the slots used; lookups only, never
// iterated. Callers hash keys that an input chooses through the keyed
// hasher (contracts/keyed_hash.h), so no input can aim them at one run.
#pragma once

#include <algorithm>  // min, max
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sarvel {

class HashSlots {
 public:
  // Room for `entries` entries, made once.
  explicit HashSlots(std::size_t entries = 0) { reset(entries); }
  void reset(std::size_t entries) { slots_.assign(std::bit_ceil(std::max<std::size_t>(16, entries * 2)), 0); }
  // Whether one more entry keeps the table at most half full.
  bool has_room(std::size_t entries) const { return (entries + 1) * 2 <= slots_.size(); }

  // The slot of the entry whose hash is `hash` and for which `is(entry)`
  // holds, or the free slot where such an entry would go.
  template <class Is>
  std::size_t probe(std::uint64_t hash, Is is) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t tag = hash >> 32;
    for (std::size_t s = static_cast<std::size_t>(hash) & mask;; s = (s + 1) & mask) {
      const std::uint64_t slot = slots_[s];
      if (slot == 0) return s;
      if ((slot & 0xFFFFFFFFu) == tag && is(static_cast<std::uint32_t>((slot >> 32) - 1))) return s;
    }
  }
  // Where a new entry with hash `hash`, to be the `entries`-th, goes: the
  // free slot `slot` that probe() found, or, when that would make the table
  // more than half full, a slot of the table made twice as large, with the
  // entries before it (whose hashes `hash_of` gives) placed again.
  template <class HashOf>
  std::size_t room_for(std::size_t entries, std::size_t slot, std::uint64_t hash, HashOf hash_of) {
    if (has_room(entries)) return slot;
    // Room for the entries and the new one: reset doubles it into slots,
    // twice the slots there were.
    reset(entries + 1);
    // The entries land at random: each one's slot is asked for a few
    // entries before it is written.
    constexpr std::size_t kAhead = 8;
    std::uint64_t ahead[kAhead];
    for (std::size_t e = 0; e < std::min(kAhead, entries); ++e) {
      prefetch(ahead[e] = hash_of(static_cast<std::uint32_t>(e)));
    }
    for (std::size_t e = 0; e < entries; ++e) {
      std::uint64_t& held = ahead[e % kAhead];
      const std::uint64_t h = held;
      if (e + kAhead < entries) prefetch(held = hash_of(static_cast<std::uint32_t>(e + kAhead)));
      set(free_slot(h), static_cast<std::uint32_t>(e), h);
    }
    return free_slot(hash);
  }
  // Asks for the first slot of `hash` to be loaded, ahead of a probe.
  void prefetch(std::uint64_t hash) const {
    __builtin_prefetch(slots_.data() + (static_cast<std::size_t>(hash) & (slots_.size() - 1)));
  }
  bool used(std::size_t slot) const { return slots_[slot] != 0; }
  std::uint32_t entry(std::size_t slot) const { return static_cast<std::uint32_t>((slots_[slot] >> 32) - 1); }
  void set(std::size_t slot, std::uint32_t entry, std::uint64_t hash) {
    slots_[slot] = (static_cast<std::uint64_t>(entry) + 1) << 32 | (hash >> 32);
  }

 private:
  std::size_t free_slot(std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t s = static_cast<std::size_t>(hash) & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    return s;
  }

  std::vector<std::uint64_t> slots_;
};

// A value by key, kept in one array with HashSlots over it: no node and no
// allocation per entry. `Hash` gives the key's 64-bit keyed hash; each
// entry keeps it, so growing hashes no key again. A text key, found or
// added, must stay put while the table lives.
template <class Key, class Hash>
class KeyedValues {
 public:
  std::size_t size() const { return entries_.size(); }
  std::optional<std::size_t> find(const Key& key) const {
    if constexpr (std::is_same_v<Key, std::string_view>) {
      if (const auto e = viewed_entry(key)) return entries_[*e].value;
    }
    const std::size_t slot = probe(Hash{}(key), key);
    if (!slots_.used(slot)) return std::nullopt;
    view_at(key, slots_.entry(slot));
    return entries_[slots_.entry(slot)].value;
  }
  // Adds `key` with `value` unless the key is there; true when added.
  bool try_emplace(const Key& key, std::size_t value) { return place(key, value, false); }
  // Adds `key` with `value`, or gives the key there `value`.
  void insert_or_assign(const Key& key, std::size_t value) { place(key, value, true); }

 private:
  struct Entry {
    Key key;
    std::uint64_t hash;
    std::size_t value;
  };
  std::size_t probe(std::uint64_t hash, const Key& key) const {
    return slots_.probe(hash, [&](std::uint32_t e) { return entries_[e].key == key; });
  }
  // A long text key by where it was given: a text that many records view
  // in one place (the label of a reused sheet) is found again without being
  // hashed and compared, and so is another place of the same bytes once it
  // was found. The keys stay put while the table lives, so the same place
  // and size is the same key.
  static constexpr std::size_t kViewedKeyBytes = 64;
  void view_at(const Key& key, std::uint32_t entry) const {
    if constexpr (std::is_same_v<Key, std::string_view>) {
      if (key.size() >= kViewedKeyBytes) viewed_.try_emplace(key.data(), entry);
    }
  }
  std::optional<std::uint32_t> viewed_entry(const Key& key) const {
    if (key.size() < kViewedKeyBytes) return std::nullopt;
    const auto it = viewed_.find(key.data());
    if (it == viewed_.end() || entries_[it->second].key.size() != key.size()) return std::nullopt;
    return it->second;
  }
  bool place(const Key& key, std::size_t value, bool assign) {
    if constexpr (std::is_same_v<Key, std::string_view>) {
      if (const auto e = viewed_entry(key)) {
        if (assign) entries_[*e].value = value;
        return false;
      }
    }
    const std::uint64_t hash = Hash{}(key);
    std::size_t slot = probe(hash, key);
    if (slots_.used(slot)) {
      view_at(key, slots_.entry(slot));
      if (assign) entries_[slots_.entry(slot)].value = value;
      return false;
    }
    slot = slots_.room_for(entries_.size(), slot, hash, [&](std::uint32_t e) { return entries_[e].hash; });
    slots_.set(slot, static_cast<std::uint32_t>(entries_.size()), hash);
    view_at(key, static_cast<std::uint32_t>(entries_.size()));
    entries_.push_back(Entry{key, hash, value});
    return true;
  }

  std::vector<Entry> entries_;
  HashSlots slots_;
  // Text keys only; a lookup adds the places it finds.
  mutable std::unordered_map<const char*, std::uint32_t> viewed_;
};

}  // namespace sarvel
