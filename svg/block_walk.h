// The writer of one board or schematic record's operation list, with its
// StartBlock/EndBlock groups.
//
//   OperationScope scope{record.record_layer, {}, record.record_layers, role};
//   SVG_TRY(write_block_operations(record.operations, sink, context, scope, counter));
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
// The walk never recurses: the list is paired once up front and the open
// blocks are kept on a stack, so nesting costs nothing beyond the list.
#pragma once

#include <span>

#include "svg/context.h"
#include "svg/errors.h"
#include "svg/render_operation.h"
#include "svg/scope.h"
#include "svg/sink.h"

namespace sarvel::svg {

SvgStatus write_block_operations(std::span<const RenderOperation> operations, SvgSink& sink,
                                 const SvgContext& context, const OperationScope& scope,
                                 BlockDepthCounter& counter);

}  // namespace sarvel::svg
