// The kind-first and list reads of the symbol and footprint families and the
// reads with the family chosen at run time.
#include "contracts/plot/plotter_operation.h"

#include "contracts/plot/plotter_operation_reads.h"

namespace sarvel::plot {

// The first argument decides where a family's reads are built: with `extern` they are only
// declared here and come from the file named beside it, and left empty they are built in this
// file.
SARVEL_PLOTTER_FAMILY(extern, PlotterFamily::Board)  // in plotter_operation_board.cpp
SARVEL_PLOTTER_FAMILY(extern, PlotterFamily::Schematic)
SARVEL_PLOTTER_FAMILY(, PlotterFamily::Symbol)
SARVEL_PLOTTER_FAMILY(, PlotterFamily::Footprint)
SARVEL_PLOTTER_FAMILY_PLAIN(extern, PlotterFamily::Symbol)  // in operation_plain_reads.cpp
SARVEL_PLOTTER_FAMILY_PLAIN(extern, PlotterFamily::Footprint)

Read<PlotterOperation> read_plotter_operation(PlotterFamily family, json::Value v) {
  // Turns the run-time family into a template argument. Schematic leaves the switch and is read by
  // the final return, so every path returns a value.
  switch (family) {
    case PlotterFamily::Symbol: return read_plotter_operation<PlotterFamily::Symbol>(v);
    case PlotterFamily::Footprint: return read_plotter_operation<PlotterFamily::Footprint>(v);
    case PlotterFamily::Board: return read_plotter_operation<PlotterFamily::Board>(v);
    case PlotterFamily::Schematic: break;
  }
  return read_plotter_operation<PlotterFamily::Schematic>(v);
}

// Chooses the family as above, but passes the caller's `origin` on, where the single read takes
// none.
Read<PlotterOperationList> read_plotter_operation_list(PlotterFamily family, json::Value v, json::Origin origin) {
  switch (family) {
    case PlotterFamily::Symbol: return read_plotter_operation_list<PlotterFamily::Symbol>(v, origin);
    case PlotterFamily::Footprint: return read_plotter_operation_list<PlotterFamily::Footprint>(v, origin);
    case PlotterFamily::Board: return read_plotter_operation_list<PlotterFamily::Board>(v, origin);
    case PlotterFamily::Schematic: break;
  }
  return read_plotter_operation_list<PlotterFamily::Schematic>(v, origin);
}

}  // namespace sarvel::plot
