// A small schematic that passes the contract and draws a little of every
// common thing: the sheet header, two wires meeting at a junction, a label,
// a global label, a placed symbol with two pin blocks and a sheet with one
// pin. Compact one-line texts, so that tests can swap one piece.
#pragma once

#include <string>

namespace sarvel::testing::schematic {

// `text` is spliced in unescaped, so it must already be a valid JSON string body. `index` is the
// operation's position inside its own record, counted from 0.
inline std::string text_op(int index, const std::string& text) {
  return R"({"bold":false,"color":"#000000","font_face":"","h_align":"GR_TEXT_H_ALIGN_LEFT","index":)" +
         std::to_string(index) +
         R"(,"italic":false,"kind":"Text","multiline":false,"orient_deg":0.0,"pen_width_nm":10,"size_x_nm":100,)"
         R"("size_y_nm":100,"text":")" +
         text + R"(","v_align":"GR_TEXT_V_ALIGN_TOP","x":0,"y":0})";
}

// The one Rect spans 0 to 1000 by 0 to 500, the same extent as the sheet size here, the canvas in
// document_of and kViewport, so a change of size belongs in all of them.
inline const std::string kHeader =
    R"({"generator":"g","generator_version":"1","kind":"sheet_header","object_id":"s","operation_count":1,"operations":[)"
    R"({"corner_radius_nm":0,"fill":"FILLED_SHAPE","fill_color":"#F5F4EFFF","index":0,"kind":"Rect",)"
    R"("stroke_color":"#F5F4EFFF","width_nm":100,"x1":0,"x2":1000,"y1":0,"y2":500}],)"
    R"("paper_height_mm":null,"paper_portrait":false,"paper_size":"A4","paper_width_mm":null,)"
    R"("sheet_height_nm":500,"sheet_width_nm":1000,"uuid":"s","version":1})";

// `points` is the text of a JSON array and goes in raw; `uuid` fills both object_id and uuid.
inline std::string wire(const std::string& uuid, const std::string& points) {
  return R"({"kind":"wire","object_id":")" + uuid +
         R"(","operation_count":1,"operations":[{"fill":"NO_FILL","index":0,"kind":"PlotPoly",)"
         R"("line_style":"SOLID","points":)" +
         points + R"(,"stroke_color":"#008400FF","width_nm":1}],"uuid":")" + uuid + R"("})";
}
// Two records in one string, so it counts as 2 towards both the record total and kTotalOperations.
// Both wires start at 0,0, the centre of kJunction.
inline const std::string kWires = wire("w1", "[[0,0],[10,0]]") + "," + wire("w2", "[[0,0],[0,10]]");

inline const std::string kJunction =
    R"({"kind":"junction","object_id":"j","operation_count":1,"operations":[{"cx":0,"cy":0,"diameter_nm":10,)"
    R"("fill":"FILLED_SHAPE","fill_color":"#009600FF","index":0,"kind":"Circle","stroke_color":"#009600FF",)"
    R"("width_nm":0}],"uuid":"j"})";

// The name fields hold {slash} while the drawn operation holds a real slash; the expected SVG
// keeps each spelling as it stands here.
inline const std::string kLabel = R"({"kind":"label","object_id":"A{slash}B","operation_count":1,"operations":[)" +
                                  text_op(0, "A/B") + R"(],"text":"A{slash}B","uuid":"l"})";

// The seventh point repeats the first. That closes the outline, which is why it is expected as a
// polygon while the open wires become polylines.
inline const std::string kGlobal =
    R"({"kind":"global_label","object_id":"G","operation_count":2,"operations":[)" + text_op(0, "G") +
    R"(,{"fill":"NO_FILL","index":1,"kind":"PlotPoly","points":[[0,0],[1,0],[2,1],[1,2],[0,2],[-1,1],[0,0]],)"
    R"("stroke_color":"#840000FF","width_nm":152400}],"shape":"input","text":"G","uuid":"g"})";

// Opens a block that a later end_block in the same record must close. The owner is fixed as U1,
// the uuid of kSymbol; pin "2" gives data_uuid p2 and object_id U1:2.
inline std::string pin_start(int index, const std::string& pin) {
  return R"({"data_ref":"symbol_pin","data_uuid":"p)" + pin +
         R"(","extra_attrs":{"pin":")" + pin +
         R"(","object-type":"pin","primitive":"pin","symbol-uuid":"U1"},"index":)" + std::to_string(index) +
         R"(,"kind":"StartBlock","label":"p)" + pin + R"(","object_id":"U1:)" + pin + R"("})";
}
// A horizontal line one unit long on y 0: segment(6, 2) runs from x 2 to x 3.
inline std::string segment(int index, int x) {
  return R"({"end_x":)" + std::to_string(x + 1) + R"(,"end_y":0,"index":)" + std::to_string(index) +
         R"(,"kind":"ThickSegment","start_x":)" + std::to_string(x) + R"(,"start_y":0,"width_nm":1})";
}
// The end names no block, but it takes an index of its own and counts as an operation.
inline std::string end_block(int index) { return R"({"index":)" + std::to_string(index) + R"(,"kind":"EndBlock"})"; }

// Pin 1 holds its number as a text; pin 2 only a segment.
inline const std::string kSymbol =
    R"({"at_angle_deg":0,"at_x_nm":0,"at_y_nm":0,"convert":1,"dnp":false,"exclude_from_sim":false,"in_bom":true,)"
    R"("in_pos_files":true,"kind":"symbol_instance","lib_id":"Device:R","lib_name":"R","mirror":null,)"
    R"("object_id":"Device:R","on_board":true,"operation_count":8,"operations":[)" +
    text_op(0, "R1") + "," + pin_start(1, "1") + "," + segment(2, 0) + "," + text_op(3, "1") + "," + end_block(4) +
    "," + pin_start(5, "2") + "," + segment(6, 2) + "," + end_block(7) +
    R"(],"reference":"R1","unit":1,"uuid":"U1"})";

// Only the index varies, so two calls give the same rectangle twice. Its corners follow from
// kSheet: 100 + 200 = 300 across and 100 + 100 = 200 down.
inline std::string sheet_outline(int index) {
  return R"({"corner_radius_nm":0,"fill":"NO_FILL","index":)" + std::to_string(index) +
         R"(,"kind":"Rect","line_style":"SOLID","stroke_color":"#840000FF","width_nm":10,"x1":100,"x2":300,"y1":100,"y2":200})";
}
// The index is fixed at 2, so this has to stay the third operation of kSheet. The sheet uuid, name
// and file repeat those of kSheet.
inline const std::string kSheetPinStart =
    R"({"data_ref":"sheet_pin","data_uuid":"sp","extra_attrs":{"object-type":"sheet-pin","pin":"I{slash}O",)"
    R"("pin-name":"I{slash}O","primitive":"sheet-entry","shape":"input","sheet-file":"sub.vodur_sch",)"
    R"("sheet-name":"Sub","sheet-uuid":"S1"},"index":2,"kind":"StartBlock","label":"sp","object_id":"sp"})";
// Operations 2 to 5 form the pin's block, with the text and the closed outline inside it. The
// "Sub" text at index 6 comes after the end and so belongs to the sheet's own group.
inline const std::string kSheet =
    R"({"at_x_nm":100,"at_y_nm":100,"dnp":false,"kind":"sheet","object_id":"Sub","operation_count":7,"operations":[)" +
    sheet_outline(0) + "," + sheet_outline(1) + "," + kSheetPinStart + "," + text_op(3, "I/O") +
    R"(,{"fill":"NO_FILL","index":4,"kind":"PlotPoly","points":[[0,0],[1,0],[2,1],[1,2],[0,2],[0,0]],)"
    R"("stroke_color":"#006464FF","width_nm":10},)" +
    end_block(5) + "," + text_op(6, "Sub") +
    R"(],"sheet_file":"sub.vodur_sch","sheet_name":"Sub","size_x_nm":200,"size_y_nm":100,"uuid":"S1"})";

// Eight records, since kWires holds two. The pieces are joined during static initialisation, so
// they must stay defined above this line.
inline const std::string kRecords =
    kHeader + "," + kWires + "," + kJunction + "," + kLabel + "," + kGlobal + "," + kSymbol + "," + kSheet;
// One term per piece, in the order of kRecords, 22 in all. Each term equals the operation_count of
// its records, so adding an operation means changing its index sequence, its count and this sum.
inline constexpr int kTotalOperations = 1 + 2 + 1 + 1 + 2 + 8 + 7;

// The total is passed in rather than counted, so a caller that adds or drops operations in
// `records` has to pass the matching number.
inline std::string document_of(const std::string& records, int total_operations) {
  return R"({"canvas":{"height_nm":500,"width_nm":1000},"coordinate_space":{"unit":"nm","y_axis":"down"},)"
         R"("document_id":"sch-1","records":[)" +
         records + R"(],"schema":"vodur.plotter_ir.a0","source_kind":"SCH","total_operations":)" +
         std::to_string(total_operations) + "}";
}
inline const std::string kDocument = document_of(kRecords, kTotalOperations);

// Block depth, operations and records are bare numbers, the other limits quoted decimals; a test
// that swaps one must match that form. Inside this namespace the name hides the kLimits of
// svg_fixtures.h, whose 10 operations would not hold these 22.
inline const std::string kLimits =
    R"({"max_block_depth":8,"max_image_encoded_bytes":"100000","max_operations":100,"max_points":"1000",)"
    R"("max_records":100,"max_render_work":"100000","max_result_bytes":"1000000","max_svg_bytes":"1000000",)"
    R"("max_svg_elements":"1000","max_text_bytes":"1000"})";
inline const std::string kViewport = R"({"height_nm":500,"min_x_nm":0,"min_y_nm":0,"width_nm":1000})";

// All three arguments are complete JSON objects and are inserted raw. The document kind is fixed
// to schematic.
inline std::string request_of(const std::string& document, const std::string& limits = kLimits,
                              const std::string& viewport = kViewport) {
  return R"({"document":{"kind":"schematic","value":)" + document + R"(},"limits":)" + limits +
         R"(,"profile":"plotter-base-a0","type":"sarvel.native.svg.request","version":"a0","viewport":)" + viewport +
         "}";
}

}  // namespace sarvel::testing::schematic
