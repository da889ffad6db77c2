// From the finished wire point graph of one occurrence to its wire subgraphs:
// same-name labels and bus-tapped labels are joined first, then every point
// group becomes one subgraph with its pins, drivers, element lists and the
// name of its preferred driver.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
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

// One group of an occurrence's wire points. Its lists view the pools of
// all the occurrence's subgraphs (WireSubgraphPools), one piece each, and
// its texts the bundle's sources or the design's texts: an occurrence's
// subgraphs cost a few allocations, not a few per subgraph.
struct WireSubgraph {
  std::span<const SchematicPoint> points;  // sorted by x, then y
  std::span<const PinRecord> pins;         // in pin list order
  std::span<const NetDriver> drivers;      // in driver list order
  // Each list: no empty text, no repeat, in the order first met.
  std::span<const std::string_view> wire_uuids;
  std::span<const std::string_view> junction_uuids;
  std::span<const std::string_view> label_uuids;  // local and global labels
  std::span<const std::string_view> power_symbol_uuids;
  std::span<const std::string_view> hierarchical_label_uuids;
  std::span<const std::string_view> sheet_pin_keys;
  std::string_view driver_name;  // empty without a candidate
  bool no_connect = false;
  std::uint8_t driver_kind = kNoDriverKind;
  std::uint8_t driver_rank = kNoDriverRank;
};

// What the subgraphs of one occurrence view, in subgraph order.
struct WireSubgraphPools {
  std::vector<SchematicPoint> points;
  std::vector<PinRecord> pins;
  std::vector<NetDriver> drivers;
  std::vector<std::string_view> texts;
};

struct WireSubgraphs {
  std::vector<WireSubgraph> subgraphs;
  WireSubgraphPools pools;  // moving it keeps the views valid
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
std::expected<WireSubgraphs, CoreError> build_wire_subgraphs(ConnectivityContext& context, WireGraph& graph,
                                                             std::vector<PinRecord> pins,
                                                             std::vector<NetDriver> drivers);

// Appends to `target` the texts not yet in it (from `first` on), each once,
// after charging their bytes. The texts are kept by the bundle or the
// design, so the charge pays for their copy without one being made.
std::expected<void, CoreError> retain_connectivity_strings(ConnectivityContext& context,
                                                           std::vector<std::string_view>& target, std::size_t first,
                                                           const std::vector<std::string_view>& texts);

// Higher rank, then explicit over implicit power, then the smaller name, then
// the smaller ordinal; otherwise the preferred one stays.
void keep_preferred_candidate(std::optional<NameCandidate>& preferred, NameCandidate candidate);

}  // namespace sarvel
