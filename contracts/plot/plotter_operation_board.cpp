// The kind-first and list reads of the board and schematic families, and
// compile-time checks that every table matches by signature; the symbol and
// footprint families are in plotter_operation.cpp.
#include <cstddef>
#include <utility>

#include "contracts/plot/plotter_operation_reads.h"
#include "contracts/plot/plotter_operation_records.h"

namespace sarvel::plot {
namespace {

template <std::size_t... I>
constexpr bool all_match_by_table(std::index_sequence<I...>) {
  constexpr auto& variants = plotter_operation_variants<PlotterFamily::Board>;
  return (std::get<I>(variants).matches_by_table() && ...) && text_render_cache_record.matches_by_table();
}
static_assert(all_match_by_table(std::make_index_sequence<kPlotterOperationTypes>{}),
              "every operation table matches its keys through its signature table");
static_assert(KindFirst<plotter_operation_union<PlotterFamily::Board>>::kOneWalk,
              "operation objects are read in one walk over their keys");

}  // namespace

SARVEL_PLOTTER_FAMILY(extern, PlotterFamily::Symbol)
SARVEL_PLOTTER_FAMILY(extern, PlotterFamily::Footprint)
SARVEL_PLOTTER_FAMILY(, PlotterFamily::Board)
SARVEL_PLOTTER_FAMILY(, PlotterFamily::Schematic)
SARVEL_PLOTTER_FAMILY_PLAIN(extern, PlotterFamily::Board)  // in operation_plain_reads.cpp
SARVEL_PLOTTER_FAMILY_PLAIN(extern, PlotterFamily::Schematic)

}  // namespace sarvel::plot
