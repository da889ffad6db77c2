// Exact schematic coordinates: decimal millimetres to signed 100 nm units.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string_view>

#include "core/core_error.h"

namespace sarvel {

// One internal unit is 0.0001 mm; 1 mm is 10,000 units.
using SchematicCoordinate = std::int64_t;

inline constexpr std::int64_t kSchematicUnitsPerMillimetre = 10'000;

struct SchematicPoint {
  SchematicCoordinate x = 0;
  SchematicCoordinate y = 0;

  friend auto operator<=>(const SchematicPoint&, const SchematicPoint&) = default;
};

// Converts one decimal millimetre text (optional sign, digits with at most one
// ".", optional exponent) exactly, rounding half to even. Errors are of kind
// Schematic and carry `source_path`.
std::expected<SchematicCoordinate, CoreError> parse_schematic_coordinate(std::string_view text,
                                                                         std::string_view source_path);

}  // namespace sarvel
