// What the design stages read of a wire subgraph's many pins, drivers and
// elements, summed once per subgraph. The occurrences of a reused sheet view
// one set of subgraphs, so each occurrence reads these sums, not the
// drivers again.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "core/schematic_connectivity/wire_union/wire_subgraphs.h"
#include "core/schematic_design/hash_pins.h"

namespace sarvel {

// A subgraph's sheet entries, ports and power ports as a net of it alone
// gives them, left without their occurrence path: their count, and their
// bytes but the path's (none past 64 bits).
struct PortSums {
  std::uint64_t count = 0;
  std::optional<std::uint64_t> template_bytes;
};

struct SubgraphFacts {
  static constexpr std::uint32_t kUnknown = UINT32_MAX;
  std::uint8_t kinds = 0;  // bit k: a driver of kind k
  // The driver texts and overheads the merged-driver check adds, and whether their sum overflowed.
  std::uint64_t driver_bytes = 0;
  bool driver_bytes_overflow = false;
  // The longest name of a driver named under its sheet path (any but a global label).
  std::optional<std::uint64_t> longest_prefixed_name;
  // The bytes of the six element lists; none past 64 bits.
  std::optional<std::uint64_t> element_bytes;
  // Its sheet entries and ports, set by the first net emission that needs them.
  std::optional<PortSums> driver_ports;
  // The subgraph's preferred driver, set by the first net naming that needs it.
  std::uint32_t best_driver = kUnknown;

  bool has(std::uint8_t kind) const { return (kinds >> kind) & 1U; }
};

// What a subgraph's pins give, kept for the subgraph itself: an occurrence
// that lays its own pins over another's subgraph shares the sums above, not
// these.
struct SubgraphPinFacts {
  // Its power ports, set by the first net emission that needs them.
  std::optional<PortSums> power_ports;
  // Its distinct component pin (reference, number) pairs, set by the first net census that needs them.
  std::optional<std::uint64_t> terminals;
};

class SubgraphFactsTable {
 public:
  // Fewer items than this are read as fast as they are looked up.
  static constexpr std::size_t kManyItems = 16;

  explicit SubgraphFactsTable(std::size_t many_items = kManyItems) : many_items_(many_items) {}

  // The facts of `subgraph` when it holds `many_items` pins, drivers and
  // elements or more, else none. A memo: gathering them changes no answer,
  // so a reader may.
  SubgraphFacts* of(const WireSubgraph& subgraph) const;
  SubgraphPinFacts* pins_of(const WireSubgraph& subgraph) const;

  // `overlay` holds the drivers and elements of `base`, which outlives it,
  // with pins of its own in the same places: its facts are base's.
  void lay_over(const WireSubgraph& overlay, const WireSubgraph& base);

  // The summary of the "#" pins of no power symbol of `subgraph` (of many
  // pins, some of them such) in an occurrence whose own symbols are
  // `symbols`, when those keep the kinds of reference of the symbols they
  // replace; else none, and each pin is read. Made once for every subgraph
  // over the same pins.
  HashPinSummary* hash_pins_of(const WireSubgraph& subgraph, const PinSymbolOverrides& symbols) const;

  // Calls `visit(position)` for each pin of `subgraph` that may give a net a
  // terminal, an endpoint, a power name or a component name in that
  // occurrence: every one but those hash_pins_of sums, until it returns false.
  template <class Visit>
  void for_each_read_pin(const WireSubgraph& subgraph, const PinSymbolOverrides& symbols, Visit visit) const {
    if (const HashPinSummary* summary = hash_pins_of(subgraph, symbols)) {
      for (const std::uint32_t i : summary->others()) {
        if (!visit(std::size_t{i})) return;
      }
      return;
    }
    for (std::size_t i = 0; i < subgraph.pins().size(); ++i) {
      if (!visit(i)) return;
    }
  }
  // The same for the pins that may be power pins in any occurrence: a power
  // pin is never a "#" pin of no power symbol, whatever its occurrence
  // names it, so the pool's own symbols tell which pins to read.
  template <class Visit>
  void for_each_power_pin(const WireSubgraph& subgraph, Visit visit) const {
    static const PinSymbolOverrides kPoolSymbols;
    for_each_read_pin(subgraph, kPoolSymbols, visit);
  }

 private:
  bool many(const WireSubgraph& subgraph) const;

  std::size_t many_items_;
  mutable std::unordered_map<const WireSubgraph*, SubgraphFacts> facts_;
  mutable std::unordered_map<const WireSubgraph*, SubgraphPinFacts> pin_facts_;
  std::unordered_map<const WireSubgraph*, const WireSubgraph*> base_of_;
  struct PinsHash {
    std::size_t operator()(const std::pair<const PinRecord*, std::size_t>& pins) const;
  };
  // By the pins' place and count.
  mutable std::unordered_map<std::pair<const PinRecord*, std::size_t>, std::optional<HashPinSummary>, PinsHash>
      hash_pins_;
  // By occurrence, whether its own symbols keep the kinds of reference.
  mutable std::unordered_map<const PinSymbolOverrides*, bool> kinds_kept_;
};

// The bytes the merged-driver check counts for one driver beside its texts.
inline constexpr std::uint64_t kNetDriverOverhead = 128;

}  // namespace sarvel
