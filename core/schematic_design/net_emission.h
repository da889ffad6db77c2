// What a named net group leaves in the design: a net with its component-pin
// endpoints, element lists, port endpoints and code when it reaches a
// component pin, else only its name under each of its member subgraphs.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/core_error.h"
#include "core/schematic_design/design_records.h"

namespace sarvel {

// (record index, local subgraph index, pin index in that subgraph's pins).
struct EndpointRef {
  std::uint64_t record = 0;
  std::uint64_t subgraph = 0;
  std::uint64_t pin = 0;
};

// By reference, then number, bytewise.
bool compare_endpoint_names(const std::vector<ConnectivityRecord>& records, const EndpointRef& a,
                            const EndpointRef& b);
bool endpoint_names_equal(const std::vector<ConnectivityRecord>& records, const EndpointRef& a,
                          const EndpointRef& b);

// The texts already in one target list, kept beside it while it grows.
using NameSet = std::unordered_set<std::string_view, KeyedTextHash, std::equal_to<>>;

// Appends the non-empty source texts not yet in the target, in source order.
void collect_name_set(std::vector<std::string_view>& target, NameSet& present,
                      std::span<const std::string_view> source);

NetPortEndpoint format_design_key(std::string_view role, std::string_view source_key, std::string_view uuid,
                                  std::string_view name, std::string_view occurrence_path, std::int64_t x,
                                  std::int64_t y);

using PortEndpointSeen = std::unordered_set<std::string, KeyedTextHash, std::equal_to<>>;

// Keeps the endpoint unless its (key, role, occurrence path) was kept before.
void insert_design_name_record(std::vector<NetPortEndpoint>& list, PortEndpointSeen& seen,
                               NetPortEndpoint endpoint);

// The net output of one design build.
struct EmittedNets {
  std::vector<DesignNet> nets;
  DesignNetPools pools;
  UnroutedNetNames unrouted_net_names;
};

struct NamedGroup {
  NetGroup group;
  std::string name;
  bool automatic = false;
  std::uint8_t kind = 0;
  std::uint8_t rank = 0;
};

// A group that reaches no component pin keeps only its name, charged once
// per member to `work_bytes`, the naming call's work-string counter.
std::expected<void, CoreError> charge_unrouted_name(const DesignInputs& inputs, NetGroup group,
                                                    std::uint64_t name_bytes, std::uint64_t& work_bytes);

// `work_bytes` is the naming call's work-string counter.
// What emitting a net makes only to charge it, kept from net to net for its room.
struct NetScratch {
  std::vector<DesignMember> members;
  std::vector<std::string_view> elements;
  std::vector<NetPortEndpoint> ports;
};

std::expected<void, CoreError> emit_design_net(DesignInputs& inputs, NamedGroup named, std::uint64_t& work_bytes,
                                               EmittedNets& out, NetScratch& scratch);

}  // namespace sarvel
