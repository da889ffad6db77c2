/*
 * Measures and writes normalised records. Work and bounds are summed over the records first, the
 * viewport is derived from the joined bounds, and the sink is opened with whatever render work is
 * left. A record is then written as a group around its block operations. Measuring and writing
 * both take layers and role from record_scope, so they judge visibility from the same inputs. The
 * vector overload at the end lends its records by index to the general stream.
 */
#include "svg/record_stream.h"

#include "svg/block_walk.h"
#include "svg/bounds.h"
#include "svg/counting.h"
#include "svg/roles.h"

namespace sarvel::svg {

// On success the group is left open; write_render_record closes it after the operations.
SvgStatus open_record_group(SvgSink& sink, const RenderRecord& record, bool suppress_metadata) {
  return open_record_group(sink, RecordGroup{record.uuid, record.kind, record.object_id, record.placement},
                           suppress_metadata);
}

OperationScope record_scope(std::string_view code, const RenderRecord& record) {
  OperationScope scope;
  scope.record_layer = record.record_layer;
  scope.record_layers = record.record_layers;
  scope.role = record_default_role(code, record.kind);
  return scope;
}

SvgStatus write_render_record(std::string_view code, const RenderRecord& record, SvgSink& sink,
                              const SvgContext& context, BlockDepthCounter& counter) {
  SVG_TRY(open_record_group(sink, record, context.suppress_group_metadata));
  SVG_TRY(write_block_operations(record.operations, sink, context, record_scope(code, record), counter));
  // The test is on the absolute depth, so the counter must arrive at zero. A block left open ends
  // the record here, before the closing tag, and the partly written sink is then of no use.
  if (counter.open_depth != 0) return std::unexpected(unbalanced_block_error(kUnclosedRecordBlock));
  return write_svg_text(sink, "</g>\n");
}

// An error leaves the totals with the operations added so far.
SvgStatus accumulate_record_work(const RenderRecord& record, OperationCounts& totals) {
  for (const RenderOperation& op : record.operations) SVG_TRY(accumulate_render_work(op, totals));
  return {};
}

SvgStatus accumulate_record_bounds(const RenderRecord& record, std::string_view code, const SvgContext& context,
                                   VisibleBounds& bounds) {
  // A record without a placement keeps the default transform. With one, an angle of 90 is passed
  // on as -90.
  PlacementTransform placement;
  if (record.placement) {
    // The group rotates by the negated angle; the bounds follow it.
    placement = {static_cast<double>(record.placement->x_nm), static_cast<double>(record.placement->y_nm),
                 -record.placement->angle_deg};
  }
  return accumulate_block_bounds(record.operations, record_scope(code, record), context, placement, bounds);
}

SvgResult<ResolvedViewport> compute_document_viewport(const std::vector<RenderRecord>& records, std::string_view code,
                                                      const ViewportMode& mode, const SvgContext& context) {
  VisibleBounds bounds;
  // All records grow the same bounds, so the viewport is computed once, after the last. With no
  // records, compute_viewport receives untouched bounds.
  for (const RenderRecord& record : records) SVG_TRY(accumulate_record_bounds(record, code, context, bounds));
  return compute_viewport(mode, bounds);
}

// The sink's budget is the remainder: a limit of 1000 with 400 already counted leaves 600. The
// subtraction is unsigned, so work above the limit would wrap to an enormous budget. The header is
// written through the sink and counts against its budgets too.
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
  // The explicit reference return type keeps the lambda from copying a record on each call. The
  // memory resource goes unused because these records are already built.
  auto out = render_record_stream(
      code, document_id, records.size(),
      [&records](std::size_t i, std::pmr::memory_resource*) -> const RenderRecord& { return records[i]; }, viewport,
      context, limits);
  // Swapping with an empty vector releases the storage at this point; clear() would keep the
  // capacity.
  std::vector<RenderRecord>().swap(records);
  return out;
}

}  // namespace sarvel::svg
