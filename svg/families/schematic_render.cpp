// The schematic driver's steps: contract failures mapped to their kind (broken pin blocks as
// unbalanced), the first pass over each list type, the record views and the stream.
#include "svg/families/schematic_render.h"

#include "contracts/plot_contracts/schematic_plot_contract.h"
#include "svg/families/record_stream.h"

namespace sarvel::svg {

namespace {

// The element type picks the counter at compile time, so one loop serves the three list types. A
// further list type needs its own branch here, since without one counts would keep its default
// value for each operation.
template <class Operation>
SvgStatus add_list(OperationCounts& totals, const std::vector<Operation>& operations) {
  for (const Operation& op : operations) {
    SvgResult<OperationCounts> counts;
    if constexpr (std::is_same_v<Operation, plot::PlotterOperation>) {
      counts = count_operation_work(op);
    } else if constexpr (std::is_same_v<Operation, plot::SchematicSymbolOperation>) {
      counts = count_schematic_symbol_operation_work(op);
    } else if constexpr (std::is_same_v<Operation, plot::SchematicSheetOperation>) {
      counts = count_schematic_sheet_operation_work(op);
    }
    // Stops at the first operation that can't be counted. The totals then hold only the operations
    // before it, so a caller must drop them on failure.
    if (!counts) return std::unexpected(std::move(counts.error()));
    SVG_TRY(add_operation_counts(totals, *counts));
  }
  return {};
}

}  // namespace

SvgError schematic_contract_failure(const ContractError& error) {
  // The kind hangs on the exact spelling of these two codes, which must match what the contract
  // validator reports. With "invalid_symbol_pin_block" the error is UnbalancedBlock; a code that
  // differs by one letter falls through to InvalidDocument.
  const bool pin_block = error.code == "invalid_sheet_pin_block" || error.code == "invalid_symbol_pin_block";
  return SvgError{pin_block ? SvgErrorKind::UnbalancedBlock : SvgErrorKind::InvalidDocument,
                  "invalid schematic plot document: " + error.display()};
}

// The order decides what is reported: a broken document combined with a layer selection gives the
// contract error, not the selector one.
SvgStatus check_schematic_render_inputs(const SchematicPlotDocumentA0& document, const SvgContext& context) {
  if (auto r = validate_schematic_plot_document(document); !r) {
    return std::unexpected(schematic_contract_failure(r.error()));
  }
  // A selection narrower than everything is refused, not ignored, so no caller gets a full drawing
  // after asking for some layers.
  if (!context.layer_selection.selects_all()) {
    return std::unexpected(SvgError{SvgErrorKind::UnsupportedSelector, std::string(kSchematicSelectorRefused)});
  }
  return {};
}

SvgResult<OperationCounts> count_schematic_document_work(const SchematicPlotDocumentA0& document,
                                                         const EffectiveRenderLimits& limits) {
  OperationCounts totals;
  for (const SchematicPlotRecord& record : document.records) {
    // The record is a variant whose alternatives carry different list types; the generic lambda
    // passes each list to the matching add_list instance. All records add into the same totals.
    SVG_TRY(std::visit([&totals](const auto& r) { return add_list(totals, r.operations); }, record));
  }
  // Limits are compared once, on the sums of the whole document, so only an error from the
  // counting itself ends the loop early. The record count goes in separately from the operation
  // totals.
  SVG_TRY(check_document_limits(document.records.size(), totals, limits));
  return totals;
}

RecordView schematic_record_view(const SchematicPlotRecord& record) {
  return std::visit(
      [](const auto& r) {
        // The span points into r.operations, so the record must outlive the view and its list must
        // not be resized meanwhile. Each alternative yields the same RecordView type, as
        // std::visit requires.
        return RecordView{std::nullopt, r.kind, RecordOperations(std::span(r.operations)), r.uuid, r.object_id, {},
                          std::nullopt};
      },
      record);
}

// Starts from the same view that the stream reads, so a field changed in schematic_record_view
// changes both paths together.
RenderRecord schematic_render_record(const SchematicPlotRecord& record, std::pmr::memory_resource* memory) {
  return collect_record(schematic_record_view(record), memory);
}

// Holds the normalised form of the whole document at once, unlike render_schematic_document, which
// hands out one view per index.
std::vector<RenderRecord> schematic_render_records(const SchematicPlotDocumentA0& document) {
  std::vector<RenderRecord> records;
  records.reserve(document.records.size());
  for (const SchematicPlotRecord& record : document.records) records.push_back(schematic_render_record(record));
  return records;
}

SvgResult<SvgRenderOutput> render_schematic_document(const SchematicPlotDocumentA0& document,
                                                     const ViewportMode& viewport, const SvgContext& context,
                                                     const EffectiveRenderLimits& limits) {
  SVG_TRY(check_schematic_render_inputs(document, context));
  // Only the failure matters here; the totals are dropped. It must come before the stream so that
  // an oversized document is refused before any output is made.
  SVG_TRY(count_schematic_document_work(document, limits));
  // Each pass makes the operations again, one at a time.
  return render_record_stream(
      "SCH", document.document_id, document.records.size(),
      [&document](std::size_t i) { return schematic_record_view(document.records[i]); }, viewport, context,
      limits);
}

SvgResult<SvgRenderOutput> drive_schematic_document(const TypedPlotDocument& document, const ViewportMode& viewport,
                                                    const SvgContext& context, const EffectiveRenderLimits& limits) {
  // std::get throws on a document of another type instead of returning an SvgError, so the caller
  // must already have chosen this driver by the document's type.
  return render_schematic_document(std::get<SchematicPlotDocumentA0>(document), viewport, context, limits);
}

}  // namespace sarvel::svg
