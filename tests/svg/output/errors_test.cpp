// The shared constructors and the debug text.
#include "svg/output/errors.h"

#include <gtest/gtest.h>

namespace sarvel::svg {
namespace {

// Checks the helpers that build SVG errors: counter addition that reports overflow, the test for
// negative fields, the fixed messages and the debug text. Errors are compared whole, so a change
// of kind or of wording fails.
TEST(SvgErrors, CountersAndFields) {
  auto sum = checked_add_counter(UINT64_MAX, 1, "render work");
  ASSERT_FALSE(sum);
  EXPECT_EQ(sum.error(), (SvgError{SvgErrorKind::ArithmeticOverflow, "render work overflowed"}));
  EXPECT_EQ(checked_add_counter(0, 0, "x").value(), 0u);
  // The largest sum that still fits; one more, as in the first check, is refused instead of
  // wrapping to 0.
  EXPECT_EQ(checked_add_counter(UINT64_MAX - 1, 1, "x").value(), UINT64_MAX);

  auto negative = require_nonnegative_field(-1, "size_y_nm");
  ASSERT_FALSE(negative);
  EXPECT_EQ(negative.error(), (SvgError{SvgErrorKind::InvalidDocument, "field size_y_nm must be nonnegative"}));
  EXPECT_EQ(require_nonnegative_field(0, "x").value(), 0u);
  // The upper end of the signed input keeps its value when it becomes unsigned.
  EXPECT_EQ(require_nonnegative_field(INT64_MAX, "x").value(), static_cast<std::uint64_t>(INT64_MAX));
}

TEST(SvgErrors, FixedMessagesAndDebugText) {
  EXPECT_EQ(make_fixed_svg_error(FixedSvgError::DashLengthOverflowed),
            (SvgError{SvgErrorKind::ArithmeticOverflow, "SVG dash length overflowed"}));
  EXPECT_EQ(make_fixed_svg_error(FixedSvgError::OvalPadWithoutCenterline),
            (SvgError{SvgErrorKind::InvalidDocument, "non-circular oval pad has no centerline"}));
  // The kind does not follow from the wording: this overflow is an InvalidContext, while the dash
  // overflow above is an ArithmeticOverflow.
  EXPECT_EQ(make_fixed_svg_error(FixedSvgError::ContextEntryCountOverflowed),
            (SvgError{SvgErrorKind::InvalidContext, "SVG context entry count overflowed"}));
  EXPECT_EQ(make_fixed_svg_error(FixedSvgError::ViewportYOffsetOverflowed).message, "viewport Y offset overflowed");
  EXPECT_EQ(unbalanced_block_error(kUnclosedRecordBlock),
            (SvgError{SvgErrorKind::UnbalancedBlock, "plot record contains an unclosed block"}));
  // The constructor is given just the name of the counter and adds the rest of the sentence.
  EXPECT_EQ(svg_error_debug_text(limit_exceeded_error("text bytes")),
            "SvgError { kind: ResourceLimit, message: \"text bytes exceeds the configured limit\" }");
  EXPECT_EQ(svg_error_kind_name(SvgErrorKind::Other), "Other");
  EXPECT_EQ(svg_error_kind_name(SvgErrorKind::InvalidContext), "InvalidContext");
}

}  // namespace
}  // namespace sarvel::svg
