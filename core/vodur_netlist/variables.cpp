#include "core/vodur_netlist/variables.h"

#include <limits>

#include "core/source_bundle/text.h"
#include "core/unicode/case_tables.h"

namespace sarvel {
namespace {

constexpr int kMaxPasses = 10;

std::expected<void, CoreError> charge_work(NetlistBudget& work, std::uint64_t n) {
  if (n > std::numeric_limits<std::uint64_t>::max() - work.used || work.used + n > work.limit) {
    return std::unexpected(netlist_limit_error(kVariableWorkLimitMessage));
  }
  work.used += n;
  return {};
}

}  // namespace

std::expected<std::string, CoreError> fold_case(std::string_view text, NetlistBudget& work) {
  // The lowered size of a text held in memory fits 64 bits, so the size
  // itself cannot overflow here; the charge can.
  const std::uint64_t lowered = lower_case_text_size(text);
  const std::uint64_t input = text.size();
  if (lowered > std::numeric_limits<std::uint64_t>::max() - input) {
    return std::unexpected(netlist_limit_error(kFoldWorkOverflowMessage));
  }
  SARVEL_TRY(charge_work(work, input + lowered));
  return lower_case_text(text);
}

std::expected<void, CoreError> append_expanded_text(std::string& out, std::string_view piece, NetlistBudget& work,
                                                    std::uint64_t max_bytes) {
  if (piece.size() > max_bytes || out.size() > max_bytes - piece.size()) {
    return std::unexpected(netlist_limit_error(kExpandedStringLimitMessage));
  }
  SARVEL_TRY(charge_work(work, piece.size()));
  out.append(piece);
  return {};
}

std::expected<std::string, CoreError> expand_text_variables(const VariableContext& context, std::string_view text,
                                                            std::string_view self_name) {
  if (text == "~") text = {};
  const std::uint64_t max_bytes = context.max_expanded_string_bytes;
  if (text.size() > max_bytes) return std::unexpected(netlist_limit_error(kExpandedStringLimitMessage));
  SARVEL_TRY(charge_work(context.work, text.size()));
  auto self = fold_case(self_name, context.work);
  if (!self) return std::unexpected(std::move(self.error()));

  std::string current(text);
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    std::string next;
    std::size_t pos = 0;
    const std::string_view input = current;
    while (true) {
      const std::size_t open = input.find("${", pos);
      if (open == std::string_view::npos) {
        SARVEL_TRY(append_expanded_text(next, input.substr(pos), context.work, max_bytes));
        break;
      }
      SARVEL_TRY(append_expanded_text(next, input.substr(pos, open - pos), context.work, max_bytes));
      const std::size_t close = input.find('}', open + 2);
      if (close == std::string_view::npos) {
        SARVEL_TRY(append_expanded_text(next, input.substr(open), context.work, max_bytes));
        break;
      }
      const std::string_view reference = input.substr(open, close + 1 - open);
      auto name = fold_case(trim_unicode_whitespace(input.substr(open + 2, close - open - 2)), context.work);
      if (!name) return std::unexpected(std::move(name.error()));
      std::string_view replacement = reference;
      if (*name != *self) {
        if (auto field = context.fields.find(*name); field != context.fields.end()) {
          replacement = field->second == "~" ? std::string_view{} : std::string_view{field->second};
        } else if (auto variable = context.project_variables.find(*name);
                   variable != context.project_variables.end()) {
          replacement = variable->second;
        }
      }
      SARVEL_TRY(append_expanded_text(next, replacement, context.work, max_bytes));
      pos = close + 1;
    }
    if (next == current) break;
    current = std::move(next);
  }
  return current;
}

}  // namespace sarvel
