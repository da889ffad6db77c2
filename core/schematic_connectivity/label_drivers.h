// The label and sheet-pin drivers of one hierarchy occurrence's definition,
// in driver order: local, global, hierarchical labels, then sheet pins.
#pragma once

#include <expected>
#include <string_view>
#include <vector>

#include "core/core_error.h"
#include "core/schematic_connectivity/connectivity_context.h"
#include "core/schematic_connectivity/net_driver.h"
#include "core/schematic_connectivity/wire_union/wire_graph.h"
#include "core/schematic_source/sheets.h"

namespace sarvel {

inline constexpr std::string_view kLabelDriverCountMessage = "schematic label driver count exceeds its limit";

// "input", "output", "bidirectional", "tri_state", "passive", "dot", "round",
// "diamond", "rectangle".
std::string_view sheet_pin_shape_name(LabelShape shape);

// Every driver's position is added to the wire graph. The first error ends it.
std::expected<std::vector<NetDriver>, CoreError> collect_label_drivers(ConnectivityContext& context,
                                                                       WireGraph& graph);

// Charges the driver's four texts to the retained string total, numbers it
// and appends it; on failure the driver is dropped.
std::expected<void, CoreError> add_label_driver(ConnectivityContext& context, std::vector<NetDriver>& drivers,
                                                NetDriver driver);

}  // namespace sarvel
