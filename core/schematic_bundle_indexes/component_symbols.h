// Which placed symbols of a sheet may be a component in some occurrence of
// it. A symbol whose every reference starts with "#" (a power symbol, or a
// "#" part that no answer lists) is no component in any occurrence: the
// stages that list components resolve only the others, once per
// occurrence, and the rest cost their sheet once.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "contracts/keyed_hash.h"
#include "core/schematic_bundle/schematic_bundle.h"

namespace sarvel {

// By sheet, made at the sheet's first occurrence.
class ComponentSymbols {
 public:
  explicit ComponentSymbols(const SchematicBundle& bundle);

  // The positions, ascending, of the placed symbols of `sheet` that some
  // occurrence may resolve to a reference that is empty or starts with
  // anything but "#", or whose resolution may fail in one. Every other one
  // resolves in each occurrence to a "#" reference, without failing.
  std::span<const std::uint64_t> of(const SchematicSource& sheet);

 private:
  bool only_hash_references(const PlacedSymbol& symbol) const;

  // The last path step of each legacy record whose reference is neither
  // empty nor a "#" one.
  std::unordered_set<std::string_view, KeyedTextHash, std::equal_to<>> legacy_component_tails_;
  std::unordered_map<const SchematicSource*, std::vector<std::uint64_t>> by_sheet_;
};

}  // namespace sarvel
