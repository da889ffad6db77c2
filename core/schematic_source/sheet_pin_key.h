// The stable identity text of a sheet pin, shared by connectivity and design.
#pragma once

#include <string>

#include "core/schematic_source/sheets.h"

namespace sarvel {

// The pin's uuid when set; otherwise built from the sheet's uuid and the
// pin's reduced name. Never fails.
std::string make_sheet_pin_key(const SchematicSheet& sheet, const SheetPin& pin);

}  // namespace sarvel
