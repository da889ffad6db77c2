#include "core/schematic_connectivity/connectivity_context.h"

#include <limits>

#include "core/budget.h"

namespace sarvel {

ConnectivityContext make_connectivity_context(const SchematicBundle& bundle, const SchematicSource& source,
                                              std::uint64_t occurrence_number, const DesignLimits& limits) {
  return ConnectivityContext{
      .bundle = bundle,
      .source = source,
      .texts = std::make_shared<TextArena>(),
      .long_texts = std::make_shared<LongTextMemo>(),
      .occurrence_number = occurrence_number,
      .subpart_first_id = bundle.settings.subpart_first_id,
      .subpart_id_separator = bundle.settings.subpart_id_separator,
      .limits = limits,
  };
}

std::expected<void, CoreError> charge_connectivity_strings(ConnectivityContext& context, std::uint64_t bytes) {
  return charge_budget(context.retained_string_bytes, bytes, context.limits.max_connectivity_retained_string_bytes,
                       context.source.path, kConnectivityStringBytesOverflowMessage,
                       kConnectivityStringBytesLimitMessage);
}

std::expected<std::uint64_t, CoreError> sum_string_bytes(const ConnectivityContext& context,
                                                         std::initializer_list<std::string_view> texts) {
  std::uint64_t total = 0;
  for (std::string_view text : texts) {
    if (text.size() > std::numeric_limits<std::uint64_t>::max() - total) {
      return std::unexpected(make_core_error(CoreErrorKind::ResourceLimit, context.source.path,
                                             kConnectivityStringBytesOverflowMessage));
    }
    total += text.size();
  }
  return total;
}

}  // namespace sarvel
