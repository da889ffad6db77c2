// How the stages return a failure and forward one from a step.
#pragma once

#include <expected>
#include <optional>
#include <string_view>
#include <utility>

#include "core/core_error.h"

// Returns the error of a failed std::expected step from the enclosing
// function; a step that succeeds goes on, its value dropped.
#define SARVEL_TRY(expr)                                        \
  do {                                                          \
    if (auto sarvel_result = (expr); !sarvel_result) {          \
      return std::unexpected(std::move(sarvel_result.error())); \
    }                                                           \
  } while (false)

namespace sarvel {

inline std::unexpected<CoreError> core_failure(CoreErrorKind kind, std::optional<std::string_view> source_path,
                                               std::string_view message) {
  return std::unexpected(make_core_error(kind, source_path, message));
}

}  // namespace sarvel
