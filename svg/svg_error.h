// The renderer's error record: a kind and the complete message. The
// command layer reports the message alone, as an error of kind core.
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
