// The structural pre-scan of a request: well-formed JSON within a node
// count and a nesting depth, before any typed reading.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "contracts/json/value.h"
#include "native/native_error.h"

namespace sarvel {

inline constexpr std::uint64_t kJsonDepthLimit = 64;
inline constexpr std::uint64_t kDesignFactsNodeLimit = 65536;
inline constexpr std::uint64_t kSvgNodeLimit = 8388608;

// One pass over `text`; builds no value. `label` names the command in the
// errors ("design-facts" or "SVG").
std::expected<void, NativeError> check_json_structure(std::string_view text, std::uint64_t node_limit,
                                                      std::string_view label);

// The same checks with the same failures, building the value tree of the
// whole text on the way, for a reader that wants one (see
// json::TextReader). A text that is not one array or object from its first
// byte to its last (white space aside) gets an empty document.
std::expected<json::Document, NativeError> check_json_structure_tree(std::string_view text, std::uint64_t node_limit,
                                                                     std::string_view label);

}  // namespace sarvel
