// Lookup of embedded library symbols by library identifier, and resolution
// of the "extends" chains that decide which symbol supplies the pins.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "core/core_error.h"
#include "core/schematic_source/schematic_source.h"

namespace sarvel {

inline constexpr std::string_view kLibraryLookupKeyOverflowMessage = "library lookup key bytes overflow";
inline constexpr std::string_view kLibraryLookupKeyLimitMessage = "library lookup key bytes exceed their limit";

// Charges `key` to `running_total` (every key, also one already present) and
// enters it with `position` unless the index already holds it.
std::expected<void, CoreError> add_library_lookup_key(std::uint64_t& running_total, std::string_view source_path,
                                                      std::uint64_t max_key_bytes, LibraryLookupIndex& index,
                                                      std::uint64_t position, std::string_view key);

// Every symbol's name and, for every ":" in it, the text after that ":".
// The first symbol to register a key keeps it.
std::expected<LibraryLookupIndex, CoreError> build_library_lookup_index(const std::vector<LibrarySymbol>& symbols,
                                                                        std::string_view source_path,
                                                                        std::uint64_t max_key_bytes);

// One entry per symbol: the symbol whose units supply its pins (itself when
// it has units, else the first symbol with units along its extends chain),
// or unresolved for a missing parent, a chain without units, or a cycle.
std::vector<LibraryExtendsResolution> resolve_library_extends(const std::vector<LibrarySymbol>& symbols,
                                                              const LibraryLookupIndex& index);

// Position of the symbol for `key`: the smaller of the exact key's position
// and that of the text after the last ":". The empty key finds nothing.
std::optional<std::uint64_t> find_library_symbol(const LibraryLookupIndex& index, std::string_view key);

// Position of the library symbol `symbol` names in `source`: by its library
// name, else by its library identifier; none when neither finds one.
std::optional<std::uint64_t> look_up_placed_library_symbol(const SchematicSource& source, const PlacedSymbol& symbol);
// The same, as the source's reader looked it up and kept it in the symbol.
std::optional<std::uint64_t> find_placed_library_symbol(const SchematicSource& source, const PlacedSymbol& symbol);
// That library symbol itself, or null.
const LibrarySymbol* placed_library_symbol(const SchematicSource& source, const PlacedSymbol& symbol);
// The symbol whose units supply the pins of the library symbol at
// `library` (along its extends chain), or null when none does.
const LibrarySymbol* effective_library_symbol(const SchematicSource& source, std::optional<std::uint64_t> library);

}  // namespace sarvel
