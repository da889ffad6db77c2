/*
 * Builds the type error for a value that is no sequence, naming what was found instead.
 */
#include "contracts/plot/list_readers.h"

#include "contracts/json/messages.h"

namespace sarvel::plot {

json::ReadError not_a_sequence(json::Value v, json::Origin origin) {
  return json::ReadError{json::msg::invalid_type(json::found_name(v, origin), json::msg::kExpectSequence)};
}

}  // namespace sarvel::plot
