// The second half of the board and schematic drivers: records whose
// operations become render operations one at a time, written as one SVG
// document.
//
//   return render_record_stream("SCH", document.document_id, document.records.size(),
//                               [&](std::size_t i) { return record_view(document.records[i]); },
//                               viewport, context, limits);
//
// render_record_stream checks the records limit and, after one pass over
// every operation, their work against the limits, fixes the viewport over
// every visible operation (placements applied), then writes the header, one group per
// record (open_record_group) around write_block_operations of its
// operations, and the trailer; it returns the SvgRenderOutput of the
// render. A record's blocks must close within the record ("plot record
// contains an unclosed block").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "svg/direct.h"
#include "svg/drawing/context.h"
#include "svg/drawing/counting.h"
#include "svg/drawing/header.h"
#include "svg/drawing/record_group.h"
#include "svg/drawing/render_operation.h"
#include "svg/drawing/scope.h"
#include "svg/drawing/scratch_arena.h"
#include "svg/drawing/viewport.h"
#include "svg/families/block_walk.h"
#include "svg/families/plot_render.h"
#include "svg/families/render_record.h"
#include "svg/output/errors.h"
#include "svg/output/limits.h"
#include "svg/output/sink.h"

namespace sarvel::svg {

// code: "PCB" or "SCH". The records are released before the call returns.
SvgResult<SvgRenderOutput> render_record_stream(std::string_view code, std::string_view document_id,
                                                std::vector<RenderRecord> records, const ViewportMode& viewport,
                                                const SvgContext& context, const EffectiveRenderLimits& limits);

// The same over `count` records, `view(i)` giving record i (a RecordView)
// in each pass. A record's operations are made one at a time, so the peak
// grows with neither the document nor its largest record.
template <class View>
SvgResult<SvgRenderOutput> render_record_stream(std::string_view code, std::string_view document_id,
                                                std::size_t count, View view, const ViewportMode& viewport,
                                                const SvgContext& context, const EffectiveRenderLimits& limits);

// The first pass over one record: its work, its visible bounds under its
// scope and placement, and its blocks (survey_block_operations).
SvgStatus survey_record(std::string_view code, const RecordView& record, const SvgContext& context,
                        BlockSurvey& survey, ScratchArena& arena);

// The header of a record stream, once its work is known.
SvgResult<SvgSink> open_record_stream(const ViewBox& view_box, const RenderWork& work, const SvgContext& context,
                                      const EffectiveRenderLimits& limits);

// The record's group opening, with its placement as the transform.
SvgStatus open_record_group(SvgSink& sink, const RecordView& record, bool suppress_metadata);

// The scope a record lends its operations: its layer and layers, the
// default role of `code` and its kind.
OperationScope record_scope(std::string_view code, const RecordView& record);

// One record written into an open document: its group, its operations
// (with the states its survey found) and "</g>\n". A counter whose open
// depth is not 0 afterwards fails with UnbalancedBlock "plot record
// contains an unclosed block", so no block spans two records.
SvgStatus write_render_record(std::string_view code, const RecordView& record, std::span<const BlockState> states,
                              SvgSink& sink, const SvgContext& context, BlockDepthCounter& counter,
                              ScratchArena& arena);
// The same for a normalised record, surveyed first.
SvgStatus write_render_record(std::string_view code, const RenderRecord& record, SvgSink& sink,
                              const SvgContext& context, BlockDepthCounter& counter);

// The visible bounds of the records, each under its record scope and
// placement, and the view box of `mode` over them.
SvgResult<ResolvedViewport> compute_document_viewport(const std::vector<RenderRecord>& records, std::string_view code,
                                                      const ViewportMode& mode, const SvgContext& context);

template <class View>
SvgResult<SvgRenderOutput> render_record_stream(std::string_view code, std::string_view document_id,
                                                std::size_t count, View view, const ViewportMode& viewport,
                                                const SvgContext& context, const EffectiveRenderLimits& limits) {
  SVG_TRY(check_record_limit(count, limits));
  ScratchArena arena;
  // Work, bounds and blocks in one pass; a bounds failure waits until the
  // work limits have been checked, which come first.
  OperationCounts totals;
  VisibleBounds bounds;
  BlockSurvey survey;
  survey.totals = &totals;
  survey.bounds = &bounds;
  std::size_t operations = 0;  // counted without making any, so the states are sized once
  for (std::size_t i = 0; i < count; ++i) operations += view(i).operations.size();
  survey.states.reserve(operations);
  for (std::size_t i = 0; i < count; ++i) SVG_TRY(survey_record(code, view(i), context, survey, arena));
  auto work = check_render_limits(totals, limits);
  if (!work) return std::unexpected(std::move(work.error()));
  SVG_TRY(survey.bounds_status);
  auto resolved = compute_viewport(viewport, bounds);
  if (!resolved) return std::unexpected(std::move(resolved.error()));

  auto sink = open_record_stream(resolved->view_box, *work, context, limits);
  if (!sink) return std::unexpected(std::move(sink.error()));
  BlockDepthCounter counter{0, 0, limits.max_block_depth};
  std::span<const BlockState> states = survey.states;
  for (std::size_t i = 0; i < count; ++i) {
    const RecordView record = view(i);
    const std::size_t n = record.operations.size();
    SVG_TRY(write_render_record(code, record, states.first(n), *sink, context, counter, arena));
    states = states.subspan(n);
  }
  SVG_TRY(write_svg_text(*sink, kSvgTrailer));
  return finish_render(std::move(*sink), code, document_id, count, *work, counter.deepest_depth,
                       std::move(*resolved), limits);
}

}  // namespace sarvel::svg
