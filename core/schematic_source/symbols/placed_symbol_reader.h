// Reader of the symbols placed directly under a schematic's root form.
#pragma once

#include <expected>
#include <string_view>
#include <vector>

#include "core/core_error.h"
#include "core/schematic_source/form_helpers.h"
#include "core/schematic_source/symbols/placed_symbol.h"
#include "core/stage_limits.h"

namespace sarvel {

// Every depth-1 symbol form of the root projection, in document order.
std::expected<std::vector<PlacedSymbol>, CoreError> parse_placed_symbols(const TokenText& text,
                                                                         std::string_view source_path,
                                                                         SelectedForms forms,
                                                                         const SchematicSourceLimits& limits);

// One symbol form's own text; `index_bytes` is the schematic's running total
// of instance-index bytes. Its properties are kept in `room` when one is
// given, the sheet's room for them.
std::expected<PlacedSymbol, CoreError> parse_placed_symbol(const TokenText& symbol_text,
                                                           std::string_view source_path,
                                                           const SchematicSourceLimits& limits,
                                                           std::uint64_t& index_bytes,
                                                           SymbolProperties::Room* room = nullptr);

}  // namespace sarvel
