// Symbol and footprint requests rendered through the executable: the SVG
// written out by hand, the result object around it and its ceiling.
#include <gtest/gtest.h>

#include <string>

#include "core/sha256.h"
#include "native/render_svg/svg_fixtures.h"
#include "support/run_engine.h"

namespace sarvel::testing {
namespace {

const std::string kLimitsText = R"("max_render_work":"1000")";
const std::string kResultText = R"("max_result_bytes":"100000")";

// The request with roomy render work and the given result ceiling.
std::string request(const std::string& kind, const std::string& document, const std::string& max_result = "100000") {
  std::string r = svg_request(R"({"kind":")" + kind + R"(","value":)" + document + "}");
  r = replaced(r, kLimitsText, R"("max_render_work":"100000")");
  return replaced(r, kResultText, R"("max_result_bytes":")" + max_result + "\"");
}

// A library symbol: an empty header record, then a subsymbol with a
// rectangle and a circle.
const std::string kSymbolCircle1 =
    R"({"cx":0,"cy":0,"diameter_nm":10,"fill":"NO_FILL","index":1,"kind":"Circle","width_nm":1})";
const std::string kSymbol =
    R"({"coordinate_space":{"unit":"nm","y_axis":"down"},"document_id":"sym-1","records":[)" + kSymbolHeader +
    R"(,{"kind":"lib_subsymbol","object_id":"R_1_1","operation_count":2,"operations":[)" + kSymbolRect + "," +
    kSymbolCircle1 + R"(],"style":1,"unit":1,"uuid":"u1"}],"schema":"vodur.plotter_ir.a0","source_kind":"SYM",)"
    R"("total_operations":2})";

// The view box of kViewport: 100 nm square from (0, -5).
const std::string kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"0.0001mm\" height=\"0.0001mm\" viewBox=\"0 0 100 100\">\n"
    "<rect x=\"0\" y=\"0\" width=\"100\" height=\"100\" fill=\"#FFFFFF\"/>\n"
    "<g transform=\"translate(0 5)\">\n";
const std::string kStroke1 = R"( stroke="#000000" stroke-width="1" stroke-linecap="round" stroke-linejoin="round" fill="none")";
const std::string kPadFill = R"( fill="#000000" stroke="none")";

const std::string kSymbolSvg =
    kHeader + "<g id=\"u0\" data-ref=\"lib_symbol\" data-object-id=\"R\">\n</g>\n" +
    "<g id=\"u1\" data-ref=\"lib_subsymbol\" data-object-id=\"R_1_1\">\n" +
    R"(<rect x="0" y="0" width="100" height="50" stroke="#000000" stroke-width="10" stroke-linecap="round")"
    R"( stroke-linejoin="round" fill="none"/>)" "\n" +
    R"(<circle cx="0" cy="0" r="5")" + kStroke1 + "/>\n" + "</g>\n</g>\n</svg>\n";

// A footprint: a silkscreen segment, a round pad and a custom pad of two
// outlines, always translated and rotated.
const std::string kFootprint =
    R"({"coordinate_space":{"unit":"nm","y_axis":"down"},"document_id":"fp-1","generator":"g","generator_version":"1",)"
    R"("records":[{"attr":["smd"],"descr":"","kind":"footprint","layer":"F.Cu","locked":false,"name":"FP",)"
    R"("object_id":"FP","operation_count":3,"operations":[)" +
    kFootprintSegment + "," + replaced(kFootprintPad, "\"index\":2", "\"index\":1") + "," +
    replaced(kFootprintCustom, "\"index\":5", "\"index\":2") +
    R"(],"placed":false,"tags":"","uuid":"u"}],"schema":"vodur.plotter_ir.a0","source_kind":"MOD",)"
    R"("total_operations":3,"version":1})";

const std::string kFootprintSvg =
    kHeader + "<g id=\"u\" data-ref=\"footprint\" data-object-id=\"FP\">\n" +
    R"(<line x1="0" y1="0" x2="1" y2="1")" + kStroke1 + "/>\n" + R"(<circle cx="0" cy="0" r="5")" + kPadFill + "/>\n" +
    R"~(<polygon points="0,0 1,0 1,1" transform="translate(0 0) rotate(0)")~" + kPadFill + "/>\n" +
    R"~(<polygon points="2,2 3,2 3,3" transform="translate(0 0) rotate(0)")~" + kPadFill + "/>\n" + "</g>\n</g>\n</svg>\n";

// The result of `svg`, whose JSON string body is `svg_json`.
std::string result(const std::string& id, const std::string& code, const std::string& svg,
                   const std::string& svg_json) {
  return R"({"document_id":")" + id + R"(","engine_version":"2026.9.1","profile":"plotter-base-a0","source_kind":")" +
         code + R"(","svg_bytes":")" + std::to_string(svg.size()) + R"(","svg_sha256":")" +
         encode_hex_lower(sha256(svg)) + R"(","svg_utf8":")" + svg_json +
         R"(","type":"sarvel.native.svg.result","version":"a0"})";
}
std::string result(const std::string& id, const std::string& code, const std::string& svg) {
  return result(id, code, svg, json_escaped(svg));
}

// kSymbol with its circle turned into a text (its JSON string body) in the
// given font, and the SVG around the text: the element's start tag up to
// the text, and everything after the text.
std::string symbol_with_text(const std::string& text, const std::string& font = "") {
  std::string op = replaced(kSymbolText, R"("text":"R")", R"("text":")" + text + "\"");
  op = replaced(op, R"("font_face":"")", R"("font_face":")" + font + "\"");
  return replaced(kSymbol, kSymbolCircle1, op);
}
const std::string kCircleSvg = R"(<circle cx="0" cy="0" r="5")" + kStroke1 + "/>\n";
std::string svg_before_text(const std::string& font_attribute = "") {
  return kSymbolSvg.substr(0, kSymbolSvg.find(kCircleSvg)) + R"(<text x="0" y="0" font-size="100")" +
         font_attribute + R"( text-anchor="start" dominant-baseline="hanging" fill="#000000">)";
}
const std::string kSvgAfterText = "</text>\n" + kSymbolSvg.substr(kSymbolSvg.find(kCircleSvg) + kCircleSvg.size());

TEST(RenderOutput, SymbolAndFootprintDocuments) {
  struct Case {
    const char* kind;
    const std::string& document;
    std::string want;
  };
  const Case cases[] = {
      {"symbol", kSymbol, result("sym-1", "SYM", kSymbolSvg)},
      {"footprint", kFootprint, result("fp-1", "MOD", kFootprintSvg)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const EngineRun first = run_engine({"render-svg"}, request(c.kind, c.document));
    EXPECT_EQ(first.stderr_text, "");
    EXPECT_EQ(first.stdout_text, c.want);
    EXPECT_EQ(first.status, 0);
    const EngineRun again = run_engine({"render-svg"}, request(c.kind, c.document));
    EXPECT_EQ(again.stdout_text, first.stdout_text);

    // The request's ceiling holds the whole result object.
    const EngineRun exact = run_engine({"render-svg"}, request(c.kind, c.document, std::to_string(c.want.size())));
    EXPECT_EQ(exact.stdout_text, c.want);
    EXPECT_EQ(exact.status, 0);
    const EngineRun short_one =
        run_engine({"render-svg"}, request(c.kind, c.document, std::to_string(c.want.size() - 1)));
    EXPECT_EQ(short_one.stdout_text, "");
    EXPECT_EQ(short_one.stderr_text, envelope_line("resource_limit", "result exceeds max_output_bytes"));
    EXPECT_EQ(short_one.status, 1);
  }
}

TEST(RenderOutput, TheCeilingCountsEveryEscapeInTheSvg) {
  // Bytes a text keeps in the SVG, each well inside a sixteen-byte block of
  // the SVG's text, which is counted a block at a time before it is
  // escaped into the result. (The SVG holds no other control: XML has none.)
  struct Case {
    const char* name;
    std::string request;  // in the request's JSON
    std::string svg;      // in the SVG
    std::string json;     // in the result's JSON
  };
  const Case cases[] = {
      {"reverse solidus", R"(a\\b)", "a\\b", R"(a\\b)"},
      {"line feed", R"(a\nb)", "a\nb", R"(a\nb)"},
      {"carriage return", R"(a\rb)", "a\rb", R"(a\rb)"},
      {"tab", R"(a\tb)", "a\tb", R"(a\tb)"},
      {"delete, written as it is", R"(a\u007fb)", "a\x7f" "b", "a\x7f" "b"},
      {"UTF-8, written as it is", "a\xC3\xA9" "b", "a\xC3\xA9" "b", "a\xC3\xA9" "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string document = symbol_with_text(c.request);
    const std::string want = result("sym-1", "SYM", svg_before_text() + c.svg + kSvgAfterText,
                                    json_escaped(svg_before_text()) + c.json + json_escaped(kSvgAfterText));
    EXPECT_EQ(run_engine({"render-svg"}, request("symbol", document)).stdout_text, want);
    const EngineRun exact = run_engine({"render-svg"}, request("symbol", document, std::to_string(want.size())));
    EXPECT_EQ(exact.stderr_text, "");
    EXPECT_EQ(exact.stdout_text, want);
    const EngineRun short_one = run_engine({"render-svg"}, request("symbol", document, std::to_string(want.size() - 1)));
    EXPECT_EQ(short_one.stdout_text, "");
    EXPECT_EQ(short_one.stderr_text, envelope_line("resource_limit", "result exceeds max_output_bytes"));
    EXPECT_EQ(short_one.status, 1);
  }
}

TEST(RenderOutput, FontFacesAreEscapedAsAttributeValues) {
  // A short plain value is written in one piece and a long one through the
  // escaping writer: an apostrophe comes out as an entity from both.
  for (const std::string& face : {std::string("O'Neil"), std::string(70, 'F') + "'s"}) {
    std::string escaped = face;
    escaped.replace(escaped.find('\''), 1, "&apos;");
    const std::string svg = svg_before_text(R"( font-family=")" + escaped + "\"") + "R" + kSvgAfterText;
    const EngineRun run = run_engine({"render-svg"}, request("symbol", symbol_with_text("R", face)));
    EXPECT_EQ(run.stderr_text, "") << face;
    EXPECT_EQ(run.stdout_text, result("sym-1", "SYM", svg)) << face;
  }
}

TEST(RenderOutput, RenderLimitsAreCoreErrors) {
  // Seven elements: svg, background, outer group, two record groups, rect
  // and circle. The work is the document's plus one unit per SVG byte.
  struct Case {
    std::string from, to, message;
  };
  const std::string elements = R"("max_svg_elements":"100")";
  const std::string bytes = R"("max_svg_bytes":"100000")";
  const Case cases[] = {
      {elements, R"("max_svg_elements":"7")", ""},
      {elements, R"("max_svg_elements":"6")", "SVG elements exceed the configured limit"},
      {bytes, R"("max_svg_bytes":")" + std::to_string(kSymbolSvg.size()) + "\"", ""},
      {bytes, R"("max_svg_bytes":")" + std::to_string(kSymbolSvg.size() - 1) + "\"", "SVG bytes exceed the configured limit"},
  };
  for (const Case& c : cases) {
    const EngineRun run = run_engine({"render-svg"}, replaced(request("symbol", kSymbol), c.from, c.to));
    if (c.message.empty()) {
      EXPECT_EQ(run.stdout_text, result("sym-1", "SYM", kSymbolSvg)) << c.to;
      continue;
    }
    EXPECT_EQ(run.stdout_text, "") << c.to;
    EXPECT_EQ(run.stderr_text, envelope_line("core", c.message)) << c.to;
    EXPECT_EQ(run.status, 1) << c.to;
  }
}

}  // namespace
}  // namespace sarvel::testing
