// How the stages forward the failure of a step.
#pragma once

#include <expected>
#include <utility>

// Returns the error of a failed std::expected step from the enclosing
// function; a step that succeeds goes on, its value dropped.
#define SARVEL_TRY(expr)                                        \
  do {                                                          \
    if (auto sarvel_result = (expr); !sarvel_result) {          \
      return std::unexpected(std::move(sarvel_result.error())); \
    }                                                           \
  } while (false)
