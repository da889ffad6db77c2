#include "core/schematic_design/subgraph_facts.h"

#include <algorithm>
#include <string_view>

#include "core/schematic_connectivity/net_driver.h"
#include "core/schematic_design/design_records.h"

namespace sarvel {
namespace {

SubgraphFacts gather(const WireSubgraph& subgraph) {
  SubgraphFacts facts;
  for (const NetDriver& d : subgraph.drivers()) {
    facts.kinds = static_cast<std::uint8_t>(facts.kinds | (1U << d.kind));
    for (std::string_view text : {d.name, d.shape, d.uuid, d.source_key}) {
      facts.driver_bytes_overflow =
          __builtin_add_overflow(facts.driver_bytes, text.size(), &facts.driver_bytes) || facts.driver_bytes_overflow;
    }
    facts.driver_bytes_overflow =
        __builtin_add_overflow(facts.driver_bytes, kNetDriverOverhead, &facts.driver_bytes) ||
        facts.driver_bytes_overflow;
    if (d.kind != kGlobalLabelDriver) {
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
  std::size_t items = subgraph.pins().size() + subgraph.drivers().size();
  for (std::uint32_t count : subgraph.text_counts()) items += count;
  return items >= many_items_;
}

SubgraphFacts* SubgraphFactsTable::of(const WireSubgraph& subgraph) const {
  if (!many(subgraph)) return nullptr;
  const WireSubgraph* key = &subgraph;
  if (const auto base = base_of_.find(key); base != base_of_.end()) key = base->second;
  auto [at, added] = facts_.try_emplace(key);
  if (added) at->second = gather(*key);
  return &at->second;
}

SubgraphPinFacts* SubgraphFactsTable::pins_of(const WireSubgraph& subgraph) const {
  if (!many(subgraph)) return nullptr;
  return &pin_facts_[&subgraph];
}

void SubgraphFactsTable::lay_over(const WireSubgraph& overlay, const WireSubgraph& base) {
  // Only a subgraph of many items has facts to share.
  if (many(overlay)) base_of_.emplace(&overlay, &base);
}

}  // namespace sarvel
