// What one hierarchy occurrence's connectivity stages read and charge: its
// bundle and definition, the project's subpart settings, the limits and the
// occurrence's running totals.
#pragma once

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "core/core_error.h"
#include "core/long_text_memo.h"
#include "core/schematic_bundle/schematic_bundle.h"
#include "core/schematic_source/schematic_source.h"
#include "core/stage_limits.h"
#include "core/text_arena.h"

namespace sarvel {

inline constexpr std::string_view kConnectivityStringBytesOverflowMessage =
    "connectivity retained string bytes overflow";
inline constexpr std::string_view kConnectivityStringBytesLimitMessage =
    "connectivity retained string bytes exceed their limit";

// The stages read the limits from `max_bus_expression_bytes` to
// `max_jumper_union_work` only; the whole record is carried so there is one
// limits record, not a second one cut from it.
struct ConnectivityContext {
  const SchematicBundle& bundle;
  const SchematicSource& source;  // its path goes into every error
  // Where the texts the stages make are kept: the design's, which outlive
  // the occurrence's records; a context of its own otherwise.
  std::shared_ptr<TextArena> texts;
  // What is done once for long texts of the design: its labels', pins' and those above.
  std::shared_ptr<LongTextMemo> long_texts;
  std::uint64_t occurrence_number = 0;  // 1-based
  std::uint32_t subpart_first_id = 0;
  std::uint32_t subpart_id_separator = 0;
  DesignLimits limits;
  std::uint64_t retained_string_bytes = 0;  // against max_connectivity_retained_string_bytes
  std::uint64_t expanded_pins = 0;          // against max_expanded_pins
  std::uint64_t expanded_pin_bytes = 0;     // against max_expanded_pin_bytes
  std::uint64_t wire_query_work = 0;        // against max_wire_query_work
};

ConnectivityContext make_connectivity_context(const SchematicBundle& bundle, const SchematicSource& source,
                                              std::uint64_t occurrence_number, const DesignLimits& limits);

// Adds `bytes` to the occurrence's retained string total: an overflow fails,
// and so does a total above max_connectivity_retained_string_bytes. A total
// equal to the limit passes.
std::expected<void, CoreError> charge_connectivity_strings_slowly(ConnectivityContext& context, std::uint64_t bytes);
// Inline for a charge within the limit: the pin stage charges every record.
inline std::expected<void, CoreError> charge_connectivity_strings(ConnectivityContext& context, std::uint64_t bytes) {
  std::uint64_t sum = 0;
  if (!__builtin_add_overflow(context.retained_string_bytes, bytes, &sum) &&
      sum <= context.limits.max_connectivity_retained_string_bytes) {
    context.retained_string_bytes = sum;
    return {};
  }
  return charge_connectivity_strings_slowly(context, bytes);
}

// The overflow of a sum of byte lengths.
CoreError string_bytes_overflow(const ConnectivityContext& context);

// Sum of byte lengths with the retained-string overflow check. Inline: the
// pin stage sums the texts of every record.
inline std::expected<std::uint64_t, CoreError> sum_string_bytes(const ConnectivityContext& context,
                                                                std::initializer_list<std::string_view> texts) {
  std::uint64_t total = 0;
  for (std::string_view text : texts) {
    if (__builtin_add_overflow(total, text.size(), &total)) return std::unexpected(string_bytes_overflow(context));
  }
  return total;
}

}  // namespace sarvel
