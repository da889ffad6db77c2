#include "core/vodur_netlist/variables.h"

#include <algorithm>  // max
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
    return field->second == "~" ? std::string_view{} : std::string_view{field->second};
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
// and whether its text would be `input` again; nothing is built.
struct PassMeasure {
  std::uint64_t length = 0;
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
    if (m.same) {
      m.same = m.length <= input.size() && piece.size() <= input.size() - m.length &&
               (piece.empty() || piece.data() == input.data() + m.length ||
                std::memcmp(input.data() + m.length, piece.data(), piece.size()) == 0);
    }
    m.length += piece.size();
    return {};
  };
  SARVEL_TRY(run_pass(context, input, self, fold, emit));
  m.same = m.same && m.length == input.size();
  return m;
}

// The pass measured as `length` bytes, built: the same lookups, charged
// already.
std::unique_ptr<char[]> build_pass(const VariableContext& context, std::string_view input, std::string_view self,
                                   std::uint64_t length) {
  auto block = std::make_unique_for_overwrite<char[]>(length);
  std::size_t at = 0;
  auto fold = [&](std::string_view name) -> std::expected<FoldedName, CoreError> {
    return fold_if_findable(name, lower_case_text_size(name), context, self);
  };
  auto emit = [&](std::string_view piece) -> std::expected<void, CoreError> {
    if (!piece.empty()) std::memcpy(block.get() + at, piece.data(), piece.size());
    at += piece.size();
    return {};
  };
  // Nothing here can fail: the measure met every check.
  (void)run_pass(context, input, self, fold, emit);
  return block;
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

std::expected<void, CoreError> append_expanded_text(std::string& out, std::string_view piece, NetlistBudget& work,
                                                    std::uint64_t max_bytes) {
  SARVEL_TRY(charge_piece(out.size(), piece.size(), work, max_bytes));
  out.append(piece);
  return {};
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
  std::unique_ptr<char[]> built;
  std::uint64_t built_size = 0;
  std::string_view current = text;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    auto measured = measure_pass(context, current, *self);
    if (!measured) return std::unexpected(std::move(measured.error()));
    if (measured->same) break;
    built = build_pass(context, current, *self, measured->length);
    built_size = measured->length;
    current = std::string_view(built.get(), built_size);
  }
  if (!built) return ExpandedText(text);
  return ExpandedText(std::move(built), built_size);
}

std::expected<std::string, CoreError> expand_text_variables(const VariableContext& context, std::string_view text,
                                                            std::string_view self_name) {
  auto expanded = expand_text(context, text, self_name);
  if (!expanded) return std::unexpected(std::move(expanded.error()));
  return std::string(expanded->text());
}

}  // namespace sarvel
