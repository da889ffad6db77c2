// Library lookup keys and their charge, symbol lookup and extends resolution.
#include "core/schematic_bundle_indexes/library_lookup_index.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace sarvel {
namespace {

// The text after the last ":" of `text`, or all of it.
std::string_view last_key(std::string_view text) {
  // Searching from the end makes "A:B:C" give "C"; a text that ends in ":" gives an empty key.
  const std::size_t colon = text.rfind(':');
  return colon == std::string_view::npos ? text : text.substr(colon + 1);
}

}  // namespace

// The room left is compared before adding, so the sum cannot wrap. A total equal to
// `max_key_bytes` still passes; one byte more fails, with a message of its own.
std::expected<void, CoreError> charge_library_lookup_key(std::uint64_t& running_total, std::string_view source_path,
                                                         std::uint64_t max_key_bytes, std::uint64_t key_bytes) {
  if (running_total > std::numeric_limits<std::uint64_t>::max() - key_bytes) {
    return std::unexpected(make_core_error(CoreErrorKind::ResourceLimit, source_path, kLibraryLookupKeyOverflowMessage));
  }
  running_total += key_bytes;
  if (running_total > max_key_bytes) {
    return std::unexpected(make_core_error(CoreErrorKind::ResourceLimit, source_path, kLibraryLookupKeyLimitMessage));
  }
  return {};
}

// Charges every name before the index reserves any memory, so an input over the limit is refused
// first. The index views the names in `symbols`, which must neither move nor change while it is
// used.
std::expected<LibraryLookupIndex, CoreError> build_library_lookup_index(const std::vector<LibrarySymbol>& symbols,
                                                                        std::string_view source_path,
                                                                        std::uint64_t max_key_bytes) {
  std::uint64_t total = 0;
  for (const LibrarySymbol& symbol : symbols) {
    const std::string_view name = symbol.name;
    if (auto charged = charge_library_lookup_key(total, source_path, max_key_bytes, name.size()); !charged) {
      return std::unexpected(std::move(charged.error()));
    }
    // "A:B:C" is charged 5 for itself, 3 for "B:C" and 1 for "C", 9 in all, though only "C" is
    // stored.
    for (std::size_t colon = name.find(':'); colon != std::string_view::npos; colon = name.find(':', colon + 1)) {
      if (auto charged = charge_library_lookup_key(total, source_path, max_key_bytes, name.size() - colon - 1);
          !charged) {
        return std::unexpected(std::move(charged.error()));
      }
    }
  }
  LibraryLookupIndex index;
  index.reserve(symbols.size());
  // try_emplace leaves an existing key alone: with "Device:R" at 0 and "Other:R" at 1, "R" stays
  // at 0.
  for (std::uint64_t i = 0; i < symbols.size(); ++i) index.try_emplace(last_key(symbols[i].name), i);
  return index;
}

// Follows each chain until it meets units, a dead end, a cycle or a symbol already settled, then
// gives the one outcome to the whole chain. A symbol joins a chain only once, so the work grows
// with the number of symbols and not with the chain lengths multiplied.
std::vector<LibraryExtendsResolution> resolve_library_extends(const std::vector<LibrarySymbol>& symbols,
                                                              const LibraryLookupIndex& index) {
  enum class State : std::uint8_t { Unvisited, OnChain, Done };
  const std::size_t n = symbols.size();
  std::vector<State> state(n, State::Unvisited);
  std::vector<LibraryExtendsResolution> result(n);
  std::vector<std::uint64_t> chain;
  for (std::uint64_t p = 0; p < n; ++p) {
    if (state[p] == State::Done) continue;
    chain.clear();
    std::uint64_t current = p;
    LibraryExtendsResolution outcome;
    while (true) {
      // Earlier chains are marked Done by now, so meeting OnChain means this walk has come back to
      // one of its own members: a cycle, also when a symbol extends itself.
      if (state[current] == State::OnChain) {
        outcome = {false, static_cast<std::uint32_t>(current)};
        break;
      }
      // The settled symbol's outcome already covers the rest of the chain, resolved or not.
      if (state[current] == State::Done) {
        outcome = result[current];
        break;
      }
      state[current] = State::OnChain;
      chain.push_back(current);
      const LibrarySymbol& symbol = symbols[current];
      // Units end the walk even when the symbol also extends another one.
      if (!symbol.units.empty()) {
        outcome = {true, static_cast<std::uint32_t>(current)};
        break;
      }
      std::optional<std::uint64_t> parent;
      if (symbol.extras->extends) parent = find_library_symbol(index, *symbol.extras->extends);
      if (!parent || *parent >= n) {
        outcome = {false, static_cast<std::uint32_t>(current)};
        break;
      }
      current = *parent;
    }
    // If 0 extends 1, 1 extends 2 and 2 has units, all three get position 2 as resolved. If 0 and
    // 1 extend each other, both stay unresolved.
    for (std::uint64_t member : chain) {
      result[member] = outcome;
      state[member] = State::Done;
    }
  }
  return result;
}

bool any_library_extends(const std::vector<LibrarySymbol>& symbols) {
  return std::any_of(symbols.begin(), symbols.end(),
                     [](const LibrarySymbol& s) { return s.extras->extends.has_value(); });
}

std::optional<std::uint64_t> find_library_symbol(const LibraryLookupIndex& index, std::string_view key) {
  if (key.empty()) return std::nullopt;
  const auto it = index.find(last_key(key));
  if (it == index.end()) return std::nullopt;
  return it->second;
}

// Writes positions into the placed symbols, so it has to run again if the library symbols change.
// `index` must have been built over this source's own library symbols.
void link_library_symbols(SchematicSource& source, const LibraryLookupIndex& index) {
  const std::size_t count = source.library_symbols.size();
  // A sheet's symbols come in runs of one part: the texts of the last one
  // looked up give the same answer again, without hashing them.
  const PlacedSymbol* last = nullptr;
  for (PlacedSymbol& symbol : source.placed_symbols) {
    // `last` is the last symbol really looked up; the repeats after it have equal texts, so its
    // stored result, found or not, is theirs too.
    if (last != nullptr && symbol.lib_id() == last->lib_id() && symbol.lib_name() == last->lib_name()) {
      symbol.library = last->library;
      continue;
    }
    std::optional<std::uint64_t> found = find_library_symbol(index, symbol.lib_name());
    // The identifier is asked only when the library name is empty or finds nothing.
    if (!found) found = find_library_symbol(index, symbol.lib_id());
    symbol.library = found && *found < count ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*found))
                                             : std::nullopt;
    last = &symbol;
  }
  // Cleared first so that linking again leaves no old resolutions. An empty list tells
  // effective_library_symbol that nothing extends and each symbol stands by its own units.
  source.library_extends.clear();
  if (any_library_extends(source.library_symbols)) {
    source.library_extends = resolve_library_extends(source.library_symbols, index);
  }
}

std::optional<std::uint64_t> find_placed_library_symbol(const SchematicSource& source, const PlacedSymbol& symbol) {
  if (!symbol.library || *symbol.library >= source.library_symbols.size()) return std::nullopt;
  return *symbol.library;
}

// Without resolutions a symbol supplies its own pins if it has units; with them the resolved
// position decides, which may be another symbol. Null covers a missing link, a position out of
// range and a chain that did not resolve.
const LibrarySymbol* effective_library_symbol(const SchematicSource& source, std::optional<std::uint64_t> library) {
  if (source.library_extends.empty()) {
    if (!library || *library >= source.library_symbols.size()) return nullptr;
    const LibrarySymbol& symbol = source.library_symbols[*library];
    return symbol.units.empty() ? nullptr : &symbol;
  }
  if (!library || *library >= source.library_extends.size()) return nullptr;
  const LibraryExtendsResolution& resolution = source.library_extends[*library];
  if (!resolution.resolved || resolution.position >= source.library_symbols.size()) return nullptr;
  return &source.library_symbols[resolution.position];
}

// Gives the symbol as named, even one without units; effective_library_symbol is the one that
// follows the chain to the pins.
const LibrarySymbol* placed_library_symbol(const SchematicSource& source, const PlacedSymbol& symbol) {
  const std::optional<std::uint64_t> found = find_placed_library_symbol(source, symbol);
  return found ? &source.library_symbols[*found] : nullptr;
}

}  // namespace sarvel
