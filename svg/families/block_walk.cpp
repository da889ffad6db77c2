// Both block walks: blocks paired with a stack, the survey that marks drawn blocks and sums work
// and bounds, and the writer that skips hidden blocks whole.
#include "svg/families/block_walk.h"

#include <deque>
#include <optional>

#include "svg/drawing/emit.h"
#include "svg/drawing/roles.h"

namespace sarvel::svg {

namespace {

// An open block: its StartBlock, which the scope of its contents borrows
// from (made for the walk, or in the list). Open blocks are kept in a
// deque, so that opening one never moves those already open.
struct OpenBlock {
  std::optional<RenderOperation> made;
  const RenderOperation* start = nullptr;  // in `made`, or in the list
  OperationScope scope;
  std::size_t at = 0;        // the StartBlock's state
  bool draws = false;        // something inside is visible
};

const OperationScope& current_scope(const std::deque<OpenBlock>& open, const OperationScope& record) {
  return open.empty() ? record : open.back().scope;
}

// Opens the block of the StartBlock at i under `outer`.
OpenBlock& open_block(std::deque<OpenBlock>& open, const RecordOperations& ops, std::size_t i,
                      const OperationScope& outer, ScratchArena& arena) {
  OpenBlock& block = open.emplace_back();
  block.start = &ops.at(i, block.made, &arena);
  block.scope = inner_block_scope(std::get<render::StartBlock>(block.start->value), outer);
  return block;
}

// The states of pairing with a stack: each StartBlock gets the first
// EndBlock after it at which the blocks between are balanced, which is
// what a forward scan from it finds. A StartBlock or EndBlock left
// unmatched is never inside a matched block. False when there are no blocks.
bool pair_blocks(const RecordOperations& ops, std::span<BlockState> states) {
  std::vector<std::size_t> starts;
  bool any = false;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    switch (ops.mark(i)) {
      case BlockMark::None:
        continue;
      case BlockMark::Start:
        starts.push_back(i);
        states[i] = BlockState::Unclosed;
        break;
      case BlockMark::End:
        if (starts.empty()) {
          states[i] = BlockState::Orphan;
        } else {
          states[starts.back()] = BlockState::Hidden;
          starts.pop_back();
        }
        break;
    }
    any = true;
  }
  return any;
}

// The position of the EndBlock that closes the (matched) StartBlock at i.
std::size_t block_end(const RecordOperations& ops, std::size_t i) {
  std::uint64_t depth = 0;
  for (std::size_t j = i + 1;; ++j) {
    const BlockMark mark = ops.mark(j);
    if (mark == BlockMark::Start) ++depth;
    if (mark != BlockMark::End) continue;
    if (depth == 0) return j;
    --depth;
  }
}

// A StartBlock or EndBlock counts one operation and nothing else.
const RenderOperation kBlockMarker{render::EndBlock{}};

}  // namespace

SvgStatus survey_block_operations(const RecordOperations& ops, const OperationScope& scope,
                                  const SvgContext& context, const PlacementTransform& placement,
                                  BlockSurvey& survey, ScratchArena& arena) {
  const std::size_t first = survey.states.size();
  const std::size_t n = ops.size();
  survey.states.resize(first + n, BlockState::None);
  const std::span<BlockState> states = std::span(survey.states).subspan(first);
  const bool has_blocks = pair_blocks(ops, states);
  auto fail_bounds = [&](std::string_view message) {
    if (survey.bounds_status) survey.bounds_status = std::unexpected(unbalanced_block_error(message));
  };

  std::deque<OpenBlock> open;
  std::optional<RenderOperation> slot;
  for (std::size_t i = 0; i < n; ++i) {
    const BlockMark mark = has_blocks ? ops.mark(i) : BlockMark::None;
    const OperationScope& current = current_scope(open, scope);
    if (mark != BlockMark::None) {
      if (survey.totals != nullptr) SVG_TRY(accumulate_render_work(kBlockMarker, *survey.totals));
      if (states[i] == BlockState::Unclosed) {
        fail_bounds(kUnclosedDocumentBlock);
      } else if (states[i] == BlockState::Orphan) {
        fail_bounds(kOrphanEndBlock);
      } else if (mark == BlockMark::Start) {
        open_block(open, ops, i, current, arena).at = i;
      } else {
        // The innermost open block is the one this EndBlock closes.
        const bool draws = open.back().draws;
        if (draws) states[open.back().at] = BlockState::Drawn;
        open.pop_back();
        if (draws && !open.empty()) open.back().draws = true;
      }
      continue;
    }
    const RenderOperation& op = ops.at(i, slot, &arena);
    SvgStatus status;
    if (survey.totals != nullptr) status = accumulate_render_work(op, *survey.totals);
    if (status && !open.empty() && !open.back().draws) {
      OperationScope flagged = current;
      flagged.pin_text = pin_text_flag(op, current);
      open.back().draws = is_operation_visible(op, context, flagged);
    }
    if (status && survey.bounds != nullptr && survey.bounds_status) {
      // The bounds look at the Text itself, not through a metadata group.
      OperationScope flagged = current;
      flagged.pin_text = PinText::Unset;
      if (current.role == SemanticRole::Pin) {
        if (const auto* text = std::get_if<render::Text>(&op.value))
          flagged.pin_text = current.pin_value && text->text == *current.pin_value ? PinText::Yes : PinText::No;
      }
      survey.bounds_status = accumulate_operation_bounds(op, flagged, context, placement, *survey.bounds);
    }
    slot.reset();
    arena.reset();
    SVG_TRY(status);
  }
  return {};
}

SvgStatus write_block_operations(const RecordOperations& ops, std::span<const BlockState> states, SvgSink& sink,
                                 const SvgContext& context, const OperationScope& scope, BlockDepthCounter& counter,
                                 ScratchArena& arena) {
  std::deque<OpenBlock> open;
  std::optional<RenderOperation> slot;
  std::size_t i = 0;
  while (i < ops.size()) {
    const BlockMark mark = ops.mark(i);
    const OperationScope& current = current_scope(open, scope);
    if (mark == BlockMark::End) {
      // With a block open, this is the EndBlock that closes it.
      if (open.empty()) return std::unexpected(unbalanced_block_error(kOrphanEndBlock));
      SVG_TRY(counter.close());
      SVG_TRY(write_svg_text(sink, "</g>\n"));
      open.pop_back();
      ++i;
      continue;
    }
    if (mark == BlockMark::Start) {
      if (states[i] == BlockState::Unclosed) return std::unexpected(unbalanced_block_error(kUnclosedDocumentBlock));
      if (states[i] == BlockState::Hidden) {
        i = block_end(ops, i) + 1;
        continue;
      }
      const OpenBlock& block = open_block(open, ops, i, current, arena);
      SVG_TRY(open_block_group(*block.start, sink, context.suppress_group_metadata, counter));
      ++i;
      continue;
    }
    const RenderOperation& op = ops.at(i, slot, &arena);
    OperationScope flagged = current;
    flagged.pin_text = pin_text_flag(op, current);
    const SvgStatus status = write_render_operation(op, sink, context, flagged, counter);
    slot.reset();
    arena.reset();
    SVG_TRY(status);
    ++i;
  }
  return {};
}

SvgStatus write_block_operations(std::span<const RenderOperation> operations, SvgSink& sink,
                                 const SvgContext& context, const OperationScope& scope,
                                 BlockDepthCounter& counter) {
  const RecordOperations ops(operations);
  ScratchArena arena;  // a normalised list makes nothing
  BlockSurvey survey;
  SVG_TRY(survey_block_operations(ops, scope, context, PlacementTransform{}, survey, arena));
  return write_block_operations(ops, survey.states, sink, context, scope, counter, arena);
}

}  // namespace sarvel::svg
