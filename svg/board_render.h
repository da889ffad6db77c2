// The board driver: a typed board document, checked once more, counted,
// turned into render records and written through the record stream.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "contracts/board_plot_document.h"
#include "svg/context.h"
#include "svg/direct.h"
#include "svg/errors.h"
#include "svg/limits.h"
#include "svg/record_stream.h"

namespace sarvel::svg {

// Layer selections are refused before the contract runs: "typed board
// documents require all-layer visibility; use ProjectedBoardPlotArtifact
// for filtering".
SvgResult<SvgRenderOutput> render_board_document(const BoardPlotDocumentA0& document, const ViewportMode& viewport,
                                                 const SvgContext& context, const EffectiveRenderLimits& limits);

}  // namespace sarvel::svg
