// One parsed VoDur schematic sheet and the reader that builds it.
#pragma once

#include <cstdint>
#include <memory>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "contracts/keyed_hash.h"
#include "core/core_error.h"
#include "core/schematic_source/bus_alias.h"
#include "core/schematic_source/connectivity_objects.h"
#include "core/schematic_source/coordinates.h"
#include "core/schematic_source/legacy_instances.h"
#include "core/schematic_source/sheets.h"
#include "core/schematic_source/symbols/library_symbol.h"
#include "core/schematic_source/symbols/placed_symbol.h"
#include "core/schematic_source/title_block.h"
#include "core/stage_limits.h"

namespace sarvel {

// Which library symbol supplies the units of a symbol after following
// `extends`; `position` means nothing when `resolved` is false.
struct LibraryExtendsResolution {
  bool resolved = false;
  // 32 bits: a sheet holds far fewer library symbols, and the list has one
  // entry for each.
  std::uint32_t position = 0;

  friend bool operator==(const LibraryExtendsResolution&, const LibraryExtendsResolution&) = default;
};

// Texts made from a sheet's own texts alone, once for all its occurrences,
// by the position of a placed symbol and the text they are made from (its
// address, which stays put with the sheet). A copy starts empty: its texts
// lie elsewhere.
class DerivedSheetTexts {
 public:
  DerivedSheetTexts() = default;
  DerivedSheetTexts(const DerivedSheetTexts&) {}
  DerivedSheetTexts& operator=(const DerivedSheetTexts&) {
    texts_.clear();
    hashes_.clear();
    return *this;
  }
  DerivedSheetTexts(DerivedSheetTexts&&) = default;
  DerivedSheetTexts& operator=(DerivedSheetTexts&&) = default;

  // The text kept for (`symbol`, `from`), or null.
  const std::string* find(std::uint64_t symbol, std::string_view from) const;
  // Keeps `text` for (`symbol`, `from`), unless one is kept already, and
  // views the one kept.
  std::string_view keep(std::uint64_t symbol, std::string_view from, std::string text);
  // The keyed hash of `text`, a text of the sheet's (a pin's name, a
  // symbol's value): one as long as a text arena keeps once is hashed at
  // the sheet's first occurrence and found again by its address.
  std::uint64_t hash_of(std::string_view text);

 private:
  struct Key {
    std::uint64_t symbol;
    const char* data;
    std::size_t size;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  std::unordered_map<Key, std::string, KeyHash> texts_;
  std::unordered_map<Key, std::uint64_t, KeyHash> hashes_;  // symbol 0
};

struct SchematicSource {
  std::string path;  // normalised bundle path
  std::optional<std::string> version;
  std::optional<std::string> generator;
  std::optional<std::string> generator_version;
  std::optional<std::string> uuid;
  std::optional<SchematicTitleBlock> title_block;
  std::vector<SchematicSheet> sheets;                  // every sheet has a non-empty file
  std::vector<SheetPageInstance> sheet_instances;      // of the last top-level sheet_instances form
  std::shared_ptr<const std::string> sheet_instance_paths;  // what the sheet instances view
  std::vector<SchematicPolyline> wires;
  std::vector<SchematicPolyline> buses;
  std::vector<SchematicBusEntry> bus_entries;
  std::vector<SchematicMarker> junctions;
  std::vector<SchematicMarker> no_connects;
  std::vector<SchematicLabel> labels;
  std::shared_ptr<const std::string> label_texts;  // what the labels view
  std::vector<SchematicBusAlias> bus_aliases;
  std::vector<LibrarySymbol> library_symbols;
  // One per library symbol; none when no symbol extends another.
  std::vector<LibraryExtendsResolution> library_extends;
  std::vector<PlacedSymbol> placed_symbols;
  // Of the placed symbols released once the pin stage is done with them.
  PlacedSymbolTexts released_symbol_texts;
  std::vector<LegacySymbolInstance> legacy_instances;
  std::shared_ptr<const std::string> legacy_texts;  // what the legacy instances view
  // Filled by the occurrences' connectivity, which sees the sheet as const.
  mutable DerivedSheetTexts derived_texts;
};

// Reads one schematic text (UTF-8, checked by the caller). Every error carries
// `source_path`.
std::expected<SchematicSource, CoreError> parse_schematic_source(std::string_view text,
                                                                 std::string_view source_path,
                                                                 const SchematicSourceLimits& limits);

// The point index of the source's wires, buses, bus entries and junctions.
std::expected<ConnectivityPointIndex, CoreError> index_connectivity_points(const SchematicSource& source);

}  // namespace sarvel
