// The renderer's error record: a kind and the complete message. The plot
// document readers fail with it too, so it lives here, where every floor
// may include it. The command layer reports the message alone, as an
// error of kind core.
#pragma once

#include <cstdint>
#include <string>

namespace sarvel {

enum class SvgErrorKind : std::uint8_t {
  InvalidContext,
  InvalidDocument,      // a request or document that fails validation or reading
  InvalidViewport,
  UnsupportedSelector,
  ResourceLimit,
  UnsupportedFitText,
  EmptyBounds,
  ArithmeticOverflow,
  UnbalancedBlock,
  Serialization,
  Other,
};

struct SvgError {
  SvgErrorKind kind = SvgErrorKind::Other;
  std::string message;
};

}  // namespace sarvel
