// A well-formedness check of one JSON text that builds no value and has no
// depth limit: nesting is tracked on an explicit stack, so any depth is
// accepted without growing the call stack.
#pragma once

#include <expected>
#include <string_view>

#include "contracts/json/scan.h"

namespace sarvel {

struct JsonCheckFailure {
  json::ScanFailure failure;
  bool trailing = false;  // a complete value was followed by other characters
};

// Succeeds when `text` is one JSON value with optional JSON white space
// (space, tab, LF, CR) before and after it.
std::expected<void, JsonCheckFailure> check_json_well_formed(std::string_view text);

}  // namespace sarvel
