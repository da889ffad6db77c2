// Sheet pins that share a local net name get orders 0, 1, 2 ... so that net
// naming can tell their nets apart; and the sheet prefix of any driver's
// name, which for a sheet pin is the sheet it leads into when known.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/core_error.h"
#include "core/schematic_connectivity/net_driver.h"
#include "core/schematic_connectivity/net_names.h"
#include "core/schematic_design/design_records.h"

namespace sarvel {

// (occurrence record index, driver sequence) to the driver's order.
using SheetPinSuffixOrders = std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t,
                                                DesignMemberHash>;

// The sheet path a sheet-pin driver leads into, when the sheet-pin targets
// know it; null for any other driver.
const std::string* find_sheet_pin_target(const DesignInputs& inputs, std::uint64_t record_index,
                                         const NetDriver& driver);

// That target, else the record's own sheet path.
std::string lookup_sheet_pin_override_name(const DesignInputs& inputs, std::uint64_t record_index,
                                           const NetDriver& driver);

// `escaped`, when given, keeps the escaped sheet-pin names for net naming.
std::expected<SheetPinSuffixOrders, CoreError> assign_sheet_pin_suffixes(const DesignInputs& inputs,
                                                                         EscapedTexts* escaped = nullptr);

}  // namespace sarvel
