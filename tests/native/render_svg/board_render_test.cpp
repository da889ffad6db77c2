// A board rendered end to end: a track, a via, a zone fill on three fill
// layers, a cached text and an embedded footprint with a pad block at a
// turned placement, against SVG bytes written out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sha256.h"
#include "support/run_engine.h"

namespace sarvel::testing {
namespace {

// Runs the engine on one hand-built board request and pins both its exact result and the points at
// which the renderer's limits refuse it. board_request joins the record strings in the order in
// which kSvg lists their groups, so a change to a record has to be matched by hand in kSvg. One
// test compares the whole result, with the size and hash computed from kSvg. The other edits the
// same request, so its thresholds of 21 elements, five records and 39 units of work plus the SVG's
// size depend on these records as well.
const std::string kTrack =
    R"({"kind":"track","layer":"F.Cu","locked":false,"net_name":"GND","object_id":"t1","operation_count":1,)"
    R"("operations":[{"end_x":1000,"end_y":0,"index":0,"kind":"ThickSegment","start_x":0,"start_y":0,"width_nm":200}],)"
    R"("uuid":"u-track"})";

// The operations give diameters and the SVG wants radii, so 600, 300, 700 and 301 come out as 300,
// 150, 350 and 150.5. The 301 is the one diameter here whose half is not whole, so it pins how a
// fraction is printed. These four operations are part of the 13 in total_operations.
const std::string kVia =
    R"({"drill":0.3,"hole_kind":"round","hole_plating":"plated","hole_render":"drill","kind":"via",)"
    R"("layers":["F.Cu","B.Cu"],"object_id":"v1","operation_count":4,"operations":[)"
    R"({"diameter_nm":600,"index":0,"kind":"FlashPadCircle","layers":["F.Cu","B.Cu"],"role":"via_aperture","x":2000,"y":0},)"
    R"({"cx":2000,"cy":0,"diameter_nm":300,"fill":"FILLED_SHAPE","index":1,"kind":"Circle","role":"via_drill","width_nm":0},)"
    R"({"diameter_nm":700,"index":2,"kind":"FlashPadCircle","layers":["F.Mask"],"role":"via_mask_opening","x":2000,"y":0},)"
    R"({"cx":2000,"cy":0,"diameter_nm":301,"fill":"FILLED_SHAPE","index":3,"kind":"Circle","role":"via_mask_drill","width_nm":0}],)"
    R"("size":1,"uuid":"u-via","via_type":"through"})";

// Only the index and the first point's x vary, which keeps the polygons apart in the SVG:
// fill_poly(1, 10) comes out as the points 10,2000 900,2000 900,2900. The filled shape with a
// width of zero is what gives stroke none.
std::string fill_poly(int i, int x) {
  return R"({"fill":"FILLED_SHAPE","index":)" + std::to_string(i) +
         R"(,"kind":"PlotPoly","points":[[)" + std::to_string(x) + R"(,2000],[900,2000],[900,2900]],"width_nm":0})";
}
// The island flags, the fill layers and the polygons stand in step, three of each, so a further
// layer means one more entry in each list and higher operation counts here and in board_request.
// The true flag on the third leaves no mark on the SVG: its polygon has the same attributes as the
// others.
const std::string kZone =
    R"({"fill_island":[false,false,true],"fill_layers":["F.Cu","In1.Cu","B.Cu"],"kind":"zone",)"
    R"("layers":["F.Cu","In1.Cu","B.Cu"],"object_id":"z1","operation_count":3,"operations":[)" +
    fill_poly(0, 0) + "," + fill_poly(1, 10) + "," + fill_poly(2, 20) + R"(],"uuid":"u-zone"})";

// The triangle stands twice, as a contour inside render_cache and as a flat list in
// render_cache_polygons. Keep both alike, so that the expected path M 100 100 L 400 100 L 400 400
// does not depend on which of them is read. The font, size and alignment leave no trace in the
// SVG.
const std::string kText =
    R"({"hide":false,"kind":"gr_text","layer":"F.SilkS","object_id":"gr_text","operation_count":1,"operations":[)"
    R"({"bold":false,"color":"#000000","font_face":"","h_align":"GR_TEXT_H_ALIGN_LEFT","index":0,"italic":false,)"
    R"("kind":"Text","multiline":false,"orient_deg":0.0,"pen_width_nm":10,"polyline_per_segment":true,)"
    R"("render_cache":{"angle":0.0,"coordinate_space":"board","exact":true,)"
    R"("polygons":[{"contours":[[[100,100],[400,100],[400,400]]]}],)"
    R"("schema":"vodur.render_cache.v1","source":"native_generated_cache","text":"T","unit":"nm"},"render_cache_exact":true,)"
    R"("render_cache_polygons":[[[100,100],[400,100],[400,400]]],"render_cache_source":"native_generated_cache",)"
    R"("size_x_nm":100,"size_y_nm":100,"text":"T","text_as_polygons":true,"v_align":"GR_TEXT_V_ALIGN_TOP","x":0,"y":0}],)"
    R"("text":"T","uuid":"u-text"})";

// An empty reference: the contract wants an empty component on children,
// which the SVG then leaves out, and none on the pad block.
const std::string kPadParent = R"("component_uid":"c","component_uuid":"c","footprint":"Lib:R",)";
// Has to stay below kPadParent: globals of one file are initialised in the order of their
// definitions, so the other way round this would read a string not yet built. The same holds for
// kFootprint, which uses both.
const std::string kParent = R"("component":"",)" + kPadParent;
// Operation coordinates are local to the footprint and reach the SVG unturned; the group's
// transform places them. The pad at 300,0 goes through rotate(-90) to 0,-300, and the translation
// brings it to 5000000,999700 on the board. StartBlock and EndBlock enclose the flash circle, so
// the pad's attributes land on a group around it, while the line carries its own attributes and
// gets a group from them.
const std::string kFootprint =
    R"({"attr":[],"descr":"","kind":"footprint","layer":"F.Cu","library_link":"Lib:R","locked":false,)"
    R"("object_id":"Lib:R","operation_count":4,"operations":[)"
    R"({"data_ref":"fp_line","data_uuid":"d1","end_x":1,"end_y":1,"extra_attrs":{)" + kParent +
    R"("footprint_graphic_kind":"line","footprint_object_index":0,"footprint_primitive":"fp_line","footprint_subop_index":0,)"
    R"("layer_name":"F.Fab","layer_role":"fab","primitive":"footprint-graphic"},"index":0,"kind":"ThickSegment","label":"l1",)"
    R"("layer":"F.Fab","object_id":"o1","start_x":0,"start_y":0,"width_nm":1},)"
    R"({"data_ref":"pad","data_uuid":"p1","extra_attrs":{)" + kPadParent +
    R"("layer_names":"F.Cu,F.Mask","pad_designator":"1","pad_number":"1","pad_shape":"circle","pad_type":"smd",)"
    R"("primitive":"pad"},"index":1,"kind":"StartBlock","label":"p1","layers":["F.Cu","F.Mask"],"object_id":"1"},)"
    R"({"diameter_nm":400,"index":2,"kind":"FlashPadCircle","layers":["F.Cu","F.Mask"],"mask_margin_nm":0,"x":300,"y":0},)"
    R"({"index":3,"kind":"EndBlock"}],)"
    R"("placement":{"angle_deg":90.0,"x_nm":5000000,"y_nm":1000000},"reference":"","tags":"","uuid":"c","value":"10k"})";

// total_operations is the sum of the records' counts, 1 + 4 + 3 + 1 + 4 = 13, and max_records is
// exactly the number of records. The viewport's minimum of -1000000,-2000000 turns into the
// translation by 1000000,2000000 in kSvg, and its width of 10000000 nm into 10mm. Some limits are
// quoted and some are bare numbers, which the edits in the limits test have to match.
std::string board_request() {
  return R"({"document":{"kind":"board","value":{"coordinate_space":{"unit":"nm","y_axis":"down"},)"
         R"("document_id":"pcb-e2e","generator":"g","generator_version":"1","paper":"A4","records":[)" +
         kTrack + "," + kVia + "," + kZone + "," + kText + "," + kFootprint +
         R"(],"schema":"vodur.plotter_ir.a0","source_kind":"PCB","thickness_mm":1.6,"total_operations":13,"version":1}},)"
         R"("limits":{"max_block_depth":8,"max_image_encoded_bytes":"0","max_operations":100,"max_points":"1000",)"
         R"("max_records":5,"max_render_work":"100000","max_result_bytes":"100000","max_svg_bytes":"100000",)"
         R"("max_svg_elements":"100","max_text_bytes":"100"},)"
         R"("profile":"plotter-base-a0","type":"sarvel.native.svg.request","version":"a0",)"
         R"("viewport":{"height_nm":8000000,"min_x_nm":-1000000,"min_y_nm":-2000000,"width_nm":10000000}})";
}

// The document as its groups and elements are written; pads fill before
// their stroke, shapes stroke before their fill.
const std::string kSvg =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10mm\" height=\"8mm\" viewBox=\"0 0 10000000 8000000\">\n"
    "<rect x=\"0\" y=\"0\" width=\"10000000\" height=\"8000000\" fill=\"#FFFFFF\"/>\n"
    "<g transform=\"translate(1000000 2000000)\">\n"
    // track
    "<g id=\"u-track\" data-ref=\"track\" data-object-id=\"t1\">\n"
    "<line x1=\"0\" y1=\"0\" x2=\"1000\" y2=\"0\" stroke=\"#000000\" stroke-width=\"200\" stroke-linecap=\"round\" "
    "stroke-linejoin=\"round\" fill=\"none\"/>\n"
    "</g>\n"
    // via: aperture, drill, mask opening, mask drill (an odd diameter halves to .5)
    "<g id=\"u-via\" data-ref=\"via\" data-object-id=\"v1\">\n"
    "<circle cx=\"2000\" cy=\"0\" r=\"300\" fill=\"#000000\" stroke=\"none\"/>\n"
    "<circle cx=\"2000\" cy=\"0\" r=\"150\" stroke=\"none\" fill=\"#000000\"/>\n"
    "<circle cx=\"2000\" cy=\"0\" r=\"350\" fill=\"#000000\" stroke=\"none\"/>\n"
    "<circle cx=\"2000\" cy=\"0\" r=\"150.5\" stroke=\"none\" fill=\"#000000\"/>\n"
    "</g>\n"
    // zone fill: filled polygons, one per fill layer
    "<g id=\"u-zone\" data-ref=\"zone\" data-object-id=\"z1\">\n"
    "<polygon points=\"0,2000 900,2000 900,2900\" stroke=\"none\" fill=\"#000000\"/>\n"
    "<polygon points=\"10,2000 900,2000 900,2900\" stroke=\"none\" fill=\"#000000\"/>\n"
    "<polygon points=\"20,2000 900,2000 900,2900\" stroke=\"none\" fill=\"#000000\"/>\n"
    "</g>\n"
    // cached text: one path per cache polygon, one contour so no fill-rule
    "<g id=\"u-text\" data-ref=\"gr_text\" data-object-id=\"gr_text\">\n"
    "<path d=\"M 100 100 L 400 100 L 400 400 Z \" fill=\"#000000\" stroke=\"none\"/>\n"
    "</g>\n"
    // footprint: translated, then turned by the negated angle
    "<g id=\"c\" data-ref=\"footprint\" data-object-id=\"Lib:R\" transform=\"translate(5000000 1000000) rotate(-90)\">\n"
    "<g id=\"l1\" data-uuid=\"d1\" data-ref=\"fp_line\" data-object-id=\"o1\" data-component-uid=\"c\" "
    "data-component-uuid=\"c\" data-footprint=\"Lib:R\" data-footprint-graphic-kind=\"line\" "
    "data-footprint-object-index=\"0\" data-footprint-primitive=\"fp_line\" data-footprint-subop-index=\"0\" "
    "data-layer-name=\"F.Fab\" data-layer-role=\"fab\" data-primitive=\"footprint-graphic\">\n"
    "<line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\" stroke=\"#000000\" stroke-width=\"1\" stroke-linecap=\"round\" "
    "stroke-linejoin=\"round\" fill=\"none\"/>\n"
    "</g>\n"
    "<g id=\"p1\" data-uuid=\"p1\" data-ref=\"pad\" data-object-id=\"1\" data-component-uid=\"c\" "
    "data-component-uuid=\"c\" data-footprint=\"Lib:R\" data-layer-names=\"F.Cu,F.Mask\" data-pad-designator=\"1\" "
    "data-pad-number=\"1\" data-pad-shape=\"circle\" data-pad-type=\"smd\" data-primitive=\"pad\">\n"
    "<circle cx=\"300\" cy=\"0\" r=\"200\" fill=\"#000000\" stroke=\"none\"/>\n"
    "</g>\n"
    "</g>\n"
    "</g>\n</svg>\n";

// The SVG as a JSON string: it holds quotes and line feeds only.
std::string json_escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      // A backslash or another control character would pass through here unescaped and make the
      // expected JSON invalid, so putting one into kSvg means adding a branch above.
      out += c;
    }
  }
  return out;
}

TEST(BoardRender, TheWholeBoardByteForByte) {
  const EngineRun run = run_engine({"render-svg"}, board_request());
  // An assertion that ends the test, so a refused request shows its error line alone and not also
  // a long difference between empty output and the whole SVG.
  ASSERT_EQ(run.stderr_text, "");
  EXPECT_EQ(run.status, 0);
  // The size and hash are taken over the raw SVG, not over its escaped form: a line feed counts as
  // one byte in svg_bytes though it takes two characters in svg_utf8. The engine version is
  // spelled out, so a new version number has to be entered here too.
  const std::string want = R"({"document_id":"pcb-e2e","engine_version":"2026.9.1","profile":"plotter-base-a0",)"
                           R"("source_kind":"PCB","svg_bytes":")" +
                           std::to_string(kSvg.size()) + R"(","svg_sha256":")" + encode_hex_lower(sha256(kSvg)) +
                           R"(","svg_utf8":")" + json_escaped(kSvg) +
                           R"(","type":"sarvel.native.svg.result","version":"a0"})";
  EXPECT_EQ(run.stdout_text, want);
}

// Elements and render work are tried one below what the board needs and again at exactly that
// number, so a check that is off by one fails on one side or the other.
TEST(BoardRender, RendererLimitsAndIds) {
  const std::string request = board_request();
  auto with = [&](std::string_view from, std::string_view to) {
    std::string r = request;
    // Only the first occurrence is changed. If the text is not there, the expectation below
    // reports it and replace then throws for a position past the end, so a stale pattern cannot
    // run as an unchanged request.
    const std::size_t at = r.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return r.replace(at, from.size(), to);
  };
  auto work = [&](std::size_t units) {
    return with(R"("max_render_work":"100000")", R"("max_render_work":")" + std::to_string(units) + "\"");
  };
  // message holds the renderer's own text; the loop wraps it in a core envelope, which sets these
  // failures apart from the contract errors, reported under request.
  struct Case {
    const char* name;
    std::string input;
    std::string message;
  };
  // The footprint's uuid c becomes the id of its group, so a track given the same uuid clashes
  // with it even though the two records have nothing else in common.
  const Case cases[] = {
      // 21 elements: the frame's three, five record groups, eleven drawn
      // elements, the footprint line's metadata group and the pad block.
      {"one element short", with(R"("max_svg_elements":"100")", R"("max_svg_elements":"20")"),
       "SVG elements exceed the configured limit"},
      {"four records allowed", with(R"("max_records":5)", R"("max_records":4)"), "records exceeds the configured limit"},
      {"a nested pad block beyond the depth limit", with(R"("max_block_depth":8)", R"("max_block_depth":0)"),
       "block depth exceeds the configured limit"},
      {"the footprint's uuid taken by the track", with(R"("uuid":"u-track")", R"("uuid":"c")"),
       "duplicate nonempty SVG id c"},
      // The document's own work is 39 units (38 fails before any SVG is
      // written); the sink gets what is left, one unit per SVG byte.
      {"the document's own work one short", work(38), "render work exceeds the configured limit"},
      {"one unit of render work short of the SVG", work(39 + kSvg.size() - 1),
       "SVG render work exceeds the configured limit"},
  };
  for (const Case& c : cases) {
    const EngineRun run = run_engine({"render-svg"}, c.input);
    // Holds also for the row that runs out of work one byte before the SVG is complete: no partial
    // result is printed.
    EXPECT_EQ(run.stdout_text, "") << c.name;
    EXPECT_EQ(run.stderr_text, envelope_line("core", c.message)) << c.name;
    EXPECT_EQ(run.status, 1) << c.name;
  }
  // Exactly enough of each, and the same board comes out.
  const std::string full = run_engine({"render-svg"}, request).stdout_text;
  // Each input tightens one limit and leaves the other wide, so a failure points at a single
  // limit.
  for (const std::string& input :
       {with(R"("max_svg_elements":"100")", R"("max_svg_elements":"21")"), work(39 + kSvg.size())}) {
    const EngineRun fits = run_engine({"render-svg"}, input);
    EXPECT_EQ(fits.stderr_text, "");
    // The limits do not show in the result, so the tight runs have to give the same bytes as the
    // wide one.
    EXPECT_EQ(fits.stdout_text, full);
    EXPECT_EQ(fits.status, 0);
  }
}

}  // namespace
}  // namespace sarvel::testing
