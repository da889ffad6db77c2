// The frozen a0 contract of standalone footprint plot documents.
#pragma once

#include <expected>

#include "contracts/contract_error.h"
#include "contracts/plot_documents/footprint_plot_document.h"

namespace sarvel {

// Identity and exactly one footprint record, its operation count,
// operation indexes numbered within the record, and the state each kind of
// operation must be in. The first breach is returned.
std::expected<void, ContractError> validate_footprint_plot_document(const FootprintPlotDocumentA0& document);

}  // namespace sarvel
