/*
 * Remembers the order of long text pairs and the joins a caller hands in, keyed by where the texts
 * lie, so a repeated pair costs a lookup instead of another full read.
 */
#include "core/long_text_memo.h"

#include <utility>

#include "contracts/keyed_hash.h"

namespace sarvel {

std::size_t LongTextMemo::PlacesHash::operator()(const Places& places) const {
  return static_cast<std::size_t>(keyed_hash_combine(ViewKeyHash{}(places.a), ViewKeyHash{}(places.b)));
}

int LongTextMemo::compare(std::string_view a, std::string_view b) {
  if (a.size() <= kComparedBytes || b.size() <= kComparedBytes) return a.compare(b);
  // Texts with one start agree up to the shorter length, so the sizes alone decide.
  if (a.data() == b.data()) return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
  if (const int head = a.substr(0, kComparedBytes).compare(b.substr(0, kComparedBytes)); head != 0) return head;
  // One entry for both orders of a pair.
  const bool swapped = b.data() < a.data();
  if (swapped) std::swap(a, b);
  const auto [at, added] = orders_.try_emplace(Places{ViewKey(a), ViewKey(b)}, 0);
  if (added) {
    const int order = a.compare(b);
    // Held as -1, 0 or 1 for the pair in address order: a stored 1 is returned as -1 when the
    // caller's texts were swapped.
    at->second = (order > 0) - (order < 0);
  }
  return swapped ? -at->second : at->second;
}

std::optional<std::string_view> LongTextMemo::joined(std::string_view first, std::string_view second) const {
  if (!long_join(first, second)) return std::nullopt;
  const auto at = joined_.find(Places{ViewKey(first), ViewKey(second)});
  if (at == joined_.end()) return std::nullopt;
  return at->second;
}

void LongTextMemo::keep_joined(std::string_view first, std::string_view second, std::string_view kept) {
  // The first text kept for a pair stays; a later call for it changes nothing.
  if (long_join(first, second)) joined_.try_emplace(Places{ViewKey(first), ViewKey(second)}, kept);
}

}  // namespace sarvel
