// Early return of the error of an std::expected step, for the long step
// chains of the design stages.
#pragma once

#include <expected>
#include <utility>

#define SARVEL_TRY(expr)                                        \
  do {                                                          \
    if (auto sarvel_result = (expr); !sarvel_result) {          \
      return std::unexpected(std::move(sarvel_result.error())); \
    }                                                           \
  } while (false)
