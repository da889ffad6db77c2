/*
 * Sums what a wire subgraph's drivers and element texts add up to, and remembers the result by the
 * subgraph's address. A lookup first checks that the subgraph holds enough items to be worth
 * remembering; below that the caller gets null and must read the subgraph itself. Driver and
 * element facts follow an overlay to its base, while pin facts stay with the subgraph asked about.
 * Since addresses are the keys, subgraphs, pins and symbol overrides must stay in place and
 * unchanged while the table is in use.
 */
#include "core/schematic_design/subgraph_facts.h"

#include <algorithm>
#include <string_view>

#include "contracts/keyed_hash.h"
#include "core/schematic_connectivity/net_driver.h"
#include "core/schematic_design/design_records.h"

namespace sarvel {
namespace {

SubgraphFacts gather(const WireSubgraph& subgraph) {
  SubgraphFacts facts;
  for (const NetDriver& d : subgraph.drivers()) {
    facts.kinds = static_cast<std::uint8_t>(facts.kinds | (1U << d.kind));
    for (std::string_view text : {d.name, d.shape, d.uuid, d.source_key}) {
      // The addition stands left of `||` so that it still runs once the flag is set; swapped,
      // short-circuiting would skip later texts.
      facts.driver_bytes_overflow =
          __builtin_add_overflow(facts.driver_bytes, text.size(), &facts.driver_bytes) || facts.driver_bytes_overflow;
    }
    facts.driver_bytes_overflow =
        __builtin_add_overflow(facts.driver_bytes, kNetDriverOverhead, &facts.driver_bytes) ||
        facts.driver_bytes_overflow;
    if (d.kind != kGlobalLabelDriver) {
      // `value_or(0)` makes the value present even when the only such driver has an empty name, so
      // absent means that there is no such driver.
      facts.longest_prefixed_name = std::max<std::uint64_t>(facts.longest_prefixed_name.value_or(0), d.name.size());
    }
  }
  std::uint64_t bytes = 0;
  bool overflow = false;
  for (std::size_t list = 0; list < kNetElementListCount; ++list) {
    for (std::string_view text : subgraph_elements(subgraph, static_cast<NetElementList>(list))) {
      overflow = __builtin_add_overflow(bytes, text.size(), &bytes) || overflow;
    }
  }
  if (!overflow) facts.element_bytes = bytes;
  return facts;
}

}  // namespace

bool SubgraphFactsTable::many(const WireSubgraph& subgraph) const {
  // With the default of 16, 10 pins, 4 drivers and 2 element texts just reach the threshold.
  std::size_t items = subgraph.pins().size() + subgraph.drivers().size();
  for (std::uint32_t count : subgraph.text_counts()) items += count;
  return items >= many_items_;
}

SubgraphFacts* SubgraphFactsTable::of(const WireSubgraph& subgraph) const {
  if (!many(subgraph)) return nullptr;
  const WireSubgraph* key = &subgraph;
  // Follows one step only, so a base must not itself be laid over another subgraph if its facts
  // are to be shared.
  if (const auto base = base_of_.find(key); base != base_of_.end()) key = base->second;
  auto [at, added] = facts_.try_emplace(key);
  if (added) at->second = gather(*key);
  return &at->second;
}

SubgraphPinFacts* SubgraphFactsTable::pins_of(const WireSubgraph& subgraph) const {
  if (!many(subgraph)) return nullptr;
  return &pin_facts_[&subgraph];
}

std::size_t SubgraphFactsTable::PinsHash::operator()(const std::pair<const PinRecord*, std::size_t>& pins) const {
  return static_cast<std::size_t>(keyed_hash_words(reinterpret_cast<std::uintptr_t>(pins.first), pins.second));
}

HashPinSummary* SubgraphFactsTable::hash_pins_of(const WireSubgraph& subgraph,
                                                 const PinSymbolOverrides& symbols) const {
  const std::span<const PinRecord> pins = subgraph.pins();
  // Pins alone count here, unlike in `many`.
  if (pins.size() < many_items_) return nullptr;
  if (!symbols.empty()) {
    const auto [kept, added] = kinds_kept_.try_emplace(&symbols);
    if (added) kept->second = symbols.all_given(same_reference_kind);
    if (!kept->second) return nullptr;
  }
  // An empty summary is stored too, so pins without one are not scanned again.
  const auto [at, added] = hash_pins_.try_emplace(std::pair(pins.data(), pins.size()));
  if (added) at->second = HashPinSummary::of(pins);
  return at->second ? &*at->second : nullptr;
}

void SubgraphFactsTable::lay_over(const WireSubgraph& overlay, const WireSubgraph& base) {
  // Only a subgraph of many items has facts to share.
  if (many(overlay)) base_of_.emplace(&overlay, &base);
}

}  // namespace sarvel
