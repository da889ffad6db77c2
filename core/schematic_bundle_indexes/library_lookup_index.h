// Lookup of embedded library symbols by library identifier, and resolution
// of the "extends" chains that decide which symbol supplies the pins.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "contracts/keyed_hash.h"
#include "core/core_error.h"
#include "core/schematic_source/schematic_source.h"

namespace sarvel {

inline constexpr std::string_view kLibraryLookupKeyOverflowMessage = "library lookup key bytes overflow";
inline constexpr std::string_view kLibraryLookupKeyLimitMessage = "library lookup key bytes exceed their limit";

// A symbol's name stands for itself and, for every ":" in it, for the text
// after that ":" (Device:R also answers to R). A lookup of a key with a ":"
// asks for the key and for its text after the last ":"; whichever symbol
// holds the key holds that text too, so the text alone decides. Of a name's
// keys only the last, which has no ":", can ever be asked: the index holds
// that one per symbol, as a view of the name, for the first symbol that
// gives it. The names must outlive it.
using LibraryLookupIndex = std::unordered_map<std::string_view, std::uint64_t, KeyedTextHash>;

// Charges one key of `key_bytes` bytes to `running_total`.
std::expected<void, CoreError> charge_library_lookup_key(std::uint64_t& running_total, std::string_view source_path,
                                                         std::uint64_t max_key_bytes, std::uint64_t key_bytes);

// Charges every key the names imply, in order (each name, then its text
// after each ":" from left to right; every key, also one given before), from
// the names' lengths and colon positions alone, then indexes the symbols.
std::expected<LibraryLookupIndex, CoreError> build_library_lookup_index(const std::vector<LibrarySymbol>& symbols,
                                                                        std::string_view source_path,
                                                                        std::uint64_t max_key_bytes);

// One entry per symbol: the symbol whose units supply its pins (itself when
// it has units, else the first symbol with units along its extends chain),
// or unresolved for a missing parent, a chain without units, or a cycle.
std::vector<LibraryExtendsResolution> resolve_library_extends(const std::vector<LibrarySymbol>& symbols,
                                                              const LibraryLookupIndex& index);

// Whether any of `symbols` extends another: without, a source keeps no
// resolutions, each symbol resolving to itself or to nothing by its units.
bool any_library_extends(const std::vector<LibrarySymbol>& symbols);

// Position of the first symbol that holds `key` or, when the key has a ":",
// its text after the last ":". The empty key finds nothing.
std::optional<std::uint64_t> find_library_symbol(const LibraryLookupIndex& index, std::string_view key);

// Finds the library symbol of every placed symbol of `source` (by its
// library name, else by its library identifier) and resolves the extends
// chains of its library symbols, through `index` over them.
void link_library_symbols(SchematicSource& source, const LibraryLookupIndex& index);

// Position of the library symbol `symbol` names in `source`, as
// link_library_symbols found it and kept it in the symbol.
std::optional<std::uint64_t> find_placed_library_symbol(const SchematicSource& source, const PlacedSymbol& symbol);
// That library symbol itself, or null.
const LibrarySymbol* placed_library_symbol(const SchematicSource& source, const PlacedSymbol& symbol);
// The symbol whose units supply the pins of the library symbol at
// `library` (along its extends chain), or null when none does.
const LibrarySymbol* effective_library_symbol(const SchematicSource& source, std::optional<std::uint64_t> library);

}  // namespace sarvel
