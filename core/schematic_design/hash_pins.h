// The "#" pins of no power symbol in a subgraph of many pins. Such a pin
// makes no terminal and no endpoint, and names its net only when every pin
// of the net starts with "#"; what the design stages take from these pins
// (the naming offer, the merged-driver bytes, an automatic name) is summed
// once per subgraph, in one pass over its pins, which every occurrence that
// shows the subgraph reads. The sums by symbol, which an occurrence that
// names a few of the symbols otherwise reads with its own in their place,
// are made at the first such occurrence: an occurrence costs the symbols
// it replaces, not the pins, and a subgraph that none replaces keeps no
// table of its symbols.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/schematic_connectivity/net_names.h"
#include "core/schematic_connectivity/pin_naming/pin_naming.h"

namespace sarvel {

inline bool is_hash_pin(const PinRecord& pin) { return !pin.is_power && pin.reference().starts_with('#'); }

// The bytes the merged-driver check counts for one pin beside its texts.
inline constexpr std::uint64_t kPinRecordOverhead = 264;

// Whether `own` names its pins as `viewed` does in kind: both references
// empty, both starting with "#", or neither.
bool same_reference_kind(const PinSymbol& viewed, const PinSymbol& own);

// What the naming offer and the merged-driver check take from one
// subgraph's "#" pins as an occurrence names them.
struct HashPinOffer {
  std::uint32_t first_offered = 0;  // the position of the pin whose candidate is preferred
  std::uint64_t longest_name = 0;   // bytes of the longest reference "-" number
  std::uint64_t bytes = 0;          // their merged-driver bytes
  bool bytes_overflow = false;
};

// The automatic name's view of them in a net unconnected or not: the pin
// whose candidate is preferred, and whether every candidate fits the name
// limit (none is made past it).
struct HashPinAutoName {
  std::uint32_t preferred = 0;
  bool fits = false;
};

// What HashPinSummary keeps for automatic naming, in a net unconnected or
// not. A class is one symbol's pins of one kind of automatic candidate,
// those that take the pin name or the others: every candidate of them
// starts with one reference, so the one preferred is the same under any.
struct HashPinAutoClass {
  std::uint32_t symbol = 0;  // position in the summary's symbols
  std::uint32_t preferred = 0;
  std::uint64_t longest_suffix = 0;
  std::uint64_t pooled_size = 0;  // of the longest candidate, with the pool's symbol
};
struct HashPinAutoFacts {
  bool suffixes_fit = true;
  std::vector<HashPinAutoClass> classes;    // by symbol, then kind
  std::vector<std::uint32_t> class_starts;  // per symbol, into `classes`; then the total
  // Positions in `classes`, with the pool's symbols: the preferred
  // candidate first, and the longest first. Sorted at the first occurrence
  // that replaces a symbol: the pool's own answer needs only the first of
  // each, which one pass finds.
  std::vector<std::uint32_t> by_candidate;
  std::vector<std::uint32_t> by_size;
  bool classed = false;  // `classes` and `class_starts` are made
  bool ordered = false;
  HashPinAutoName pooled;
};

class HashPinSummary {
 public:
  // The summary of `pins` (a subgraph's, as its pool names them), none
  // when they hold no "#" pin of no power symbol.
  static std::optional<HashPinSummary> of(std::span<const PinRecord> pins);

  // The positions of every other pin, ascending.
  std::span<const std::uint32_t> others() const { return others_; }
  std::uint64_t hash_pins() const { return hash_pins_; }

  // As `symbols` name them; `symbols` keep the kinds of reference of the
  // pool's symbols they replace.
  HashPinOffer offer(std::span<const PinRecord> pins, const PinSymbolOverrides& symbols) const;
  // The same for automatic naming under `context`.
  HashPinAutoName auto_name(const NetNamingContext& context, std::span<const PinRecord> pins,
                            const PinSymbolOverrides& symbols, bool net_unconnected);

 private:
  // One per "#" symbol of the subgraph, by the hundred thousand: a pin
  // number is a text of a source of at most 64 MiB, so its size fits 32 bits.
  struct Symbol {
    const PinSymbol* symbol = nullptr;
    std::uint32_t pins = 0;
    std::uint32_t first_offered = 0;  // the smallest number, then the first
    std::uint64_t pin_bytes = 0;      // but the symbol's own texts
    std::uint32_t longest_number = 0;
    bool pin_bytes_overflow = false;
  };
  // symbols_, made at the first occurrence that replaces a symbol: the
  // pool's own answers are summed by pin, in one pass.
  void table(std::span<const PinRecord> pins) const;
  // The first position in `symbols_` not before `symbol`.
  std::size_t lower_bound(const PinSymbol* symbol) const;
  // The positions in `symbols_`, ascending, of those `symbols` replace.
  std::vector<std::uint32_t> replaced(const PinSymbolOverrides& symbols) const;
  // The merged-driver bytes of symbols_[k]'s pins named by `symbol`, and whether they overflow.
  std::pair<std::uint64_t, bool> bytes_of(std::size_t k, const PinSymbol& symbol) const;
  std::uint64_t name_length(std::size_t k, const PinSymbol& symbol) const;
  void offered_name(std::string& out, std::span<const PinRecord> pins, std::size_t k, const PinSymbol& symbol) const;
  template <class SymbolOf>
  HashPinOffer offer_as(std::span<const PinRecord> pins, SymbolOf symbol_of) const;
  HashPinAutoFacts& auto_facts(const NetNamingContext& context, std::span<const PinRecord> pins,
                               bool net_unconnected);
  // The classes of `facts`, made at their first use.
  void class_pins(const NetNamingContext& context, std::span<const PinRecord> pins, bool net_unconnected,
                  HashPinAutoFacts& facts) const;
  // by_name_ and by_length_, sorted at their first use.
  void order_offers(std::span<const PinRecord> pins) const;
  // The orders of `facts`, sorted at their first use.
  void order_classes(const NetNamingContext& context, std::span<const PinRecord> pins, bool net_unconnected,
                     HashPinAutoFacts& facts) const;

  std::vector<std::uint32_t> others_;
  mutable std::vector<Symbol> symbols_;  // by the pool symbol's address
  mutable bool tabled_ = false;
  std::uint64_t hash_pins_ = 0;
  // Positions in symbols_, with the pool's symbols: the preferred offer
  // first (by name, then position), and the longest name first. Sorted at
  // the first occurrence that replaces a symbol: the pool's own offer is
  // summed in one pass.
  mutable std::vector<std::uint32_t> by_name_;
  mutable std::vector<std::uint32_t> by_length_;
  mutable bool ordered_ = false;
  HashPinOffer pooled_;
  std::array<std::optional<HashPinAutoFacts>, 2> auto_facts_;  // by net_unconnected
};

}  // namespace sarvel
