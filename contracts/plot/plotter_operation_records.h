// The tables of the plotter operation union: the fourteen readers of each
// family and the union read kind first over them.
#pragma once

#include <tuple>
#include <type_traits>

#include "contracts/json/record.h"
#include "contracts/plot/family.h"
#include "contracts/plot/kind_dispatch.h"
#include "contracts/plot/operation_records.h"
#include "contracts/plot/plotter_operation.h"
#include "contracts/plot/text_operation_records.h"

namespace sarvel::plot {

// The fourteen readers of family F, in try order.
template <PlotterFamily F>
inline constexpr auto plotter_operation_variants = std::make_tuple(
    thick_segment_record<F>, arc_three_point_record, circle_reader<F>, rect_record, plot_poly_record,
    bezier_curve_record, text_operation_record<F>, plot_image_record, flash_pad_circle_record,
    flash_pad_oval_record, flash_pad_rect_record, flash_pad_round_rect_record, flash_pad_custom_record,
    flash_pad_trapez_record);

// The union of family F, read kind first (see kind_dispatch.h).
template <PlotterFamily F>
inline constexpr auto plotter_operation_union =
    kind_first_union(kPlotterOperationUnion, kPlotterOperationKinds, plotter_operation_variants<F>);
static_assert(std::is_same_v<decltype(plotter_operation_union<PlotterFamily::Board>)::value_type, PlotterOperation>);

}  // namespace sarvel::plot
