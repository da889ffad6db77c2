/*
 * Turns a typed board document into SVG by converting its plot records into render records on
 * demand and handing them to the record stream. The entry point runs its gates in a fixed order:
 * layer selection, contract validation, work counting against the limits, and only then the
 * drawing. Conversion is a compile-time choice by record type, because record types keep their
 * layers in different places. Zone fills get an extra pass that replaces the layers of their
 * normalized operations. The stream's callback borrows the document, so the document has to stay
 * alive and unchanged for the whole call.
 */
#include "svg/board_render.h"

#include "contracts/board_plot_contract.h"
#include "svg/board_attributes.h"
#include "svg/board_normalize.h"
#include "svg/counting.h"
#include "svg/normalize.h"

namespace sarvel::svg {

namespace {

LayerNames names_of(const BoardTextList& layers) { return LayerNames(layers.data(), layers.size()); }

// Groups can wrap other groups, so the loop descends until it reaches an operation that is not
// one. The reference points into `operation` itself: writing through it changes the record in
// place, and it lasts no longer than that operation.
RenderOperation& unwrap_metadata_mut(RenderOperation& operation) {
  RenderOperation* op = &operation;
  while (auto* group = std::get_if<render::MetadataGroup>(&op->value)) op = group->inner.get();
  return *op;
}

// Each fill operation is drawn on its own fill layer, whatever layer it
// names itself.
void override_fill_layers(std::vector<RenderOperation>& operations, const BoardTextList& fill_layers) {
  // Operations and layers pair up by index, and the shorter list ends the pairing. With three
  // operations and two fill layers, the third operation keeps the layer it came with.
  const std::size_t n = std::min(operations.size(), fill_layers.size());
  for (std::size_t i = 0; i < n; ++i) {
    std::visit(
        [&](auto& v) {
          using T = std::decay_t<decltype(v)>;
          // A Text holds its layer directly, while the styled kinds hold it inside their style. A
          // kind with neither matches no branch and stays unchanged.
          if constexpr (std::is_same_v<T, render::Text>) {
            v.layer = fill_layers[i];
          } else if constexpr (requires { v.style; }) {
            v.style.layer = fill_layers[i];
          }
        },
        unwrap_metadata_mut(operations[i]).value);
  }
}

// The placement travels beside the operations and is not applied to their coordinates here. No
// record layer is set either.
RenderRecord footprint_record(const BoardFootprintPlotRecord& record, std::pmr::memory_resource* memory) {
  RenderRecord out;
  out.placement = RecordPlacement{record.placement.x_nm, record.placement.y_nm, record.placement.angle_deg};
  out.kind = record.kind;
  out.operations.reserve(record.operations.size());
  for (const plot::BoardFootprintOperation& op : record.operations)
    out.operations.push_back(build_board_data_attributes(op, memory));
  out.uuid = record.uuid;
  out.object_id = record.object_id;
  return out;
}

}  // namespace

// The two named types are tested first; after them, any record with a `layers` member takes the
// multi-layer branch, and the rest must have a single `layer`. A new record type is therefore
// sorted by its members unless it gets a branch of its own.
RenderRecord convert_board_record(const BoardPlotRecord& record, std::pmr::memory_resource* memory) {
  return std::visit(
      [memory](const auto& r) -> RenderRecord {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, BoardFootprintPlotRecord>) {
          return footprint_record(r, memory);
        } else if constexpr (std::is_same_v<T, BoardGraphicPlotRecord>) {
          return normalize_board_operation(r.uuid, json::enum_word(r.kind), r.object_id, r.layer, {}, r.operations,
                                           memory);
        } else if constexpr (requires { r.layers; }) {
          RenderRecord out = normalize_board_operation(r.uuid, r.kind, r.object_id, std::nullopt,
                                                       names_of(r.layers), r.operations, memory);
          // This has to follow normalization, since it edits the operations that normalization
          // produced: fill layer i goes to operation i of that output.
          if constexpr (std::is_same_v<T, ZoneFillPlotRecord>) override_fill_layers(out.operations, r.fill_layers);
          return out;
        } else {
          // Tracks, texts and text boxes: one layer.
          return normalize_board_operation(r.uuid, r.kind, r.object_id, r.layer, {}, r.operations, memory);
        }
      },
      record);
}

namespace {

// Works on the typed operations before any conversion, so a document over its limits is refused
// without building a render record. The first operation that cannot be counted ends the walk with
// its own error.
SvgStatus count_typed_work(const BoardPlotDocumentA0& document, const EffectiveRenderLimits& limits) {
  OperationCounts totals;
  for (const BoardPlotRecord& record : document.records) {
    SVG_TRY(std::visit(
        [&](const auto& r) -> SvgStatus {
          for (const auto& op : r.operations) {
            SvgResult<OperationCounts> counts;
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
  // The limits are compared once, against the totals of the whole document.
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
  // Counting comes after validation, so it only meets documents the contract has accepted.
  SVG_TRY(count_typed_work(document, limits));

  // Each pass converts the records again, so only one is alive at a time.
  return render_record_stream(
      "PCB", document.document_id, document.records.size(),
      [&document](std::size_t i, std::pmr::memory_resource* memory) {
        return convert_board_record(document.records[i], memory);
      },
      viewport, context, limits);
}

// Adapts the board renderer to the signature shared by the driver table. The document must hold
// the board alternative; std::get throws for any other.
SvgResult<SvgRenderOutput> drive_board_document(const TypedPlotDocument& document, const ViewportMode& viewport,
                                                const SvgContext& context, const EffectiveRenderLimits& limits) {
  return render_board_document(std::get<BoardPlotDocumentA0>(document), viewport, context, limits);
}

}  // namespace sarvel::svg
