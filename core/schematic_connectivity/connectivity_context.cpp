/*
 * Builds the record that one occurrence's stages share and holds the out-of-line side of its
 * string accounting, which the inline charge falls back on when a total does not fit.
 */
#include "core/schematic_connectivity/connectivity_context.h"

#include <limits>

#include "core/budget.h"

namespace sarvel {

ConnectivityContext make_connectivity_context(const SchematicBundle& bundle, const SchematicSource& source,
                                              std::uint64_t occurrence_number, const DesignLimits& limits) {
  // The running totals are not listed, so they start at zero from their member defaults. The
  // bundle and source are held by reference and must outlive the context.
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

// The inline caller stores its sum only when it fits, so the total is still uncharged here and the
// same bytes can be added again.
std::expected<void, CoreError> charge_connectivity_strings_slowly(ConnectivityContext& context, std::uint64_t bytes) {
  return charge_budget(context.retained_string_bytes, bytes, context.limits.max_connectivity_retained_string_bytes,
                       context.source.path, kConnectivityStringBytesOverflowMessage,
                       kConnectivityStringBytesLimitMessage);
}

CoreError string_bytes_overflow(const ConnectivityContext& context) {
  return make_core_error(CoreErrorKind::ResourceLimit, context.source.path, kConnectivityStringBytesOverflowMessage);
}

}  // namespace sarvel
