// Schematic documents: the contract once more, no layer selectors, the
// first counting pass over the three operation lists a record may carry,
// and every record as a normalised record for the record stream.
#pragma once

#include <string_view>

#include "contracts/contract_error.h"
#include "contracts/plot_documents/schematic_plot_document.h"
#include "svg/direct.h"
#include "svg/drawing/context.h"
#include "svg/drawing/counting.h"
#include "svg/families/render_record.h"
#include "svg/families/schematic_normalize.h"
#include "svg/output/errors.h"
#include "svg/output/limits.h"

namespace sarvel::svg {

inline constexpr std::string_view kSchematicSelectorRefused = "schematic rendering does not accept PCB layer selectors";

// "invalid schematic plot document: " and the error's text; a broken pin
// block is an unbalanced block, anything else an invalid document.
SvgError schematic_contract_failure(const ContractError& error);

// The contract, then the selector check, in that order.
SvgStatus check_schematic_render_inputs(const SchematicPlotDocumentA0& document, const SvgContext& context);

// The first pass over every record, then check_document_limits.
SvgResult<OperationCounts> count_schematic_document_work(const SchematicPlotDocumentA0& document,
                                                         const EffectiveRenderLimits& limits);

// The driver: the contract, the selector check, the first pass and its
// limits, the records, then the record stream with the code "SCH".
SvgResult<SvgRenderOutput> render_schematic_document(const SchematicPlotDocumentA0& document,
                                                     const ViewportMode& viewport, const SvgContext& context,
                                                     const EffectiveRenderLimits& limits);
// The same as an entry of the driver table.
SvgResult<SvgRenderOutput> drive_schematic_document(const TypedPlotDocument& document, const ViewportMode& viewport,
                                                    const SvgContext& context, const EffectiveRenderLimits& limits);

// Every record in order as a render record: a copy of its kind, its uuid
// and object_id, its operations normalised by the normaliser of its list;
// never a placement, a record layer or record layers.
std::vector<RenderRecord> schematic_render_records(const SchematicPlotDocumentA0& document);

// One record as the record stream reads it; borrows the record.
RecordView schematic_record_view(const SchematicPlotRecord& record);

// One record of it, its point lists in `memory`.
RenderRecord schematic_render_record(const SchematicPlotRecord& record,
                                     std::pmr::memory_resource* memory = std::pmr::get_default_resource());

}  // namespace sarvel::svg
