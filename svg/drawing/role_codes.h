// The role and kind codes of drawn operations: the keys of the context's
// semantic and operation style maps.
#pragma once

#include <cstdint>
#include <string_view>

namespace sarvel::svg {

enum class SemanticRole : std::uint8_t {
  Copper, Drill, Mask, Silkscreen, Fab, Courtyard, BoardOutline, SheetHeader, Wire,
  Bus, Junction, Label, Pin, Symbol, Sheet, Text, Image, Other,
};

// The position of the plotter operation type (a round-rectangle pad is 11),
// then the two block operations.
enum class OperationKind : std::uint8_t {
  Line = 0,
  Arc = 1,
  Circle = 2,
  Rect = 3,
  Poly = 4,
  Bezier = 5,
  Text = 6,
  Image = 7,
  PadCircle = 8,
  PadOval = 9,
  PadRect = 10,       // without a corner radius
  PadRoundRect = 11,  // a PadRect with a corner radius
  PadCustom = 12,
  PadTrapezoid = 13,
  StartBlock = 14,
  EndBlock = 15,
};

std::string_view semantic_role_name(SemanticRole role);

}  // namespace sarvel::svg
