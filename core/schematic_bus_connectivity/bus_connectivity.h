// The bus picture of one occurrence: bus entries attached to the buses they
// touch with their far ends as taps, the bus graph split into bus subgraphs
// in a fixed order, labels and sheet pins hung on the buses they lie on,
// floating bus labels as subgraphs of their own, and every bus named and
// expanded into its members.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "core/core_error.h"
#include "core/schematic_bus/bus_records.h"
#include "core/schematic_bus_connectivity/bus_graph.h"
#include "core/schematic_segment_index/segment_index.h"
#include "core/schematic_source/schematic_source.h"

namespace sarvel {

inline constexpr std::string_view kBusTapCountMessage = "schematic bus tap count exceeds its limit";
inline constexpr std::string_view kBusEntryEndpointMessage = "bus-entry endpoint overflows";
inline constexpr std::string_view kBusRetainedPointsMessage = "schematic bus retained points exceed their limit";
inline constexpr std::string_view kBusRetainedPointOverflowMessage = "bus retained point count overflows";
inline constexpr std::string_view kBusSubgraphCountMessage = "schematic bus subgraph count exceeds its limit";
inline constexpr std::string_view kBusTapRootMessage = "bus tap root is missing";
inline constexpr std::string_view kBusTapSubgraphMessage = "bus tap subgraph is missing";
inline constexpr std::string_view kBusDriverCountMessage = "schematic bus driver count exceeds its limit";
inline constexpr std::string_view kBusDriverBytesOverflowMessage = "bus driver bytes overflow";
inline constexpr std::string_view kBusSegmentRootMessage = "bus segment root is missing";

// The occurrence's indexes and bus graph; the graph gains the bus-entry
// points and is path-compressed in place.
struct BusConnectivityIndexes {
  const SegmentIndex& bus_index;
  const SegmentIndex& wire_index;
  BusGraph& graph;
};

// The members of the buses are ids into `members`, which keeps what they
// are made of and must outlive them.
std::expected<std::vector<BusSubgraph>, CoreError> connect_buses(const SchematicSource& source,
                                                                 const BusLimits& limits, BusMemberTable& members,
                                                                 const BusConnectivityIndexes& indexes);

}  // namespace sarvel
