// Fuzzes the structural pre-scan. A text that passes a node limit must pass
// every larger one, and a syntax verdict must not depend on the limit.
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
  return 0;
}
