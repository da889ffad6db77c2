// The frozen a0 contract of board plot documents: identity, embedded
// footprints as the last record phase, the operation shapes each record
// kind may carry, cached texts that agree with their text, and the counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>
#include <utility>

#include "contracts/contract_error.h"
#include "contracts/plot_contracts/plot_contract_toolkit.h"
#include "contracts/plot_documents/board_plot_document.h"

namespace sarvel {

// The first breach of the document, or success.
std::expected<void, ContractError> validate_board_plot_document(const BoardPlotDocumentA0& document);

// The rules of one record's kind; on success its declared operation_count
// and the number of operations, for the caller to compare.
std::expected<std::pair<std::uint32_t, std::size_t>, ContractError> validate_board_record(const BoardPlotRecord& record,
                                                                                          std::size_t index);

// A board text operation at `at`; `strict` also compares the cached angle
// (gr_text, gr_text_box and dimension texts; table texts are lenient).
std::expected<void, ContractError> check_board_text_operation(const plot::PlotterOperation& op,
                                                              const plot_contract::OperationPath& at, bool strict);
// The text of a gr_text_box at $.records[record].operations[position].
std::expected<void, ContractError> check_text_box_text_operation(const plot::TextOperation& op, std::size_t record,
                                                                 std::size_t position);

// Whether each cache polygon has contours of three points or more and its
// first contour is the operation's polygon of the same position. The two
// lists are of equal length.
bool cache_polygons_agree(const plot::ContourPolygons& cache, const plot::PolygonList& polygons);

// The role of a footprint layer, by its name's suffix.
json::BoardFootprintLayerRole classify_board_layer_role(std::string_view layer_name);

}  // namespace sarvel
