// The occurrence context: settings copied from the bundle, and the retained
// string total that several stages share.
#include "core/schematic_connectivity/connectivity_context.h"

#include <gtest/gtest.h>

namespace sarvel {
namespace {

// The settings differ from zero, so a field left unset would show. The source is compared by
// address: the context refers to the caller's source, which therefore has to outlive it.
TEST(ConnectivityContext, TakesSettingsFromTheBundleAndStartsAtZero) {
  SchematicBundle bundle;
  bundle.settings.subpart_first_id = 97;
  bundle.settings.subpart_id_separator = 46;
  SchematicSource source;
  source.path = "sub/a.vodur_sch";
  DesignLimits limits;
  limits.max_label_drivers = 7;
  const ConnectivityContext context = make_connectivity_context(bundle, source, 3, limits);
  EXPECT_EQ(&context.source, &source);
  EXPECT_EQ(context.occurrence_number, 3u);
  EXPECT_EQ(context.subpart_first_id, 97u);
  EXPECT_EQ(context.subpart_id_separator, 46u);
  EXPECT_EQ(context.limits, limits);
  // One sum checks four counters: a new context must carry no charge over from another occurrence.
  EXPECT_EQ(context.retained_string_bytes + context.expanded_pins + context.expanded_pin_bytes +
                context.wire_query_work,
            0u);
}

// The charges of 4 and 6 add up to the limit of 10 exactly; 1 more would make 11.
TEST(ConnectivityContext, RetainedStringsMayReachTheLimitButNotPassIt) {
  SchematicBundle bundle;
  SchematicSource source;
  source.path = "a.vodur_sch";
  DesignLimits limits;
  limits.max_connectivity_retained_string_bytes = 10;
  ConnectivityContext context = make_connectivity_context(bundle, source, 1, limits);
  ASSERT_TRUE(charge_connectivity_strings(context, 4));
  ASSERT_TRUE(charge_connectivity_strings(context, 6));
  auto over = charge_connectivity_strings(context, 1);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "connectivity retained string bytes exceed their limit");
  EXPECT_EQ(over.error().source_path, "a.vodur_sch");

  // No 64-bit total can pass this limit, so the overflow check alone can refuse. Adding 2 to
  // UINT64_MAX - 1 would wrap round to 0, which a plain comparison with the limit would accept.
  context.retained_string_bytes = UINT64_MAX - 1;
  context.limits.max_connectivity_retained_string_bytes = UINT64_MAX;
  auto overflow = charge_connectivity_strings(context, 2);
  ASSERT_FALSE(overflow);
  EXPECT_EQ(overflow.error().message, "connectivity retained string bytes overflow");
  EXPECT_EQ(overflow.error().kind, CoreErrorKind::ResourceLimit);
}

}  // namespace
}  // namespace sarvel
