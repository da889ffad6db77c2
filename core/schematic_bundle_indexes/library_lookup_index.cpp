// Library lookup keys, extends resolution and library symbol lookup.
#include "core/schematic_bundle_indexes/library_lookup_index.h"

#include <limits>
#include <string>

namespace sarvel {

std::expected<void, CoreError> add_library_lookup_key(std::uint64_t& running_total, std::string_view source_path,
                                                      std::uint64_t max_key_bytes, LibraryLookupIndex& index,
                                                      std::uint64_t position, std::string_view key) {
  const std::uint64_t bytes = key.size();
  if (running_total > std::numeric_limits<std::uint64_t>::max() - bytes) {
    return std::unexpected(make_core_error(CoreErrorKind::ResourceLimit, source_path, kLibraryLookupKeyOverflowMessage));
  }
  running_total += bytes;
  if (running_total > max_key_bytes) {
    return std::unexpected(make_core_error(CoreErrorKind::ResourceLimit, source_path, kLibraryLookupKeyLimitMessage));
  }
  index.try_emplace(std::string(key), position);
  return {};
}

std::expected<LibraryLookupIndex, CoreError> build_library_lookup_index(const std::vector<LibrarySymbol>& symbols,
                                                                        std::string_view source_path,
                                                                        std::uint64_t max_key_bytes) {
  LibraryLookupIndex index;
  std::uint64_t total = 0;
  for (std::uint64_t i = 0; i < symbols.size(); ++i) {
    const std::string_view name = symbols[i].name;
    if (auto added = add_library_lookup_key(total, source_path, max_key_bytes, index, i, name); !added) {
      return std::unexpected(std::move(added.error()));
    }
    for (std::size_t colon = name.find(':'); colon != std::string_view::npos; colon = name.find(':', colon + 1)) {
      if (auto added = add_library_lookup_key(total, source_path, max_key_bytes, index, i, name.substr(colon + 1));
          !added) {
        return std::unexpected(std::move(added.error()));
      }
    }
  }
  return index;
}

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
      if (state[current] == State::OnChain) {
        outcome = {false, current};
        break;
      }
      if (state[current] == State::Done) {
        outcome = result[current];
        break;
      }
      state[current] = State::OnChain;
      chain.push_back(current);
      const LibrarySymbol& symbol = symbols[current];
      if (!symbol.units.empty()) {
        outcome = {true, current};
        break;
      }
      std::optional<std::uint64_t> parent;
      if (symbol.extends) parent = find_library_symbol(index, *symbol.extends);
      if (!parent || *parent >= n) {
        outcome = {false, current};
        break;
      }
      current = *parent;
    }
    for (std::uint64_t member : chain) {
      result[member] = outcome;
      state[member] = State::Done;
    }
  }
  return result;
}

std::optional<std::uint64_t> find_library_symbol(const LibraryLookupIndex& index, std::string_view key) {
  if (key.empty() || index.empty()) return std::nullopt;
  std::optional<std::uint64_t> exact;
  if (auto it = index.find(key); it != index.end()) exact = it->second;
  std::optional<std::uint64_t> suffix;
  if (const std::size_t colon = key.rfind(':'); colon != std::string_view::npos) {
    if (auto it = index.find(key.substr(colon + 1)); it != index.end()) suffix = it->second;
  }
  if (exact && suffix) return std::min(*exact, *suffix);
  return exact ? exact : suffix;
}

std::optional<std::uint64_t> look_up_placed_library_symbol(const SchematicSource& source, const PlacedSymbol& symbol) {
  std::optional<std::uint64_t> found = find_library_symbol(source.library_index, symbol.lib_name);
  if (!found) found = find_library_symbol(source.library_index, symbol.lib_id);
  if (!found || *found >= source.library_symbols.size()) return std::nullopt;
  return found;
}

std::optional<std::uint64_t> find_placed_library_symbol(const SchematicSource& source, const PlacedSymbol& symbol) {
  if (!symbol.library || *symbol.library >= source.library_symbols.size()) return std::nullopt;
  return symbol.library;
}

const LibrarySymbol* effective_library_symbol(const SchematicSource& source, std::optional<std::uint64_t> library) {
  if (!library || *library >= source.library_extends.size()) return nullptr;
  const LibraryExtendsResolution& resolution = source.library_extends[*library];
  if (!resolution.resolved || resolution.position >= source.library_symbols.size()) return nullptr;
  return &source.library_symbols[resolution.position];
}

const LibrarySymbol* placed_library_symbol(const SchematicSource& source, const PlacedSymbol& symbol) {
  const std::optional<std::uint64_t> found = find_placed_library_symbol(source, symbol);
  return found ? &source.library_symbols[*found] : nullptr;
}

}  // namespace sarvel
