// One typed plotter operation, of any family, into its render operation.
#pragma once

#include <memory_resource>

#include "contracts/plot/plotter_operation.h"
#include "svg/render_operation.h"

namespace sarvel::svg {

// Never fails. Texts and layer lists are borrowed from `operation`; point
// lists are copied once into `memory` at their exact length.
RenderOperation normalize_plotter_operation(const plot::PlotterOperation& operation,
                                            std::pmr::memory_resource* memory = std::pmr::get_default_resource());

// One drawing operation by its own type, for the unions that carry the
// plotter kinds beside their own (the schematic sheet and symbol lists).
template <class Drawing>
RenderOperation normalize_drawing(const Drawing& operation,
                                  std::pmr::memory_resource* memory = std::pmr::get_default_resource());

// False for NO_FILL only.
bool is_filled(json::PlotterFillType fill);

}  // namespace sarvel::svg
