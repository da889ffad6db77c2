// The operation lists of schematic records into render operations: the
// plotter lists of most records, the lists of placed symbols and overplots,
// and the lists of hierarchical sheets. The drawing kinds go through the
// one plotter normaliser; only the blocks are handled here.
#pragma once

#include <memory_resource>
#include <span>
#include <vector>

#include "contracts/plot/plotter_operation.h"
#include "contracts/plot/schematic_operations.h"
#include "svg/drawing/render_operation.h"

namespace sarvel::svg {

using RenderOperationList = std::vector<RenderOperation>;

// One render operation per input operation, in order. None of them fails;
// block pairing is left to the block walk.
RenderOperationList normalize_schematic_operation(std::span<const plot::PlotterOperation> operations,
                                                  std::pmr::memory_resource* memory = std::pmr::get_default_resource());
RenderOperationList normalize_schematic_symbol_operation(
    std::span<const plot::SchematicSymbolOperation> operations,
    std::pmr::memory_resource* memory = std::pmr::get_default_resource());
RenderOperationList normalize_schematic_sheet_operations(
    std::span<const plot::SchematicSheetOperation> operations,
    std::pmr::memory_resource* memory = std::pmr::get_default_resource());

// One operation of a symbol or sheet list.
RenderOperation normalize_schematic_symbol_step(const plot::SchematicSymbolOperation& operation,
                                                std::pmr::memory_resource* memory = std::pmr::get_default_resource());
RenderOperation normalize_schematic_sheet_step(const plot::SchematicSheetOperation& operation,
                                               std::pmr::memory_resource* memory = std::pmr::get_default_resource());

}  // namespace sarvel::svg
