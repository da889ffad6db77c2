#include "core/schematic_bus/bus_expansion.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "contracts/text/decimal.h"
#include "core/budget.h"
#include "core/core_result.h"

namespace sarvel {

namespace {

std::unexpected<BusError> bus_failure(std::string_view message) { return std::unexpected(new_bus_error(message)); }

std::unexpected<CoreError> limit_failure(const BusContext& context, std::string_view message) {
  return std::unexpected(make_core_error(CoreErrorKind::ResourceLimit, context.source_path, message));
}

std::uint64_t remainder_of(std::uint64_t limit, std::uint64_t used) { return used >= limit ? 0 : limit - used; }

// Depth test before an alias or a group adds one level.
std::expected<std::uint64_t, BusError> deeper(std::uint64_t depth, const BusExpansionLimits& limits) {
  if (depth >= limits.max_bus_expansion_nesting) return bus_failure(kBusNestingMessage);
  std::uint64_t next = 0;
  if (__builtin_add_overflow(depth, 1, &next)) return bus_failure(kBusNestingOverflowedMessage);
  return next;
}

// Pushes `texts` from the last to the first, so that they pop in reading order.
std::expected<void, BusError> push_members_reversed(BusExpansionState& state, const std::vector<std::string>& texts,
                                                    std::string qualifier, std::uint64_t depth,
                                                    const BusExpansionLimits& limits) {
  std::optional<std::string> held = std::move(qualifier);
  const std::uint64_t count = texts.size();
  for (std::uint64_t i = 0; i < count; ++i) {
    auto taken = take_bus_qualifier(held, i, count);
    if (!taken) return std::unexpected(std::move(taken.error()));
    BusWorkItem item{texts[count - 1 - i], std::move(*taken), depth, nullptr};
    if (auto pushed = add_expansion_work(state.stack, state.work_bytes, std::move(item),
                                         limits.max_bus_expansion_work_items, limits.max_bus_expansion_work_bytes);
        !pushed) {
      return pushed;
    }
  }
  return {};
}

std::expected<void, BusError> expand_vector(BusExpansionState& state, const VectorBus& vector,
                                            std::string_view qualifier) {
  std::uint64_t count = 0;
  if (__builtin_add_overflow(static_cast<std::uint64_t>(vector.high - vector.low), 1, &count) ||
      count > std::numeric_limits<std::uint32_t>::max()) {
    return bus_failure(kBusVectorCountOverflowedMessage);
  }
  if (state.members.size() + count > state.member_limit) return bus_failure(kBusMemberCountMessage);

  // Closed form: count * (prefix + suffix) plus the digits of low..high.
  const std::optional<std::uint64_t> digits = decimal_digit_total(vector.low, vector.high);
  std::uint64_t fixed = 0;
  std::uint64_t bytes = 0;
  if (!digits || __builtin_add_overflow(vector.prefix.size(), vector.suffix.size(), &fixed) ||
      __builtin_mul_overflow(fixed, count, &bytes) || __builtin_add_overflow(bytes, *digits, &bytes)) {
    return bus_failure(kBusVectorBytesOverflowedMessage);
  }
  if (!qualifier.empty()) {
    std::uint64_t per_member = 0;
    std::uint64_t qualified = 0;
    if (__builtin_add_overflow(qualifier.size(), 1, &per_member) ||
        __builtin_mul_overflow(per_member, count, &qualified) || __builtin_add_overflow(bytes, qualified, &bytes)) {
      return bus_failure(kBusMemberBytesOverflowedMessage);
    }
  }
  std::uint64_t total = 0;
  if (__builtin_add_overflow(state.member_bytes, bytes, &total)) return bus_failure(kBusMemberBytesOverflowedMessage);
  if (total > state.member_byte_limit) return bus_failure(kBusMemberBytesMessage);
  if (count > state.members.max_size() - state.members.size()) return bus_failure(kBusMemberAllocationMessage);
  state.members.reserve(state.members.size() + count);

  for (std::uint64_t n = vector.low; n <= vector.high; ++n) {
    std::string member;
    if (!qualifier.empty()) {
      member.append(qualifier);
      member.push_back('.');
    }
    member.append(vector.prefix);
    member.append(std::to_string(n));
    member.append(vector.suffix);
    state.members.push_back(std::move(member));
  }
  state.member_bytes = total;
  return {};
}

std::expected<void, BusError> expand_alias(BusExpansionState& state, BusWorkItem& item,
                                           const std::string& alias_name, const std::vector<std::string>& members,
                                           const BusExpansionLimits& limits) {
  if (members.empty()) return {};
  auto depth = deeper(item.depth, limits);
  if (!depth) return std::unexpected(std::move(depth.error()));
  SARVEL_TRY(check_bus_expansion_bytes(state, members, item.qualifier.size(), 1, limits));
  if (state.alias_path.contains(alias_name)) {
    return std::unexpected(BusError{std::string(kBusAliasCyclePrefix) + alias_name, kBusErrorMalformed});
  }
  state.alias_path.insert(alias_name);
  BusWorkItem exit{{}, {}, item.depth, &alias_name};
  if (auto pushed = add_expansion_work(state.stack, state.work_bytes, std::move(exit),
                                       limits.max_bus_expansion_work_items, limits.max_bus_expansion_work_bytes);
      !pushed) {
    return pushed;
  }
  return push_members_reversed(state, members, std::move(item.qualifier), *depth, limits);
}

std::expected<void, BusError> expand_item(BusExpansionState& state, BusWorkItem& item,
                                          const DesignBusAliases& aliases, const BusExpansionLimits& limits) {
  const std::uint64_t item_bytes = item.text.size() + item.qualifier.size();
  state.work_bytes = state.work_bytes >= item_bytes ? state.work_bytes - item_bytes : 0;
  if (item.depth > limits.max_bus_expansion_nesting) return bus_failure(kBusNestingMessage);
  if (item.text.size() > limits.max_bus_expression_bytes) return bus_failure(kBusExpressionBytesMessage);

  if (const auto alias = aliases.find(item.text); alias != aliases.end()) {
    return expand_alias(state, item, alias->first, alias->second, limits);
  }
  if (const std::optional<VectorBus> vector = parse_vector_bus(item.text)) {
    return expand_vector(state, *vector, item.qualifier);
  }
  if (item.text.size() > limits.max_bus_expression_bytes) return bus_failure(kBusExpressionBytesMessage);
  auto group = parse_group_bus(item.text, limits.max_bus_group_members, limits.max_bus_group_member_bytes, true);
  if (!group) return std::unexpected(std::move(group.error()));
  if (!*group) {
    return push_vector_member(state.members, state.member_bytes, item.qualifier, item.text, state.member_limit,
                              state.member_byte_limit);
  }
  auto depth = deeper(item.depth, limits);
  if (!depth) return std::unexpected(std::move(depth.error()));
  auto qualifier_bytes = add_qualifier_bytes(item.qualifier.size(), (*group)->prefix.size());
  if (!qualifier_bytes) return std::unexpected(std::move(qualifier_bytes.error()));
  SARVEL_TRY(check_bus_expansion_bytes(state, (*group)->members, *qualifier_bytes, 0, limits));
  return push_members_reversed(state, (*group)->members, join_bus_member_name(item.qualifier, (*group)->prefix),
                               *depth, limits);
}

}  // namespace

std::expected<void, BusError> add_expansion_work(std::vector<BusWorkItem>& stack, std::uint64_t& work_bytes,
                                                 BusWorkItem item, std::uint64_t item_limit,
                                                 std::uint64_t byte_limit) {
  if (stack.size() >= item_limit) return bus_failure(kBusWorkItemsMessage);
  std::uint64_t total = work_bytes;
  if (item.exit_alias == nullptr) {
    if (__builtin_add_overflow(total, item.text.size(), &total) ||
        __builtin_add_overflow(total, item.qualifier.size(), &total)) {
      return bus_failure(kBusWorkBytesOverflowedMessage);
    }
    if (total > byte_limit) return bus_failure(kBusWorkBytesMessage);
  }
  stack.push_back(std::move(item));
  work_bytes = total;
  return {};
}

std::expected<void, BusError> check_bus_expansion_bytes(const BusExpansionState& state,
                                                        const std::vector<std::string>& members,
                                                        std::uint64_t qualifier_bytes, std::uint64_t extra,
                                                        const BusExpansionLimits& limits) {
  std::uint64_t items = 0;
  if (__builtin_add_overflow(state.stack.size(), members.size(), &items) ||
      __builtin_add_overflow(items, extra, &items) || items > limits.max_bus_expansion_work_items) {
    return bus_failure(kBusWorkItemsMessage);
  }
  std::uint64_t total = state.work_bytes;
  for (const std::string& member : members) {
    if (member.size() > limits.max_bus_expression_bytes) return bus_failure(kBusExpressionBytesMessage);
    if (__builtin_add_overflow(total, member.size(), &total) ||
        __builtin_add_overflow(total, qualifier_bytes, &total)) {
      return bus_failure(kBusWorkBytesOverflowedMessage);
    }
  }
  if (total > limits.max_bus_expansion_work_bytes) return bus_failure(kBusWorkBytesMessage);
  return {};
}

std::expected<std::string, BusError> take_bus_qualifier(std::optional<std::string>& held, std::uint64_t index,
                                                        std::uint64_t count) {
  if (!held) return bus_failure(kBusQualifierMissingMessage);
  if (index + 1 < count) return *held;
  std::string last = std::move(*held);
  held.reset();
  return last;
}

std::expected<std::uint64_t, BusError> add_qualifier_bytes(std::uint64_t qualifier_bytes,
                                                           std::uint64_t prefix_bytes) {
  if (qualifier_bytes == 0) return prefix_bytes;
  if (prefix_bytes == 0) return qualifier_bytes;
  std::uint64_t total = 0;
  if (__builtin_add_overflow(qualifier_bytes, 1, &total) || __builtin_add_overflow(total, prefix_bytes, &total)) {
    return bus_failure(kBusQualifierBytesOverflowedMessage);
  }
  return total;
}

std::string join_bus_member_name(std::string_view qualifier, std::string_view prefix) {
  if (qualifier.empty()) return std::string(prefix);
  if (prefix.empty()) return std::string(qualifier);
  std::string joined;
  joined.reserve(qualifier.size() + 1 + prefix.size());
  joined.append(qualifier);
  joined.push_back('.');
  joined.append(prefix);
  return joined;
}

std::expected<void, BusError> push_vector_member(std::vector<std::string>& members, std::uint64_t& member_bytes,
                                                 std::string_view qualifier, std::string_view text,
                                                 std::uint64_t count_limit, std::uint64_t byte_limit) {
  if (members.size() >= count_limit) return bus_failure(kBusMemberCountMessage);
  std::uint64_t length = text.size();
  if (!qualifier.empty() && __builtin_add_overflow(length, qualifier.size() + 1, &length)) {
    return bus_failure(kBusMemberBytesOverflowedMessage);
  }
  std::uint64_t total = 0;
  if (__builtin_add_overflow(member_bytes, length, &total)) return bus_failure(kBusMemberBytesOverflowedMessage);
  if (total > byte_limit) return bus_failure(kBusMemberBytesMessage);
  members.push_back(join_bus_member_name(qualifier, text));
  member_bytes = total;
  return {};
}

std::expected<void, CoreError> charge_bus_retained_strings(BusContext& context, std::uint64_t bytes) {
  return charge_budget(context.retained_string_bytes, bytes, context.limits.max_bus_retained_string_bytes,
                       context.source_path, kBusRetainedStringOverflowMessage, kBusRetainedStringLimitMessage);
}

std::expected<void, BusError> expand_bus_name(BusExpansionState& state, std::string_view name,
                                              const DesignBusAliases& aliases, const BusExpansionLimits& limits) {
  if (limits.max_bus_expansion_work_items == 0) return bus_failure(kBusWorkItemsMessage);
  if (name.size() > limits.max_bus_expansion_work_bytes) return bus_failure(kBusWorkBytesMessage);
  if (auto pushed = add_expansion_work(state.stack, state.work_bytes, BusWorkItem{std::string(name), {}, 0, nullptr},
                                       limits.max_bus_expansion_work_items, limits.max_bus_expansion_work_bytes);
      !pushed) {
    return pushed;
  }
  while (!state.stack.empty()) {
    BusWorkItem item = std::move(state.stack.back());
    state.stack.pop_back();
    if (item.exit_alias != nullptr) {
      state.alias_path.erase(*item.exit_alias);
      continue;
    }
    SARVEL_TRY(expand_item(state, item, aliases, limits));
  }
  return {};
}

std::expected<void, CoreError> expand_bus_labels(BusContext& context, std::vector<BusSubgraph>& subgraphs) {
  const BusLimits& limits = context.limits;
  for (BusSubgraph& subgraph : subgraphs) {
    auto label = choose_bus_label(subgraph.drivers,
                                  [&](const BusDriver& driver) { return lookup_bus_alias_members(context, driver.name); });
    if (!label) return std::unexpected(std::move(label.error()));
    if (!*label) continue;
    const BusDriver* chosen = &subgraph.drivers[**label];

    SARVEL_TRY(charge_bus_retained_strings(context, chosen->name.size()));
    if (chosen->name.size() > limits.expansion.max_bus_expression_bytes) {
      return limit_failure(context, kBusExpressionBytesMessage);
    }

    BusExpansionState state;
    state.member_limit = std::min(limits.expansion.max_bus_members,
                                  remainder_of(limits.max_bus_member_total, context.member_total));
    state.member_byte_limit = std::min(limits.expansion.max_bus_member_bytes,
                                       remainder_of(limits.max_bus_member_bytes_total, context.member_bytes_total));
    if (auto expanded = expand_bus_name(state, chosen->name, context.aliases, limits.expansion); !expanded) {
      return std::unexpected(core_error_from_bus_error(context.source_path, expanded.error()));
    }

    std::uint64_t bytes = 0;
    for (const std::string& member : state.members) {
      if (__builtin_add_overflow(bytes, member.size(), &bytes)) {
        return limit_failure(context, kBusMemberBytesOverflowMessage);
      }
    }
    std::uint64_t member_total = 0;
    if (__builtin_add_overflow(context.member_total, state.members.size(), &member_total)) {
      return limit_failure(context, kBusMemberCountOverflowMessage);
    }
    std::uint64_t member_bytes_total = 0;
    if (__builtin_add_overflow(context.member_bytes_total, bytes, &member_bytes_total)) {
      return limit_failure(context, kBusMemberBytesOverflowMessage);
    }
    context.member_total = member_total;
    context.member_bytes_total = member_bytes_total;

    subgraph.name = chosen->name;
    subgraph.driver_kind = chosen->kind;
    subgraph.driver_rank = chosen->rank;
    subgraph.members = std::move(state.members);
  }
  return {};
}

}  // namespace sarvel
