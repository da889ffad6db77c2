// The typed plot document of a render request: one alternative per family,
// after the empty one of a document not read.
#pragma once

#include <variant>

#include "contracts/plot_documents/board_plot_document.h"
#include "contracts/plot_documents/footprint_plot_document.h"
#include "contracts/plot_documents/schematic_plot_document.h"
#include "contracts/plot_documents/symbol_plot_document.h"

namespace sarvel {

using TypedPlotDocument = std::variant<std::monostate, FootprintPlotDocumentA0, SymbolPlotDocumentA0, BoardPlotDocumentA0,
                                       SchematicPlotDocumentA0>;

}  // namespace sarvel
