#include "svg/id_set.h"

#include "core/keyed_hash.h"

namespace sarvel::svg {

bool SvgIdSet::insert(std::string_view id) {
  if (2 * (count_ + 1) > slots_.size()) grow();
  const std::uint64_t hash = keyed_hash(id);
  const std::size_t mask = slots_.size() - 1;
  // The process key makes the hashes unpredictable, so no set of ids can
  // be built to make the probes long.
  for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (s.length == 0) {
      s = Slot{hash, static_cast<std::uint32_t>(texts_.size()), static_cast<std::uint32_t>(id.size())};
      texts_.append(id);
      ++count_;
      return true;
    }
    if (s.hash == hash && std::string_view(texts_).substr(s.offset, s.length) == id) return false;
  }
}

void SvgIdSet::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.length == 0) continue;
    std::size_t i = static_cast<std::size_t>(s.hash) & mask;
    while (slots_[i].length != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

}  // namespace sarvel::svg
