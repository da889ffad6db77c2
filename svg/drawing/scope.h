// What a record or block lends to the operations written inside it, and
// the document's block nesting.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "svg/drawing/render_operation.h"
#include "svg/drawing/role_codes.h"
#include "svg/output/errors.h"

namespace sarvel::svg {

// Set only for a text operation inside a pin block: Yes when its text is
// the block's pin value.
enum class PinText : std::uint8_t { Unset, No, Yes };

// Borrows everything; lives for one call.
struct OperationScope {
  std::optional<std::string_view> record_layer;  // stands in for an operation without a layer
  std::optional<std::string_view> pin_value;     // "pin" attribute of the nearest pin block
  LayerNames record_layers;                      // stands in for an empty operation layer list
  std::optional<SemanticRole> role;              // absent resolves to Other
  PinText pin_text = PinText::Unset;
};

// One per document; the open depth is back at 0 after every complete record.
struct BlockDepthCounter {
  std::uint64_t open_depth = 0;
  std::uint64_t deepest_depth = 0;
  std::uint64_t limit = 0;

  // One level deeper: "block depth overflowed", or ResourceLimit
  // "block depth exceeds the configured limit" beyond the limit.
  SvgStatus open();
  // One level up: UnbalancedBlock "plot document contains an orphan
  // EndBlock" at depth 0.
  SvgStatus close();
};

}  // namespace sarvel::svg
