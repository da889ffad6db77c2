// Bundle-wide index of the legacy symbol instances.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "contracts/json/name_table.h"
#include "core/schematic_source/schematic_source.h"
#include "core/schematic_source/symbol_instances/symbol_instance_index.h"

namespace sarvel {

// Path without trailing "/" to (position in the bundle's schematics,
// position in that schematic's legacy_instances) of the first record with
// that key. Keyed by the fingerprint read from the end, so that an
// occurrence's uuid path key extended by a symbol's uuid is looked up for
// the cost of the uuid. It keeps a slot of 12 bytes a record and reads the
// keys from the records, so every lookup is given the schematics it was
// built from.
class LegacyInstanceIndex {
 public:
  using Record = std::pair<std::uint64_t, std::uint64_t>;

  void build(const std::vector<SchematicSource>& schematics);
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }  // distinct keys
  std::optional<Record> find(std::string_view key, const std::vector<SchematicSource>& schematics) const;
  // The record whose key is `head` "/" `tail`, where `head_fingerprint` is
  // `head`'s; `tail` is not empty and neither ends with "/".
  std::optional<Record> find_joined(std::string_view head, KeyFingerprint head_fingerprint, std::string_view tail,
                                    const std::vector<SchematicSource>& schematics) const;

 private:
  Record record_of(std::uint32_t at) const;
  template <class IsKey>
  std::optional<Record> find_if(std::uint64_t hash, const std::vector<SchematicSource>& schematics,
                                IsKey is_key) const;

  std::vector<std::uint64_t> starts_;  // the first position of each schematic's records among all of them
  json::detail::NameTable table_;      // that position of each key's first record
  std::size_t size_ = 0;
};

}  // namespace sarvel
