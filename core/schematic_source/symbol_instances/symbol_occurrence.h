// Per-occurrence view of a placed symbol: which instance record applies in
// one hierarchy occurrence, and the reference, unit, fields and flags that
// follow from it.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/core_error.h"
#include "core/schematic_bundle/hierarchy_occurrence.h"
#include "core/schematic_source/schematic_source.h"

namespace sarvel {

struct SymbolOccurrence {
  std::string uuid;
  std::string lib_id;
  std::string reference;
  std::string value;                         // the "Value" field, empty when there is none
  std::optional<std::string> project;        // of the resolved instance
  std::optional<std::string> instance_path;  // of the resolved instance, as written
  std::uint64_t symbol_index = 0;            // position in the schematic's placed symbols
  std::int64_t unit = 1;
  std::int64_t convert = 1;
  std::map<std::string, std::string, std::less<>> fields;
  bool dnp = false;
  bool exclude_from_sim = false;
  bool in_bom = true;
  bool on_board = true;
  bool in_pos_files = true;

  friend bool operator==(const SymbolOccurrence&, const SymbolOccurrence&) = default;
};

// Exact lookups of the placed symbol's instance index.
InstanceLookup find_project_instance(const PlacedSymbol& symbol, std::string_view project, std::string_view path);
InstanceLookup find_path_instance(const PlacedSymbol& symbol, std::string_view path);

// The first variant of `instance` named exactly `variant_name`, or none.
const SymbolVariant* find_symbol_instance_entry(const SymbolInstance& instance, std::string_view variant_name);

// Resolves `symbol` (at `symbol_index` in its schematic) in `occurrence`,
// whose path texts are `paths` and whose schematic is at `definition_path`.
// Fails only on an ambiguous path or suffix match.
std::expected<SymbolOccurrence, CoreError> resolve_symbol_instance(const PlacedSymbol& symbol,
                                                                   std::uint64_t symbol_index,
                                                                   const HierarchyOccurrence& occurrence,
                                                                   const OccurrencePaths& paths,
                                                                   std::string_view definition_path,
                                                                   std::string_view project_name,
                                                                   std::optional<std::string_view> variant_name,
                                                                   const LegacyInstanceIndex& legacy_instances,
                                                                   const std::vector<SchematicSource>& schematics);

}  // namespace sarvel
