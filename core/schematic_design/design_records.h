// The records the design build hands on: hierarchy bindings across sheet
// pins, net groups, bus overrides, the emitted nets with their endpoints, and
// the design that holds them with the occurrence records. Plain data; the
// stages that fill them own every rule.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "contracts/keyed_hash.h"
#include "core/schematic_design/design_inputs.h"
#include "core/text_arena.h"

namespace sarvel {

// One sheet pin of a placed sheet.
struct HierarchyBinding {
  std::optional<std::uint64_t> parent_subgraph;  // wire subgraph of the parent reaching the pin
  std::optional<std::uint64_t> child_subgraph;   // subgraph of the first matching hierarchical label
  std::string pin_name;
  std::string sheet_pin_key;
  std::optional<std::string> label_uuid;  // present exactly when child_subgraph is
  std::uint64_t parent_occurrence = 0;
  std::uint64_t child_occurrence = 0;

  friend bool operator==(const HierarchyBinding&, const HierarchyBinding&) = default;
};

// Ascending design subgraph ids of one root; groups ordered by smallest id.
using NetGroup = std::span<const std::uint64_t>;
using NetGroups = RootGroups;

// A merged bus member group's name and strength as a naming candidate.
struct BusOverride {
  std::string member_name;  // as stored in its bus
  std::string sheet_path;
  std::uint64_t depth = 0;  // '/' bytes in the sheet path
  std::uint8_t kind = 0;    // on the net driver scale: 3 local, 4 global, 5 hierarchical, 6 sheet pin
  std::uint8_t rank = 0;

  friend bool operator==(const BusOverride&, const BusOverride&) = default;
};

// What the bus phase leaves for the rest of the build.
struct DesignIndex {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> union_pairs;  // design subgraph ids still to join
  std::vector<BusOverride> bus_overrides;
  // By design subgraph id; lookups only.
  std::unordered_map<std::uint64_t, std::vector<std::uint64_t>, KeyedWordHash> overrides_by_subgraph;
};

DesignIndex new_design_index();

// One component pin of a net: where its pin record is (the record, and the
// position in the pin pool its subgraphs view). The design keeps the records:
// a pin of a net costs two words, not a copy of the record's views.
struct NetPinEndpoint {
  std::uint32_t record = 0;
  std::uint32_t pin = 0;

  friend bool operator==(const NetPinEndpoint&, const NetPinEndpoint&) = default;
};

// What the netlist reads of a net's pin, resolved through the design.
struct NetPinTexts {
  std::string_view reference;
  std::string_view number;
  std::string_view pin_name;
  std::string_view electrical_type;
  std::string_view occurrence_path;
  std::string_view pin_uuid;
  std::string_view element_id;  // the pin's SVG id, else its symbol's uuid
};

struct DesignPoint {
  std::int64_t x = 0;
  std::int64_t y = 0;

  friend bool operator==(const DesignPoint&, const DesignPoint&) = default;
};

// One sheet entry, port or power port of a net. The texts but its key view
// the design's records and occurrence paths, as a pin endpoint's do.
struct NetPortEndpoint {
  std::optional<DesignPoint> position;
  std::string key;
  std::string_view role;  // "port", "sheet_entry" or "power_port"
  std::string_view source_key;
  std::string_view uuid;
  std::string_view name;
  std::string_view occurrence_path;

  friend bool operator==(const NetPortEndpoint&, const NetPortEndpoint&) = default;
};

// (occurrence number, local subgraph index)
using DesignMember = std::pair<std::uint64_t, std::uint64_t>;

struct DesignMemberHash {
  std::size_t operator()(const DesignMember& m) const noexcept {
    return static_cast<std::size_t>(keyed_hash_words(m.first, m.second));
  }
};

// Driver kinds of a net's naming candidate.
enum : std::uint8_t {
  kDriverSymbolPin = 0,
  kDriverLocalPowerPin = 1,
  kDriverGlobalPowerPin = 2,
  kDriverLocalLabel = 3,
  kDriverGlobalLabel = 4,
  kDriverHierarchicalLabel = 5,
  kDriverSheetPin = 6,
};

// A run of one of the design's net pools.
struct NetPoolRun {
  std::uint32_t begin = 0;
  std::uint32_t count = 0;

  friend bool operator==(const NetPoolRun&, const NetPoolRun&) = default;
};

// The run of `pool` appended since it held `begin` items.
template <class T>
NetPoolRun run_since(const std::vector<T>& pool, std::size_t begin) {
  return {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(pool.size() - begin)};
}

// A net's element lists, kept one after another in the element pool.
enum NetElementList : std::size_t {
  kNetWireUuids,
  kNetJunctionUuids,
  kNetLabelUuids,
  kNetPowerSymbolUuids,
  kNetHierarchicalLabelUuids,
  kNetSheetPinKeys,
  kNetElementListCount,
};

// A subgraph's list of the net element list's kind: no empty text, no repeat.
inline std::span<const std::string_view> subgraph_elements(const WireSubgraph& subgraph, NetElementList list) {
  switch (list) {
    case kNetWireUuids: return subgraph.wire_uuids();
    case kNetJunctionUuids: return subgraph.junction_uuids();
    case kNetLabelUuids: return subgraph.label_uuids();
    case kNetPowerSymbolUuids: return subgraph.power_symbol_uuids();
    case kNetHierarchicalLabelUuids: return subgraph.hierarchical_label_uuids();
    case kNetSheetPinKeys: return subgraph.sheet_pin_keys();
    case kNetElementListCount: break;
  }
  return {};
}

// What the nets' runs address: most nets hold one or two pins, so per-net
// vectors would cost more than the items.
struct DesignNetPools {
  std::vector<DesignMember> members;
  std::vector<NetPinEndpoint> pin_endpoints;

  friend bool operator==(const DesignNetPools&, const DesignNetPools&) = default;
};

// One emitted net.
struct DesignNet {
  std::string_view name;  // kept in the design's texts
  NetPoolRun members;  // in group order
  NetPoolRun pin_endpoints;
  std::uint64_t code = 0;
  bool automatic = false;
  std::uint8_t driver_kind = 0;
  std::uint8_t driver_rank = 0;

  friend bool operator==(const DesignNet&, const DesignNet&) = default;
};

// (occurrence number, local subgraph index) to the name of its group when
// the group produced no net; lookups only. Each name is kept once, in an
// arena of its own, and each design subgraph holds the number of its name: a
// group of many subgraphs costs a word per subgraph, not a node and a copy
// of the name, and a group of one a view and its bytes.
class UnroutedNetNames {
 public:
  // At most `groups` names are coming.
  void reserve_names(std::size_t groups) { names_.reserve(groups); }
  // `first`: each record's first design subgraph id, then the total (record
  // k belongs to occurrence k + 1).
  void name_group(std::string_view name, std::span<const std::uint64_t> ids,
                  const std::vector<std::uint64_t>& first) {
    mark_group(ids, first);
    names_.push_back(texts_.add(name));
  }
  // The name `head` then `tail`, where `tail` is a text the caller keeps in
  // texts() for every name that ends in it: the local names of one long
  // label in each occurrence of a reused sheet differ only in their sheet
  // paths.
  void name_group(std::string_view head, std::string_view tail, std::span<const std::uint64_t> ids,
                  const std::vector<std::uint64_t>& first) {
    mark_group(ids, first);
    tails_.emplace(names_.size(), tail);
    names_.push_back(texts_.add(head));
  }
  TextArena& texts() { return texts_; }
  // The name of the member's group, made in `buffer` when it is in two parts.
  std::optional<std::string_view> find(DesignMember member, std::string& buffer) const {
    const auto [occurrence, subgraph] = member;
    if (occurrence == 0 || occurrence >= first_.size()) return std::nullopt;
    const std::uint64_t id = first_[occurrence - 1] + subgraph;
    if (id >= first_[occurrence] || name_of_[id] == kNone) return std::nullopt;
    return name(static_cast<std::size_t>(name_of_[id]), buffer);
  }
  std::size_t size() const { return named_; }  // subgraphs named
  // One per group, in naming order.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    std::string buffer;
    for (std::size_t n = 0; n < names_.size(); ++n) out.emplace_back(name(n, buffer));
    return out;
  }

 private:
  std::string_view name(std::size_t n, std::string& buffer) const {
    if (tails_.empty()) return names_[n];
    const auto tail = tails_.find(n);
    if (tail == tails_.end()) return names_[n];
    buffer.assign(names_[n]);
    buffer += tail->second;
    return buffer;
  }
  void mark_group(std::span<const std::uint64_t> ids, const std::vector<std::uint64_t>& first) {
    if (name_of_.empty()) {
      first_ = first;
      name_of_.assign(static_cast<std::size_t>(first.empty() ? 0 : first.back()), kNone);
    }
    for (std::uint64_t id : ids) {
      if (name_of_[id] == kNone) ++named_;
      name_of_[id] = names_.size();
    }
  }

  static constexpr std::uint64_t kNone = ~std::uint64_t{0};
  TextArena texts_;
  std::vector<std::string_view> names_;  // views of texts_; a name's head when it has a tail
  std::unordered_map<std::size_t, std::string_view> tails_;  // by name, of the names in two parts
  std::vector<std::uint64_t> first_;
  std::vector<std::uint64_t> name_of_;  // by design subgraph id
  std::size_t named_ = 0;
};

struct SchematicDesign {
  std::vector<DesignNet> nets;  // in emission order
  DesignNetPools net_pools;
  std::vector<HierarchyBinding> hierarchy_bindings;
  // Moved out of the design inputs, with the texts the endpoints view.
  std::vector<ConnectivityRecord> occurrence_records;
  std::vector<std::string_view> occurrence_paths;  // per record, kept in `texts`; empty when not asked for
  std::shared_ptr<TextArena> texts = std::make_shared<TextArena>();
  // Names of net groups that reach no component pin; lookups only.
  UnroutedNetNames unrouted_net_names;

  std::span<const DesignMember> members(const DesignNet& net) const { return run(net_pools.members, net.members); }
  std::span<const NetPinEndpoint> pin_endpoints(const DesignNet& net) const {
    return run(net_pools.pin_endpoints, net.pin_endpoints);
  }
  const PinRecord& pin(const NetPinEndpoint& endpoint) const {
    return occurrence_records[endpoint.record].wire_pools.pin_at(endpoint.pin);
  }
  // The pin as its occurrence names it.
  PinRecord own_pin(const NetPinEndpoint& endpoint) const {
    return occurrence_records[endpoint.record].own_pin(pin(endpoint));
  }
  NetPinTexts pin_texts(const NetPinEndpoint& endpoint) const {
    const PinRecord p = own_pin(endpoint);
    return {p.reference(), p.number, p.pin_name, p.electrical_type, occurrence_paths[endpoint.record],
            p.pin_uuid, p.svg_id.empty() ? p.symbol_uuid() : p.svg_id};
  }
  // A net's element lists and ports are its subgraphs', each text and
  // endpoint once, made when asked for.
  std::vector<NetPortEndpoint> port_endpoints(const DesignNet& net) const;
  std::vector<std::string_view> elements(const DesignNet& net, NetElementList list) const;

 private:
  template <class T>
  static std::span<const T> run(const std::vector<T>& pool, NetPoolRun r) {
    return std::span(pool).subspan(r.begin, r.count);
  }
};

}  // namespace sarvel
