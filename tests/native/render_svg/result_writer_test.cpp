// The render-svg result object, written from a hand-built renderer output.
#include <gtest/gtest.h>

#include "native/render_svg_handler.h"

namespace sarvel {
namespace {

SvgRenderOutput sample_output() {
  SvgRenderOutput out;
  out.document_id = "sym \"1\"\xC3\xA9";
  out.svg = "<svg id=\"a\">\n\t</svg>\n";
  out.source_kind = "SYM";
  out.max_result_bytes = 805306368;
  return out;
}

// Written out by hand: the SVG's quotation marks, line feeds and tab escaped,
// its length and digest those of the raw 21 bytes.
const std::string kSampleResult =
    R"({"document_id":"sym \"1\")" "\xC3\xA9" R"(","engine_version":"2026.9.1","profile":"plotter-base-a0",)"
    R"("source_kind":"SYM","svg_bytes":"21",)"
    R"("svg_sha256":"4e1855adeb5fedd3db47c3fd165aebaed0c216d73a7c5802f8978e1c2d83cbd5",)"
    R"("svg_utf8":"<svg id=\"a\">\n\t</svg>\n","type":"sarvel.native.svg.result","version":"a0"})";

TEST(SvgResult, NineMembersInKeyOrderWithTheSvgEscaped) {
  auto r = write_svg_result(sample_output());
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(*r, kSampleResult);
}

TEST(SvgResult, EveryKnownSourceKindIsWrittenBack) {
  for (const char* code : {"MOD", "SYM", "PCB", "SCH"}) {
    SvgRenderOutput out = sample_output();
    out.source_kind = code;
    auto r = write_svg_result(out);
    ASSERT_TRUE(r) << code;
    EXPECT_NE(r->find(std::string("\"source_kind\":\"") + code + "\""), std::string::npos);
  }
  for (const char* code : {"", "sym", "MODX", "SY"}) {
    SvgRenderOutput out = sample_output();
    out.source_kind = code;
    auto r = write_svg_result(out);
    ASSERT_FALSE(r) << code;
    EXPECT_EQ(r.error().message, "SVG renderer returned an unsupported source kind");
    EXPECT_EQ(r.error().kind, NativeErrorKind::Core);
  }
}

TEST(SvgResult, CeilingAtTheExactLengthAndOneByteShort) {
  SvgRenderOutput out = sample_output();
  out.max_result_bytes = kSampleResult.size();
  auto exact = write_svg_result(out);
  ASSERT_TRUE(exact);
  EXPECT_EQ(*exact, kSampleResult);

  for (std::uint64_t ceiling : {std::uint64_t{kSampleResult.size() - 1}, std::uint64_t{0}}) {
    out.max_result_bytes = ceiling;
    auto short_by_one = write_svg_result(out);
    ASSERT_FALSE(short_by_one) << ceiling;
    EXPECT_EQ(short_by_one.error().message, "result exceeds max_output_bytes");
    EXPECT_EQ(short_by_one.error().kind, NativeErrorKind::ResourceLimit);
  }
}

TEST(SvgResult, EmptySvg) {
  SvgRenderOutput out = sample_output();
  out.svg.clear();
  auto r = write_svg_result(out);
  ASSERT_TRUE(r);
  EXPECT_NE(r->find(R"("svg_bytes":"0","svg_sha256":"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855","svg_utf8":"")"),
            std::string::npos);
}

}  // namespace
}  // namespace sarvel
