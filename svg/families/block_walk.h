// The walks of one board or schematic record's operation list, with its
// StartBlock/EndBlock groups: the survey of the first pass and the writer.
//
//   BlockSurvey survey;
//   survey.totals = &totals;
//   survey.bounds = &bounds;
//   SVG_TRY(survey_block_operations(ops, scope, context, placement, survey, arena));   // every record
//   ... the limits, then the sink ...
//   SVG_TRY(write_block_operations(ops, survey_states_of_the_record, sink, context, scope, counter, arena));
//
// Every StartBlock is paired with its EndBlock in the same list. A block is
// drawn when some operation inside it, at any depth, is visible under the
// block's scope; a drawn block is one group (open_block_group) around its
// contents, a hidden one writes nothing, nested blocks included. Inside a
// block whose data_ref contains "pin" the role is Pin, and a Text is marked
// as the pin's own value text when it equals the block's "pin" attribute.
//
// Failures (UnbalancedBlock): "plot document contains an orphan EndBlock"
// for an EndBlock that closes nothing, "plot document contains an unclosed
// block" for a StartBlock without its EndBlock. Anything the emitters, the
// sink or the depth counter refuse passes through unchanged. After a
// success the counter's open depth is where it was.
//
// Neither walk recurses: the list is paired once up front and the open
// blocks are kept on a stack, so nesting costs nothing beyond the list.
// Operations are made one at a time (RecordOperations) and dropped after
// use; only the StartBlocks of open blocks are kept.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "svg/drawing/context.h"
#include "svg/drawing/counting.h"
#include "svg/drawing/render_operation.h"
#include "svg/drawing/scope.h"
#include "svg/drawing/scratch_arena.h"
#include "svg/families/bounds.h"
#include "svg/families/record_operations.h"
#include "svg/output/errors.h"
#include "svg/output/sink.h"

namespace sarvel::svg {

// What the survey finds of each operation for the writer.
enum class BlockState : std::uint8_t {
  None,      // a drawing operation, or an EndBlock that closes a block
  Unclosed,  // a StartBlock without its EndBlock
  Hidden,    // a StartBlock whose block draws nothing
  Drawn,     // a StartBlock whose block is drawn
  Orphan,    // an EndBlock that closes nothing
};

struct BlockSurvey {
  OperationCounts* totals = nullptr;  // when set: the render work of every operation
  VisibleBounds* bounds = nullptr;    // when set: the bounds of every visible operation, up to a failure
  SvgStatus bounds_status;            // the first failure of the bounds, which ends them
  std::vector<BlockState> states;     // one per operation surveyed, record after record
};

// Walks the list once, in order: adds every operation's work (whose
// failure ends the call) and, while the bounds have not failed, each
// visible operation's bounds under its scope and `placement` (an unbalanced
// block fails them); appends the state of each operation.
SvgStatus survey_block_operations(const RecordOperations& operations, const OperationScope& scope,
                                  const SvgContext& context, const PlacementTransform& placement,
                                  BlockSurvey& survey, ScratchArena& arena);

// Writes the list with the states its survey found (one per operation).
SvgStatus write_block_operations(const RecordOperations& operations, std::span<const BlockState> states,
                                 SvgSink& sink, const SvgContext& context, const OperationScope& scope,
                                 BlockDepthCounter& counter, ScratchArena& arena);

// A normalised list, surveyed and written.
SvgStatus write_block_operations(std::span<const RenderOperation> operations, SvgSink& sink,
                                 const SvgContext& context, const OperationScope& scope,
                                 BlockDepthCounter& counter);

}  // namespace sarvel::svg
