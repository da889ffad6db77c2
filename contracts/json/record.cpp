// The record readers' out-of-line pieces: shape and length errors, the abort on a key table out
// of order, and the wide-integer check before a value is buffered.
#include "contracts/json/record.h"

#include <cstdio>

#include "contracts/json/value_data.h"

namespace sarvel::json::detail {

void record_keys_out_of_order(std::string_view type_name) {
  std::fprintf(stderr, "record table %.*s lists its keys out of order\n", static_cast<int>(type_name.size()),
               type_name.data());
  std::abort();
}

ReadError record_shape_error(Value v, Origin origin, std::string_view type_name) {
  return ReadError{msg::invalid_type(found_name(v, origin), msg::record_description(type_name))};
}

ReadError too_long(Value v, Origin origin, std::size_t key_count) {
  if (origin == Origin::Buffered) {
    return ReadError{msg::invalid_length(v.size(), msg::sequence_length_description(key_count))};
  }
  return ReadError{msg::invalid_length(v.size(), msg::kFewerElements)};
}

Read<void> check_bufferable(Value v) {
  if (!v.holds_wide_integer()) return {};
  const DocumentData* doc = v.document_data();
  std::uint32_t first = v.node_index();
  std::uint32_t last = first + subtree_size(doc->nodes[first]);
  for (std::uint32_t i = first; i < last; ++i) {
    const Node& n = doc->nodes[i];
    if (kind_of(n) == Kind::Number && (n.head & kHoldsWide)) {
      return std::unexpected(ReadError{msg::wide_integer(Value(doc, i).number_text())});
    }
  }
  return {};
}

}  // namespace sarvel::json::detail
