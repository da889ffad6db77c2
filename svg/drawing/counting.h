// The two counting passes run before any SVG is written: the first over the
// typed operations, the second over the render operations that will be
// written. Neither allocates per operation (the second normalises into a
// reused ScratchArena).
//
//   auto work = run_counting_passes(document.records, ops_of, limits, arena);
//   // work->render_work is what the sink's budget is taken from.
#pragma once

#include <cstdint>
#include <span>

#include "contracts/plot/board_footprint_operation.h"
#include "contracts/plot/plotter_operation.h"
#include "contracts/plot/schematic_operations.h"
#include "svg/drawing/normalize.h"
#include "svg/drawing/render_operation.h"
#include "svg/drawing/scratch_arena.h"
#include "svg/output/errors.h"
#include "svg/output/limits.h"

namespace sarvel::svg {

struct OperationCounts {
  std::uint64_t operations = 0;
  std::uint64_t points = 0;
  std::uint64_t text_bytes = 0;
  std::uint64_t image_bytes = 0;

  bool operator==(const OperationCounts&) const = default;
};

// First pass: one typed operation of any family.
SvgResult<OperationCounts> count_operation_work(const plot::PlotterOperation& operation);

// First pass: one operation of a footprint embedded in a board, by the
// rules of its base kind; a block counts one operation and nothing else.
SvgResult<OperationCounts> count_board_footprint_operation_work(const plot::BoardFootprintOperation& operation);

// First pass: one operation of a placed symbol or of a sheet; the plotter
// kinds as count_operation_work gives them, a block one operation and
// nothing else.
SvgResult<OperationCounts> count_schematic_symbol_operation_work(const plot::SchematicSymbolOperation& operation);
SvgResult<OperationCounts> count_schematic_sheet_operation_work(const plot::SchematicSheetOperation& operation);

// Member by member; "<name> overflowed" on the first overflow.
SvgStatus add_operation_counts(OperationCounts& totals, const OperationCounts& counts);

// records, operations, points, text bytes, image bytes, render work, bounds
// work, in this order.
SvgStatus check_document_limits(std::uint64_t record_count, const OperationCounts& totals,
                                const EffectiveRenderLimits& limits);

// Second pass: one render operation (a MetadataGroup counts as what it wraps).
SvgStatus accumulate_render_work(const RenderOperation& operation, OperationCounts& totals);

struct RenderWork {
  OperationCounts totals;
  std::uint64_t render_work = 0;  // the document's; the sink gets what is left
  std::uint64_t bounds_work = 0;
};

// The checks after the second pass: the four counters, the document render
// work, then the bounds work.
SvgResult<RenderWork> check_render_limits(const OperationCounts& totals, const EffectiveRenderLimits& limits);

// The records check that opens the second pass.
SvgStatus check_record_limit(std::uint64_t record_count, const EffectiveRenderLimits& limits);

// Both passes over a document's records, `ops_of(record)` giving a
// record's typed operation list. The passes are walked together, so that
// the operations are read from memory once, with the outcome of running
// them one after the other: a failure of the first pass or of its checks
// wins over anything the second pass meets. `between()` is a check that
// runs after the first pass's checks and before the second pass's.
struct NoCheckBetweenPasses {
  SvgStatus operator()() const { return {}; }
};
template <class Records, class OpsOf, class Between = NoCheckBetweenPasses>
SvgResult<RenderWork> run_counting_passes(const Records& records, OpsOf ops_of, const EffectiveRenderLimits& limits,
                                          ScratchArena& arena, Between between = {}) {
  OperationCounts first;
  OperationCounts second;
  std::uint64_t record_count = 0;
  SvgStatus second_status;
  for (const auto& record : records) {
    ++record_count;
    for (const plot::PlotterOperation& op : ops_of(record)) {
      auto counts = count_operation_work(op);
      if (!counts) return std::unexpected(std::move(counts.error()));
      SVG_TRY(add_operation_counts(first, *counts));
      if (second_status) {
        {
          const RenderOperation normal = normalize_plotter_operation(op, &arena);
          second_status = accumulate_render_work(normal, second);
        }
        arena.reset();
      }
    }
  }
  SVG_TRY(check_document_limits(record_count, first, limits));
  SVG_TRY(between());
  SVG_TRY(check_record_limit(record_count, limits));
  if (!second_status) return std::unexpected(std::move(second_status.error()));
  return check_render_limits(second, limits);
}

}  // namespace sarvel::svg
