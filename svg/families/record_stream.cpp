// The record stream's non-template parts: a record's scope and placement, its survey and
// writing, the viewport over normalised records, and the overload taking a record vector.
#include "svg/families/record_stream.h"

#include "svg/drawing/counting.h"
#include "svg/drawing/roles.h"
#include "svg/families/bounds.h"

namespace sarvel::svg {

namespace {

// Nanometre positions are widened to double unscaled, and an angle of 90 becomes -90. A record
// without a placement gets the value-initialised transform.
PlacementTransform placement_of(const RecordView& record) {
  if (!record.placement) return {};
  // The group rotates by the negated angle; the bounds follow it.
  return {static_cast<double>(record.placement->x_nm), static_cast<double>(record.placement->y_nm),
          -record.placement->angle_deg};
}

}  // namespace

SvgStatus open_record_group(SvgSink& sink, const RecordView& record, bool suppress_metadata) {
  return open_record_group(sink, RecordGroup{record.uuid, record.kind, record.object_id, record.placement},
                           suppress_metadata);
}

// Survey and writing both take their scope from here, so the states found in the first pass rest
// on the same layers and role as the output of the second.
OperationScope record_scope(std::string_view code, const RecordView& record) {
  OperationScope scope;
  scope.record_layer = record.record_layer;
  scope.record_layers = record.record_layers;
  scope.role = record_default_role(code, record.kind);
  return scope;
}

SvgStatus survey_record(std::string_view code, const RecordView& record, const SvgContext& context,
                        BlockSurvey& survey, ScratchArena& arena) {
  return survey_block_operations(record.operations, record_scope(code, record), context, placement_of(record),
                                 survey, arena);
}

SvgStatus write_render_record(std::string_view code, const RecordView& record, std::span<const BlockState> states,
                              SvgSink& sink, const SvgContext& context, BlockDepthCounter& counter,
                              ScratchArena& arena) {
  SVG_TRY(open_record_group(sink, record, context.suppress_group_metadata));
  // The placement is left out of this call because the group opened above already carries it as
  // its transform; applying it again would move the drawing twice.
  SVG_TRY(write_block_operations(record.operations, states, sink, context, record_scope(code, record), counter,
                                 arena));
  // The counter is shared by all records of a document, so it must be back at 0 before the next
  // one starts. Two starts with one end leave 1 and fail here, before the group is closed.
  if (counter.open_depth != 0) return std::unexpected(unbalanced_block_error(kUnclosedRecordBlock));
  return write_svg_text(sink, "</g>\n");
}

SvgStatus write_render_record(std::string_view code, const RenderRecord& record, SvgSink& sink,
                              const SvgContext& context, BlockDepthCounter& counter) {
  const RecordView view = view_of(record);
  ScratchArena arena;  // a normalised record makes nothing
  BlockSurvey survey;
  // No totals or bounds are attached to this survey: it is run for the block states that the write
  // below needs.
  SVG_TRY(survey_record(code, view, context, survey, arena));
  return write_render_record(code, view, survey.states, sink, context, counter, arena);
}

SvgResult<ResolvedViewport> compute_document_viewport(const std::vector<RenderRecord>& records, std::string_view code,
                                                      const ViewportMode& mode, const SvgContext& context) {
  VisibleBounds bounds;
  BlockSurvey survey;
  // One survey serves all records, so the bounds grow to cover the whole document.
  survey.bounds = &bounds;
  ScratchArena arena;
  for (const RenderRecord& record : records) {
    SVG_TRY(survey_record(code, view_of(record), context, survey, arena));
    // A bounds failure is kept apart from the returned status so that the stream template can
    // check work limits first. No limits are checked here, so it ends the loop at the record that
    // caused it.
    SVG_TRY(survey.bounds_status);
  }
  return compute_viewport(mode, bounds);
}

SvgResult<SvgSink> open_record_stream(const ViewBox& view_box, const RenderWork& work, const SvgContext& context,
                                      const EffectiveRenderLimits& limits) {
  // The checks before keep the document's work within max_render_work.
  SvgSink sink = create_svg_sink(limits.max_svg_bytes, limits.max_svg_elements,
                                 limits.max_render_work - work.render_work);
  SVG_TRY(write_svg_header(sink, view_box, context));
  return sink;
}

SvgResult<SvgRenderOutput> render_record_stream(std::string_view code, std::string_view document_id,
                                                std::vector<RenderRecord> records, const ViewportMode& viewport,
                                                const SvgContext& context, const EffectiveRenderLimits& limits) {
  auto out = render_record_stream(
      code, document_id, records.size(), [&records](std::size_t i) { return view_of(records[i]); }, viewport,
      context, limits);
  // Swapping with an empty vector gives the storage back, which clear() need not do. It has to
  // follow the render, whose views borrow from these records, and it happens on failure too.
  std::vector<RenderRecord>().swap(records);
  return out;
}

RenderRecord collect_record(const RecordView& view, std::pmr::memory_resource* memory) {
  RenderRecord out;
  out.placement = view.placement;
  out.kind = view.kind;
  out.operations.reserve(view.operations.size());
  for (std::size_t i = 0; i < view.operations.size(); ++i) {
    // A fresh slot for each operation makes an empty one after at() mean that the operation was
    // read in place.
    std::optional<RenderOperation> slot;
    (void)view.operations.at(i, slot, memory);
    // The operation is moved out but its point lists stay in memory, so memory must outlive the
    // record and cannot be reset between steps.
    if (slot) out.operations.push_back(std::move(*slot));
  }
  out.uuid = view.uuid;
  out.object_id = view.object_id;
  out.record_layers = view.record_layers;
  out.record_layer = view.record_layer;
  return out;
}

}  // namespace sarvel::svg
