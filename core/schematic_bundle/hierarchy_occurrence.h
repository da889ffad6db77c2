// One placement of a schematic in the sheet tree, as the hierarchy walk
// records it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace sarvel {

struct HierarchyOccurrence {
  std::uint64_t id = 0;                      // position in the bundle's occurrences + 1; the root is 1
  std::optional<std::uint64_t> parent;       // id of the placing occurrence; absent for the root
  std::optional<std::uint64_t> sheet_index;  // placing sheet in the parent definition's sheets
  std::string definition_path;               // normalised bundle path of the placed schematic
  std::string name;                          // "root", else the sheet's name, or its file when unnamed
  std::string file;                          // the sheet's file as written; empty for the root
  std::optional<std::string> uuid;           // the sheet's uuid when not empty
  std::string instance_path;                 // "/" root uuid "/" sheet uuids..., no trailing "/"
  std::string uuid_path;                     // "/" for the root, else "/" sheet uuids... "/"
  std::string name_path;                     // "/" for the root, else "/" sheet names... "/"
  bool in_bom = true;
  bool on_board = true;
  bool dnp = false;
  bool exclude_from_sim = false;

  friend bool operator==(const HierarchyOccurrence&, const HierarchyOccurrence&) = default;
};

// Bundle-wide index of the legacy symbol instances: path without trailing
// "/" to (position in the bundle's schematics, position in that schematic's
// legacy_instances) of the first record with that key. Lookups only.
using LegacyInstanceIndex = std::unordered_map<std::string, std::pair<std::uint64_t, std::uint64_t>>;

}  // namespace sarvel
