// From the finished wire point graph of one occurrence to its wire subgraphs:
// same-name labels and bus-tapped labels are joined first, then every point
// group becomes one subgraph with its pins, drivers, element lists and the
// name of its preferred driver.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/core_error.h"
#include "core/schematic_bus/bus_records.h"
#include "core/schematic_connectivity/connectivity_context.h"
#include "core/schematic_connectivity/net_driver.h"
#include "core/schematic_connectivity/pin_naming/pin_naming.h"
#include "core/schematic_connectivity/wire_union/wire_graph.h"

namespace sarvel {

inline constexpr std::string_view kRetainedSubgraphPointsMessage = "retained subgraph points exceed their limit";
inline constexpr std::string_view kWireSubgraphCountMessage = "schematic wire subgraph count exceeds its limit";
inline constexpr std::string_view kPinRootMissingMessage = "pin connectivity root is missing";
inline constexpr std::string_view kLabelRootMissingMessage = "label connectivity root is missing";

struct WireSubgraph {
  std::vector<SchematicPoint> points;  // sorted by x, then y
  std::vector<PinRecord> pins;         // in pin list order
  std::vector<NetDriver> drivers;      // in driver list order
  // Each list: no empty text, no repeat, in the order first met.
  std::vector<std::string> wire_uuids;
  std::vector<std::string> junction_uuids;
  std::vector<std::string> label_uuids;  // local and global labels
  std::vector<std::string> power_symbol_uuids;
  std::vector<std::string> hierarchical_label_uuids;
  std::vector<std::string> sheet_pin_keys;
  std::string driver_name;  // empty without a candidate
  bool no_connect = false;
  std::uint8_t driver_kind = kNoDriverKind;
  std::uint8_t driver_rank = kNoDriverRank;
};

struct NameCandidate {
  std::string name;
  std::uint64_t ordinal = 0;
  bool implicit_power = false;
  std::uint8_t kind = 0;
  std::uint8_t rank = 0;
};

using LabelRootMap = std::unordered_map<std::string, std::uint64_t>;

// Local labels, hierarchical labels and power pins of one text end in one set;
// texts compare as stored.
void join_labels_by_name(WireGraph& graph, const std::vector<NetDriver>& drivers,
                         const std::vector<PinRecord>& pins);

void link_label_by_name(LabelRootMap& names, WireGraph& graph, std::string_view text, std::int64_t x,
                        std::int64_t y);

// Wires tapped off one bus whose first local labels name one member of that
// bus are joined.
void join_bus_tap_labels(WireGraph& graph, const std::vector<NetDriver>& drivers,
                         const std::vector<BusSubgraph>& buses);

// Takes the pins and drivers over into the subgraphs, ordered by driver name
// and then by smallest point.
std::expected<std::vector<WireSubgraph>, CoreError> build_wire_subgraphs(ConnectivityContext& context,
                                                                         WireGraph& graph,
                                                                         std::vector<PinRecord> pins,
                                                                         std::vector<NetDriver> drivers);

// Appends copies of the texts not yet in `target`, each once, after charging
// their bytes.
std::expected<void, CoreError> retain_connectivity_strings(ConnectivityContext& context,
                                                           std::vector<std::string>& target,
                                                           const std::vector<std::string_view>& texts);

// Higher rank, then explicit over implicit power, then the smaller name, then
// the smaller ordinal; otherwise the preferred one stays.
void keep_preferred_candidate(std::optional<NameCandidate>& preferred, NameCandidate candidate);

}  // namespace sarvel
