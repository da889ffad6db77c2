/*
 * Maps each distinct, non-empty path of the legacy symbol records in a list of schematics to the
 * first record that has it. build() numbers the records of all schematics consecutively and puts
 * those positions in a hash table; a lookup hashes its key the same way, compares it with paths
 * read back from the schematics, and turns the matching position into a (schematic, record) pair.
 * The schematics passed to a lookup must therefore be those of the last build(), unchanged.
 */
#include "core/schematic_source/legacy_instance_index.h"

#include <algorithm>

namespace sarvel {
namespace {

std::string_view key_of(const std::vector<SchematicSource>& schematics, LegacyInstanceIndex::Record r) {
  return trim_trailing_slashes(schematics[r.first].legacy_instances[r.second].path());
}

}  // namespace

void LegacyInstanceIndex::build(const std::vector<SchematicSource>& schematics) {
  starts_.clear();
  table_.release();
  size_ = 0;
  std::uint64_t total = 0;
  for (const SchematicSource& s : schematics) {
    starts_.push_back(total);
    total += s.legacy_instances.size();
  }
  if (total == 0) return;
  table_.reset(total);
  // Positions in order; those of empty keys are left out.
  std::uint64_t s = 0;
  // `next` and `s` only move forward across calls. With 2, 0 and 3 records starts_ is 0, 2, 2; at
  // position 2 the inner loop steps over the first two schematics and stops at s = 2, record 0.
  // Positions are handed out as 32 bits, so `total` must fit in them.
  std::uint64_t next = 0;
  const auto next_keyed = [&]() -> std::uint32_t {
    for (; next < total; ++next) {
      while (next >= starts_[s] + schematics[s].legacy_instances.size()) ++s;
      if (!trim_trailing_slashes(schematics[s].legacy_instances[next - starts_[s]].path()).empty()) {
        return static_cast<std::uint32_t>(next++);
      }
    }
    return json::detail::NameTable::kNone;
  };
  table_.add_each(
      next_keyed, [&](std::uint32_t at) { return mix_key_hash(key_hash_from_end(key_of(schematics, record_of(at)))); },
      [&](std::uint32_t at, std::uint64_t hash) {
        const std::string_view key = key_of(schematics, record_of(at));
        // The first record of a key wins.
        const auto first = table_.add(hash, at, [&](std::uint32_t e) { return key_of(schematics, record_of(e)) == key; });
        // kNone here means the key was new, so size_ counts distinct keys, while the table was
        // sized for all records.
        if (first == json::detail::NameTable::kNone) ++size_;
      });
}

LegacyInstanceIndex::Record LegacyInstanceIndex::record_of(std::uint32_t at) const {
  // The last schematic whose records start at or before `at`; one without
  // records starts where the next one does.
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), std::uint64_t{at});
  // starts_[0] is 0, so `after` is at least one past the beginning and the subtraction can't wrap.
  const auto s = static_cast<std::uint64_t>(after - starts_.begin()) - 1;
  return {s, at - starts_[s]};
}

template <class IsKey>
std::optional<LegacyInstanceIndex::Record> LegacyInstanceIndex::find_if(std::uint64_t hash,
                                                                        const std::vector<SchematicSource>& schematics,
                                                                        IsKey is_key) const {
  if (size_ == 0) return std::nullopt;
  const std::uint32_t at =
      table_.find(mix_key_hash(hash), [&](std::uint32_t e) { return is_key(key_of(schematics, record_of(e))); });
  if (at == json::detail::NameTable::kNone) return std::nullopt;
  return record_of(at);
}

std::optional<LegacyInstanceIndex::Record> LegacyInstanceIndex::find(
    std::string_view key, const std::vector<SchematicSource>& schematics) const {
  // Empty keys were left out of the table. Stored keys are trimmed but `key` is not, so one passed
  // with a trailing "/" finds nothing.
  if (key.empty()) return std::nullopt;
  return find_if(key_hash_from_end(key), schematics, [&](std::string_view k) { return k == key; });
}

std::optional<LegacyInstanceIndex::Record> LegacyInstanceIndex::find_joined(
    std::string_view head, KeyFingerprint head_fingerprint, std::string_view tail,
    const std::vector<SchematicSource>& schematics) const {
  if (size_ == 0) return std::nullopt;
  const KeyFingerprint joined = join_key_fingerprints(head_fingerprint, step_key_fingerprint(tail));
  const std::size_t length = head.size() + 1 + tail.size();
  return find_if(fingerprint_hash(joined), schematics, [&](std::string_view key) {
    // The length test comes first because it keeps key[head.size()] in range.
    return key.size() == length && key.starts_with(head) && key[head.size()] == '/' && key.ends_with(tail);
  });
}

}  // namespace sarvel
