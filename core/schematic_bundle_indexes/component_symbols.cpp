#include "core/schematic_bundle_indexes/component_symbols.h"

#include "core/schematic_source/symbol_instances/symbol_instance_index.h"
#include "core/schematic_source/symbol_instances/symbol_occurrence.h"

namespace sarvel {
namespace {

bool hash_reference(std::string_view reference) { return reference.starts_with('#'); }

}  // namespace

ComponentSymbols::ComponentSymbols(const SchematicBundle& bundle) {
  if (bundle.legacy_instance_index.empty()) return;
  for (const SchematicSource& schematic : bundle.schematics) {
    for (const LegacySymbolInstance& record : schematic.legacy_instances) {
      // An empty reference gives way to the symbol's own, asked below.
      if (!record.reference().empty() && !hash_reference(record.reference())) {
        legacy_component_tails_.insert(last_path_step(record.path()));
      }
    }
  }
}

bool ComponentSymbols::only_hash_references(const PlacedSymbol& symbol) const {
  // The symbol's own reference, taken when no record gives one.
  const std::optional<std::string_view> own = SymbolFields(symbol).find("Reference");
  if (!own || !hash_reference(*own)) return false;
  if (symbol.instances.empty()) {
    // No legacy record to give one: nothing to look up.
    if (legacy_component_tails_.empty()) return true;
    const std::string_view uuid = trim_trailing_slashes(symbol.uuid());
    // Without a uuid the record is keyed by the occurrence path alone.
    if (uuid.empty()) return false;
    return !legacy_component_tails_.contains(last_path_step(uuid));
  }
  // One instance is taken in every occurrence, by a lookup that can find
  // no other; among several a lookup may be ambiguous.
  if (symbol.instances.size() != 1) return false;
  const std::string_view reference = symbol.instances.front().reference();
  return reference.empty() || hash_reference(reference);
}

std::span<const std::uint64_t> ComponentSymbols::of(const SchematicSource& sheet) {
  const auto [at, added] = by_sheet_.try_emplace(&sheet);
  if (added) {
    for (std::uint64_t k = 0; k < sheet.placed_symbols.size(); ++k) {
      if (!only_hash_references(sheet.placed_symbols[k])) at->second.push_back(k);
    }
  }
  return at->second;
}

}  // namespace sarvel
