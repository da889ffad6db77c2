// Record of one entry of the older top-level symbol_instances block.
#pragma once

#include "core/schematic_source/symbols/instance_texts.h"

namespace sarvel {

// Its texts view the source's block of legacy texts
// (SchematicSource::legacy_texts). Its value and footprint are read and
// checked but not kept: nothing after the reader reads them, and a record
// can be as short as "(path \"\")".
using LegacySymbolInstance = InstanceTexts;

}  // namespace sarvel
