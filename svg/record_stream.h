// The second half of the board and schematic drivers: records whose
// operations are already render operations, written as one SVG document.
//
//   std::vector<RenderRecord> records;   // built by the family driver
//   records.push_back(RenderRecord{.kind = "wire", .operations = std::move(ops), .uuid = uuid, .object_id = id});
//   return render_record_stream("SCH", document.document_id, std::move(records), viewport, context, limits);
//
// render_record_stream checks the records limit and the work of the render
// operations against the limits, fixes the viewport over every visible
// operation (placements applied), then writes the header, one group per
// record (open_record_group) around write_block_operations of its
// operations, and the trailer; it returns the SvgRenderOutput of the
// render. A record's blocks must close within the record ("plot record
// contains an unclosed block").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "svg/context.h"
#include "svg/counting.h"
#include "svg/header.h"
#include "svg/plot_render.h"
#include "svg/scratch_arena.h"
#include "svg/direct.h"
#include "svg/errors.h"
#include "svg/limits.h"
#include "svg/record_group.h"
#include "svg/render_operation.h"
#include "svg/render_record.h"
#include "svg/scope.h"
#include "svg/sink.h"
#include "svg/viewport.h"

namespace sarvel::svg {

// code: "PCB" or "SCH". The records are released before the call returns.
SvgResult<SvgRenderOutput> render_record_stream(std::string_view code, std::string_view document_id,
                                                std::vector<RenderRecord> records, const ViewportMode& viewport,
                                                const SvgContext& context, const EffectiveRenderLimits& limits);

// The same over `count` records that are built again in each pass by
// `build(i, memory)` (a RenderRecord, or a reference to one), its point
// lists in `memory`. Only one record lives at a time, so the peak does not
// grow with the document.
template <class Build>
SvgResult<SvgRenderOutput> render_record_stream(std::string_view code, std::string_view document_id,
                                                std::size_t count, Build build, const ViewportMode& viewport,
                                                const SvgContext& context, const EffectiveRenderLimits& limits);

// The operations of one record added to `totals` (the second counting pass).
SvgStatus accumulate_record_work(const RenderRecord& record, OperationCounts& totals);

// One record's visible bounds under its scope and placement.
SvgStatus accumulate_record_bounds(const RenderRecord& record, std::string_view code, const SvgContext& context,
                                   VisibleBounds& bounds);

// The header of a record stream, once its work is known.
SvgResult<SvgSink> open_record_stream(const ViewBox& view_box, const RenderWork& work, const SvgContext& context,
                                      const EffectiveRenderLimits& limits);

// The record's group opening, with its placement as the transform.
SvgStatus open_record_group(SvgSink& sink, const RenderRecord& record, bool suppress_metadata);

// The scope a record lends its operations: its layer and layers, the
// default role of `code` and its kind.
OperationScope record_scope(std::string_view code, const RenderRecord& record);

// One record written into an open document: its group, its operations and
// "</g>\n". A counter whose open depth is not 0 afterwards fails with
// UnbalancedBlock "plot record contains an unclosed block", so no block
// spans two records.
SvgStatus write_render_record(std::string_view code, const RenderRecord& record, SvgSink& sink,
                              const SvgContext& context, BlockDepthCounter& counter);

// The visible bounds of the records, each under its record scope and
// placement, and the view box of `mode` over them.
SvgResult<ResolvedViewport> compute_document_viewport(const std::vector<RenderRecord>& records, std::string_view code,
                                                      const ViewportMode& mode, const SvgContext& context);

template <class Build>
SvgResult<SvgRenderOutput> render_record_stream(std::string_view code, std::string_view document_id,
                                                std::size_t count, Build build, const ViewportMode& viewport,
                                                const SvgContext& context, const EffectiveRenderLimits& limits) {
  SVG_TRY(check_record_limit(count, limits));
  // Declared first, so each record is gone before the arena is rewound.
  ScratchArena arena;
  auto each = [&](auto&& step) -> SvgStatus {
    for (std::size_t i = 0; i < count; ++i) {
      SvgStatus status;
      {
        const RenderRecord& record = build(i, static_cast<std::pmr::memory_resource*>(&arena));
        status = step(record);
      }
      arena.reset();
      if (!status) return status;
    }
    return {};
  };
  // Work and bounds in one pass; a bounds failure waits until the work
  // limits have been checked, which come first.
  OperationCounts totals;
  VisibleBounds bounds;
  SvgStatus bounds_status;
  SVG_TRY(each([&](const RenderRecord& r) -> SvgStatus {
    SVG_TRY(accumulate_record_work(r, totals));
    if (bounds_status) bounds_status = accumulate_record_bounds(r, code, context, bounds);
    return SvgStatus{};
  }));
  auto work = check_render_limits(totals, limits);
  if (!work) return std::unexpected(std::move(work.error()));
  SVG_TRY(bounds_status);
  auto resolved = compute_viewport(viewport, bounds);
  if (!resolved) return std::unexpected(std::move(resolved.error()));

  auto sink = open_record_stream(resolved->view_box, *work, context, limits);
  if (!sink) return std::unexpected(std::move(sink.error()));
  BlockDepthCounter counter{0, 0, limits.max_block_depth};
  SVG_TRY(each([&](const RenderRecord& r) { return write_render_record(code, r, *sink, context, counter); }));
  SVG_TRY(write_svg_text(*sink, kSvgTrailer));
  return finish_render(std::move(*sink), code, document_id, count, *work, counter.deepest_depth,
                       std::move(*resolved), limits);
}

}  // namespace sarvel::svg
