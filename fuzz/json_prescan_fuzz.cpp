// Fuzzes the structural pre-scan. A text that passes a node limit must pass
// every larger one, a syntax verdict must not depend on the limit, and the
// pre-scan that builds a tree fails exactly as the plain one.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "native/json_prescan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Own copy, so that reads past the end are caught.
  std::string text(reinterpret_cast<const char*>(data), size);
  auto small = sarvel::check_json_structure(text, 16, "design-facts");
  auto large = sarvel::check_json_structure(text, sarvel::kSvgNodeLimit, "SVG");
  if (small && !large) std::abort();
  if (!small && small.error().kind == sarvel::NativeErrorKind::Request && large) std::abort();
  auto tree = sarvel::check_json_structure_tree(text, 16, "design-facts");
  if (tree.has_value() != small.has_value()) std::abort();
  if (!tree && (tree.error().message != small.error().message || tree.error().kind != small.error().kind)) std::abort();
  return 0;
}
