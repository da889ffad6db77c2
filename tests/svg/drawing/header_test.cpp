// The document header under the built-in context and its failures.
#include "svg/drawing/header.h"

#include <gtest/gtest.h>

namespace sarvel::svg {
namespace {

// Returns the bytes written on success, or the error text plus how many bytes the sink held when
// the write stopped. The sink is taken by value, so no test case sees another's output or counts.
// Its second argument caps elements and its third caps render work.
std::string header(const ViewBox& box, const SvgContext& context, SvgSink sink = create_svg_sink(1 << 16, 100, 1 << 16)) {
  auto r = write_svg_header(sink, box, context);
  return r ? sink.output : "error: " + r.error().message + " after " + std::to_string(sink.output.size());
}

TEST(Header, BuiltInContext) {
  // The box origin appears only as the negated translate, (1000, -2000) becoming (-1000 2000),
  // while the viewBox itself starts at 0 0. Sizes are in nanometres, so 210000000 prints as 210mm.
  EXPECT_EQ(header({1000, -2000, 210000000, 297000000}, build_default_svg_context()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"210mm\" height=\"297mm\" viewBox=\"0 0 210000000 297000000\">\n"
            "<rect x=\"0\" y=\"0\" width=\"210000000\" height=\"297000000\" fill=\"#FFFFFF\"/>\n"
            "<g transform=\"translate(-1000 2000)\">\n");
  // An empty context has no background, so no rect is written. One nanometre must print as
  // 0.000001mm, without an exponent or rounding to zero.
  EXPECT_EQ(header({0, 0, 1, 1500000}, SvgContext{}),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"0.000001mm\" height=\"1.5mm\" viewBox=\"0 0 1 1500000\">\n"
            "<g transform=\"translate(0 0)\">\n");
  SvgContext translucent;
  translucent.background_color = "#10203080";
  // The alpha byte 0x80 is 128, and 128/255 gives 0.501961; the colour itself keeps just its first
  // six digits.
  EXPECT_NE(header({0, 0, 1, 1}, translucent).find(R"(fill="#102030" fill-opacity="0.501961"/>)"), std::string::npos);
}

TEST(Header, ElementsAndFailures) {
  SvgSink sink = create_svg_sink(1 << 16, 100, 1 << 16);
  ASSERT_TRUE(write_svg_header(sink, {0, 0, 1, 1}, build_default_svg_context()));
  // The three are svg, the background rect and g; without a background the rect drops out and two
  // remain.
  EXPECT_EQ(sink.element_count, 3u);
  SvgSink plain = create_svg_sink(1 << 16, 100, 1 << 16);
  ASSERT_TRUE(write_svg_header(plain, {0, 0, 1, 1}, SvgContext{}));
  EXPECT_EQ(plain.element_count, 2u);

  // The declaration goes in before the first element is counted.
  EXPECT_EQ(header({0, 0, 1, 1}, SvgContext{}, create_svg_sink(1 << 16, 0, 1 << 16)),
            "error: SVG elements exceed the configured limit after 39");
  EXPECT_EQ(header({0, 0, 1, 1}, build_default_svg_context(), create_svg_sink(1 << 16, 2, 1 << 16)).substr(0, 47),
            "error: SVG elements exceed the configured limit");
  EXPECT_EQ(header({0, 0, 1, 1}, SvgContext{}, create_svg_sink(1 << 16, 100, 0)),
            "error: SVG render work exceeds the configured limit after 0");
  // INT64_MIN has no positive counterpart, so negating it fails. With both axes bad, X is reported
  // first.
  EXPECT_EQ(header({INT64_MIN, INT64_MIN, 1, 1}, SvgContext{}).substr(0, 35), "error: viewport X offset overflowed");
  EXPECT_EQ(header({0, INT64_MIN, 1, 1}, SvgContext{}).substr(0, 35), "error: viewport Y offset overflowed");
  // These are the most extreme origins that can still be negated on each side.
  const std::string far = header({INT64_MAX, INT64_MIN + 1, 1, 1}, SvgContext{});
  EXPECT_EQ(far.substr(far.find("<g ")),
            "<g transform=\"translate(-9223372036854775807 9223372036854775807)\">\n");
  SvgContext bad;
  bad.background_color = "white";
  EXPECT_EQ(header({0, 0, 1, 1}, bad).substr(0, 59), "error: SVG context color must be #RRGGBB or #RRGGBBAA, got ");
  // The header leaves its svg and g elements open, and the length of the trailer is pinned here.
  EXPECT_EQ(kSvgTrailer.size(), 12u);
}

}  // namespace
}  // namespace sarvel::svg
