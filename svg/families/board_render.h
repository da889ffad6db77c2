// The board driver: a typed board document, checked once more, counted,
// turned into render records and written through the record stream.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "contracts/plot_documents/board_plot_document.h"
#include "contracts/plot_documents/plot_documents.h"
#include "svg/direct.h"
#include "svg/drawing/context.h"
#include "svg/families/record_stream.h"
#include "svg/output/errors.h"
#include "svg/output/limits.h"

namespace sarvel::svg {

// One record as the record stream reads it: the footprint's placement and
// operations with their data attributes, each other kind's plotter
// operations with its layer or layers, and a zone's fills drawn on their
// fill layers. Borrows the record.
RecordView board_record_view(const BoardPlotRecord& record);

// The same with its operations normalised, point lists in `memory`.
RenderRecord convert_board_record(const BoardPlotRecord& record,
                                  std::pmr::memory_resource* memory = std::pmr::get_default_resource());

// Layer selections are refused before the contract runs: "typed board
// documents require all-layer visibility; use ProjectedBoardPlotArtifact
// for filtering".
SvgResult<SvgRenderOutput> render_board_document(const BoardPlotDocumentA0& document, const ViewportMode& viewport,
                                                 const SvgContext& context, const EffectiveRenderLimits& limits);

// The same as the driver table's entry: the typed document holds a board.
SvgResult<SvgRenderOutput> drive_board_document(const TypedPlotDocument& document, const ViewportMode& viewport,
                                                const SvgContext& context, const EffectiveRenderLimits& limits);

}  // namespace sarvel::svg
