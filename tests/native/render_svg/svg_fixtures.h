// Small render-svg requests that pass every check, for tests to mutate one
// piece at a time. Each text is compact and on one line, so a byte offset
// plus one is its column.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace sarvel::testing {

// A library symbol: the header without operations, then one subsymbol
// with a rectangle, a text and a circle (global indexes 0, 1, 2).
inline const std::string kSymbolRect =
    R"({"corner_radius_nm":0,"fill":"NO_FILL","index":0,"kind":"Rect","width_nm":10,"x1":0,"x2":100,"y1":0,"y2":50})";
inline const std::string kSymbolText =
    R"({"bold":false,"color":"#000000","font_face":"","h_align":"GR_TEXT_H_ALIGN_LEFT","index":1,"italic":false,)"
    R"("kind":"Text","multiline":false,"orient_deg":0.0,"pen_width_nm":10,"size_x_nm":100,"size_y_nm":100,)"
    R"("text":"R","v_align":"GR_TEXT_V_ALIGN_TOP","x":0,"y":0})";
inline const std::string kSymbolCircle =
    R"({"cx":0,"cy":0,"diameter_nm":10,"fill":"NO_FILL","index":2,"kind":"Circle","width_nm":1})";
inline const std::string kSymbolHeader =
    R"({"in_bom":true,"kind":"lib_symbol","name":"R","object_id":"R","on_board":true,"operation_count":0,)"
    R"("operations":[],"power":false,"style":0,"uuid":"u0"})";
inline const std::string kSymbolUnit = R"({"kind":"lib_subsymbol","object_id":"R_1_1","operation_count":3,"operations":[)" +
                                       kSymbolRect + "," + kSymbolText + "," + kSymbolCircle +
                                       R"(],"style":1,"unit":1,"uuid":"u1"})";
inline const std::string kSymbolDocument =
    R"({"coordinate_space":{"unit":"nm","y_axis":"down"},"document_id":"sym-1","records":[)" + kSymbolHeader + "," +
    kSymbolUnit + R"(],"schema":"vodur.plotter_ir.a0","source_kind":"SYM","total_operations":3})";

// A footprint: one record with a graphic segment, a pad-drill circle, a
// round pad, a layered rectangle, a layered text and a custom pad.
inline const std::string kFootprintSegment =
    R"({"end_x":1,"end_y":1,"index":0,"kind":"ThickSegment","layer":"F.SilkS","start_x":0,"start_y":0,"width_nm":1})";
inline const std::string kFootprintDrill =
    R"({"cx":0,"cy":0,"diameter_nm":5,"fill":"NO_FILL","index":1,"kind":"Circle","layers":["F.Cu","B.Cu"],)"
    R"("role":"pad_drill","width_nm":0})";
inline const std::string kFootprintPad =
    R"({"diameter_nm":10,"index":2,"kind":"FlashPadCircle","layers":["F.Cu"],"mask_margin_nm":0,"x":0,"y":0})";
inline const std::string kFootprintRect =
    R"({"corner_radius_nm":0,"fill":"NO_FILL","index":3,"kind":"Rect","layer":"F.Fab","width_nm":10,"x1":0,"x2":100,"y1":0,"y2":50})";
inline const std::string kFootprintText =
    R"({"bold":false,"color":"#000000","font_face":"","h_align":"GR_TEXT_H_ALIGN_LEFT","index":4,"italic":false,)"
    R"("kind":"Text","layer":"F.SilkS","multiline":false,"orient_deg":0.0,"pen_width_nm":10,"size_x_nm":100,)"
    R"("size_y_nm":100,"text":"REF??","v_align":"GR_TEXT_V_ALIGN_TOP","x":0,"y":0})";
inline const std::string kFootprintCustom =
    R"({"index":5,"kind":"FlashPadCustom","layers":["F.Cu"],"mask_margin_nm":0,"orient_deg":0.0,)"
    R"("polygons":[[[0,0],[1,0],[1,1]],[[2,2],[3,2],[3,3]]],"size_x_nm":1,"size_y_nm":1,"x":0,"y":0})";
inline const std::string kFootprintRecord =
    R"({"attr":["smd"],"descr":"","kind":"footprint","layer":"F.Cu","locked":false,"name":"FP","object_id":"FP",)"
    R"("operation_count":6,"operations":[)" +
    kFootprintSegment + "," + kFootprintDrill + "," + kFootprintPad + "," + kFootprintRect + "," + kFootprintText + "," +
    kFootprintCustom + R"(],"placed":false,"tags":"","uuid":"u"})";
inline const std::string kFootprintDocument =
    R"({"coordinate_space":{"unit":"nm","y_axis":"down"},"document_id":"fp-1","generator":"g","generator_version":"1",)"
    R"("records":[)" +
    kFootprintRecord + R"(],"schema":"vodur.plotter_ir.a0","source_kind":"MOD","total_operations":6,"version":1})";

inline const std::string kLimits =
    R"({"max_block_depth":8,"max_image_encoded_bytes":"100","max_operations":10,"max_points":"100",)"
    R"("max_records":10,"max_render_work":"1000","max_result_bytes":"100000","max_svg_bytes":"100000",)"
    R"("max_svg_elements":"100","max_text_bytes":"100"})";
inline const std::string kViewport = R"({"height_nm":100,"min_x_nm":0,"min_y_nm":-5,"width_nm":100})";

// The request around a document member.
inline std::string svg_request(std::string_view document_member) {
  return R"({"document":)" + std::string(document_member) + R"(,"limits":)" + kLimits +
         R"(,"profile":"plotter-base-a0","type":"sarvel.native.svg.request","version":"a0","viewport":)" + kViewport +
         "}";
}
inline std::string symbol_request() { return svg_request(R"({"kind":"symbol","value":)" + kSymbolDocument + "}"); }
inline std::string footprint_request() {
  return svg_request(R"({"kind":"footprint","value":)" + kFootprintDocument + "}");
}

// `text` with the first `from` (searched from `after` on) replaced by `to`.
inline std::string replaced(std::string text, std::string_view from, std::string_view to,
                            std::string_view after = {}) {
  std::size_t start = after.empty() ? 0 : text.find(after);
  EXPECT_NE(start, std::string::npos) << after;
  std::size_t at = text.find(from, start == std::string::npos ? 0 : start);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A JSON string body of an SVG text written by hand, which holds no
// escaped character but quotation marks and line feeds.
inline std::string json_escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"') out += "\\\"";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

}  // namespace sarvel::testing
