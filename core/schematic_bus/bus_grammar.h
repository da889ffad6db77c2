// Which label texts name a bus, and how they come apart: the vector form
// "D[0..7]" (prefix, range, optional suffix) and the group form
// "USB{D+ D-}" (optional prefix, member list). Both share one character
// scanner with quoting, escaped spaces and text-markup braces.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/text/unicode.h"
#include "core/core_error.h"
#include "core/schematic_bus/bus_records.h"

namespace sarvel {

inline constexpr std::string_view kBusExpressionBytesMessage = "bus expression bytes exceed their limit";
inline constexpr std::string_view kBusMemberCountMessage = "bus member count exceeds its limit";
inline constexpr std::string_view kBusMemberBytesMessage = "bus member bytes exceed their limit";
inline constexpr std::string_view kBusMemberBytesOverflowedMessage = "bus member bytes overflowed";

// The failure value of the grammar and of the expansion.
struct BusError {
  std::string message;
  std::uint8_t kind = 0;  // 0 a limit or an overflow; 1 the design is malformed (alias cycle)

  friend bool operator==(const BusError&, const BusError&) = default;
};

inline constexpr std::uint8_t kBusErrorLimit = 0;
inline constexpr std::uint8_t kBusErrorMalformed = 1;

BusError new_bus_error(std::string_view message);
// ResourceLimit for kind 0, Schematic for kind 1.
CoreError core_error_from_bus_error(std::string_view source_path, const BusError& error);

struct VectorBus {
  std::string prefix;  // never empty
  std::string suffix;  // '+', '-', 'N', 'P' and kept markup closers
  std::uint32_t low = 0;
  std::uint32_t high = 0;  // low < high <= 2^31 - 1

  friend bool operator==(const VectorBus&, const VectorBus&) = default;
};

struct GroupBus {
  std::string prefix;                // may be empty
  std::vector<std::string> members;  // escaped; empty when only counted

  friend bool operator==(const GroupBus&, const GroupBus&) = default;
};

// The Unicode scalar values of valid UTF-8 text.
std::vector<char32_t> decode_pattern_chars(std::string_view text);

struct QuotedStep {
  bool consumed = false;
  std::size_t next = 0;
};

// The quoting rule: a quote mark toggles `in_quote`; inside quotes every
// character is literal and a backslash takes the next one literally.
QuotedStep read_quoted_bus_char(const std::vector<char32_t>& chars, std::size_t pos, bool& in_quote,
                                std::string& buffer);

// One range bound at `pos`: digits, then ".." for the first bound or "]" for
// the second. Advances `pos` past the terminator on success.
std::optional<std::uint32_t> read_bus_number(const std::vector<char32_t>& chars, std::size_t& pos,
                                             bool first_bound);

std::optional<VectorBus> parse_vector_bus(std::string_view text);

// Nothing when the text is no group. With `keep_members` off the members are
// only counted and the byte limit is not consulted.
std::expected<std::optional<GroupBus>, BusError> parse_group_bus(std::string_view text, std::uint64_t member_limit,
                                                                 std::uint64_t member_byte_limit,
                                                                 bool keep_members);

// True when the text is a vector or a group.
std::expected<bool, BusError> parse_bus_expression(std::string_view text, const BusExpansionLimits& limits);

// True when the text is a design bus alias, otherwise as parse_bus_expression.
std::expected<bool, CoreError> lookup_bus_alias_members(const BusContext& context, std::string_view text);

}  // namespace sarvel
