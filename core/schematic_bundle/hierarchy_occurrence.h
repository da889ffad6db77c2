// One placement of a schematic in the sheet tree, as the hierarchy walk
// records it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/schematic_source/symbol_instances/symbol_instance_index.h"

namespace sarvel {

// An occurrence keeps a fixed size whatever its depth: its texts (the
// definition path, name, file, uuid and the three occurrence paths) are
// reached through its parent and placing sheet, and built on demand by the
// functions of occurrence_paths.h.
struct HierarchyOccurrence {
  std::uint64_t id = 0;                      // position in the bundle's occurrences + 1; the root is 1
  std::optional<std::uint64_t> parent;       // id of the placing occurrence; absent for the root
  std::optional<std::uint64_t> sheet_index;  // placing sheet in the parent definition's sheets
  std::uint64_t schematic = 0;               // position of the placed schematic in the bundle's schematics
  std::uint64_t instance_path_bytes = 0;     // byte lengths of the three occurrence paths
  std::uint64_t uuid_path_bytes = 0;
  std::uint64_t name_path_bytes = 0;
  // The keys of the instance and uuid paths (no trailing "/"), read from
  // their end: each extends its parent's by one step.
  KeyFingerprint instance_key;
  KeyFingerprint uuid_key;
  bool in_bom = true;
  bool on_board = true;
  bool dnp = false;
  bool exclude_from_sim = false;

  friend bool operator==(const HierarchyOccurrence&, const HierarchyOccurrence&) = default;
};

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
