/*
 * Turns the bus label chosen for each subgraph into its flat list of members. The walk is
 * iterative: a name goes onto a work stack, and each popped item is replaced by the members of its
 * alias or group, or becomes finished members when it is a vector or a plain name. Depth, stack
 * size, pending bytes and output are checked against limits before they grow. An alias met again
 * under the same qualifier is replayed from the member steps recorded the first time. Totals in
 * the shared context carry over from label to label, so later labels get only what earlier ones
 * left.
 */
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

// Clamps at 0, since a plain subtraction would wrap to a huge allowance once `used` passes
// `limit`.
std::uint64_t remainder_of(std::uint64_t limit, std::uint64_t used) { return used >= limit ? 0 : limit - used; }

// Takes the maximum field by field, so a caller that has nothing to say about a field passes 0 and
// leaves it unchanged.
void reach_at_least(BusExpansionReach& reach, const BusExpansionReach& at) {
  reach.depth = std::max(reach.depth, at.depth);
  reach.stack = std::max(reach.stack, at.stack);
  reach.work = std::max(reach.work, at.work);
}

// What the innermost open alias's expansion has reached.
void note_reach(BusExpansionState& state, const BusExpansionReach& at) {
  // Only the innermost alias is raised here. An outer one learns of it when close_alias passes the
  // inner reach on.
  if (!state.open.empty()) reach_at_least(state.open.back().reach, at);
}

// Depth test before an alias or a group adds one level.
std::expected<std::uint64_t, BusError> deeper(BusExpansionState& state, std::uint64_t depth,
                                              const BusExpansionLimits& limits) {
  if (depth >= limits.max_bus_expansion_nesting) return bus_failure(kBusNestingMessage);
  std::uint64_t next = 0;
  if (__builtin_add_overflow(depth, 1, &next)) return bus_failure(kBusNestingOverflowedMessage);
  // Notes the depth that was tested, not the next one, so that repeat_alias_run can apply the same
  // `>=` test to a shifted depth.
  note_reach(state, {depth, 0, 0});
  return next;
}

// The exit marker of the innermost open alias: its run is kept for the
// next use alike.
void close_alias(BusExpansionState& state) {
  // Copied because pop_back destroys the entry, and the final note_reach must already see the
  // enclosing alias as innermost.
  const BusOpenAlias done = state.open.back();
  state.open.pop_back();
  // The reach is stored as a distance from the start, so it can be added to another start later.
  // With a start depth of 2 and a deepest test at 3, the distance is 1; a repeat at depth 5 then
  // reaches 6. The reach begins equal to the start and only rises, so the subtractions cannot
  // wrap. An entry already there for this alias and qualifier is kept.
  state.runs.try_emplace({done.alias, done.qualifier},
                         BusAliasRun{{done.reach.depth - done.start.depth, done.reach.stack - done.start.stack,
                                      done.reach.work - done.start.work},
                                     done.first_push, state.pushes.size()});
  note_reach(state, done.reach);
}

// Must give the same sum that push_members_reversed charged for the item, because expand_item
// takes it off again at the pop. The joining dot is not counted here, though it is in the bytes of
// finished members.
std::uint64_t item_bytes(const BusMemberTable& table, const BusWorkItem& item) {
  return table.text(item.text).size() + table.qualifier_bytes(item.qualifier);
}

// Pushes `texts` from the last to the first, so that they pop in reading order.
std::expected<void, BusError> push_members_reversed(BusExpansionState& state, const BusMemberTable& table,
                                                    const BusMemberTexts& texts, std::uint32_t qualifier,
                                                    std::uint64_t depth, const BusExpansionLimits& limits) {
  const std::uint64_t qualifier_bytes = table.qualifier_bytes(qualifier);
  // With members A, B, C the pushes are C, B, A, so A is popped first and is fully expanded before
  // B is looked at.
  for (std::size_t i = texts.texts.size(); i-- > 0;) {
    const std::uint32_t text = texts.texts[i];
    SARVEL_TRY(add_expansion_work(state.stack, state.work_bytes, BusWorkItem{text, qualifier, depth, kNoBusId},
                                  table.text(text).size() + qualifier_bytes, limits.max_bus_expansion_work_items,
                                  limits.max_bus_expansion_work_bytes));
    // The stack and the pending bytes are noted after each push, since their peak is what a later
    // repeat has to fit under the limits.
    note_reach(state, {0, state.stack.size(), state.work_bytes});
  }
  return {};
}

std::expected<void, BusError> expand_vector(BusExpansionState& state, BusMemberTable& table,
                                            std::uint32_t qualifier, std::uint32_t text) {
  // The text must be a vector, as the result is dereferenced unchecked. expand_item tests this
  // first, and a replayed step was recorded as a vector.
  const BusVectorParts& vector = *table.vector_of(text);
  std::uint64_t count = 0;
  // Both ends are included, so 8..11 counts 4. The cap at 32 bits also keeps the sum with the
  // current member count from wrapping below.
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
  const std::uint64_t qualifier_bytes = table.qualifier_bytes(qualifier);
  // A qualifier costs its own bytes and a dot for each member: 3 bytes over 4 members add 4*4 =
  // 16. An empty qualifier gets no dot and so adds nothing.
  if (qualifier_bytes != 0) {
    std::uint64_t per_member = 0;
    std::uint64_t qualified = 0;
    if (__builtin_add_overflow(qualifier_bytes, 1, &per_member) ||
        __builtin_mul_overflow(per_member, count, &qualified) || __builtin_add_overflow(bytes, qualified, &bytes)) {
      return bus_failure(kBusMemberBytesOverflowedMessage);
    }
  }
  std::uint64_t total = 0;
  if (__builtin_add_overflow(state.member_bytes, bytes, &total)) return bus_failure(kBusMemberBytesOverflowedMessage);
  if (total > state.member_byte_limit) return bus_failure(kBusMemberBytesMessage);
  // Tested before reserve, which throws when asked for more than max_size. All limit checks come
  // before the first push, so a vector that fails them leaves the member list and its byte count
  // untouched.
  if (count > state.members.max_size() - state.members.size()) return bus_failure(kBusMemberAllocationMessage);
  state.members.reserve(state.members.size() + count);

  // Each member is the vector and its number; its text is made when asked for.
  for (std::uint64_t n = vector.low; n <= vector.high; ++n) {
    state.members.push_back(BusMember{qualifier, text, static_cast<std::uint32_t>(n), 0});
  }
  state.member_bytes = total;
  // One step stands for the whole vector; a replay calls this function again, which applies the
  // member limits afresh.
  state.pushes.push_back(BusMemberPush{qualifier, text, true});
  return {};
}

// Makes again the member steps of an earlier expansion of `alias` under
// `qualifier`, when what it reached, added to the start it would have now,
// stays within every limit: the walk would then fail nowhere but where a
// member step fails (a cycle could not form either, as that expansion met
// none). Whether it did; its reach is counted as if it had run.
std::expected<bool, BusError> repeat_alias_run(BusExpansionState& state, BusMemberTable& table,
                                               std::uint32_t alias, std::uint32_t qualifier, std::uint64_t depth,
                                               const BusExpansionLimits& limits) {
  const auto known = state.runs.find({alias, qualifier});
  if (known == state.runs.end()) return false;
  // Depth is not part of the key: the members depend on the alias and the qualifier, while the
  // depth matters only for the limit tests below.
  const BusAliasRun run = known->second;
  BusExpansionReach at;
  // A repeat that would pass a limit is refused here without an error. The caller then walks the
  // alias in full, and that walk reports the failure at the point where it occurs.
  if (__builtin_add_overflow(depth, run.beyond.depth, &at.depth) ||
      __builtin_add_overflow(state.stack.size(), run.beyond.stack, &at.stack) ||
      __builtin_add_overflow(state.work_bytes, run.beyond.work, &at.work) || at.depth >= limits.max_bus_expansion_nesting ||
      at.stack > limits.max_bus_expansion_work_items || at.work > limits.max_bus_expansion_work_bytes) {
    return false;
  }
  for (std::uint64_t p = run.first_push; p < run.end_push; ++p) {
    // Taken by value, because the replayed step appends to `pushes` and may move its storage. The
    // end of the range was fixed when the alias closed, so the loop does not chase its own
    // additions; those additions fall into the range of any enclosing alias still open.
    const BusMemberPush push = state.pushes[p];
    if (push.vector) {
      SARVEL_TRY(expand_vector(state, table, push.qualifier, push.text));
    } else {
      SARVEL_TRY(push_vector_member(state, table, push.qualifier, push.text));
    }
  }
  note_reach(state, at);
  return true;
}

std::expected<void, BusError> expand_alias(BusExpansionState& state, BusMemberTable& table, const BusWorkItem& item,
                                           std::uint32_t alias, const BusExpansionLimits& limits) {
  const BusMemberTexts& members = table.alias_members(alias);
  // An empty alias yields no members and returns before the depth, work and cycle tests.
  if (members.texts.empty()) return {};
  auto depth = deeper(state, item.depth, limits);
  if (!depth) return std::unexpected(std::move(depth.error()));
  const std::uint64_t qualifier_bytes = table.qualifier_bytes(item.qualifier);
  // The extra item is the exit marker pushed below along with the members.
  SARVEL_TRY(check_bus_expansion_bytes(state, table, members, qualifier_bytes, 1, limits));
  // An alias found on its own path would expand without end. The limit checks above come first, so
  // when both apply the limit error is the one reported.
  if (table.on_alias_path(alias, state.alias_path)) {
    return std::unexpected(
        BusError{std::string(kBusAliasCyclePrefix) + std::string(table.text(item.text)), kBusErrorMalformed});
  }
  auto repeated = repeat_alias_run(state, table, alias, item.qualifier, item.depth, limits);
  if (!repeated) return std::unexpected(std::move(repeated.error()));
  if (*repeated) return {};
  // Measured after the alias's own item was popped and its bytes released, the same moment at
  // which repeat_alias_run measures, so the stored distances carry over.
  const BusExpansionReach start{item.depth, state.stack.size(), state.work_bytes};
  state.open.push_back(BusOpenAlias{alias, item.qualifier, start, state.pushes.size(), start});
  table.enter_alias(alias, state.alias_path);
  // The exit marker goes below the members and is popped only when all they led to is done, which
  // is when the alias leaves the path. It carries no bytes.
  SARVEL_TRY(add_expansion_work(state.stack, state.work_bytes, BusWorkItem{item.text, 0, item.depth, alias}, 0,
                                limits.max_bus_expansion_work_items, limits.max_bus_expansion_work_bytes));
  note_reach(state, {0, state.stack.size(), state.work_bytes});
  // Members inherit the qualifier unchanged, as an alias adds no name part of its own, and lie one
  // level deeper.
  return push_members_reversed(state, table, members, item.qualifier, *depth, limits);
}

std::expected<void, BusError> expand_item(BusExpansionState& state, BusMemberTable& table, const BusWorkItem& item,
                                          const BusExpansionLimits& limits) {
  const std::uint64_t bytes = item_bytes(table, item);
  // Releases what was charged at the push, so `work_bytes` covers only items still waiting.
  state.work_bytes = state.work_bytes >= bytes ? state.work_bytes - bytes : 0;
  if (item.depth > limits.max_bus_expansion_nesting) return bus_failure(kBusNestingMessage);
  if (table.text(item.text).size() > limits.max_bus_expression_bytes) return bus_failure(kBusExpressionBytesMessage);

  // The order decides the meaning: a text that names an alias is expanded as one before it is
  // tried as a vector or a group, and what is none of these becomes a single plain member.
  if (const std::uint32_t alias = table.alias_of(item.text); alias != kNoBusId) {
    return expand_alias(state, table, item, alias, limits);
  }
  if (table.vector_of(item.text) != nullptr) return expand_vector(state, table, item.qualifier, item.text);
  auto group = table.group_of(item.text, limits.max_bus_group_members, limits.max_bus_group_member_bytes);
  if (!group) return std::unexpected(std::move(group.error()));
  if (*group == nullptr) return push_vector_member(state, table, item.qualifier, item.text);
  auto depth = deeper(state, item.depth, limits);
  if (!depth) return std::unexpected(std::move(depth.error()));
  const BusGroupParts& parts = **group;
  // The joined length is computed and checked before the qualifier is created, so a group that
  // breaks a limit adds none to the table.
  auto qualifier_bytes = add_qualifier_bytes(table.qualifier_bytes(item.qualifier), table.text(parts.prefix).size());
  if (!qualifier_bytes) return std::unexpected(std::move(qualifier_bytes.error()));
  // No extra item here: a group does not enter the alias path and needs no exit marker.
  SARVEL_TRY(check_bus_expansion_bytes(state, table, parts.members, *qualifier_bytes, 0, limits));
  // Joining a qualifier adds no group, so `parts` stays where it is.
  const std::uint32_t qualifier = table.join_qualifier(item.qualifier, parts.prefix);
  return push_members_reversed(state, table, parts.members, qualifier, *depth, limits);
}

}  // namespace

std::expected<void, BusError> add_expansion_work(std::vector<BusWorkItem>& stack, std::uint64_t& work_bytes,
                                                 BusWorkItem item, std::uint64_t item_bytes, std::uint64_t item_limit,
                                                 std::uint64_t byte_limit) {
  if (stack.size() >= item_limit) return bus_failure(kBusWorkItemsMessage);
  std::uint64_t total = work_bytes;
  // Exit markers count as items but skip the byte test. The stack and the byte count change only
  // after every check has passed.
  if (item.exit_alias == kNoBusId) {
    if (__builtin_add_overflow(total, item_bytes, &total)) return bus_failure(kBusWorkBytesOverflowedMessage);
    if (total > byte_limit) return bus_failure(kBusWorkBytesMessage);
  }
  stack.push_back(item);
  work_bytes = total;
  return {};
}

std::expected<void, BusError> check_bus_expansion_bytes(const BusExpansionState& state, BusMemberTable& table,
                                                        const BusMemberTexts& members, std::uint64_t qualifier_bytes,
                                                        std::uint64_t extra, const BusExpansionLimits& limits) {
  const std::uint64_t count = members.texts.size();
  std::uint64_t items = 0;
  if (__builtin_add_overflow(state.stack.size(), count, &items) || __builtin_add_overflow(items, extra, &items) ||
      items > limits.max_bus_expansion_work_items) {
    return bus_failure(kBusWorkItemsMessage);
  }
  // The batch's sums were made once. When the whole total fits 64 bits no
  // partial sum overflows, and the walk over the members would answer from
  // them alone: an over-long member first, else the total.
  const unsigned __int128 whole = static_cast<unsigned __int128>(state.work_bytes) + members.bytes +
                                  static_cast<unsigned __int128>(count) * qualifier_bytes;
  if (whole <= std::numeric_limits<std::uint64_t>::max()) {
    if (members.longest > limits.max_bus_expression_bytes) return bus_failure(kBusExpressionBytesMessage);
    if (static_cast<std::uint64_t>(whole) > limits.max_bus_expansion_work_bytes) {
      return bus_failure(kBusWorkBytesMessage);
    }
    return {};
  }
  // Reached only when the total does not fit 64 bits. The walk settles which error comes first, an
  // over-long member or the overflow.
  std::uint64_t total = state.work_bytes;
  for (const std::uint32_t text : members.texts) {
    const std::uint64_t bytes = table.text(text).size();
    if (bytes > limits.max_bus_expression_bytes) return bus_failure(kBusExpressionBytesMessage);
    if (__builtin_add_overflow(total, bytes, &total) || __builtin_add_overflow(total, qualifier_bytes, &total)) {
      return bus_failure(kBusWorkBytesOverflowedMessage);
    }
  }
  return bus_failure(kBusWorkBytesMessage);
}

// Length of what join_bus_member_name builds, and the two must agree: 1 and 3 bytes give 1+1+3 =
// 5, while an empty side drops the dot as well.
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


// Adds one member without a number of its own. The step is recorded only after the limits hold, so
// a replay repeats only steps that succeeded.
std::expected<void, BusError> push_vector_member(BusExpansionState& state, const BusMemberTable& table,
                                                 std::uint32_t qualifier, std::uint32_t text) {
  if (state.members.size() >= state.member_limit) return bus_failure(kBusMemberCountMessage);
  std::uint64_t length = table.text(text).size();
  const std::uint64_t qualifier_bytes = table.qualifier_bytes(qualifier);
  if (qualifier_bytes != 0 && __builtin_add_overflow(length, qualifier_bytes + 1, &length)) {
    return bus_failure(kBusMemberBytesOverflowedMessage);
  }
  std::uint64_t total = 0;
  if (__builtin_add_overflow(state.member_bytes, length, &total)) return bus_failure(kBusMemberBytesOverflowedMessage);
  if (total > state.member_byte_limit) return bus_failure(kBusMemberBytesMessage);
  state.members.push_back(BusMember{qualifier, text, kPlainBusMember, 0});
  state.member_bytes = total;
  state.pushes.push_back(BusMemberPush{qualifier, text, false});
  return {};
}

std::expected<void, CoreError> charge_bus_retained_strings(BusContext& context, std::uint64_t bytes) {
  return charge_budget(context.retained_string_bytes, bytes, context.limits.max_bus_retained_string_bytes,
                       context.source_path, kBusRetainedStringOverflowMessage, kBusRetainedStringLimitMessage);
}


std::expected<void, BusError> expand_bus_name(BusExpansionState& state, std::string_view name, BusMemberTable& table,
                                              const BusExpansionLimits& limits) {
  if (limits.max_bus_expansion_work_items == 0) return bus_failure(kBusWorkItemsMessage);
  if (name.size() > limits.max_bus_expansion_work_bytes) return bus_failure(kBusWorkBytesMessage);
  // The table outlives a single expansion, so each one asks about and marks its alias path under
  // its own serial. An expansion that fails returns without leaving the aliases still open.
  state.alias_path = table.next_expansion_serial();
  SARVEL_TRY(add_expansion_work(state.stack, state.work_bytes, BusWorkItem{table.expression(name), 0, 0, kNoBusId},
                                name.size(), limits.max_bus_expansion_work_items, limits.max_bus_expansion_work_bytes));
  while (!state.stack.empty()) {
    // Copied before the pop, as expanding the item pushes onto the same stack.
    const BusWorkItem item = state.stack.back();
    state.stack.pop_back();
    // Aliases nest, so the marker popped belongs to the innermost open alias, the one close_alias
    // records.
    if (item.exit_alias != kNoBusId) {
      table.leave_alias(item.exit_alias);
      close_alias(state);
      continue;
    }
    SARVEL_TRY(expand_item(state, table, item, limits));
  }
  return {};
}

// Subgraphs are filled in place, one after another. When one fails, those before it keep their
// results and the context keeps what they were charged.
std::expected<void, CoreError> expand_bus_labels(BusContext& context, std::vector<BusSubgraph>& subgraphs) {
  const BusLimits& limits = context.limits;
  BusMemberTable& table = context.members;
  for (BusSubgraph& subgraph : subgraphs) {
    auto label = choose_bus_label(subgraph.drivers,
                                  [&](const BusDriver& driver) { return lookup_bus_alias_members(context, driver.name); });
    if (!label) return std::unexpected(std::move(label.error()));
    // Without a usable label the subgraph stays as it is and nothing is charged.
    if (!*label) continue;
    const BusDriver* chosen = &subgraph.drivers[**label];

    SARVEL_TRY(charge_bus_retained_strings(context, chosen->name.size()));
    if (chosen->name.size() > limits.expansion.max_bus_expression_bytes) {
      return limit_failure(context, kBusExpressionBytesMessage);
    }

    // A fresh state for each label. Recorded runs are index ranges into this state's `pushes` and
    // would mean nothing in another.
    BusExpansionState state;
    // The tighter of the limit per label and what is left overall: with 64 per label, 1000 in
    // total and 990 used, this label may have 10.
    state.member_limit = std::min(limits.expansion.max_bus_members,
                                  remainder_of(limits.max_bus_member_total, context.member_total));
    state.member_byte_limit = std::min(limits.expansion.max_bus_member_bytes,
                                       remainder_of(limits.max_bus_member_bytes_total, context.member_bytes_total));
    if (auto expanded = expand_bus_name(state, chosen->name, table, limits.expansion); !expanded) {
      return std::unexpected(core_error_from_bus_error(context.source_path, expanded.error()));
    }

    std::uint64_t bytes = 0;
    for (const BusMember& member : state.members) {
      if (__builtin_add_overflow(bytes, table.member_bytes(member), &bytes)) {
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
    // Both totals are stored only once both sums have succeeded, so a failure cannot advance one
    // without the other.
    context.member_total = member_total;
    context.member_bytes_total = member_bytes_total;

    // Names are resolved only after the members have passed the limits, and before the list is
    // moved into the subgraph.
    for (BusMember& member : state.members) member.name = table.name_of(member);
    subgraph.name = chosen->name;
    subgraph.driver_kind = chosen->kind;
    subgraph.driver_rank = chosen->rank;
    subgraph.members = std::move(state.members);
  }
  return {};
}

}  // namespace sarvel
