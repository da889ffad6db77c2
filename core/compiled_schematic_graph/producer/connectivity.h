// Terminal occurrences, made on demand while the local nets of one hierarchy
// occurrence are built, and the hierarchy terminal bindings that join a
// parent sheet's pin to the port inside the child, made after the last
// occurrence.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/compiled_schematic_graph/producer/graph_producer.h"
#include "core/same_text.h"
#include "core/hash_slots.h"

namespace sarvel {

// One terminal of a net under construction; texts are borrowed.
struct TerminalSource {
  std::optional<RowId> component_ref;  // the owning component occurrence's id
  std::string_view source_uuid;
  std::string_view source_subobject;  // a pin number, may be empty
  std::string_view display_name;
  std::string_view pin_designator;
  std::string_view artifact_element;  // the drawn element, may be empty
  TerminalRole role = TerminalRole::ComponentPin;
  bool hierarchy_port = false;  // set only for hierarchical labels
};

// The keys below view texts that outlive the tables: the graph's own, or
// the design's while the graph is built from it.

// (occurrence number, role, source uuid): the key of a registered terminal.
struct TerminalIndexKey {
  std::uint64_t occurrence = 0;
  TerminalRole role = TerminalRole::ComponentPin;
  std::string_view source_uuid;
  friend bool operator==(const TerminalIndexKey&, const TerminalIndexKey&) = default;
};
struct TerminalIndexKeyHash {
  std::size_t operator()(const TerminalIndexKey& k) const;
};

// (occurrence number, display name) of a hierarchical label that needs a binding.
struct PortKey {
  std::uint64_t occurrence = 0;
  std::string_view display_name;
  friend bool operator==(const PortKey&, const PortKey&) = default;
};
struct PortKeyHash {
  std::size_t operator()(const PortKey& k) const;
};

// Shared by all occurrences of one graph build; lookups only. The terminal
// tables give a terminal's position in terminal_occurrences, which also
// finds its row id.
struct GraphLookupTables {
  // By occurrence number and local subgraph index, the position of its net
  // in the design's nets (kNoNet for none); the later net wins a member.
  std::vector<std::vector<std::uint32_t>> net_index_by_member;
  static constexpr std::uint32_t kNoNet = UINT32_MAX;
  // A later registration replaces an earlier one. Only the bindings read
  // it, and only for sheet entries and ports: without bindings it stays
  // empty.
  KeyedValues<TerminalIndexKey, TerminalIndexKeyHash> terminal_index;
  bool index_terminals = true;
  // The first registration of a key wins.
  KeyedValues<PortKey, PortKeyHash> ports_to_bind;
  // The positions in ports_to_bind, in registration order: the sweep for
  // unbound ports walks this list, never the table.
  std::vector<std::size_t> port_positions;

  std::optional<std::size_t> net_of(std::uint64_t occurrence, std::size_t subgraph) const {
    if (occurrence >= net_index_by_member.size() || subgraph >= net_index_by_member[occurrence].size()) return {};
    const std::uint32_t j = net_index_by_member[occurrence][subgraph];
    if (j == kNoNet) return {};
    return j;
  }
};

// (role, component ref or none, source uuid, source subobject): equal keys
// in one occurrence are one terminal. An absent component ref and an empty
// one are the same key.
struct TerminalKey {
  TerminalRole role = TerminalRole::ComponentPin;
  RowId component_ref;
  std::string_view source_uuid;
  std::string_view source_subobject;
  std::uint64_t uuid_hash = 0;  // keyed_hash of source_uuid, made by whoever makes the key
  // Texts that view one place compare unread.
  friend bool operator==(const TerminalKey& a, const TerminalKey& b) {
    return a.role == b.role && a.component_ref == b.component_ref && same_text(a.source_uuid, b.source_uuid) &&
           same_text(a.source_subobject, b.source_subobject);
  }
};
struct TerminalKeyHash {
  std::size_t operator()(const TerminalKey& k) const;
};

// The local net being built: its terminals in call order (repeats kept) and
// the drawn elements they bring, in call order (repeats kept): most nets
// have a few, and a list sorted once costs no node per element.
struct CurrentNet {
  std::vector<std::size_t> terminal_indexes;
  std::vector<std::string_view> element_ids;
};

// One per hierarchy occurrence; terminal_keys spans all its nets.
struct TerminalBuildContext {
  RowId page_occurrence_id;
  GraphLookupTables* lookups = nullptr;
  KeyedValues<TerminalKey, TerminalKeyHash> terminal_keys;
  CurrentNet current_net;
  std::uint64_t occurrence = 0;  // 1-based
};

// Makes the terminal row of `source` or finds the one made for the same
// terminal key, and registers it with the net and the lookup tables.
std::expected<void, CoreError> produce_terminal_occurrences(GraphProducer& producer, const TerminalSource& source,
                                                            TerminalBuildContext& context);

// Adds hierarchy_terminal_binding_unresolved to the terminal at `position`
// once.
void mark_binding_unresolved(RowTable<TerminalOccurrenceRow>& terminals, std::size_t position);

// What the local-net producer reads of one wire subgraph of an occurrence:
// its pins, its drivers, its drawn elements and its own name. Views borrow
// the connectivity record.
struct NetPinView {
  std::string_view symbol_uuid;
  std::string_view reference;
  std::string_view number;
  std::string_view pin_name;
  std::string_view driver_name;  // the power net a power pin drives
  std::string_view pin_uuid;
  std::string_view svg_id;  // empty when the pin is not drawn
  bool is_power = false;
  // Whether no other pin of the occurrence has its drawn element; read
  // only when the views give it (see produce_local_net_occurrences).
  bool sole_svg_id = false;
};
struct NetDriverView {
  std::string_view name;
  std::string_view uuid;
  std::string_view source_key;
  std::uint8_t kind = 0;  // 4 global label, 5 hierarchical label, 6 sheet pin make terminals
};
struct WireSubgraphView {
  std::vector<NetPinView> pins;
  std::vector<NetDriverView> drivers;
  std::span<const std::string_view> wire_uuids;
  std::span<const std::string_view> junction_uuids;
  std::span<const std::string_view> label_uuids;
  std::string_view driver_name;
  // Where the subgraph's drivers are kept: one place for every occurrence
  // that shares them, its own pins or not; none when the view is made of no
  // kept subgraph.
  const void* drivers_place = nullptr;
};
// The design net a subgraph belongs to.
struct NetNameView {
  std::string_view name;
  std::uint64_t code = 0;
};
// The design net at a position of the design's nets (none past the end),
// as net_index_by_member gives it.
using NetAt = std::function<std::optional<NetNameView>(std::size_t)>;
// The name the design gives a local subgraph (by its index in this
// occurrence) whose group produced no net.
using UnroutedNameOf = std::function<std::optional<std::string_view>(std::size_t)>;

// Makes in `view`, reusing its room, the view of the occurrence's wire
// subgraph at position `i`.
using SubgraphViewOf = std::function<void(std::size_t i, WireSubgraphView& view)>;

// The local net rows of one hierarchy occurrence with their terminals and
// links, one per wire subgraph that has a terminal or a drawn element.
// With `sole_ids_given` the views hold only the pins that may make a
// terminal, each saying whether its drawn element is its occurrence's only
// one; else every pin, and the producer counts the elements.
std::expected<void, CoreError> produce_local_net_occurrences(GraphProducer& producer, std::uint64_t occurrence_number,
                                                             std::size_t subgraph_count,
                                                             const SubgraphViewOf& subgraph_view,
                                                             const NetAt& net_at,
                                                             const UnroutedNameOf& unrouted_name_of,
                                                             GraphLookupTables& lookups, bool sole_ids_given = false);

// The drawn elements of one occurrence's pins, each told whether no other
// pin has it: sorted by keyed hash, then by text, so that equal ids stand
// together and a search reads the texts only of ids whose hashes agree. A
// hash node per pin would hold about three times these 24 bytes. Many ids
// are first put in buckets by the top bits of their hashes, about two a
// bucket: the sort is then of a few ids at a time, and a search reads one
// bucket rather than halving the whole list.
class SoleSvgIds {
 public:
  void reserve(std::size_t pins) { ids_.reserve(pins); }
  void add(std::string_view id) {
    if (!id.empty()) ids_.push_back({keyed_hash(id), id});
  }
  void finish();
  std::size_t count(std::string_view id) const;
  bool sole(std::string_view id) const { return count(id) == 1; }

 private:
  struct Entry {
    std::uint64_t hash;
    std::string_view id;
    friend bool operator<(const Entry& a, const Entry& b) { return a.hash != b.hash ? a.hash < b.hash : a.id < b.id; }
  };
  std::vector<Entry> ids_;
  unsigned bucket_bits_ = 0;            // 0: one bucket
  std::vector<std::uint32_t> starts_;  // of each bucket in `ids_`, then their end
};

// A pin makes no terminal when its symbol's reference starts with "#" and
// it is no power pin.
inline bool pin_makes_terminal(std::string_view reference, bool is_power) {
  return is_power || !reference.starts_with('#');
}

// What the local nets read of the pins of the occurrences over one pin
// pool, made from the first of them: per subgraph, the pins that may make
// a terminal (by position in the subgraph) and whether each one's drawn
// element is its occurrence's only one. Every other pin is a "#" one of no
// power symbol, read no more. It holds for an occurrence whose subgraphs
// hold the same pins and whose symbols start with "#" where the pool's do.
struct TerminalPinDigest {
  struct Pin {
    std::uint32_t offset = 0;
    bool sole_svg_id = false;
  };
  std::vector<std::pair<const void*, std::size_t>> spans;  // each subgraph's pins: where, how many
  std::vector<std::size_t> starts;                           // per subgraph, into `pins`; then the total
  std::vector<Pin> pins;

  std::span<const Pin> of(std::size_t subgraph) const {
    return std::span(pins).subspan(starts[subgraph], starts[subgraph + 1] - starts[subgraph]);
  }
};

// `pin` as `symbols` name it, or `pin` itself without them: its texts may
// be its own.
template <class Symbols, class Pin>
decltype(auto) own_pin_of(const Symbols* symbols, const Pin& pin) {
  if constexpr (std::is_void_v<Symbols>) {
    return (pin);
  } else {
    return symbols->own(pin);
  }
}

// The views of a connectivity record's wire subgraphs (records with the
// members named above), made one at a time: views of them all at once held
// a second copy of every pin of the occurrence.
// `symbols`, when given, name the record's pins where they view another
// record's (`own(pin)` gives the pin as the record names it).
// With `digest` (one that holds for the record), a view holds only the
// pins the digest keeps, with its sole_svg_id.
template <class WireSubgraphs, class Symbols = void>
SubgraphViewOf wire_subgraph_views(const WireSubgraphs& subgraphs, const Symbols* symbols = nullptr,
                                   const TerminalPinDigest* digest = nullptr) {
  return [&subgraphs, symbols, digest](std::size_t i, WireSubgraphView& v) {
    const auto& s = subgraphs[i];
    const auto add_own = [&v, symbols](const auto& pin, bool sole) {
      const auto& p = own_pin_of(symbols, pin);
      v.pins.push_back({p.symbol_uuid(), p.reference(), p.number, p.pin_name, p.driver_name, p.pin_uuid, p.svg_id,
                        p.is_power, sole});
    };
    v.pins.clear();
    if (digest != nullptr) {
      const auto kept = digest->of(i);
      v.pins.reserve(kept.size());
      for (const TerminalPinDigest::Pin& pin : kept) add_own(s.pins()[pin.offset], pin.sole_svg_id);
    } else {
      v.pins.reserve(s.pins().size());
      for (const auto& pin : s.pins()) add_own(pin, false);
    }
    v.drivers.clear();
    v.drivers.reserve(s.drivers().size());
    for (const auto& d : s.drivers()) v.drivers.push_back({d.name, d.uuid, d.source_key, d.kind});
    v.wire_uuids = s.wire_uuids();
    v.junction_uuids = s.junction_uuids();
    v.label_uuids = s.label_uuids();
    v.driver_name = s.driver_name;
    v.drivers_place = s.drivers().data();
  };
}

// net_index_by_member from the design's nets in list order (the later net
// wins a member); `members_of(net)` gives a net's (occurrence number, local
// subgraph index) pairs.
template <class Nets, class MembersOf>
void index_nets_by_member(GraphLookupTables& lookups, const Nets& nets, MembersOf members_of) {
  // Sized once from the largest member of each occurrence.
  auto& table = lookups.net_index_by_member;
  std::vector<std::size_t> sizes;
  for (const auto& net : nets) {
    for (const auto& [occurrence, subgraph] : members_of(net)) {
      if (occurrence >= sizes.size()) sizes.resize(occurrence + 1, 0);
      sizes[occurrence] = std::max<std::size_t>(sizes[occurrence], subgraph + 1);
    }
  }
  table.assign(sizes.size(), {});
  for (std::size_t n = 0; n < sizes.size(); ++n) table[n].assign(sizes[n], GraphLookupTables::kNoNet);
  std::uint32_t j = 0;
  for (const auto& net : nets) {
    for (const auto& [occurrence, subgraph] : members_of(net)) table[occurrence][subgraph] = j;
    ++j;
  }
}

// What the binding step reads of one hierarchy binding of the design.
struct HierarchyBindingView {
  std::uint64_t parent_occurrence = 0;
  std::uint64_t child_occurrence = 0;
  std::string_view sheet_pin_key;
  std::string_view pin_name;
  std::optional<std::string_view> label_uuid;  // the matched hierarchical label in the child
};

// The binding step over the design's bindings in list order, then the
// diagnostic on every port that needed a binding and got none.
std::expected<void, CoreError> produce_hierarchy_terminal_bindings(GraphProducer& producer,
                                                                   std::span<const HierarchyBindingView> bindings,
                                                                   GraphLookupTables& lookups);

// The same for any list of records with those five members.
template <class Bindings>
std::expected<void, CoreError> produce_hierarchy_terminal_bindings(GraphProducer& producer, const Bindings& bindings,
                                                                   GraphLookupTables& lookups) {
  std::vector<HierarchyBindingView> views;
  views.reserve(std::size(bindings));
  for (const auto& b : bindings) {
    HierarchyBindingView v{b.parent_occurrence, b.child_occurrence, b.sheet_pin_key, b.pin_name, std::nullopt};
    if (b.label_uuid) v.label_uuid = *b.label_uuid;
    views.push_back(v);
  }
  return produce_hierarchy_terminal_bindings(producer, std::span<const HierarchyBindingView>(views), lookups);
}

}  // namespace sarvel
