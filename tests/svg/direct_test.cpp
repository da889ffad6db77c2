// The entry's limit parsing and clamping.
#include "svg/direct.h"

#include <gtest/gtest.h>

namespace sarvel::svg {
namespace {

TEST(RenderEntry, ParseLimitValue) {
  struct Case {
    const char* text;
    std::uint64_t cap;
    const char* want;  // the value, or the message
  };
  // The cap clamps and does not reject: 11 under a cap of 10 parses and comes out as 10. Errors
  // are for the spelling or for a number past 64 bits, so 18446744073709551616 fails even with the
  // cap at UINT64_MAX. One leading plus and leading zeros are accepted.
  const Case cases[] = {
      {"0", 10, "0"},
      {"+5", 10, "5"},
      {"007", 10, "7"},
      {"10", 10, "10"},
      {"11", 10, "10"},
      {"999999999999", 536870912, "536870912"},
      {"18446744073709551615", UINT64_MAX, "18446744073709551615"},
      {"18446744073709551616", UINT64_MAX, "max_x is not a canonical uint64"},
      {"", 10, "max_x is not a canonical uint64"},
      {"+", 10, "max_x is not a canonical uint64"},
      {"-", 10, "max_x is not a canonical uint64"},
      {"-1", 10, "max_x is not a canonical uint64"},
      {"++1", 10, "max_x is not a canonical uint64"},
      {" 1", 10, "max_x is not a canonical uint64"},
      {"1 ", 10, "max_x is not a canonical uint64"},
      {"1e3", 10, "max_x is not a canonical uint64"},
  };
  for (const Case& c : cases) {
    auto r = parse_limit_value(c.text, c.cap, "max_x");
    // Value and message go into one string, so a single table column can hold either, and a row
    // that parses where an error is due shows as a number against a message.
    const std::string got = r ? std::to_string(*r) : r.error().message;
    EXPECT_EQ(got, c.want) << '"' << c.text << '"';
    if (!r) {
      EXPECT_EQ(r.error().kind, SvgErrorKind::Other);
    }
  }
}

// The text limits carry distinct values, so a builder that mixed up two of them would fail the
// test below. Both 4294967295 entries and max_svg_bytes lie above their caps.
NativeSvgRenderLimits request_limits() {
  NativeSvgRenderLimits l;
  l.max_block_depth = 4294967295u;
  l.max_image_encoded_bytes = "1";
  l.max_operations = 4294967295u;
  l.max_points = "2";
  l.max_records = 0;
  l.max_render_work = "3";
  l.max_result_bytes = "10";
  l.max_svg_bytes = "999999999999";
  l.max_svg_elements = "4";
  l.max_text_bytes = "5";
  return l;
}

TEST(RenderEntry, LimitsAreClampedToTheirCaps) {
  auto parsed = build_effective_render_limits(request_limits());
  ASSERT_TRUE(parsed);
  const EffectiveRenderLimits& l = parsed->limits;
  EXPECT_EQ(l.max_records, 0u);
  EXPECT_EQ(l.max_operations, 4000000u);
  EXPECT_EQ(l.max_points, 2u);
  EXPECT_EQ(l.max_text_bytes, 5u);
  EXPECT_EQ(l.max_image_encoded_bytes, 1u);
  EXPECT_EQ(l.max_block_depth, 4096u);
  EXPECT_EQ(l.max_svg_elements, 4u);
  EXPECT_EQ(l.max_render_work, 3u);
  EXPECT_EQ(l.max_svg_bytes, 536870912u);
  // The requested 10 does not lower this field; it is handed back apart, as
  // request_max_result_bytes.
  EXPECT_EQ(l.max_result_bytes, 805306368u);
  // request_limits sets no bounds limit. The field follows the effective render work: 3 here,
  // 64000000 once that is clamped below.
  EXPECT_EQ(l.max_bounds_work, 3u);
  EXPECT_EQ(parsed->request_max_result_bytes, 10u);

  // UINT64_MAX still parses, so these fields must come out at their caps rather than as errors.
  NativeSvgRenderLimits huge = request_limits();
  for (std::string* t : {&huge.max_points, &huge.max_text_bytes, &huge.max_image_encoded_bytes, &huge.max_svg_elements,
                         &huge.max_render_work, &huge.max_svg_bytes, &huge.max_result_bytes})
    *t = "18446744073709551615";
  auto capped = build_effective_render_limits(huge);
  ASSERT_TRUE(capped);
  EXPECT_EQ(capped->limits.max_points, 16000000u);
  EXPECT_EQ(capped->limits.max_text_bytes, 268435456u);
  EXPECT_EQ(capped->limits.max_image_encoded_bytes, 268435456u);
  EXPECT_EQ(capped->limits.max_svg_elements, 8000000u);
  EXPECT_EQ(capped->limits.max_render_work, 64000000u);
  EXPECT_EQ(capped->limits.max_bounds_work, 64000000u);
  EXPECT_EQ(capped->request_max_result_bytes, 805306368u);
}

// The first bad field in reading order is the one reported. Each step spoils a field read earlier
// than those already bad: max_svg_bytes before max_result_bytes, then max_text_bytes, then
// max_points.
TEST(RenderEntry, TextLimitsAreParsedInTheirOrder) {
  NativeSvgRenderLimits l = request_limits();
  l.max_result_bytes = "x";
  l.max_svg_bytes = "x";
  EXPECT_EQ(build_effective_render_limits(l).error().message, "max_svg_bytes is not a canonical uint64");
  l.max_text_bytes = "";
  EXPECT_EQ(build_effective_render_limits(l).error().message, "max_text_bytes is not a canonical uint64");
  l.max_points = "-1";
  EXPECT_EQ(build_effective_render_limits(l).error().message, "max_points is not a canonical uint64");
}

}  // namespace
}  // namespace sarvel::svg
