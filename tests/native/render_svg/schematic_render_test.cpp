// render-svg on schematics through the executable: a small schematic
// rendered to SVG bytes written out by hand, and the failures the driver
// and the record stream report for it.
#include <gtest/gtest.h>

#include <string>

#include "native/render_svg/schematic_fixture.h"
#include "native/render_svg/svg_fixtures.h"
#include "support/run_engine.h"

namespace sarvel::testing {
namespace {

namespace fx = schematic;

// Record by record: the header's background, the wires, the junction
// (filled without a width: no outline), the label texts, the global label's
// closed outline as a polygon, the symbol with its two pin groups (pin 1
// holding its number), the sheet with its two outline passes and its pin.
// Every record group is id, data-ref, data-object-id; every block group
// id, data-uuid, data-ref, data-object-id, then its attributes by key.
const std::string kExpectedSvg =
    R"s(<?xml version="1.0" encoding="UTF-8"?>)s" "\n"
    R"s(<svg xmlns="http://www.w3.org/2000/svg" width="0.001mm" height="0.0005mm" viewBox="0 0 1000 500">)s" "\n"
    R"s(<rect x="0" y="0" width="1000" height="500" fill="#FFFFFF"/>)s" "\n"
    R"s(<g transform="translate(0 0)">)s" "\n"
    R"s(<g id="s" data-ref="sheet_header" data-object-id="s">)s" "\n"
    R"s(<rect x="0" y="0" width="1000" height="500" stroke="#F5F4EF" stroke-width="100" stroke-linecap="round" stroke-linejoin="round" fill="#F5F4EF"/>)s" "\n"
    R"s(</g>)s" "\n"
    R"s(<g id="w1" data-ref="wire" data-object-id="w1">)s" "\n"
    R"s(<polyline points="0,0 10,0" stroke="#008400" stroke-width="1" stroke-linecap="round" stroke-linejoin="round" fill="none"/>)s" "\n"
    R"s(</g>)s" "\n"
    R"s(<g id="w2" data-ref="wire" data-object-id="w2">)s" "\n"
    R"s(<polyline points="0,0 0,10" stroke="#008400" stroke-width="1" stroke-linecap="round" stroke-linejoin="round" fill="none"/>)s" "\n"
    R"s(</g>)s" "\n"
    R"s(<g id="j" data-ref="junction" data-object-id="j">)s" "\n"
    R"s(<circle cx="0" cy="0" r="5" stroke="none" fill="#009600"/>)s" "\n"
    R"s(</g>)s" "\n"
    R"s(<g id="l" data-ref="label" data-object-id="A{slash}B">)s" "\n"
    R"s(<text x="0" y="0" font-size="100" text-anchor="start" dominant-baseline="hanging" fill="#000000">A/B</text>)s" "\n"
    R"s(</g>)s" "\n"
    R"s(<g id="g" data-ref="global_label" data-object-id="G">)s" "\n"
    R"s(<text x="0" y="0" font-size="100" text-anchor="start" dominant-baseline="hanging" fill="#000000">G</text>)s" "\n"
    R"s(<polygon points="0,0 1,0 2,1 1,2 0,2 -1,1 0,0" stroke="#840000" stroke-width="152400" stroke-linecap="round" stroke-linejoin="round" fill="none"/>)s" "\n"
    R"s(</g>)s" "\n"
    R"s(<g id="U1" data-ref="symbol_instance" data-object-id="Device:R">)s" "\n"
    R"s(<text x="0" y="0" font-size="100" text-anchor="start" dominant-baseline="hanging" fill="#000000">R1</text>)s" "\n"
    R"s(<g id="p1" data-uuid="p1" data-ref="symbol_pin" data-object-id="U1:1" data-object-type="pin" data-pin="1" data-primitive="pin" data-symbol-uuid="U1">)s" "\n"
    R"s(<line x1="0" y1="0" x2="1" y2="0" stroke="#000000" stroke-width="1" stroke-linecap="round" stroke-linejoin="round" fill="none"/>)s" "\n"
    R"s(<text x="0" y="0" font-size="100" text-anchor="start" dominant-baseline="hanging" fill="#000000">1</text>)s" "\n"
    R"s(</g>)s" "\n"
    R"s(<g id="p2" data-uuid="p2" data-ref="symbol_pin" data-object-id="U1:2" data-object-type="pin" data-pin="2" data-primitive="pin" data-symbol-uuid="U1">)s" "\n"
    R"s(<line x1="2" y1="0" x2="3" y2="0" stroke="#000000" stroke-width="1" stroke-linecap="round" stroke-linejoin="round" fill="none"/>)s" "\n"
    R"s(</g>)s" "\n"
    R"s(</g>)s" "\n"
    R"s(<g id="S1" data-ref="sheet" data-object-id="Sub">)s" "\n"
    R"s(<rect x="100" y="100" width="200" height="100" stroke="#840000" stroke-width="10" stroke-linecap="round" stroke-linejoin="round" fill="none"/>)s" "\n"
    R"s(<rect x="100" y="100" width="200" height="100" stroke="#840000" stroke-width="10" stroke-linecap="round" stroke-linejoin="round" fill="none"/>)s" "\n"
    R"s(<g id="sp" data-uuid="sp" data-ref="sheet_pin" data-object-id="sp" data-object-type="sheet-pin" data-pin="I{slash}O" data-pin-name="I{slash}O" data-primitive="sheet-entry" data-shape="input" data-sheet-file="sub.vodur_sch" data-sheet-name="Sub" data-sheet-uuid="S1">)s" "\n"
    R"s(<text x="0" y="0" font-size="100" text-anchor="start" dominant-baseline="hanging" fill="#000000">I/O</text>)s" "\n"
    R"s(<polygon points="0,0 1,0 2,1 1,2 0,2 0,0" stroke="#006464" stroke-width="10" stroke-linecap="round" stroke-linejoin="round" fill="none"/>)s" "\n"
    R"s(</g>)s" "\n"
    R"s(<text x="0" y="0" font-size="100" text-anchor="start" dominant-baseline="hanging" fill="#000000">Sub</text>)s" "\n"
    R"s(</g>)s" "\n"
    R"s(</g>)s" "\n"
    R"s(</svg>)s" "\n";
// sha256sum of the 3208 bytes above.
const std::string kExpectedDigest = "6404bba25f9cf28c00d471ec7b94c56aa3f82f6286c11acbb357de8566eaeb90";

TEST(SchematicRenderSvg, SmallSchematicRendersToTheHandWrittenSvg) {
  ASSERT_EQ(kExpectedSvg.size(), 3208u);
  const EngineRun run = run_engine({"render-svg"}, fx::request_of(fx::kDocument));
  EXPECT_EQ(run.stderr_text, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.stdout_text, R"({"document_id":"sch-1","engine_version":"2026.9.1","profile":"plotter-base-a0",)"
                             R"("source_kind":"SCH","svg_bytes":"3208","svg_sha256":")" +
                                 kExpectedDigest + R"(","svg_utf8":")" + json_escaped(kExpectedSvg) +
                                 R"(","type":"sarvel.native.svg.result","version":"a0"})");
}

// Limits the request's validation lets through, met by the driver's first
// pass, the record stream or the block walk; each a core envelope.
TEST(SchematicRenderSvg, LimitsMetWhileRendering) {
  auto limits = [](const std::string& from, const std::string& to) { return replaced(fx::kLimits, from, to); };
  struct Case {
    const char* name;
    std::string limits;
    const char* message;
  };
  const Case cases[] = {
      {"one record short", limits(R"("max_records":100)", R"("max_records":7)"), "records exceeds the configured limit"},
      {"one operation short", limits(R"("max_operations":100)", R"("max_operations":21)"),
       "operations exceeds the configured limit"},
      {"one point short", limits(R"("max_points":"1000")", R"("max_points":"33")"),
       "points exceeds the configured limit"},
      {"one text byte short", limits(R"("max_text_bytes":"1000")", R"("max_text_bytes":"12")"),
       "text bytes exceeds the configured limit"},
      // 22 operations, 34 points and 13 text bytes: one unit short fails
      // before the sink; exactly met they leave nothing for the sink,
      // whose first write is the XML declaration.
      {"the document's work one short", limits(R"("max_render_work":"100000")", R"("max_render_work":"68")"),
       "render work exceeds the configured limit"},
      {"no work left for the sink", limits(R"("max_render_work":"100000")", R"("max_render_work":"69")"),
       "SVG render work exceeds the configured limit"},
      // The sink is held to what the document's work leaves: one unit per
      // SVG byte, so the last byte of the trailer is one too many.
      {"one unit short of the SVG",
       limits(R"("max_render_work":"100000")",
              R"("max_render_work":")" + std::to_string(69 + kExpectedSvg.size() - 1) + "\""),
       "SVG render work exceeds the configured limit"},
      // The svg element, the background, the outer group and the header's
      // record group: the fifth element is the background rect inside it.
      {"four elements", limits(R"("max_svg_elements":"1000")", R"("max_svg_elements":"4")"),
       "SVG elements exceed the configured limit"},
      // No block may open: the symbol's first pin block fails.
      {"no block depth", limits(R"("max_block_depth":8)", R"("max_block_depth":0)"),
       "block depth exceeds the configured limit"},
  };
  for (const Case& c : cases) {
    const EngineRun run = run_engine({"render-svg"}, fx::request_of(fx::kDocument, c.limits));
    EXPECT_EQ(run.stdout_text, "") << c.name;
    EXPECT_EQ(run.stderr_text, envelope_line("core", c.message)) << c.name;
    EXPECT_EQ(run.status, 1) << c.name;
  }

  // Exactly at each limit the same schematic renders.
  const std::string full = run_engine({"render-svg"}, fx::request_of(fx::kDocument)).stdout_text;
  for (const std::string& exact :
       {limits(R"("max_operations":100)", R"("max_operations":22)"),
        limits(R"("max_render_work":"100000")",
               R"("max_render_work":")" + std::to_string(69 + kExpectedSvg.size()) + "\"")}) {
    const EngineRun run = run_engine({"render-svg"}, fx::request_of(fx::kDocument, exact));
    EXPECT_EQ(run.stderr_text, "") << exact;
    EXPECT_EQ(run.stdout_text, full) << exact;
    EXPECT_EQ(run.status, 0) << exact;
  }
}

}  // namespace
}  // namespace sarvel::testing
