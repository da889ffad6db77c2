// Inline reads of a value tree's nodes for the typed readers, which touch
// every node: the common case comes straight from the node and the parsed
// text, anything rarer takes the general accessors of Value.
#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "contracts/json/messages.h"
#include "contracts/json/value.h"

namespace sarvel::json {

// Whether reader R has the fast form `bool try_read(Value, Origin,
// value_type&)`: the common case stored straight into place, false for
// anything else, which read() then handles (and reports).
template <class R>
concept has_try_read = requires(const R& r, Value v, typename R::value_type& x) {
  { r.try_read(v, Origin::Buffered, x) } -> std::same_as<bool>;
};

}  // namespace sarvel::json

namespace sarvel::json::detail {

// The text of string node `i` of `doc`: a view into the parsed text read
// straight from the node, unless the string had escapes or is long.
[[gnu::always_inline]] inline std::string_view string_at(const DocumentData* doc, std::uint32_t i) {
  const Node& n = doc->nodes[i];
  if (!(n.head & (kInArena | kLongString))) [[likely]] return {doc->text.data() + n.offset, extra_of(n)};
  return Value(doc, i).as_string();
}

// The value of eight ASCII digits loaded little-endian, folded pairwise.
[[gnu::always_inline]] inline std::uint64_t eight_digits(std::uint64_t chunk) {
  chunk -= 0x3030303030303030ULL;
  chunk = (chunk * 10) + (chunk >> 8);
  return (((chunk & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
          (((chunk >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
         32;
}

// The value of the 0 to 8 digits that end at `end`, read as the eight bytes
// before `end` (which must lie in the text) with the bytes ahead of the
// digits taken as '0'. Two shifts of at most 32 bits keep len 0 defined.
[[gnu::always_inline]] inline std::uint64_t digits_before(const char* end, std::size_t len) {
  std::uint64_t chunk;
  std::memcpy(&chunk, end - 8, 8);
  const unsigned half = 4 * static_cast<unsigned>(8 - len);
  const std::uint64_t keep = (~std::uint64_t{0} << half) << half;
  chunk = (chunk & keep) | (0x3030303030303030ULL & ~keep);
  return eight_digits(chunk);
}

// The integer of a number node of class Unsigned or Signed as its
// magnitude, read from its text: up to 16 digits as two words read back
// from the digits' end, which no byte past the number. Both words are
// always folded: digit counts vary from number to number, and a branch on
// them mispredicts.
[[gnu::always_inline]] inline std::uint64_t magnitude_at(const DocumentData* doc, std::uint32_t i, bool negative) {
  const Node& n = doc->nodes[i];
  std::uint32_t len = extra_of(n);
  if (len == kExtraFull) [[unlikely]] return digits_value(Value(doc, i).number_text().substr(negative ? 1 : 0));
  const std::size_t skip = negative ? 1 : 0;
  const char* begin = doc->text.data() + n.offset + skip;
  const std::size_t digits = len - skip;
  const std::size_t end_offset = std::size_t{n.offset} + len;
  if constexpr (std::endian::native == std::endian::little) {
    if (end_offset >= 16 && digits <= 16) [[likely]] {
      const char* end = begin + digits;
      const std::size_t low = digits < 8 ? digits : 8;
      return digits_before(end - 8, digits - low) * 100000000ULL + digits_before(end, low);
    }
  }
  return digits_value(std::string_view(begin, digits));
}

// The element or member count of `v`, straight from its node unless too
// large to be held there.
[[gnu::always_inline]] inline std::size_t container_size(Value v) {
  const Node& n = v.document_data()->nodes[v.node_index()];
  if (is_container(n) && extra_of(n) != kExtraFull) [[likely]] return extra_of(n);
  return v.size();
}

inline NumberClass number_class_of(const Node& n) {
  return static_cast<NumberClass>((n.head & kClassMask) >> kClassShift);
}

}  // namespace sarvel::json::detail
