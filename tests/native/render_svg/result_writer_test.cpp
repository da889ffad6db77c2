// The render-svg result object, written from a hand-built renderer output.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "native/bounded_writer.h"
#include "native/json_string_in_place.h"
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

// Texts with every kind of byte the two writers treat apart, around the
// sixteen-byte blocks of the in-place one: plain, the two-character
// escapes, the \u00xx controls, U+007F and UTF-8.
std::string random_text(std::mt19937& rng, std::size_t size) {
  static const std::string alphabet = std::string("abc<>=/ \"\\\b\t\n\f\r\x01\x0b\x0e\x18\x1f\x7f\xC3\xA9") +
                                      std::string(1, '\0');
  std::string text;
  for (std::size_t i = 0; i < size; ++i) text += alphabet[rng() % alphabet.size()];
  return text;
}

TEST(SvgResult, InPlaceWriterAgreesWithTheWriter) {
  // The in-place writer against the one that copies, byte for byte, and
  // under ceilings at the exact length and one byte short.
  std::mt19937 rng(31);
  std::vector<std::string> svgs = {"", "<svg/>", std::string(16, '"'), std::string(47, '\n')};
  for (std::size_t size : {1, 7, 8, 15, 16, 17, 31, 32, 33, 100, 1000, 70000}) {
    svgs.push_back(random_text(rng, size));
    // Long plain runs between the escapes, as in real SVG.
    std::string sparse(size, 'x');
    for (std::size_t i = 0; i < size; i += 1 + rng() % 40) sparse[i] = "\"\n\\\x02"[rng() % 4];
    svgs.push_back(sparse);
  }
  for (const std::string& svg : svgs) {
    SvgRenderOutput out = sample_output();
    out.svg = svg;
    auto copied = write_svg_result(out);
    ASSERT_TRUE(copied);
    for (std::uint64_t ceiling : {std::uint64_t{805306368}, std::uint64_t{copied->size()}}) {
      out.max_result_bytes = ceiling;
      SvgRenderOutput taken = out;
      auto in_place = write_svg_result_in_place(std::move(taken));
      ASSERT_TRUE(in_place) << in_place.error().message;
      ASSERT_EQ(in_place->view(), *copied) << svg.size();
    }
    out.max_result_bytes = copied->size() - 1;
    auto refused = write_svg_result_in_place(SvgRenderOutput(out));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "result exceeds max_output_bytes");
    EXPECT_EQ(refused.error().kind, NativeErrorKind::ResourceLimit);
  }
  SvgRenderOutput unknown = sample_output();
  unknown.source_kind = "SY";
  unknown.max_result_bytes = 0;
  auto refused = write_svg_result_in_place(std::move(unknown));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "SVG renderer returned an unsupported source kind");
}

TEST(SvgResult, EscapingInPlaceFromAnyOffset) {
  // Offsets below the wide loop's eight bytes of lead take the plain road;
  // both must give the writer's escaping, and leave the bytes before the
  // offset to the caller.
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    const std::string text = random_text(rng, rng() % 90);
    BoundedWriter w = unbounded_writer();
    ASSERT_TRUE(w.write_json_string(text));
    std::string expected = std::move(w).into_bytes();
    expected = expected.substr(1, expected.size() - 2);
    for (std::size_t at : {0, 1, 7, 8, 9, 40}) {
      std::string buffer = text;
      buffer.resize(at + expected.size());
      escape_json_in_place(buffer.data(), text.size(), at, expected.size());
      ASSERT_EQ(buffer.substr(at), expected) << at << " " << round;
    }
  }
}

}  // namespace
}  // namespace sarvel
