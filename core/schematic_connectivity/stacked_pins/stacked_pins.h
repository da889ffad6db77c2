// Stacked pin numbers: one library pin written "[1,2,5-8]" stands for
// several package pins. Pin naming and the netlist export both expand them
// here, each with its own budgets and count message.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/core_error.h"

namespace sarvel {

inline constexpr std::string_view kExpandedPinCountMessage = "expanded pin count exceeds its limit";
inline constexpr std::string_view kExpandedPinBytesMessage = "expanded pin bytes exceed their limit";
inline constexpr std::string_view kExpandedPinBytesOverflowMessage = "expanded pin bytes overflow";
inline constexpr std::string_view kStackedPinRangeOverflowMessage = "stacked pin range overflows";

// The text before its trailing run of ASCII digits, and the run's value;
// nothing when the text does not end with a digit or the value does not
// fit 64 bits.
std::optional<std::pair<std::string_view, std::uint64_t>> split_pin_number_suffix(std::string_view text);

// The single pin numbers `number` stands for, in order. At most `item_limit`
// items of at most `byte_limit` bytes together; passing the item limit fails
// with `count_message`. Every error is ResourceLimit with `source_path`
// (none for callers whose errors name no source).
// Ranges are sized in closed form before anything is appended.
std::expected<std::vector<std::string>, CoreError> expand_stacked_pins(std::string_view number,
                                                                       std::uint64_t item_limit,
                                                                       std::uint64_t byte_limit,
                                                                       std::optional<std::string_view> source_path,
                                                                       std::string_view count_message);

// The smallest item limit under which `expand_stacked_pins` of `number`
// gives what it gives under any larger limit: under a smaller one it fails
// with its count message. Sized in closed form, nothing expanded.
std::uint64_t stacked_pin_item_need(std::string_view number, std::uint64_t byte_limit);

// Whether `number` is a bracketed list ("[1,2,5-8]") rather than one number.
bool is_stacked_pin_number(std::string_view number);

// A stacked number written again as its expansion reads it: no empty items,
// no white space around items and range ends, range values without leading
// zeros, and nothing after a malformed range, which stays as "-"; so
// "[1,, 2 ,A01-A03,x-y,4]" is "[1,2,A1-A3,-]". A number that is not stacked
// stays as it is. What an expansion walks of it is what it yields.
std::string compact_stacked_pins(std::string_view number);

// `expand_stacked_pins` of `number`, walking its `compact_stacked_pins`
// form `compact` instead of the written text.
std::expected<std::vector<std::string>, CoreError> expand_compact_stacked_pins(
    std::string_view compact, std::string_view number, std::uint64_t item_limit, std::uint64_t byte_limit,
    std::optional<std::string_view> source_path, std::string_view count_message);

}  // namespace sarvel
