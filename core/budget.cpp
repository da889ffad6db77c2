/*
 * Adds a charge to a caller's running total and, when the sum overflows or passes the limit,
 * builds the error from the message that fits the case.
 */
#include "core/budget.h"

#include <string>

namespace sarvel {
namespace {

[[gnu::cold]] std::unexpected<CoreError> budget_failure(std::optional<std::string_view> source_path,
                                                        BudgetMessage message) {
  // Without words the quantity is the whole message, so no joined string is built.
  if (message.words.empty()) {
    return std::unexpected(make_core_error(CoreErrorKind::ResourceLimit, source_path, message.quantity));
  }
  std::string text(message.quantity);
  text += message.words;
  return std::unexpected(make_core_error(CoreErrorKind::ResourceLimit, source_path, text));
}

}  // namespace

std::expected<void, CoreError> charge_budget(std::uint64_t& total, std::uint64_t amount, std::uint64_t limit,
                                             std::optional<std::string_view> source_path, BudgetMessage overflow,
                                             BudgetMessage over_limit) {
  std::uint64_t sum = 0;
  if (__builtin_add_overflow(total, amount, &sum)) return budget_failure(source_path, overflow);
  // Stored before the limit test: with a limit of 10, a total of 8 takes 2 more, while 3 fails and
  // leaves 11.
  total = sum;
  if (total > limit) return budget_failure(source_path, over_limit);
  return {};
}

}  // namespace sarvel
