#include "core/vodur_netlist/variables.h"

#include <algorithm>  // max, min, mismatch
#include <cstring>    // memcmp, memcpy
#include <optional>

#include "core/source_bundle/text.h"
#include "core/unicode/case_tables.h"

namespace sarvel {
namespace {

constexpr int kMaxPasses = 10;

// Built texts from this length on are kept in their own block; shorter ones
// are copied among the arena's other texts.
constexpr std::size_t kKeptAsBuiltBytes = std::size_t{64} << 10;

std::expected<void, CoreError> charge_work(NetlistBudget& work, std::uint64_t n) {
  if (n > std::numeric_limits<std::uint64_t>::max() - work.used || work.used + n > work.limit) {
    return std::unexpected(netlist_limit_error(kVariableWorkLimitMessage));
  }
  work.used += n;
  return {};
}

// The checks and the charge of appending `n` bytes to a text of `length`.
std::expected<void, CoreError> charge_piece(std::uint64_t length, std::uint64_t n, NetlistBudget& work,
                                            std::uint64_t max_bytes) {
  if (n > max_bytes || length > max_bytes - n) {
    return std::unexpected(netlist_limit_error(kExpandedStringLimitMessage));
  }
  return charge_work(work, n);
}

// The charge of folding `text`, made before anything is built.
std::expected<std::size_t, CoreError> charge_fold(std::string_view text, NetlistBudget& work) {
  // The lowered size of a text held in memory fits 64 bits, so the size
  // itself cannot overflow here; the charge can.
  const std::uint64_t lowered = lower_case_text_size(text);
  const std::uint64_t input = text.size();
  if (lowered > std::numeric_limits<std::uint64_t>::max() - input) {
    return std::unexpected(netlist_limit_error(kFoldWorkOverflowMessage));
  }
  SARVEL_TRY(charge_work(work, input + lowered));
  return lowered;
}

// A reference's folded name, or none when no lookup could find it.
using FoldedName = std::optional<std::string>;

FoldedName fold_if_findable(std::string_view name, std::size_t lowered, const VariableContext& context,
                            std::string_view self) {
  if (lowered > context.longest_name && lowered != self.size()) return std::nullopt;
  return lower_case_text(name);
}

std::string_view replacement_for(const VariableContext& context, const FoldedName& name, std::string_view self,
                                 std::string_view reference) {
  if (!name || *name == self) return reference;
  if (auto field = context.fields.find(*name); field != context.fields.end()) {
    return field->second == "~" ? std::string_view{} : field->second;
  }
  if (auto variable = context.project_variables.find(*name); variable != context.project_variables.end()) {
    return variable->second;
  }
  return reference;
}

// One pass over `input`: `emit` gets, in order, the text before each
// reference, the reference's replacement and the rest; `fold` gets each
// reference's trimmed name.
template <class Fold, class Emit>
std::expected<void, CoreError> run_pass(const VariableContext& context, std::string_view input,
                                        std::string_view self, Fold&& fold, Emit&& emit) {
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = input.find("${", pos);
    if (open == std::string_view::npos) return emit(input.substr(pos));
    SARVEL_TRY(emit(input.substr(pos, open - pos)));
    const std::size_t close = input.find('}', open + 2);
    if (close == std::string_view::npos) return emit(input.substr(open));
    auto name = fold(trim_unicode_whitespace(input.substr(open + 2, close - open - 2)));
    if (!name) return std::unexpected(std::move(name.error()));
    SARVEL_TRY(emit(replacement_for(context, *name, self, input.substr(open, close + 1 - open))));
    pos = close + 1;
  }
}

// A pass's length, every check and charge made in the order of the append,
// and where its text first differs from `input` (`same` when it does not);
// nothing is built.
struct PassMeasure {
  std::uint64_t length = 0;
  std::uint64_t prefix = 0;  // bytes shared with the input, from its start
  bool same = true;
};

std::expected<PassMeasure, CoreError> measure_pass(const VariableContext& context, std::string_view input,
                                                   std::string_view self) {
  PassMeasure m;
  auto fold = [&](std::string_view name) -> std::expected<FoldedName, CoreError> {
    auto lowered = charge_fold(name, context.work);
    if (!lowered) return std::unexpected(std::move(lowered.error()));
    return fold_if_findable(name, *lowered, context, self);
  };
  auto emit = [&](std::string_view piece) -> std::expected<void, CoreError> {
    SARVEL_TRY(charge_piece(m.length, piece.size(), context.work, context.max_expanded_string_bytes));
    // While the text matches, it lies within the input.
    if (m.same) {
      const std::string_view rest = input.substr(m.length);
      const std::size_t common = std::min(piece.size(), rest.size());
      std::size_t equal = common;
      if (common != 0 && piece.data() != rest.data() && std::memcmp(rest.data(), piece.data(), common) != 0) {
        equal = static_cast<std::size_t>(std::mismatch(piece.begin(), piece.begin() + common, rest.begin()).first -
                                         piece.begin());
      }
      if (equal < piece.size()) {
        m.same = false;
        m.prefix = m.length + equal;
      }
    }
    m.length += piece.size();
    return {};
  };
  SARVEL_TRY(run_pass(context, input, self, fold, emit));
  if (m.same) {
    m.prefix = m.length;
    m.same = m.length == input.size();
  }
  return m;
}

// Bytes `from` on of the pass measured, written to `out`: the same lookups,
// charged already.
void build_pass(const VariableContext& context, std::string_view input, std::string_view self, std::uint64_t from,
                char* out) {
  std::uint64_t at = 0;
  auto fold = [&](std::string_view name) -> std::expected<FoldedName, CoreError> {
    return fold_if_findable(name, lower_case_text_size(name), context, self);
  };
  auto emit = [&](std::string_view piece) -> std::expected<void, CoreError> {
    const std::uint64_t skip = at < from ? std::min<std::uint64_t>(from - at, piece.size()) : 0;
    if (piece.size() > skip) std::memcpy(out + (at + skip - from), piece.data() + skip, piece.size() - skip);
    at += piece.size();
    return {};
  };
  // Nothing here can fail: the measure met every check.
  (void)run_pass(context, input, self, fold, emit);
}

// A text a pass built, in a block with room to spare for a later pass that
// changes it a little.
struct BuiltText {
  std::unique_ptr<char[]> block;
  std::uint64_t size = 0;
  std::uint64_t room = 0;

  std::string_view view() const { return {block.get(), size}; }
};

// Large texts get a sixteenth more room, which stays address space unless
// a later pass writes it.
constexpr std::uint64_t kRoomFrom = std::uint64_t{1} << 20;

// The next pass's text. When it starts with at least half of `built`, is
// at most a sixteenth shorter and fits its block, only what follows the
// shared start is built, beside it, and then copied into place: a pass
// that changes the end of a long text holds the text and that end, not two
// texts. Otherwise the text is built whole in a new block.
void build_next(const VariableContext& context, std::string_view self, const PassMeasure& m, BuiltText& built,
                std::string_view input) {
  const std::uint64_t tail = m.length - m.prefix;
  const bool own = built.block && input.data() == built.block.get();
  if (own && m.length <= built.room && tail <= input.size() / 2 && m.length + input.size() / 16 >= input.size()) {
    auto rest = std::make_unique_for_overwrite<char[]>(tail);
    build_pass(context, input, self, m.prefix, rest.get());
    if (tail != 0) std::memcpy(built.block.get() + m.prefix, rest.get(), tail);
    built.size = m.length;
    return;
  }
  BuiltText next;
  next.room = m.length >= kRoomFrom ? m.length + m.length / 16 : m.length;
  next.block = std::make_unique_for_overwrite<char[]>(next.room);
  next.size = m.length;
  build_pass(context, input, self, 0, next.block.get());
  built = std::move(next);
}

}  // namespace

std::uint64_t longest_variable_name(const VariableMap& names) {
  std::uint64_t longest = 0;
  for (const auto& [name, text] : names) longest = std::max<std::uint64_t>(longest, name.size());
  return longest;
}

std::string_view ExpandedText::keep_in(TextArena& texts) && {
  if (block_ && size_ >= kKeptAsBuiltBytes) return texts.adopt(std::move(block_), size_);
  return texts.add(text());
}

std::expected<std::string, CoreError> fold_case(std::string_view text, NetlistBudget& work) {
  SARVEL_TRY(charge_fold(text, work));
  return lower_case_text(text);
}

std::expected<ExpandedText, CoreError> expand_text(const VariableContext& context, std::string_view text,
                                                   std::string_view self_name) {
  if (text == "~") text = {};
  if (text.size() > context.max_expanded_string_bytes) {
    return std::unexpected(netlist_limit_error(kExpandedStringLimitMessage));
  }
  SARVEL_TRY(charge_work(context.work, text.size()));
  auto self = fold_case(self_name, context.work);
  if (!self) return std::unexpected(std::move(self.error()));

  // The text of the last pass that changed it; the one before is released
  // once the next is built.
  BuiltText built;
  std::string_view current = text;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    auto measured = measure_pass(context, current, *self);
    if (!measured) return std::unexpected(std::move(measured.error()));
    if (measured->same) break;
    build_next(context, *self, *measured, built, current);
    current = built.view();
  }
  if (!built.block) return ExpandedText(text);
  return ExpandedText(std::move(built.block), built.size);
}

std::expected<std::string, CoreError> expand_text_variables(const VariableContext& context, std::string_view text,
                                                            std::string_view self_name) {
  auto expanded = expand_text(context, text, self_name);
  if (!expanded) return std::unexpected(std::move(expanded.error()));
  return std::string(expanded->text());
}

}  // namespace sarvel
