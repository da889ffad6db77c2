// The kind-first and list reads of the board and schematic families; the
// symbol and footprint families are in plotter_operation.cpp.
#include "contracts/plot/plotter_operation_reads.h"

namespace sarvel::plot {

SARVEL_PLOTTER_FAMILY(extern, PlotterFamily::Symbol)
SARVEL_PLOTTER_FAMILY(extern, PlotterFamily::Footprint)
SARVEL_PLOTTER_FAMILY(, PlotterFamily::Board)
SARVEL_PLOTTER_FAMILY(, PlotterFamily::Schematic)
SARVEL_PLOTTER_FAMILY_PLAIN(extern, PlotterFamily::Board)  // in operation_plain_reads.cpp
SARVEL_PLOTTER_FAMILY_PLAIN(extern, PlotterFamily::Schematic)

}  // namespace sarvel::plot
