// The one charging rule of the running totals that the connectivity and
// design stages hold to their limits.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "core/core_error.h"

namespace sarvel {

// A budget's failure message: a whole text, or a quantity and the words that
// follow it, joined only when the charge fails.
struct BudgetMessage {
  BudgetMessage(std::string_view text) : quantity(text) {}
  BudgetMessage(std::string_view quantity, std::string_view words) : quantity(quantity), words(words) {}
  std::string_view quantity;
  std::string_view words;
};

// Adds `amount` to `total`, which may reach `limit` but not pass it. A sum
// past 64 bits fails with `overflow` and leaves the total as it was; a sum
// above the limit fails with `over_limit` and stays counted (the stage ends
// either way). Both are ResourceLimit errors carrying `source_path`.
std::expected<void, CoreError> charge_budget(std::uint64_t& total, std::uint64_t amount, std::uint64_t limit,
                                             std::optional<std::string_view> source_path, BudgetMessage overflow,
                                             BudgetMessage over_limit);

}  // namespace sarvel
