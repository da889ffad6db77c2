// One placement of a schematic in the sheet tree, as the hierarchy walk
// records it.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/schematic_source/symbol_instances/symbol_instance_index.h"

namespace sarvel {

// An optional index in one word: a hierarchy may hold hundreds of
// thousands of occurrences, and std::optional doubles the word.
class OptionalIndex {
 public:
  OptionalIndex() = default;
  OptionalIndex(std::nullopt_t) {}
  OptionalIndex(std::uint64_t value) : value_(value) {}
  OptionalIndex(std::optional<std::uint64_t> value) : value_(value.value_or(kNone)) {}

  bool has_value() const { return value_ != kNone; }
  explicit operator bool() const { return has_value(); }
  std::uint64_t operator*() const { return value_; }
  operator std::optional<std::uint64_t>() const {
    return has_value() ? std::optional<std::uint64_t>(value_) : std::nullopt;
  }

  friend bool operator==(OptionalIndex, OptionalIndex) = default;
  friend bool operator==(OptionalIndex a, std::optional<std::uint64_t> b) { return a == OptionalIndex(b); }
  friend bool operator==(OptionalIndex a, std::nullopt_t) { return !a.has_value(); }
  template <std::integral T>
  friend bool operator==(OptionalIndex a, T b) {
    return a.has_value() && std::cmp_equal(a.value_, b);
  }

 private:
  // No index reaches it: they count occurrences and sheets.
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};
  std::uint64_t value_ = kNone;
};

// An occurrence keeps a fixed size whatever its depth: its texts (the
// definition path, name, file, uuid and the three occurrence paths) are
// reached through its parent and placing sheet, and built on demand by the
// functions of occurrence_paths.h.
struct HierarchyOccurrence {
  std::uint64_t id = 0;                      // position in the bundle's occurrences + 1; the root is 1
  OptionalIndex parent;       // id of the placing occurrence; absent for the root
  OptionalIndex sheet_index;  // placing sheet in the parent definition's sheets
  std::uint64_t schematic = 0;               // position of the placed schematic in the bundle's schematics
  std::uint64_t instance_path_bytes = 0;     // byte lengths of the three occurrence paths
  std::uint64_t uuid_path_bytes = 0;
  std::uint64_t name_path_bytes = 0;
  // The fingerprints' values of the keys of the instance and uuid paths
  // (no trailing "/"), read from their end: each extends its parent's by
  // one step. Their lengths follow from the path lengths (see
  // occurrence_instance_key).
  std::uint64_t instance_key_value = 0;
  std::uint64_t uuid_key_value = 0;
  bool in_bom = true;
  bool on_board = true;
  bool dnp = false;
  bool exclude_from_sim = false;

  friend bool operator==(const HierarchyOccurrence&, const HierarchyOccurrence&) = default;
};

// The fingerprints of the occurrence's instance and uuid path keys. The
// instance path has no trailing "/" and the uuid path one, but "/" alone
// is the empty key.
inline KeyFingerprint occurrence_instance_key(const HierarchyOccurrence& o) {
  return {o.instance_key_value, o.instance_path_bytes > 1 ? o.instance_path_bytes : 0};
}
inline KeyFingerprint occurrence_uuid_key(const HierarchyOccurrence& o) {
  return {o.uuid_key_value, o.uuid_path_bytes > 1 ? o.uuid_path_bytes - 1 : 0};
}

// The three path texts of one occurrence, built together:
//   instance_path  "/" root uuid "/" sheet uuids..., no trailing "/"
//   uuid_path      "/" for the root, else "/" sheet uuids... "/"
//   name_path      "/" for the root, else "/" sheet names... "/"
struct OccurrencePaths {
  std::string instance_path;
  std::string uuid_path;
  std::string name_path;

  friend bool operator==(const OccurrencePaths&, const OccurrencePaths&) = default;
};


}  // namespace sarvel
