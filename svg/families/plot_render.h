// The drivers of the symbol and footprint plot documents, and the size of
// the JSON result every driver estimates.
#pragma once

#include <cstdint>
#include <string_view>

#include "contracts/plot_documents/footprint_plot_document.h"
#include "contracts/plot_documents/symbol_plot_document.h"
#include "svg/direct.h"
#include "svg/drawing/context.h"
#include "svg/drawing/counting.h"
#include "svg/drawing/view_box.h"
#include "svg/output/errors.h"
#include "svg/output/limits.h"
#include "svg/output/sink.h"

namespace sarvel::svg {

// What the record loop needs of one symbol or footprint record.
struct RecordGroupView {
  std::string_view uuid;
  std::string_view kind;
  std::string_view object_id;
  const plot::PlotterOperationList* operations = nullptr;
};
RecordGroupView symbol_record_view(const SymbolPlotRecord& record);
RecordGroupView footprint_record_view(const FootprintPlotRecord& record);

// The document is lent for the call; the output owns its texts.
SvgResult<SvgRenderOutput> render_symbol_document(const SymbolPlotDocumentA0& document, const ViewportMode& viewport,
                                                  const SvgContext& context, const EffectiveRenderLimits& limits);
SvgResult<SvgRenderOutput> render_footprint_document(const FootprintPlotDocumentA0& document,
                                                     const ViewportMode& viewport, const SvgContext& context,
                                                     const EffectiveRenderLimits& limits);

// The same as entries of the driver table: the typed document must hold
// the family's document.
SvgResult<SvgRenderOutput> drive_symbol_document(const TypedPlotDocument& document, const ViewportMode& viewport,
                                                 const SvgContext& context, const EffectiveRenderLimits& limits);
SvgResult<SvgRenderOutput> drive_footprint_document(const TypedPlotDocument& document, const ViewportMode& viewport,
                                                    const SvgContext& context, const EffectiveRenderLimits& limits);

// Under a strict selection of layer patterns, each pattern must match
// something the footprint draws; otherwise nothing to check.
SvgStatus check_strict_footprint_selector(const FootprintPlotDocumentA0& document, const SvgContext& context);

// The end of every driver: the sink finished, the total render work, the
// result size against max_result_bytes, and the output of the render.
SvgResult<SvgRenderOutput> finish_render(SvgSink&& sink, std::string_view code, std::string_view document_id,
                                         std::uint64_t records, const RenderWork& work, std::uint64_t block_depth,
                                         ResolvedViewport viewport, const EffectiveRenderLimits& limits);

// The byte length of `text` as a JSON string, quotes included, as the
// command layer's writer escapes it. `text` is valid UTF-8.
std::uint64_t json_string_length(std::string_view text);

// The exact length of the compact result object the command layer writes
// for this render; ArithmeticOverflow "result bytes overflowed".
SvgResult<std::uint64_t> estimate_result_size(std::string_view source_kind, std::string_view document_id,
                                              std::string_view svg);

}  // namespace sarvel::svg
