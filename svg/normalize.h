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

// False for NO_FILL only.
bool is_filled(json::PlotterFillType fill);

}  // namespace sarvel::svg
