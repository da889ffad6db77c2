// Reader of one pin of a unit of an embedded library symbol.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "core/core_error.h"
#include "core/schematic_source/form_helpers.h"
#include "core/schematic_source/symbols/library_symbol.h"
#include "core/stage_limits.h"

namespace sarvel {

// `unit_text` is the unit form's text and `form` one of its selected pins;
// `pin_tally` counts the pins of every embedded symbol of the source;
// `texts` keeps the pin's texts.
std::expected<LibraryPin, CoreError> parse_library_pin(const TokenText& unit_text, const TokenForm& form,
                                                       std::string_view source_path,
                                                       const SchematicSourceLimits& limits,
                                                       std::uint64_t& pin_tally, TextArena& texts);

}  // namespace sarvel
