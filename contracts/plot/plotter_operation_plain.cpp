// The plain reads of the four families: the in-order and per-type reads
// and the union's steps for arrays and the objects its one walk leaves.
// Most of their record reads are the same in every family, so they are
// built once here rather than once per file of the main reads.
#include "contracts/plot/plotter_operation_reads.h"

namespace sarvel::plot {

SARVEL_PLOTTER_FAMILY_PLAIN(, PlotterFamily::Symbol)
SARVEL_PLOTTER_FAMILY_PLAIN(, PlotterFamily::Footprint)
SARVEL_PLOTTER_FAMILY_PLAIN(, PlotterFamily::Board)
SARVEL_PLOTTER_FAMILY_PLAIN(, PlotterFamily::Schematic)

}  // namespace sarvel::plot
