// The typed plot document of a render request: one alternative per family
// whose reader has landed.
#pragma once

#include <variant>

namespace sarvel {

using TypedPlotDocument = std::variant<std::monostate>;

}  // namespace sarvel
