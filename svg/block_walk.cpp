#include "svg/block_walk.h"

#include <cstdint>
#include <vector>

#include "svg/emit.h"
#include "svg/roles.h"

namespace sarvel::svg {

namespace {

constexpr std::size_t kUnmatched = SIZE_MAX;

bool is_start(const RenderOperation& op) { return std::holds_alternative<render::StartBlock>(op.value); }
bool is_end(const RenderOperation& op) { return std::holds_alternative<render::EndBlock>(op.value); }

// match[i] is the EndBlock of the StartBlock at i. Pairing with a stack
// gives each StartBlock the first EndBlock after it at which the blocks
// between are balanced, which is what a forward scan from it finds. A
// StartBlock or EndBlock left unmatched is never inside a matched block.
std::vector<std::size_t> pair_blocks(std::span<const RenderOperation> ops) {
  std::vector<std::size_t> match(ops.size(), kUnmatched);
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (is_start(ops[i])) {
      starts.push_back(i);
    } else if (is_end(ops[i]) && !starts.empty()) {
      match[starts.back()] = i;
      starts.pop_back();
    }
  }
  return match;
}

// visible_before[i]: how many of the operations before i are drawn under
// the scope they are written with. A block is drawn exactly when its inner
// range holds one, which is is_block_visible's answer for it: the scopes
// here are derived as that walk derives them. Counting once keeps nested
// blocks from rescanning their contents level after level.
std::vector<std::size_t> count_visible(std::span<const RenderOperation> ops, const std::vector<std::size_t>& match,
                                       const SvgContext& context, const OperationScope& scope) {
  std::vector<std::size_t> visible_before(ops.size() + 1, 0);
  struct Open {
    std::size_t end;
    OperationScope scope;
  };
  std::vector<Open> open;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    visible_before[i + 1] = visible_before[i];
    if (!open.empty() && open.back().end == i) {
      open.pop_back();
      continue;
    }
    const OperationScope& current = open.empty() ? scope : open.back().scope;
    if (const auto* start = std::get_if<render::StartBlock>(&ops[i].value)) {
      if (match[i] != kUnmatched) {
        OperationScope inner = inner_block_scope(*start, current);
        open.push_back({match[i], inner});
      }
      continue;
    }
    if (is_end(ops[i])) continue;
    OperationScope flagged = current;
    flagged.pin_text = pin_text_flag(ops[i], current);
    if (is_operation_visible(ops[i], context, flagged)) ++visible_before[i + 1];
  }
  return visible_before;
}

SvgStatus write_flagged(const RenderOperation& op, SvgSink& sink, const SvgContext& context,
                        const OperationScope& current, BlockDepthCounter& counter) {
  OperationScope flagged = current;
  flagged.pin_text = pin_text_flag(op, current);
  return write_render_operation(op, sink, context, flagged, counter);
}

}  // namespace

SvgStatus write_block_operations(std::span<const RenderOperation> ops, SvgSink& sink, const SvgContext& context,
                                 const OperationScope& scope, BlockDepthCounter& counter) {
  bool has_blocks = false;
  for (const RenderOperation& op : ops) has_blocks = has_blocks || is_start(op) || is_end(op);
  if (!has_blocks) {
    for (const RenderOperation& op : ops) SVG_TRY(write_flagged(op, sink, context, scope, counter));
    return {};
  }

  const std::vector<std::size_t> match = pair_blocks(ops);
  const std::vector<std::size_t> visible_before = count_visible(ops, match, context, scope);
  struct Open {
    std::size_t end;
    OperationScope scope;
  };
  std::vector<Open> open;
  std::size_t i = 0;
  while (i < ops.size()) {
    if (!open.empty() && open.back().end == i) {
      SVG_TRY(counter.close());
      SVG_TRY(write_svg_text(sink, "</g>\n"));
      open.pop_back();
      ++i;
      continue;
    }
    const OperationScope& current = open.empty() ? scope : open.back().scope;
    if (is_end(ops[i])) return std::unexpected(unbalanced_block_error(kOrphanEndBlock));
    if (const auto* start = std::get_if<render::StartBlock>(&ops[i].value)) {
      const std::size_t end = match[i];
      if (end == kUnmatched) return std::unexpected(unbalanced_block_error(kUnclosedDocumentBlock));
      if (visible_before[end] == visible_before[i + 1]) {
        i = end + 1;
        continue;
      }
      OperationScope inner = inner_block_scope(*start, current);
      SVG_TRY(open_block_group(ops[i], sink, context.suppress_group_metadata, counter));
      open.push_back({end, inner});
      ++i;
      continue;
    }
    SVG_TRY(write_flagged(ops[i], sink, context, current, counter));
    ++i;
  }
  return {};
}

}  // namespace sarvel::svg
