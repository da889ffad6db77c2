// The render view of each board record kind, the work count over the typed document, and the
// driver: refuse layer selections, rerun the contract, count, then stream the records.
#include "svg/families/board_render.h"

#include "contracts/plot_contracts/board_plot_contract.h"
#include "svg/drawing/counting.h"

namespace sarvel::svg {

namespace {

// Gives the alternatives of the board record variant one RecordView shape and renders a document
// from those views. The driver refuses before it works: selector, contract, count against the
// limits, and only then the stream, which asks for record views by index. Views borrow names,
// layers and operations from the typed document, so it must stay alive and unchanged until the
// render returns.
LayerNames names_of(const BoardTextList& layers) { return layers.span(); }

}  // namespace

RecordView board_record_view(const BoardPlotRecord& record) {
  return std::visit(
      [](const auto& r) -> RecordView {
        using T = std::decay_t<decltype(r)>;
        // The one branch that passes a placement; it gives the record neither a single layer nor a
        // layer list.
        if constexpr (std::is_same_v<T, BoardFootprintPlotRecord>) {
          return {RecordPlacement{r.placement.x_nm, r.placement.y_nm, r.placement.angle_deg},
                  r.kind,
                  RecordOperations(std::span(r.operations)),
                  r.uuid,
                  r.object_id,
                  {},
                  std::nullopt};
        } else if constexpr (std::is_same_v<T, BoardGraphicPlotRecord>) {
          // Kind is an enum here, so enum_word supplies its text, where the other branches pass
          // r.kind as it stands.
          return {std::nullopt, json::enum_word(r.kind), RecordOperations(std::span(r.operations)), r.uuid,
                  r.object_id,  {},                      r.layer};
        } else if constexpr (requires { r.layers; }) {
          // Picked by the presence of a `layers` member, so a new record type that has one lands
          // here without an edit. The fill list stays empty except for ZoneFillPlotRecord.
          LayerNames fill_layers;
          if constexpr (std::is_same_v<T, ZoneFillPlotRecord>) fill_layers = names_of(r.fill_layers);
          return {std::nullopt, r.kind, RecordOperations(std::span(r.operations), fill_layers), r.uuid, r.object_id,
                  names_of(r.layers), std::nullopt};
        } else {
          // Tracks, texts and text boxes: one layer.
          return {std::nullopt, r.kind, RecordOperations(std::span(r.operations)), r.uuid, r.object_id, {}, r.layer};
        }
      },
      record);
}

// Goes through the same view as the stream, so both forms agree on layers and placement.
RenderRecord convert_board_record(const BoardPlotRecord& record, std::pmr::memory_resource* memory) {
  return collect_record(board_record_view(record), memory);
}

namespace {

// A failed count or addition ends the walk at once, while the limits are compared a single time,
// on the totals of the whole document.
SvgStatus count_typed_work(const BoardPlotDocumentA0& document, const EffectiveRenderLimits& limits) {
  OperationCounts totals;
  for (const BoardPlotRecord& record : document.records) {
    SVG_TRY(std::visit(
        [&](const auto& r) -> SvgStatus {
          for (const auto& op : r.operations) {
            SvgResult<OperationCounts> counts;
            // Footprint operations are a type of their own and need their own counter.
            if constexpr (std::is_same_v<std::decay_t<decltype(r)>, BoardFootprintPlotRecord>) {
              counts = count_board_footprint_operation_work(op);
            } else {
              counts = count_operation_work(op);
            }
            if (!counts) return std::unexpected(std::move(counts.error()));
            SVG_TRY(add_operation_counts(totals, *counts));
          }
          return {};
        },
        record));
  }
  return check_document_limits(document.records.size(), totals, limits);
}

}  // namespace

SvgResult<SvgRenderOutput> render_board_document(const BoardPlotDocumentA0& document, const ViewportMode& viewport,
                                                 const SvgContext& context, const EffectiveRenderLimits& limits) {
  if (!context.layer_selection.selects_all()) {
    return std::unexpected(SvgError{SvgErrorKind::UnsupportedSelector,
                                    "typed board documents require all-layer visibility; use "
                                    "ProjectedBoardPlotArtifact for filtering"});
  }
  if (auto r = validate_board_plot_document(document); !r) {
    return std::unexpected(
        SvgError{SvgErrorKind::InvalidDocument, "invalid board plot document: " + r.error().display()});
  }
  // Comes before the stream, so a document over its limits is refused before any SVG is written.
  SVG_TRY(count_typed_work(document, limits));

  // Each pass makes the operations again, one at a time.
  return render_record_stream(
      "PCB", document.document_id, document.records.size(),
      [&document](std::size_t i) { return board_record_view(document.records[i]); }, viewport, context, limits);
}

// std::get throws when the variant holds another document type, so callers must choose this entry
// by the type held.
SvgResult<SvgRenderOutput> drive_board_document(const TypedPlotDocument& document, const ViewportMode& viewport,
                                                const SvgContext& context, const EffectiveRenderLimits& limits) {
  return render_board_document(std::get<BoardPlotDocumentA0>(document), viewport, context, limits);
}

}  // namespace sarvel::svg
