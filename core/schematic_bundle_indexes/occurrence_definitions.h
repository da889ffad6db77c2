// From a hierarchy occurrence to what the later stages read of it: the
// per-occurrence view of every placed symbol, and every library pin placed
// on the sheet.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/core_error.h"
#include "core/schematic_bundle/schematic_bundle.h"
#include "core/schematic_source/symbol_instances/symbol_occurrence.h"

namespace sarvel {

inline constexpr std::string_view kOccurrenceOutOfRangeMessage = "schematic occurrence index is out of range";
inline constexpr std::string_view kOccurrenceDefinitionMissingMessage = "schematic occurrence definition is missing";
inline constexpr std::string_view kSymbolTerminalCountMessage = "symbol terminal count exceeds its limit";
inline constexpr std::string_view kSymbolTerminalBytesOverflowMessage = "symbol terminal retained bytes overflow";
inline constexpr std::string_view kSymbolTerminalBytesLimitMessage = "symbol terminal retained bytes exceed their limit";
inline constexpr std::string_view kPinYTransformMessage = "library pin Y transform overflows";
inline constexpr std::string_view kPinTransformMessage = "library pin transform overflows";
inline constexpr std::string_view kPinRotationMessage = "library pin rotation exceeds i64";
inline constexpr std::string_view kPinXTranslationMessage = "library pin X translation overflows";
inline constexpr std::string_view kPinYTranslationMessage = "library pin Y translation overflows";

// One library pin of one placed symbol in one hierarchy occurrence. The
// texts view the bundle's sources; what is the library pin's own is read
// through it, where a copy per terminal held it once for every placement.
struct SymbolTerminal {
  std::string_view symbol_uuid;
  std::string_view reference;
  const LibraryPin* pin = nullptr;  // never null in a placed terminal
  std::uint64_t symbol_index = 0;
  std::int64_t x = 0;  // on the sheet, after the symbol's transform
  std::int64_t y = 0;
  bool drawn = false;

  std::string_view pin_number() const { return pin->number; }
  std::string_view pin_name() const { return pin->name; }
  std::string_view pin_type() const { return pin->electrical_type; }
  std::string_view pin_shape() const { return pin->graphic_shape; }
  std::int64_t library_x() const { return pin->at.x; }  // as written in the library unit
  std::int64_t library_y() const { return pin->at.y; }
  bool hidden() const { return pin->hidden; }
  const StackedPinTexts* stacked() const { return pin->stacked.get(); }  // the library pin's, when it keeps them

  friend bool operator==(const SymbolTerminal&, const SymbolTerminal&) = default;
};

// One record per placed symbol of the occurrence's schematic, in order.
std::expected<std::vector<SymbolOccurrence>, CoreError> find_occurrence_definition(
    const SchematicBundle& bundle, std::uint64_t occurrence_id, std::optional<std::string_view> variant_name);
// The same for a caller that built the occurrence's paths already.
std::expected<std::vector<SymbolOccurrence>, CoreError> find_occurrence_definition(
    const SchematicBundle& bundle, std::uint64_t occurrence_id, std::optional<std::string_view> variant_name,
    const OccurrencePaths& paths);

// The records of the placed symbols at `indices` (ascending) alone, as
// find_occurrence_definition resolves them: a symbol resolves by itself.
std::expected<std::vector<SymbolOccurrence>, CoreError> find_occurrence_symbols(const SchematicBundle& bundle,
                                                                                std::uint64_t occurrence_id,
                                                                                std::span<const std::uint64_t> indices);
// The same for a caller that built the occurrence's paths already.
std::expected<std::vector<SymbolOccurrence>, CoreError> find_occurrence_symbols(const SchematicBundle& bundle,
                                                                                std::uint64_t occurrence_id,
                                                                                std::span<const std::uint64_t> indices,
                                                                                const OccurrencePaths& paths);

// What the pin stage reads of the same records: of every placed symbol,
// or of those at `indices` alone.
std::expected<std::vector<SymbolOccurrenceTexts>, CoreError> find_occurrence_texts(const SchematicBundle& bundle,
                                                                                   std::uint64_t occurrence_id);
std::expected<std::vector<SymbolOccurrenceTexts>, CoreError> find_occurrence_symbol_texts(
    const SchematicBundle& bundle, std::uint64_t occurrence_id, std::span<const std::uint64_t> indices);

// Every library pin of every placed symbol of the occurrence, ordered by
// symbol, then unit, then pin.
std::expected<std::vector<SymbolTerminal>, CoreError> place_symbol_terminals(const SchematicBundle& bundle,
                                                                             std::uint64_t occurrence_id);
// The same from the occurrence's symbols that find_occurrence_definition
// resolved, for a caller that holds them already.
std::expected<std::vector<SymbolTerminal>, CoreError> place_symbol_terminals(
    const SchematicBundle& bundle, std::uint64_t occurrence_id, const std::vector<SymbolOccurrence>& occurrences);
std::expected<std::vector<SymbolTerminal>, CoreError> place_symbol_terminals(
    const SchematicBundle& bundle, std::uint64_t occurrence_id, std::span<const SymbolOccurrenceTexts> occurrences);

// The sheet position of a library pin at (x, y) under `symbol`'s rotation,
// mirror and translation. Errors carry `source_path`.
std::expected<SchematicPoint, CoreError> transform_library_pin(const PlacedSymbol& symbol, std::int64_t x,
                                                               std::int64_t y, std::string_view source_path);

}  // namespace sarvel
