// The frozen a0 contract of library-symbol plot documents.
#pragma once

#include <expected>

#include "contracts/contract_error.h"
#include "contracts/plot_documents/symbol_plot_document.h"

namespace sarvel {

// Identity, one lib_symbol header first and subsymbols after it, operation
// counts, operation indexes numbered across the whole document, and the
// layer-free, cache-free state of each operation. The first breach is
// returned.
std::expected<void, ContractError> validate_symbol_plot_document(const SymbolPlotDocumentA0& document);

}  // namespace sarvel
