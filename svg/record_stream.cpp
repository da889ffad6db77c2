#include "svg/record_stream.h"

#include "svg/block_walk.h"
#include "svg/bounds.h"
#include "svg/counting.h"
#include "svg/header.h"
#include "svg/plot_render.h"
#include "svg/roles.h"

namespace sarvel::svg {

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
  if (counter.open_depth != 0) return std::unexpected(unbalanced_block_error(kUnclosedRecordBlock));
  return write_svg_text(sink, "</g>\n");
}

SvgResult<ResolvedViewport> compute_document_viewport(const std::vector<RenderRecord>& records, std::string_view code,
                                                      const ViewportMode& mode, const SvgContext& context) {
  VisibleBounds bounds;
  for (const RenderRecord& record : records) {
    PlacementTransform placement;
    if (record.placement) {
      // The group rotates by the negated angle; the bounds follow it.
      placement = {static_cast<double>(record.placement->x_nm), static_cast<double>(record.placement->y_nm),
                   -record.placement->angle_deg};
    }
    SVG_TRY(accumulate_block_bounds(record.operations, record_scope(code, record), context, placement, bounds));
  }
  return compute_viewport(mode, bounds);
}

SvgResult<SvgRenderOutput> render_record_stream(std::string_view code, std::string_view document_id,
                                                std::vector<RenderRecord> records, const ViewportMode& viewport,
                                                const SvgContext& context, const EffectiveRenderLimits& limits) {
  SVG_TRY(check_record_limit(records.size(), limits));
  OperationCounts totals;
  for (const RenderRecord& record : records) {
    for (const RenderOperation& op : record.operations) SVG_TRY(accumulate_render_work(op, totals));
  }
  auto work = check_render_limits(totals, limits);
  if (!work) return std::unexpected(std::move(work.error()));

  auto resolved = compute_document_viewport(records, code, viewport, context);
  if (!resolved) return std::unexpected(std::move(resolved.error()));

  SvgSink sink = create_svg_sink(limits.max_svg_bytes, limits.max_svg_elements,
                                 limits.max_render_work - work->render_work);
  SVG_TRY(write_svg_header(sink, resolved->view_box, context));
  BlockDepthCounter counter{0, 0, limits.max_block_depth};
  for (const RenderRecord& record : records) SVG_TRY(write_render_record(code, record, sink, context, counter));
  SVG_TRY(write_svg_text(sink, kSvgTrailer));
  const std::uint64_t record_count = records.size();
  // The records are done with; the text is all that is left to carry.
  std::vector<RenderRecord>().swap(records);

  return finish_render(std::move(sink), code, document_id, record_count, *work, counter.deepest_depth,
                       std::move(*resolved), limits);
}

}  // namespace sarvel::svg
