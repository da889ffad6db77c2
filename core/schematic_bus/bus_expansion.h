// Names every bus of one occurrence and expands the name into the ordered
// member net names it carries: aliases are replaced by their members,
// vectors give one member per number, groups qualify their members with
// their prefix, and the pieces are expanded again until only plain names
// remain. Depth-first in reading order, on an explicit stack.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "contracts/keyed_hash.h"
#include "core/core_error.h"
#include "core/schematic_bus/bus_grammar.h"
#include "core/schematic_bus/bus_members.h"
#include "core/schematic_bus/bus_records.h"

namespace sarvel {

inline constexpr std::string_view kBusWorkItemsMessage = "bus expansion work items exceed their limit";
inline constexpr std::string_view kBusWorkBytesMessage = "bus expansion work bytes exceed their limit";
inline constexpr std::string_view kBusWorkBytesOverflowedMessage = "bus expansion work bytes overflowed";
inline constexpr std::string_view kBusNestingMessage = "bus expansion nesting exceeds its limit";
inline constexpr std::string_view kBusNestingOverflowedMessage = "bus expansion nesting overflowed";
inline constexpr std::string_view kBusQualifierBytesOverflowedMessage = "bus expansion qualifier bytes overflowed";
inline constexpr std::string_view kBusVectorCountOverflowedMessage = "bus vector member count overflowed";
inline constexpr std::string_view kBusVectorBytesOverflowedMessage = "bus vector member bytes overflowed";
inline constexpr std::string_view kBusMemberAllocationMessage = "bus member allocation failed";
inline constexpr std::string_view kBusAliasCyclePrefix = "bus alias cycle includes ";
inline constexpr std::string_view kBusRetainedStringOverflowMessage = "bus retained string bytes overflow";
inline constexpr std::string_view kBusRetainedStringLimitMessage =
    "schematic bus retained string bytes exceed their limit";
inline constexpr std::string_view kBusMemberBytesOverflowMessage = "bus member bytes overflow";
inline constexpr std::string_view kBusMemberCountOverflowMessage = "bus member count overflows";

// One entry of the work stack: an expression to expand, or (when
// `exit_alias` is set) the marker that takes an alias off the alias path
// again. Texts and qualifiers are ids into the design's BusMemberTable.
struct BusWorkItem {
  std::uint32_t text = 0;
  std::uint32_t qualifier = 0;  // 0 at the top
  std::uint64_t depth = 0;
  std::uint32_t exit_alias = kNoBusId;
};

// The highest depth (of the nesting tests), stack size and work bytes an
// expansion reached, absolute or relative to where it started.
struct BusExpansionReach {
  std::uint64_t depth = 0;
  std::uint64_t stack = 0;
  std::uint64_t work = 0;
};

// One step that appended members: a plain member, or a whole vector.
struct BusMemberPush {
  std::uint32_t qualifier = 0;
  std::uint32_t text = 0;
  bool vector = false;
};

// An alias being expanded: where its expansion started (its first member
// push among the expansion's pushes) and how far it has reached so far.
struct BusOpenAlias {
  std::uint32_t alias = 0;
  std::uint32_t qualifier = 0;
  BusExpansionReach start;
  std::uint64_t first_push = 0;
  BusExpansionReach reach;
};

// A finished expansion of an alias under one qualifier: how far beyond its
// start it reached, and its member pushes.
struct BusAliasRun {
  BusExpansionReach beyond;
  std::uint64_t first_push = 0;
  std::uint64_t end_push = 0;
};

struct BusAliasUseHash {
  std::size_t operator()(const std::pair<std::uint32_t, std::uint32_t>& use) const {
    return static_cast<std::size_t>(keyed_hash_words(use.first, use.second));
  }
};

// The expansion state of one bus; discarded after it.
struct BusExpansionState {
  std::vector<BusMember> members;
  std::vector<BusWorkItem> stack;
  std::uint64_t alias_path = 0;  // the serial that marks the aliases being expanded
  std::uint64_t member_bytes = 0;
  std::uint64_t work_bytes = 0;
  std::uint64_t member_limit = 0;
  std::uint64_t member_byte_limit = 0;
  // Every step that appended members, in order (so no more of them than
  // members), the aliases being expanded, innermost last, and the finished
  // expansions by (alias, qualifier). An alias met again under the same
  // qualifier, from a start where what its first expansion reached stays
  // within the limits, would do the same steps and fail only where a member
  // step fails: its member steps are made again, without the walk.
  std::vector<BusMemberPush> pushes;
  std::vector<BusOpenAlias> open;
  std::unordered_map<std::pair<std::uint32_t, std::uint32_t>, BusAliasRun, BusAliasUseHash> runs;
};

// Pushes one item of `item_bytes` (text and qualifier) within the stack's
// item and byte budgets; an exit marker counts no bytes.
std::expected<void, BusError> add_expansion_work(std::vector<BusWorkItem>& stack, std::uint64_t& work_bytes,
                                                 BusWorkItem item, std::uint64_t item_bytes, std::uint64_t item_limit,
                                                 std::uint64_t byte_limit);

// Checks a whole batch (each member with `qualifier_bytes`, plus `extra`
// items) against the budgets before any of it is pushed.
std::expected<void, BusError> check_bus_expansion_bytes(const BusExpansionState& state, BusMemberTable& table,
                                                        const BusMemberTexts& members, std::uint64_t qualifier_bytes,
                                                        std::uint64_t extra, const BusExpansionLimits& limits);

// The length of join_bus_member_name for the given lengths.
std::expected<std::uint64_t, BusError> add_qualifier_bytes(std::uint64_t qualifier_bytes,
                                                           std::uint64_t prefix_bytes);

// "qualifier.prefix", or whichever of them is not empty.
std::string join_bus_member_name(std::string_view qualifier, std::string_view prefix);

// Appends one plain member, "qualifier.text" or the text alone.
std::expected<void, BusError> push_vector_member(BusExpansionState& state, const BusMemberTable& table,
                                                 std::uint32_t qualifier, std::uint32_t text);

// The run's retained string bytes, against max_bus_retained_string_bytes.
std::expected<void, CoreError> charge_bus_retained_strings(BusContext& context, std::uint64_t bytes);

// Runs the expansion of one chosen bus name; the limits of `state` must be set.
std::expected<void, BusError> expand_bus_name(BusExpansionState& state, std::string_view name, BusMemberTable& table,
                                              const BusExpansionLimits& limits);

// Names every subgraph in list order and fills its members; the context's
// counters keep what was spent.
std::expected<void, CoreError> expand_bus_labels(BusContext& context, std::vector<BusSubgraph>& subgraphs);

}  // namespace sarvel
