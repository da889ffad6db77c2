/*
 * Finds the name a sheet pin is to take its prefix from, and orders the sheet pins that end up
 * with the same full name. The order is made in two passes: the first names each sheet-pin driver
 * of the design and lists it under that name, the second sorts each list and records the place of
 * each driver in it. The result is keyed by record and driver sequence, so a reader can ask for a
 * driver's place without building the name again.
 */
#include "core/schematic_design/sheet_pin_suffixes.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "core/core_result.h"
#include "core/schematic_connectivity/net_names.h"

namespace sarvel {

// Returns a pointer into the inputs' target table, valid as long as that table is unchanged, or
// null when the driver is no sheet pin or has no target.
const std::string* find_sheet_pin_target(const DesignInputs& inputs, std::uint64_t record_index,
                                         const NetDriver& driver) {
  const ConnectivityRecord& record = inputs.records[record_index];
  if (driver.kind != kSheetPinDriver || inputs.sheet_pin_targets.empty()) return nullptr;
  const auto entry = inputs.sheet_pin_targets.find(record.occurrence_number);
  if (entry == inputs.sheet_pin_targets.end()) return nullptr;
  // A driver with a uuid is looked up by it alone; a miss does not fall back to the position.
  if (!driver.uuid.empty()) {
    const auto found = entry->second.by_uuid.find(driver.uuid);
    return found == entry->second.by_uuid.end() ? nullptr : &found->second;
  }
  // Without a uuid the point is matched first and then the name, which tells apart pins that share
  // a point.
  const auto at = entry->second.by_position.find(SchematicPoint{driver.x, driver.y});
  if (at == entry->second.by_position.end()) return nullptr;
  const auto found = at->second.find(driver.name);
  return found == at->second.end() ? nullptr : &found->second;
}

// Falls back to the record's own sheet path when there is no target, so the caller gets a prefix
// either way.
std::string lookup_sheet_pin_override_name(const DesignInputs& inputs, std::uint64_t record_index,
                                           const NetDriver& driver) {
  const std::string* target = find_sheet_pin_target(inputs, record_index, driver);
  return target != nullptr ? *target : record_sheet_path(inputs, record_index);
}

std::expected<SheetPinSuffixOrders, CoreError> assign_sheet_pin_suffixes(const DesignInputs& inputs,
                                                                         EscapedTexts* escaped) {
  // A sheet pin of a reused sheet is named in every occurrence; its name,
  // a text of the bundle, is escaped once.
  EscapedTexts own;
  if (escaped == nullptr) escaped = &own;
  // The sequence is the main sort key, the discovery number breaks ties, and the record is kept
  // for the result's key.
  struct Element {
    std::uint64_t sequence;
    std::uint64_t discovery;
    std::uint64_t record;
  };
  const std::optional<std::string_view> root_path = root_source_path(inputs.records);
  // Each name's elements, the names in the order first met; a keyed table
  // finds a name's list.
  std::vector<std::vector<Element>> by_name;
  // Stores an index rather than a pointer, since by_name may move its lists when it grows.
  std::unordered_map<std::string, std::size_t, KeyedTextHash, std::equal_to<>> list_of_name;
  std::uint64_t bytes = 0;
  std::uint64_t discovery = 0;
  for (std::uint64_t r = 0; r < inputs.records.size(); ++r) {
    const ConnectivityRecord& record = inputs.records[r];
    for (const WireSubgraph& subgraph : record.wire_subgraphs) {
      if (const SubgraphFacts* facts = inputs.subgraph_facts.of(subgraph);
          facts != nullptr && !facts->has(kSheetPinDriver)) {
        continue;
      }
      for (const NetDriver& driver : subgraph.drivers()) {
        if (driver.kind != kSheetPinDriver) continue;
        const std::string prefix = lookup_sheet_pin_override_name(inputs, r, driver);
        const NetNamingContext naming{record.source_path, prefix, inputs.limits.max_design_net_name_bytes, escaped};
        auto name = local_net_name(naming, NetNameSubject{{}, driver.name, driver.kind, false});
        if (!name) return std::unexpected(std::move(name.error()));
        // Each driver's name is charged, repeats included, because this comes before equal names
        // are brought together.
        SARVEL_TRY(charge_design_bytes(bytes, name->name.size(), inputs.limits.max_design_work_string_bytes,
                                       root_path, "design work string bytes"));
        // The index offered is that of the list about to be added, so by_name must grow exactly
        // when the name is new.
        const auto [list, added] = list_of_name.try_emplace(std::move(name->name), by_name.size());
        if (added) by_name.emplace_back();
        by_name[list->second].push_back({driver.sequence, discovery, r});
        if (discovery == std::numeric_limits<std::uint64_t>::max()) {
          return std::unexpected(make_core_error(CoreErrorKind::ResourceLimit, root_path,
                                                 "sheet-pin suffix order overflows"));
        }
        ++discovery;
      }
    }
  }
  SheetPinSuffixOrders orders;
  for (std::vector<Element>& elements : by_name) {
    // Sequences 7, 3, 7 found in that order sort to the second, the first and the third, which get
    // places 0, 1 and 2.
    std::stable_sort(elements.begin(), elements.end(), [](const Element& a, const Element& b) {
      return a.sequence != b.sequence ? a.sequence < b.sequence : a.discovery < b.discovery;
    });
    for (std::uint64_t k = 0; k < elements.size(); ++k) {
      // If the same record and sequence come up again, the later place replaces the earlier one.
      // The names are walked in the order first met, so the outcome does not depend on hashing.
      orders.insert_or_assign({elements[k].record, elements[k].sequence}, k);
    }
  }
  return orders;
}

}  // namespace sarvel
