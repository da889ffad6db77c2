/*
 * Joins wire roots that a library symbol connects inside itself. The jumper symbols are picked
 * first, then one walk over the pins collects their wire roots by symbol and pin number, and only
 * then are roots joined, symbol by symbol. Duplicate numbers are joined before jumper groups, and
 * both draw on one work total that runs across the whole call.
 */
#include "core/schematic_connectivity/jumper_pins/jumper_pins.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <unordered_map>

#include "contracts/keyed_hash.h"
#include "core/budget.h"
#include "core/core_result.h"
#include "core/schematic_bundle_indexes/library_lookup_index.h"
#include "core/schematic_design/union_find.h"

namespace sarvel {

namespace {

// The wire roots of one jumper symbol's pins, by expanded number.
struct SymbolRoots {
  // The keys are views, so the pin number texts must stay alive while the map is in use.
  std::unordered_map<std::string_view, std::vector<std::uint64_t>, KeyedTextHash> by_number;
  std::vector<std::string_view> numbers;  // first-seen order, for a stable walk
};

}  // namespace

bool has_jumper_pins(const LibrarySymbol& library) {
  return library.duplicate_pin_numbers_are_jumpers || !library.extras->jumper_pin_groups.empty();
}

std::expected<void, CoreError> union_jumper_pins(const SchematicSource& source, std::uint64_t work_limit,
                                                 WireGraph& graph, const std::vector<PinRecord>& pins,
                                                 std::span<const std::uint64_t> only, std::uint64_t* spent) {
  // The jumpers among the symbols, in their order: all of the sheet's, or
  // those of `only`.
  std::vector<std::pair<std::uint64_t, const LibrarySymbol*>> jumpers;
  // A symbol whose library symbol is not found, or has no jumpers, is left out here, so its pins
  // are skipped later without a lookup in the graph.
  const auto consider = [&](std::uint64_t k) {
    const std::optional<std::uint64_t> found = find_placed_library_symbol(source, source.placed_symbols[k]);
    if (found && has_jumper_pins(source.library_symbols[*found])) jumpers.emplace_back(k, &source.library_symbols[*found]);
  };
  if (only.empty()) {
    for (std::uint64_t k = 0; k < source.placed_symbols.size(); ++k) consider(k);
  } else {
    for (const std::uint64_t k : only) {
      if (k < source.placed_symbols.size()) consider(k);
    }
  }
  // Set before the early return so that a sheet without jumpers reports zero. The real figure is
  // written only at the end, so a call that fails leaves zero here.
  if (spent != nullptr) *spent = 0;
  if (jumpers.empty()) return {};
  const auto is_jumper = [&](std::uint64_t k) {
    // The binary search needs `jumpers` in ascending position. The full walk gives that by itself;
    // with `only` it rests on the caller's order.
    const auto at = std::lower_bound(jumpers.begin(), jumpers.end(), k,
                                     [](const auto& entry, std::uint64_t key) { return entry.first < key; });
    return at != jumpers.end() && at->first == k;
  };

  // By symbol position: an input picks which positions hold jumpers.
  std::unordered_map<std::uint64_t, SymbolRoots, KeyedWordHash> collected;
  for (const PinRecord& pin : pins) {
    if (!is_jumper(pin.symbol_index())) continue;
    // Roots are read before the first join of this call. Two pins already on one wire give the
    // same root twice, and each entry is charged later. A pin whose point is not in the graph is
    // dropped.
    const std::optional<std::uint64_t> root = find_wire_root(graph, pin.x, pin.y);
    if (!root) continue;
    SymbolRoots& roots = collected[pin.symbol_index()];
    auto [entry, added] = roots.by_number.try_emplace(pin.number);
    if (added) roots.numbers.push_back(pin.number);
    entry->second.push_back(*root);
  }

  struct HeldMember {
    JumperMember at;
    std::string_view number;
  };
  std::vector<HeldMember> members;
  std::uint64_t work = 0;
  auto charge = [&]() {
    return charge_budget(work, 1, work_limit, source.path, kJumperWorkOverflowMessage, kJumperWorkLimitMessage);
  };
  for (const auto& [k, jumper] : jumpers) {
    const auto found = collected.find(k);
    if (found == collected.end()) continue;
    const LibrarySymbol& library = *jumper;
    const SymbolRoots& roots = found->second;
    if (library.duplicate_pin_numbers_are_jumpers) {
      for (std::string_view number : roots.numbers) {
        const std::vector<std::uint64_t>& list = roots.by_number.at(number);
        for (std::size_t i = 0; i < list.size(); ++i) {
          // The first root is charged too, although it has nothing to join: three pins numbered 5
          // cost three units and make two joins.
          SARVEL_TRY(charge());
          if (i > 0) union_wire_roots(graph, list[0], list[i]);
        }
      }
    }
    // The group members this symbol has pins for, in group order: walking
    // every member of every group would cost each occurrence the whole list.
    members.clear();
    for (std::string_view number : roots.numbers) {
      // A number listed in several groups yields one member for each, so its roots take part in
      // every one of those groups.
      for (const JumperMember& member : find_jumper_members(library, number)) members.push_back({member, number});
    }
    // Numbers arrive in the order the pins were seen, so sorting brings the members of a group
    // side by side. The anchor reset below compares neighbours only and would split a group
    // without it.
    std::sort(members.begin(), members.end(), [](const HeldMember& a, const HeldMember& b) {
      return std::tie(a.at.group, a.at.member) < std::tie(b.at.group, b.at.member);
    });
    std::uint64_t anchor = 0;  // the group's first root, once `anchored`
    bool anchored = false;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i > 0 && members[i].at.group != members[i - 1].at.group) anchored = false;
      // If group 0 holds roots 4 and 9 and group 1 holds root 7, then 4 becomes the anchor, 9 is
      // joined to it, and 7 starts a new anchor: three units, one join. All roots of a repeated
      // number join here, even where duplicate numbers alone are not jumpers.
      for (std::uint64_t root : roots.by_number.at(members[i].number)) {
        SARVEL_TRY(charge());
        if (anchored) {
          union_wire_roots(graph, anchor, root);
        } else {
          anchor = root;
          anchored = true;
        }
      }
    }
  }
  if (spent != nullptr) *spent = work;
  return {};
}

}  // namespace sarvel
