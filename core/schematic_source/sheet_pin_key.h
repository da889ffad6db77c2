// The stable identity text of a sheet pin, shared by connectivity and design.
#pragma once

#include <string>
#include <string_view>

#include "core/schematic_source/sheets.h"

namespace sarvel {

// The identifier-safe form of a pin name or number: ASCII letters, digits
// and "-.:_" are kept; every run of other characters becomes one "_"; "_" is
// trimmed at both ends; nothing left reads "pin".
std::string reduce_pin_name(std::string_view name);

// The pin's uuid when set; otherwise built from the sheet's uuid and the
// pin's reduced name. Never fails.
std::string make_sheet_pin_key(const SchematicSheet& sheet, const SheetPin& pin);

}  // namespace sarvel
