// The records the design build hands on: hierarchy bindings, net groups,
// bus overrides, named nets with their endpoints, and the design itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/schematic_design/design_inputs.h"

namespace sarvel {

struct HierarchyBinding {
  std::optional<std::uint64_t> parent_subgraph;  // local index in the parent's record
  std::optional<std::uint64_t> child_subgraph;   // local index in the child's record
  std::string pin_name;
  std::string sheet_pin_key;
  std::optional<std::string> label_uuid;  // present exactly with child_subgraph
  std::uint64_t parent_occurrence = 0;
  std::uint64_t child_occurrence = 0;

  friend bool operator==(const HierarchyBinding&, const HierarchyBinding&) = default;
};

// Ascending design subgraph ids of one root; groups ordered by smallest id.
using NetGroup = std::vector<std::uint64_t>;

struct BusOverride {
  std::string member_name;  // as stored in its bus
  std::string sheet_path;
  std::uint64_t depth = 0;  // '/' bytes in the sheet path
  std::uint8_t kind = 0;    // on the net driver scale: 3 local, 4 global, 5 hierarchical, 6 sheet pin
  std::uint8_t rank = 0;

  friend bool operator==(const BusOverride&, const BusOverride&) = default;
};

struct DesignIndex {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> union_pairs;
  std::vector<BusOverride> bus_overrides;
  std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> overrides_by_subgraph;  // lookups only
};

DesignIndex new_design_index();

struct NetPinEndpoint {
  std::string reference;
  std::string number;
  std::string pin_name;
  std::string electrical_type;
  std::string occurrence_path;
  std::string pin_uuid;
  std::string element_id;  // svg id, else the symbol uuid
  std::uint64_t occurrence = 0;
  std::uint64_t symbol_index = 0;

  friend bool operator==(const NetPinEndpoint&, const NetPinEndpoint&) = default;
};

struct NetPortEndpoint {
  std::optional<SchematicPoint> position;
  std::string key;   // "role:uuid", or "role:name:x:y" without a uuid
  std::string role;  // "port", "sheet_entry" or "power_port"
  std::string source_key;
  std::string uuid;
  std::string name;
  std::string occurrence_path;

  friend bool operator==(const NetPortEndpoint&, const NetPortEndpoint&) = default;
};

struct DesignNet {
  std::string name;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> members;  // (occurrence number, local subgraph index)
  std::vector<NetPinEndpoint> pin_endpoints;
  std::vector<std::string> wire_uuids;
  std::vector<std::string> junction_uuids;
  std::vector<std::string> label_uuids;
  std::vector<std::string> power_symbol_uuids;
  std::vector<std::string> hierarchical_label_uuids;
  std::vector<std::string> sheet_pin_keys;
  std::vector<NetPortEndpoint> port_endpoints;
  std::uint64_t code = 0;
  bool automatic = false;
  std::uint8_t driver_kind = 0;
  std::uint8_t driver_rank = 0;

  friend bool operator==(const DesignNet&, const DesignNet&) = default;
};

struct OccurrenceSubgraphHash {
  std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& key) const noexcept {
    return std::hash<std::uint64_t>{}(key.first * 0x9E3779B97F4A7C15ull ^ key.second);
  }
};

// (occurrence number, local subgraph index) to a name; lookups only.
using UnroutedNetNames =
    std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, std::string, OccurrenceSubgraphHash>;

struct SchematicDesign {
  std::vector<DesignNet> nets;
  std::vector<HierarchyBinding> hierarchy_bindings;
  std::vector<ConnectivityRecord> occurrence_records;
  UnroutedNetNames unrouted_net_names;
};

}  // namespace sarvel
