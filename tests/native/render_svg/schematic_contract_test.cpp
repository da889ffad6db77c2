// End-to-end runs of the schematic contract: a small schematic that passes
// every check, and each case that schematic with one change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/render_svg/contract_cases.h"
#include "native/render_svg/svg_fixtures.h"
#include "support/run_engine.h"

namespace sarvel::testing {
namespace {

// `extra` is pasted in right after the index and must begin with its own comma, as in
// `,"layer":""`. `text` is pasted in as it is, so it must already be escaped for JSON. Many cases
// call this again with the same arguments to find the operation inside the document, so its output
// must stay the same byte for byte.
std::string text_op(int index, std::string_view text, std::string_view extra = {}) {
  return R"({"bold":false,"color":"#000000","font_face":"","h_align":"GR_TEXT_H_ALIGN_LEFT","index":)" +
         std::to_string(index) + std::string(extra) +
         R"(,"italic":false,"kind":"Text","multiline":false,"orient_deg":0.0,"pen_width_nm":10,"size_x_nm":100,)"
         R"("size_y_nm":100,"text":")" +
         std::string(text) + R"(","v_align":"GR_TEXT_V_ALIGN_TOP","x":0,"y":0})";
}

// A PNG of 300 x 150 pixels without pHYs: 25400000 x 12700000 nm at scale 1.
const std::string kPng = "iVBORw0KGgoAAAANSUhEUgAAASwAAACWCAYAAAAAAAAAAAAAAElFTkQAAAAA";

// Covers the whole 1000 x 500 canvas, with one colour for fill and stroke. The pen width of 100 is
// the least that passes: a case below refuses 99.
const std::string kBackground =
    R"({"corner_radius_nm":0,"fill":"FILLED_SHAPE","fill_color":"#F5F4EFFF","index":0,"kind":"Rect",)"
    R"("stroke_color":"#F5F4EFFF","width_nm":100,"x1":0,"x2":1000,"y1":0,"y2":500})";
// The sheet size repeats the size of the canvas, and object_id equals uuid. The paper size in
// millimetres may be null or a number.
const std::string kHeader =
    R"({"generator":"g","generator_version":"1","kind":"sheet_header","object_id":"s","operation_count":1,"operations":[)" +
    kBackground +
    R"(],"paper_height_mm":null,"paper_portrait":false,"paper_size":"A4","paper_width_mm":null,)"
    R"("sheet_height_nm":500,"sheet_width_nm":1000,"uuid":"s","version":1})";
// One polyline with an explicit line style. Unlike the label, symbol and sheet records, a wire has
// its uuid as its object_id.
const std::string kWire =
    R"({"kind":"wire","object_id":"w","operation_count":1,"operations":[{"fill":"NO_FILL","index":0,"kind":"PlotPoly",)"
    R"("line_style":"SOLID","points":[[0,0],[10,0]],"stroke_color":"#008400FF","width_nm":1}],"uuid":"w"})";
// A filled circle of one colour with a zero-width stroke. The record has no `color` of its own;
// when a case adds one, it must agree with the circle.
const std::string kJunction =
    R"({"kind":"junction","object_id":"j","operation_count":1,"operations":[{"cx":0,"cy":0,"diameter_nm":10,)"
    R"("fill":"FILLED_SHAPE","fill_color":"#009600FF","index":0,"kind":"Circle","stroke_color":"#009600FF","width_nm":0}],"uuid":"j"})";
// The metadata keeps the `{slash}` escape while the plotted text shows the character itself. The
// object_id equals the record's text, not its uuid.
const std::string kLabel = R"({"kind":"label","object_id":"A{slash}B","operation_count":1,"operations":[)" +
                           text_op(0, "A/B") + R"(],"text":"A{slash}B","uuid":"l"})";
// Seven points, the last repeating the first, so six corners and a closed outline. The index of 1
// ties it to the place after the label's text.
const std::string kGlobalOutline =
    R"({"fill":"NO_FILL","index":1,"kind":"PlotPoly","points":[[0,0],[1,0],[2,1],[1,2],[0,2],[-1,1],[0,0]],)"
    R"("stroke_color":"#840000FF","width_nm":152400})";
const std::string kGlobal = R"({"kind":"global_label","object_id":"G","operation_count":2,"operations":[)" +
                            text_op(0, "G") + "," + kGlobalOutline + R"(],"shape":"input","text":"G","uuid":"g"})";
// In the metadata the text ends with a line feed and in the plotted operation it does not: one
// trailing line feed is dropped on the way.
const std::string kText = R"({"kind":"text","object_id":"t","operation_count":1,"operations":[)" + text_op(0, "hi") +
                          R"(],"text":"hi\n","uuid":"t"})";
// Shared by the text box and the table cell. An edit that searches for it changes the first
// occurrence, which is the one in the text box.
const std::string kBoxRect =
    R"({"corner_radius_nm":0,"fill":"NO_FILL","index":0,"kind":"Rect","line_style":"SOLID","stroke_color":"#000000FF",)"
    R"("width_nm":1,"x1":0,"x2":10,"y1":0,"y2":10})";
const std::string kTextBox = R"({"kind":"text_box","object_id":"b","operation_count":2,"operations":[)" + kBoxRect +
                             "," + text_op(1, "x") + R"(],"text":"x","uuid":"b"})";
const std::string kPolyline =
    R"({"kind":"graphic_polyline","object_id":"p","operation_count":1,"operations":[{"fill":"NO_FILL","index":0,)"
    R"("kind":"PlotPoly","line_style":"DASH","points":[[0,0],[5,5]],"stroke_color":"#000000FF","width_nm":1}],"uuid":"p"})";
// Size, format and scale are given twice, on the record and on the operation, and must agree with
// each other and with the PNG. 300 pixels making 25400000 nm is one inch, so an image without a
// stated resolution counts 300 dots per inch.
const std::string kImage =
    R"({"height_nm":12700000,"image_format":"png","kind":"image","object_id":"i","operation_count":1,"operations":[)"
    R"({"height_nm":12700000,"image_data_b64":")" +
    kPng +
    R"(","image_format":"png","index":0,"kind":"PlotImage","scale":1.0,"stroke_color":"#0000C2FF","width_nm":25400000,)"
    R"("x":0,"y":0}],"scale":1.0,"uuid":"i","width_nm":25400000})";
// A cell is drawn like a text box, a rectangle followed by its lines, so cell_count 1 goes with
// two operations.
const std::string kTable = R"({"cell_count":1,"kind":"table","object_id":"tb","operation_count":2,"operations":[)" +
                           kBoxRect + "," + text_op(1, "c") + R"(],"uuid":"tb"})";
// Opens the block that holds one pin. `symbol-uuid` and the first part of object_id name the
// owner, U1, and must follow kSymbol if its uuid changes.
const std::string kPinStart =
    R"({"data_ref":"symbol_pin","data_uuid":"p1","extra_attrs":{"object-type":"pin","pin":"1","primitive":"pin",)"
    R"("symbol-uuid":"U1"},"index":1,"kind":"StartBlock","label":"p1","object_id":"U1:1"})";
const std::string kPinSegment =
    R"({"end_x":1,"end_y":0,"index":2,"kind":"ThickSegment","start_x":0,"start_y":0,"width_nm":1})";
// The object_id repeats lib_id and not the uuid. The four operations are the reference text, the
// start of the pin block, one segment and the end of the block.
const std::string kSymbol =
    R"({"at_angle_deg":0,"at_x_nm":0,"at_y_nm":0,"convert":1,"dnp":false,"exclude_from_sim":false,"in_bom":true,)"
    R"("in_pos_files":true,"kind":"symbol_instance","lib_id":"Device:R","lib_name":"R","mirror":null,)"
    R"("object_id":"Device:R","on_board":true,"operation_count":4,"operations":[)" +
    text_op(0, "R1") + "," + kPinStart + "," + kPinSegment +
    R"(,{"index":3,"kind":"EndBlock"}],"reference":"R1","unit":1,"uuid":"U1"})";
std::string sheet_outline(int index) {
  // A transparent sheet is drawn with two identical passes that differ only in their index, hence
  // the parameter. The corners 100..300 and 100..200 follow from the sheet's position (100, 100)
  // and size 200 x 100.
  return R"({"corner_radius_nm":0,"fill":"NO_FILL","index":)" + std::to_string(index) +
         R"(,"kind":"Rect","line_style":"SOLID","stroke_color":"#840000FF","width_nm":10,"x1":100,"x2":300,"y1":100,"y2":200})";
}
// Repeats the name, file and uuid of the sheet that owns the pin. The pin keeps `{slash}` here
// while the plotted text reads I/O. The index of 2 fits only directly after the two outline
// passes.
const std::string kSheetPinStart =
    R"({"data_ref":"sheet_pin","data_uuid":"sp","extra_attrs":{"object-type":"sheet-pin","pin":"I{slash}O",)"
    R"("pin-name":"I{slash}O","primitive":"sheet-entry","shape":"input","sheet-file":"sub.vodur_sch","sheet-name":"Sub",)"
    R"("sheet-uuid":"S1"},"index":2,"kind":"StartBlock","label":"sp","object_id":"sp"})";
// Six points with the last repeating the first, one corner fewer than the outline of the global
// label.
const std::string kSheetPinOutline =
    R"({"fill":"NO_FILL","index":4,"kind":"PlotPoly","points":[[0,0],[1,0],[2,1],[1,2],[0,2],[0,0]],)"
    R"("stroke_color":"#006464FF","width_nm":10})";
// Operations 0 and 1 are the outline passes, 2 to 5 the pin block with its text and outline, and 6
// the visible property. The cases refer to these positions in their paths.
const std::string kSheet = R"({"at_x_nm":100,"at_y_nm":100,"dnp":false,"kind":"sheet","object_id":"Sub","operation_count":7,)"
                           R"("operations":[)" +
                           sheet_outline(0) + "," + sheet_outline(1) + "," + kSheetPinStart + "," + text_op(3, "I/O") +
                           "," + kSheetPinOutline + R"(,{"index":5,"kind":"EndBlock"},)" + text_op(6, "Sub") +
                           R"(],"sheet_file":"sub.vodur_sch","sheet_name":"Sub","size_x_nm":200,"size_y_nm":100,"uuid":"S1"})";

// The positions used by rec() are 0 header, 1 wire, 2 junction, 3 label, 4 global label, 5 text, 6
// text box, 7 polyline, 8 image, 9 table, 10 symbol, 11 sheet. Their operations add up as
// 1+1+1+1+2+1+2+1+1+2+4+7 = 24. The order of the families is itself checked, so a new record has
// to go in at its family's place.
const std::string kDocument =
    R"({"canvas":{"height_nm":500,"width_nm":1000},"coordinate_space":{"unit":"nm","y_axis":"down"},)"
    R"("document_id":"sch-1","records":[)" +
    kHeader + "," + kWire + "," + kJunction + "," + kLabel + "," + kGlobal + "," + kText + "," + kTextBox + "," +
    kPolyline + "," + kImage + "," + kTable + "," + kSymbol + "," + kSheet +
    R"(],"schema":"vodur.plotter_ir.a0","source_kind":"SCH","total_operations":24})";

// Wide enough that the 12 records and 24 operations of the document, and the few that cases add,
// stay below the record and operation ceilings.
const std::string kSchematicLimits =
    R"({"max_block_depth":8,"max_image_encoded_bytes":"100000","max_operations":100,"max_points":"1000",)"
    R"("max_records":100,"max_render_work":"100000","max_result_bytes":"1000000","max_svg_bytes":"1000000",)"
    R"("max_svg_elements":"1000","max_text_bytes":"1000"})";
// Has to equal the canvas of kDocument, 1000 x 500 from the origin, or every case would be refused
// for its viewport.
const std::string kZeroViewport = R"({"height_nm":500,"min_x_nm":0,"min_y_nm":0,"width_nm":1000})";

std::string request_of(const std::string& document, const std::string& viewport = kZeroViewport) {
  return R"({"document":{"kind":"schematic","value":)" + document + R"(},"limits":)" + kSchematicLimits +
         R"(,"profile":"plotter-base-a0","type":"sarvel.native.svg.request","version":"a0","viewport":)" + viewport +
         "}";
}

// The request with the first `from` after `after` replaced by `to`.
std::string with(std::string_view from, std::string_view to, std::string_view after = {}) {
  // Only the first match changes, and counts and indices stay as they were. An edit that adds or
  // removes operations needs inserted(), swapped() or its own corrections to reach the check it is
  // meant for.
  return replaced(request_of(kDocument), from, to, after);
}

using Case = ContractCase;


void run_cases(const std::vector<Case>& cases) { run_contract_cases(cases); }

// The number is a position in the array, not an identity: a record inserted in front of another
// moves that one up by one.
std::string rec(int i) { return "$.records[" + std::to_string(i) + "]"; }

TEST(SchematicContract, DocumentLevel) {
  const std::string order = "schematic foundation records must remain in canonical family order";
  const std::string identity = "foundation record object_id must equal uuid";
  // An accepted case leaves code, path and message empty. An index counts within its record: the
  // wire's operation with index 1, its place in the document as a whole, is refused. A label whose
  // object_id equals its uuid is refused as well, for labels pair object_id with their text.
  // Without any record the path still names $.records[0].
  run_cases({
      {"the valid schematic", request_of(kDocument), "", "", ""},
      {"source kind", with(R"("source_kind":"SCH")", R"("source_kind":"SYM")"), "unsupported_contract", "$",
       "schematic plot document identity and coordinate space must match a0"},
      {"y axis up", with(R"("y_axis":"down")", R"("y_axis":"up")"), "unsupported_contract", "$",
       "schematic plot document identity and coordinate space must match a0"},
      {"no records", request_of(replaced(kDocument, kHeader + "," + kWire + "," + kJunction + "," + kLabel + "," +
                                                        kGlobal + "," + kText + "," + kTextBox + "," + kPolyline + "," +
                                                        kImage + "," + kTable + "," + kSymbol + "," + kSheet,
                                         "")),
       "missing_sheet_header", "$.records[0]", "the first schematic record must be the unique sheet header"},
      {"a wire first", with(kHeader + ",", ""), "missing_sheet_header", "$.records[0]",
       "the first schematic record must be the unique sheet header"},
      {"a second header", with(kWire, kHeader), "invalid_schematic_record_order", rec(1), order},
      {"a wire after a label", with(kGlobal, kWire), "invalid_schematic_record_order", rec(4), order},
      {"a sheet before a symbol", with(kSymbol + "," + kSheet, kSheet + "," + kSymbol), "invalid_schematic_record_order",
       rec(11), order},
      {"wire identity", with(R"("object_id":"w")", R"("object_id":"x")"), "invalid_schematic_record_identity", rec(1),
       identity},
      {"label paired with its uuid", with(R"("object_id":"A{slash}B")", R"("object_id":"l")"),
       "invalid_schematic_record_identity", rec(3), identity},
      {"operation count", with(R"("object_id":"w","operation_count":1)", R"("object_id":"w","operation_count":2)"),
       "operation_count_mismatch", rec(1) + ".operation_count", "operation_count must equal the operation array length"},
      {"a document-wide index", with(R"("index":0,"kind":"PlotPoly","line_style":"SOLID")",
                                     R"("index":1,"kind":"PlotPoly","line_style":"SOLID")"),
       "operation_index_mismatch", rec(1) + ".operations[0].index", "operation index must equal its record-local position"},
      {"total operations", with(R"("total_operations":24)", R"("total_operations":23)"), "operation_count_mismatch",
       "$.total_operations", "total_operations must equal all record operation counts"},
      {"a linked text with surrounding space", with(text_op(0, "hi"), text_op(0, "hi", R"(,"context":{"hyperlink":{"href":"x "}})")),
       "invalid_annotation_text", rec(5) + ".operations[0]",
       "schematic annotation text must be canonical layerless stroke text"},
      {"a linked text", with(text_op(0, "hi"), text_op(0, "hi", R"(,"context":{"hyperlink":{"href":"javascript:x"}})")),
       "", "", ""},
      {"a text with an empty layer", with(text_op(0, "hi"), text_op(0, "hi", R"(,"layer":"")")), "invalid_annotation_text",
       rec(5) + ".operations[0]", "schematic annotation text must be canonical layerless stroke text"},
  });
}

TEST(SchematicContract, Viewport) {
  const std::string message = "schematic viewport must equal its zero-origin canvas";
  // The schematic viewport may neither move nor shrink. One nanometre is enough for a refusal,
  // either in the origin or in the height, 499 against 500.
  run_cases({
      {"shifted", request_of(kDocument, R"({"height_nm":500,"min_x_nm":1,"min_y_nm":0,"width_nm":1000})"),
       "viewport_mismatch", "$.viewport", message},
      {"smaller", request_of(kDocument, R"({"height_nm":499,"min_x_nm":0,"min_y_nm":0,"width_nm":1000})"),
       "viewport_mismatch", "$.viewport", message},
  });
}

TEST(SchematicContract, SheetHeaderAndConnectivity) {
  const std::string header = "sheet header identity, canvas, paper, and dimensions must be canonical";
  const std::string bg = "sheet background must cover the canvas with canonical styling";
  const std::string worksheet = "worksheet admits only layerless rect, polyline, text, and image operations";
  // Puts `op` directly behind the page background in the header and leaves the counts alone. The
  // operation must therefore carry index 1.
  auto ws = [&](const std::string& op) {
    return with(kBackground + "],", kBackground + "," + op + "],", "");
  };
  // Also raises the header's own count from 1 to 2 and the total from 24 to 25. Without both, a
  // count mismatch could answer in place of the worksheet check. The header's count is found
  // through the background that follows it, since other records hold the same
  // `"operation_count":1`.
  auto ws_count = [&](const std::string& op) {
    return replaced(replaced(ws(op), R"("operation_count":1,"operations":[)" + kBackground,
                             R"("operation_count":2,"operations":[)" + kBackground),
                    R"("total_operations":24)", R"("total_operations":25)");
  };
  // The pen of 152400 is the least accepted width, as the case with 152399 shows. A worksheet
  // rectangle passes without a line style.
  const std::string ws_rect =
      R"({"corner_radius_nm":0,"fill":"NO_FILL","index":1,"kind":"Rect","stroke_color":"#840000FF","width_nm":152400,"x1":0,"x2":1,"y1":0,"y2":1})";
  // Kept apart from the image data so that one case can put broken base64 in front of the same
  // ending.
  const std::string ws_image_tail = R"(","image_format":"png","index":1,"kind":"PlotImage","scale":1.0,"stroke_color":"#840000FF","width_nm":1,"x":0,"y":0})";
  // The placement is 1 x 1 nm, far from the 25400000 x 12700000 nm of this PNG in an image record,
  // and it is accepted. A worksheet image is not held to the size of its pixels.
  const std::string ws_image = R"({"height_nm":1,"image_data_b64":")" + kPng + ws_image_tail;
  const std::string junction_msg = "junction circle and optional authored color must agree";
  // The junction cases separate three states: no authored colour, one equal to the circle's, and
  // one that differs. Only the last is refused. In the raw string with the line break, \n reaches
  // the engine as a JSON escape, so the decoded base64 text holds a real line feed.
  run_cases({
      {"a sheet size off the canvas", with(R"("sheet_width_nm":1000)", R"("sheet_width_nm":999)"), "invalid_sheet_header",
       rec(0), header},
      {"a paper size", with(R"("paper_width_mm":null)", R"("paper_width_mm":210.5)"), "", "", ""},
      {"a thin background", with(R"("width_nm":100,"x1":0)", R"("width_nm":99,"x1":0)"), "invalid_sheet_background",
       rec(0) + ".operations[0]", bg},
      {"a worksheet rect", ws_count(ws_rect), "", "", ""},
      {"a thin worksheet rect", ws_count(replaced(ws_rect, "152400", "152399")), "invalid_worksheet_operation",
       rec(0) + ".operations[1]", worksheet},
      {"a worksheet segment", ws_count(R"({"end_x":1,"end_y":2,"index":1,"kind":"ThickSegment","start_x":3,"start_y":4,"width_nm":5})"),
       "invalid_worksheet_operation", rec(0) + ".operations[1]", worksheet},
      {"a linked worksheet text", ws_count(text_op(1, "t", R"(,"context":{"hyperlink":{"href":"x"}})")),
       "invalid_worksheet_text", rec(0) + ".operations[1]",
       "worksheet text must remain layerless, finite, stroke text without cache markers"},
      {"a worksheet image", ws_count(ws_image), "", "", ""},
      {"a worksheet image with a line break",
       ws_count(R"({"height_nm":1,"image_data_b64":"iVBORw0KGgoAAAANSUhEUgAAASwAAACWCAYAAAAA\nAAAAAAAAAElFTkQAAAAA)" + ws_image_tail),
       "invalid_worksheet_image", rec(0) + ".operations[1]", "worksheet image must be a finite positive-scale PNG placement"},
      {"a wire without line style", with(R"("line_style":"SOLID","points":[[0,0],[10,0]])", R"("points":[[0,0],[10,0]])"),
       "invalid_connectivity_polyline", rec(1) + ".operations[0]",
       "connectivity polyline state and point count must be canonical"},
      {"a junction of another colour", with(R"("stroke_color":"#009600FF")", R"("stroke_color":"#009601FF")"),
       "invalid_junction", rec(2) + ".operations[0]", junction_msg},
      {"an authored junction colour", with(R"({"kind":"junction")", R"({"color":"#009600FF","kind":"junction")"), "", "", ""},
      {"an authored colour the circle lacks", with(R"({"kind":"junction")", R"({"color":"red","kind":"junction")"),
       "invalid_junction", rec(2) + ".operations[0]", junction_msg},
  });
}

TEST(SchematicContract, LabelsTextAndBoxes) {
  const std::string decoration = "label decoration geometry and style must be canonical";
  // Each edit hits the first match in record order. The rectangle edits therefore land in the text
  // box, record 6, and not in the table cell that shares its rectangle. In the text case "h\ni"
  // has its line feed inside, and only a trailing one may differ from the plotted "hi". The
  // hatched box is refused because such a fill needs two passes and it has one.
  run_cases({
      {"a label plotted with the escape", with(text_op(0, "A/B"), text_op(0, "A{slash}B")), "invalid_label_text",
       rec(3) + ".text", "label metadata and plotted display text must agree"},
      {"a global outline of 6 points", with(R"([[0,0],[1,0],[2,1],[1,2],[0,2],[-1,1],[0,0]])", R"([[0,0],[1,0],[2,1],[1,2],[0,2],[0,0]])"),
       "invalid_label_decoration", rec(4) + ".operations[1]", decoration},
      {"a global dot label with its outline", with(R"("shape":"input","text":"G")", R"("shape":"dot","text":"G")"),
       "invalid_label_record", rec(4) + ".operations",
       "label operation count and decoration presence must match its shape"},
      {"a text without its normalised line feed", with(R"("text":"hi\n")", R"("text":"h\ni")"), "invalid_schematic_text",
       rec(5) + ".text", "schematic text metadata and trailing-newline normalization must agree"},
      {"a text box line that is empty", with(text_op(1, "x"), text_op(1, "")), "invalid_text_box_line",
       rec(6) + ".operations[1]", "text box lines are nonempty single-line text operations"},
      {"a text box outline without line style", with(R"("line_style":"SOLID","stroke_color":"#000000FF","width_nm":1)",
                                                      R"("stroke_color":"#000000FF","width_nm":1)"),
       "invalid_text_box_outline", rec(6) + ".operations[0]", "text box rectangle style must be canonical"},
      {"a hatched text box of one pass", with(R"("fill":"NO_FILL","index":0,"kind":"Rect","line_style")",
                                              R"("fill":"HATCH","index":0,"kind":"Rect","line_style")"),
       "invalid_text_box_fill_pass", rec(6) + ".operations", "noncanonical fills require a fill pass and outline pass"},
      {"a table of the wrong cell count", with(R"("cell_count":1)", R"("cell_count":2)"), "table_cell_count_mismatch",
       rec(9) + ".cell_count", "table cell_count must equal the rendered cell blocks"},
      {"a graphic polyline of one point", with(R"("points":[[0,0],[5,5]])", R"("points":[[0,0]])"), "invalid_graphic_style",
       rec(7) + ".operations[0]", "schematic graphic geometry and layerless style must be canonical"},
      {"a graphic in lower-case colour", with(R"("stroke_color":"#000000FF","width_nm":1}],"uuid":"p")",
                                              R"("stroke_color":"#00000aFF","width_nm":1}],"uuid":"p")"),
       "invalid_graphic_style", rec(7) + ".operations[0]", "schematic graphic geometry and layerless style must be canonical"},
  });
}

TEST(SchematicContract, ImagesSymbolsAndSheets) {
  const std::string metadata = "schematic image record, operation, decoded metadata, and extent must agree";
  const std::string data = "schematic image data must be canonical supported base64";
  const std::string ownership = "pin blocks must be nonnested and retain exact ownership";
  // The huge scale gives 25400000 * 5e10 = 1.27e18 nm, past the safe limit of about 9.0e15. It
  // also disagrees with the record's scale of 1.0, yet the extent is what is reported. The empty
  // pin block corrects its index and its record count but leaves the total at 24, so the block is
  // expected to be refused before the total is compared. Faults in a sheet pin's outline are
  // reported at the start of its block, operations[2].decoration, and not at index 4.
  run_cases({
      {"image data with a line break", with(kPng, "iVBORw0KGgoAAAANSUhEUgAAASwAAACWCAYAAAAA\\nAAAAAAAAAElFTkQAAAAA"),
       "invalid_schematic_image", rec(8) + ".operations[0].image_data_b64", data},
      {"a GIF", with(kPng, "R0lGODlhAQABAAAAACw="), "invalid_schematic_image", rec(8) + ".operations[0].image_data_b64", data},
      {"an image of another size", with(R"({"height_nm":12700000,"image_format")", R"({"height_nm":12700001,"image_format")"),
       "invalid_schematic_image_metadata", rec(8), metadata},
      {"an image operation stroke", with("#0000C2FF", "#0000C3FF"), "invalid_schematic_image_metadata", rec(8), metadata},
      {"a huge scale", with(R"("scale":1.0,"stroke_color":"#0000C2FF")", R"("scale":50000000000.0,"stroke_color":"#0000C2FF")"),
       "invalid_schematic_image_extent", rec(8) + ".operations[0].width_nm",
       "schematic image width must remain finite and JavaScript-safe"},
      {"a symbol named by its uuid", with(R"("object_id":"Device:R")", R"("object_id":"U1")"), "invalid_symbol_instance",
       rec(10), "placed-symbol identity, angle, and mirror must be canonical"},
      {"a mirror of two letters", with(R"("mirror":null)", R"("mirror":"xy")"), "invalid_symbol_instance", rec(10),
       "placed-symbol identity, angle, and mirror must be canonical"},
      {"a pin of another symbol", with(R"("symbol-uuid":"U1")", R"("symbol-uuid":"U2")"), "invalid_symbol_pin_attrs",
       rec(10) + ".operations[1].extra_attrs", "pin block metadata must use the closed symbol-pin vocabulary"},
      {"a pin block of another data_ref", with(R"("data_ref":"symbol_pin")", R"("data_ref":"pin")"),
       "invalid_symbol_pin_block", rec(10) + ".operations[1]", ownership},
      {"an empty pin block",
       replaced(replaced(with(kPinSegment + ",", ""), R"({"index":3,"kind":"EndBlock"})", R"({"index":2,"kind":"EndBlock"})"),
                R"("operation_count":4,"operations":[{"bold")", R"("operation_count":3,"operations":[{"bold")"),
       "invalid_symbol_pin_block", rec(10) + ".operations[2]", "pin blocks must contain at least one operation"},
      {"a layered symbol segment", with(R"("kind":"ThickSegment","start_x")", R"("kind":"ThickSegment","layer":"L","start_x")"),
       "invalid_symbol_operation", rec(10) + ".operations[2]", "placed-symbol operations must remain layerless"},
      {"a sheet named by its uuid", with(R"("object_id":"Sub")", R"("object_id":"S1")"), "invalid_sheet_record", rec(11),
       "hierarchical-sheet identity, size, and operation count must be canonical"},
      {"sheet passes that differ", with(sheet_outline(0), replaced(sheet_outline(0), "SOLID", "DASH")),
       "invalid_sheet_outline_pair", rec(11) + ".operations[..2]",
       "transparent sheets must retain two identical outline passes"},
      {"a sheet pin of another sheet", with(R"("sheet-uuid":"S1")", R"("sheet-uuid":"S2")"), "invalid_sheet_pin_attrs",
       rec(11) + ".operations[2].extra_attrs", "sheet-pin metadata must use the exact linked vocabulary"},
      {"a sheet pin outline of 5 points", with(R"([[0,0],[1,0],[2,1],[1,2],[0,2],[0,0]])", R"([[0,0],[1,0],[2,1],[1,2],[0,0]])"),
       "invalid_sheet_pin_decoration", rec(11) + ".operations[2].decoration",
       "sheet-pin decoration must be the canonical closed layerless outline"},
      {"a multiline sheet property", with(text_op(6, "Sub"), replaced(text_op(6, "Sub"), R"("multiline":false)", R"("multiline":true)")),
       "invalid_sheet_property_text", rec(11) + ".operations[6]", "sheet properties are single plotter text operations"},
  });
}

// The valid schematic with `record` (of `ops` operations) after `after`.
std::string inserted(const std::string& after, const std::string& record, int ops) {
  // The new record takes the position after `after`, and every later record moves up by one: a
  // no-connect after the junction becomes record 3 and the label record 4. `ops` must equal the
  // number of operations in the record, or the total no longer adds up.
  std::string doc = replaced(kDocument, after, after + "," + record);
  doc = replaced(doc, R"("total_operations":24)", "\"total_operations\":" + std::to_string(24 + ops));
  return request_of(doc);
}

// The two segments are the diagonals of one box, (0,0)-(10,10) and (0,10)-(10,0), with the same
// pen. Cases that repeat a diagonal or change one width break exactly this.
const std::string kNoConnect =
    R"({"kind":"no_connect","object_id":"n","operation_count":2,"operations":[{"fill":"NO_FILL","index":0,"kind":"PlotPoly",)"
    R"("points":[[0,0],[10,10]],"stroke_color":"#000084FF","width_nm":5},{"fill":"NO_FILL","index":1,"kind":"PlotPoly",)"
    R"("points":[[0,10],[10,0]],"stroke_color":"#000084FF","width_nm":5}],"uuid":"n"})";
// The segment runs from the anchor (5,5) to (5,15), which is length_nm 10, and the circle sits at
// its far end. The object_id and the uuid differ on purpose, since this family does not pair them.
const std::string kDotFlag =
    R"({"at_x_nm":5,"at_y_nm":5,"kind":"netclass_flag","length_nm":10,"object_id":"nc","operation_count":2,"operations":[)"
    R"({"end_x":5,"end_y":15,"index":0,"kind":"ThickSegment","start_x":5,"start_y":5,"stroke_color":"#484848FF","width_nm":3},)"
    R"({"cx":5,"cy":15,"diameter_nm":711200,"fill":"FILLED_SHAPE","fill_color":"#484848FF","index":1,"kind":"Circle",)"
    R"("stroke_color":"#484848FF","width_nm":0}],"shape":"dot","uuid":"other"})";
// All four control points coincide and the curve still passes: its style and its zero tolerance
// are checked, but no extent is demanded.
const std::string kBezier =
    R"({"kind":"graphic_bezier","object_id":"z","operation_count":1,"operations":[{"ctrl1_x":0,"ctrl1_y":0,"ctrl2_x":0,)"
    R"("ctrl2_y":0,"end_x":0,"end_y":0,"index":0,"kind":"BezierCurve","line_style":"SOLID","start_x":0,"start_y":0,)"
    R"("stroke_color":"#000000FF","tolerance_nm":0,"width_nm":1}],"uuid":"z"})";
// The fourth point repeats the first and closes the area. The open case drops just that point.
const std::string kRuleArea =
    R"({"dnp":false,"exclude_from_sim":false,"in_bom":true,"kind":"rule_area","locked":false,"object_id":"ra","on_board":true,)"
    R"("operation_count":1,"operations":[{"fill":"NO_FILL","index":0,"kind":"PlotPoly","line_style":"SOLID",)"
    R"("points":[[0,0],[5,0],[5,5],[0,0]],"stroke_color":"#000000FF","width_nm":1}],"shape":"polyline","uuid":"ra"})";
// The fill pass comes first, with no stroke width and one colour for fill and stroke, followed by
// an unfilled outline over the same rectangle. Both passes have to be of one operation kind and
// agree in line style.
const std::string kHatchedRect =
    R"({"kind":"graphic_rectangle","object_id":"hr","operation_count":2,"operations":[{"corner_radius_nm":0,"fill":"HATCH",)"
    R"("fill_color":"#112233FF","index":0,"kind":"Rect","line_style":"SOLID","stroke_color":"#112233FF","width_nm":0,)"
    R"("x1":0,"x2":5,"y1":0,"y2":5},{"corner_radius_nm":0,"fill":"NO_FILL","index":1,"kind":"Rect","line_style":"SOLID",)"
    R"("stroke_color":"#000000FF","width_nm":2,"x1":0,"x2":5,"y1":0,"y2":5}],"uuid":"hr"})";
// A record may have no operations at all, so inserting it adds 0 to the total. Its object_id is
// the uuid of the source symbol, and its own uuid is the same with `:overplot` after it.
const std::string kOverplot =
    R"({"kind":"symbol_overplot","lib_id":"","object_id":"U1","operation_count":0,"operations":[],)"
    R"("source_symbol_uuid":"U1","uuid":"U1:overplot"})";
// Begins with a comma because it is appended to the last operation of the sheet, with indices 7
// and 8 continuing from 6. The two segments are the diagonals of the sheet's own box, 100..300 by
// 100..200.
const std::string kMarkers =
    R"(,{"end_x":300,"end_y":200,"index":7,"kind":"ThickSegment","start_x":100,"start_y":100,"stroke_color":"#DC090DD9","width_nm":457200})"
    R"(,{"end_x":100,"end_y":200,"index":8,"kind":"ThickSegment","start_x":300,"start_y":100,"stroke_color":"#DC090DD9","width_nm":457200})";

// The valid schematic with its sheet marked DNP.
std::string dnp_sheet() {
  // Marking the sheet takes several changes that must stay together: the flag, the count from 7 to
  // 9, the colour of the pin outline, the two markers at the end, and the total from 24 to 26.
  // With only some of them the sheet is refused, as the cases on DNP sheets show.
  std::string sheet = replaced(kSheet, R"("dnp":false)", R"("dnp":true)");
  sheet = replaced(sheet, R"("operation_count":7)", R"("operation_count":9)");
  sheet = replaced(sheet, "#006464FF", "#949391FF");
  sheet = replaced(sheet, text_op(6, "Sub"), text_op(6, "Sub") + kMarkers);
  // The finished sheet is put back in place of the old one, so it remains record 11.
  std::string doc = replaced(replaced(kDocument, kSheet, sheet), R"("total_operations":24)", R"("total_operations":26)");
  return request_of(doc);
}

TEST(SchematicContract, FurtherFamilies) {
  const std::string cross = "no-connect segments must form one canonical equal-width cross";
  // Variants are made by editing the result of inserted(), so the counts remain right and only the
  // intended check fails. The hierarchical label with seven outline points shows that the outline
  // depends on the family, since the global label passes with the same points. In the overplot
  // cases the new record is 11 and the sheet moves to 12.
  run_cases({
      {"a no-connect", inserted(kJunction, kNoConnect, 2), "", "", ""},
      {"a no-connect along one diagonal", replaced(inserted(kJunction, kNoConnect, 2), "[[0,10],[10,0]]", "[[0,0],[10,10]]"),
       "invalid_no_connect", rec(3) + ".operations", cross},
      {"no-connect widths that differ", replaced(inserted(kJunction, kNoConnect, 2), R"("width_nm":5}],"uuid":"n")",
                                                 R"("width_nm":6}],"uuid":"n")"),
       "invalid_no_connect", rec(3) + ".operations", cross},
      {"a dot flag paired with no uuid", inserted(kGlobal, kDotFlag, 2), "", "", ""},
      {"a dot flag of the round diameter", replaced(inserted(kGlobal, kDotFlag, 2), "711200", "1016000"),
       "invalid_netclass_circle", rec(5) + ".operations[1]", "netclass circle marker must have canonical geometry and style"},
      {"a flag segment off its anchor", replaced(inserted(kGlobal, kDotFlag, 2), R"("start_x":5,"start_y":5,"stroke_color":"#484848FF")",
                                                 R"("start_x":6,"start_y":5,"stroke_color":"#484848FF")"),
       "invalid_netclass_segment", rec(5) + ".operations[0]",
       "netclass segment must begin at the flag anchor with canonical style"},
      {"a hierarchical label with the global outline",
       inserted(kGlobal, replaced(replaced(kGlobal, "global_label", "hierarchical_label"), R"("uuid":"g")", R"("uuid":"h")"), 2),
       "invalid_label_decoration", rec(5) + ".operations[1]", "label decoration geometry and style must be canonical"},
      {"a hatched rectangle pair", inserted(kPolyline, kHatchedRect, 2), "", "", ""},
      {"a hatched pair with another outline style",
       replaced(inserted(kPolyline, kHatchedRect, 2), R"("kind":"Rect","line_style":"SOLID","stroke_color":"#000000FF","width_nm":2)",
                R"("kind":"Rect","line_style":"DASH","stroke_color":"#000000FF","width_nm":2)"),
       "invalid_graphic_fill_pair", rec(8) + ".operations", "schematic graphic fill and outline passes must be coherent"},
      {"a Bezier record", inserted(kPolyline, kBezier, 1), "", "", ""},
      {"a Bezier with a tolerance", replaced(inserted(kPolyline, kBezier, 1), R"("tolerance_nm":0)", R"("tolerance_nm":1)"),
       "invalid_graphic_bezier", rec(8) + ".operations[0]",
       "schematic Bezier geometry and layerless style must be canonical"},
      {"a closed rule area", inserted(kPolyline, kRuleArea, 1), "", "", ""},
      {"an open rule area", replaced(inserted(kPolyline, kRuleArea, 1), "[[0,0],[5,0],[5,5],[0,0]]", "[[0,0],[5,0],[5,5]]"),
       "open_rule_area", rec(8) + ".operations[0].points", "rule-area polylines must be closed"},
      {"an overplot", inserted(kSymbol, kOverplot, 0), "", "", ""},
      {"an overplot without its suffix", replaced(inserted(kSymbol, kOverplot, 0), R"("uuid":"U1:overplot")", R"("uuid":"U1")"),
       "invalid_symbol_overplot", rec(11), "symbol overplot identity must remain linked to its source symbol"},
      {"a DNP sheet", dnp_sheet(), "", "", ""},
      {"a DNP pin in the live colour", replaced(dnp_sheet(), "#949391FF", "#006464FF"), "invalid_sheet_pin_decoration",
       rec(11) + ".operations[2].decoration", "sheet-pin decoration must be the canonical closed layerless outline"},
      {"DNP markers along one diagonal", replaced(dnp_sheet(), R"("start_x":300,"start_y":100)", R"("start_x":100,"start_y":100)"),
       "invalid_sheet_dnp_geometry", rec(11) + ".operations[7]", "DNP marker segments must be opposite diagonals of one box"},
  });
}


// The valid schematic with one record replaced and total_operations moved
// by `delta`.
std::string swapped(const std::string& from, const std::string& to, int delta) {
  // The record keeps its position, so rec() numbers do not move. `delta` is the new operation
  // count less the old one: -1 for a record that loses its only operation, which makes the total
  // 23.
  std::string doc = replaced(kDocument, from, to);
  doc = replaced(doc, R"("total_operations":24)", "\"total_operations\":" + std::to_string(24 + delta));
  return request_of(doc);
}

TEST(SchematicContract, ConnectivityGraphicsAndFlags) {
  // A bus has to be a polyline even when it is a single straight piece. The thick segment is
  // refused for its kind alone, as count and index are right.
  const std::string bus_thick =
      R"({"kind":"bus","object_id":"bu","operation_count":1,"operations":[{"end_x":1,"end_y":0,"index":0,)"
      R"("kind":"ThickSegment","start_x":0,"start_y":0,"width_nm":1}],"uuid":"bu"})";
  // Exactly two points are allowed. The case with a third point is refused although a third point
  // would be no fault in an ordinary polyline.
  const std::string bus_entry =
      R"({"kind":"bus_entry","object_id":"be","operation_count":1,"operations":[{"fill":"NO_FILL","index":0,)"
      R"("kind":"PlotPoly","line_style":"SOLID","points":[[0,0],[1,1]],"stroke_color":"#008400FF","width_nm":1}],"uuid":"be"})";
  // The circle is valid by itself, so the refusal comes from the mismatch between the kind of the
  // record and the kind of its operation.
  const std::string arc_as_circle =
      R"({"kind":"graphic_arc","object_id":"ga","operation_count":1,"operations":[{"cx":0,"cy":0,"diameter_nm":10,)"
      R"("fill":"NO_FILL","index":0,"kind":"Circle","line_style":"SOLID","stroke_color":"#000000FF","width_nm":1}],"uuid":"ga"})";
  // Replaces only the outline pass and keeps index 1. The fill pass is still the rectangle, so the
  // pair mixes two operation kinds.
  const std::string hatched_then_circle = replaced(
      kHatchedRect,
      R"({"corner_radius_nm":0,"fill":"NO_FILL","index":1,"kind":"Rect","line_style":"SOLID","stroke_color":"#000000FF",)"
      R"("width_nm":2,"x1":0,"x2":5,"y1":0,"y2":5})",
      R"({"cx":0,"cy":0,"diameter_nm":10,"fill":"NO_FILL","index":1,"kind":"Circle","line_style":"SOLID",)"
      R"("stroke_color":"#000000FF","width_nm":1})");
  const std::string empty_polyline = R"({"kind":"graphic_polyline","object_id":"p","operation_count":0,"operations":[],"uuid":"p"})";
  // The dot flag cut down to its segment, with the count lowered to 1 to match, so that the absent
  // circle is the only fault.
  const std::string dot_segment_only =
      R"({"at_x_nm":5,"at_y_nm":5,"kind":"netclass_flag","length_nm":10,"object_id":"nc","operation_count":1,"operations":[)"
      R"({"end_x":5,"end_y":15,"index":0,"kind":"ThickSegment","start_x":5,"start_y":5,"stroke_color":"#484848FF","width_nm":3}],)"
      R"("shape":"dot","uuid":"other"})";
  // Starts and ends at the anchor (5,5). A case moves at_x_nm to 6 and leaves the points, and
  // another adds [5,4] before the closing point to make eight; both are refused.
  const std::string diamond_marker =
      R"({"fill":"NO_FILL","index":0,"kind":"PlotPoly","points":[[5,5],[6,6],[7,5],[6,4],[5,3],[4,4],[5,5]],)"
      R"("stroke_color":"#484848FF","width_nm":3})";
  // `count` is written as given and must equal the number of operations in `ops`. The same number
  // goes to inserted() for the total.
  auto diamond = [&](const std::string& ops, int count) {
    return R"({"at_x_nm":5,"at_y_nm":5,"kind":"netclass_flag","length_nm":10,"object_id":"nc","operation_count":)" +
           std::to_string(count) + R"(,"operations":[)" + ops + R"(],"shape":"diamond","uuid":"d"})";
  };
  // Index 1 makes it follow the marker properly. What is refused is its kind: after the marker
  // only property texts may come.
  const std::string second_poly =
      R"({"fill":"NO_FILL","index":1,"kind":"PlotPoly","points":[[0,0],[1,1]],"stroke_color":"#484848FF","width_nm":3})";
  const std::string polygon_msg = "netclass polygon marker must have canonical geometry and style";
  // The shape of a record decides what its operations must be: the rule area that passes as
  // `polyline` is refused as `bezier` with the same polyline inside. An unfilled single pass may
  // not name a fill colour either.
  run_cases({
      {"a bus of one segment", inserted(kWire, bus_thick, 1), "invalid_connectivity_record", rec(2),
       "wire, bus, and bus-entry records contain exactly one polygon operation"},
      {"a bus entry of two points", inserted(kWire, bus_entry, 1), "", "", ""},
      {"a bus entry of three points", replaced(inserted(kWire, bus_entry, 1), "[[0,0],[1,1]]", "[[0,0],[1,1],[2,2]]"),
       "invalid_bus_entry", rec(2) + ".operations[0]", "connectivity polyline state and point count must be canonical"},
      {"a graphic without operations", swapped(kPolyline, empty_polyline, -1), "invalid_graphic_record",
       rec(7) + ".operations", "schematic graphics contain one operation or a coherent fill pair"},
      {"an arc record holding a circle", inserted(kPolyline, arc_as_circle, 1), "invalid_graphic_record",
       rec(8) + ".operations[0]", "schematic graphic operation kind must match its record"},
      {"an unfilled single pass with a fill colour",
       with(R"("fill":"NO_FILL","index":0,"kind":"PlotPoly","line_style":"DASH")",
            R"("fill":"NO_FILL","fill_color":"#000000FF","index":0,"kind":"PlotPoly","line_style":"DASH")"),
       "invalid_graphic_fill", rec(7) + ".operations[0]", "single-pass schematic graphic fill state must be canonical"},
      {"a rectangle fill pass outlined by a circle", inserted(kPolyline, hatched_then_circle, 2),
       "invalid_graphic_fill_pair", rec(8) + ".operations[1]", "schematic graphic fill pair must retain one operation kind"},
      {"a Bezier rule area of a polyline", replaced(inserted(kPolyline, kRuleArea, 1), R"("shape":"polyline")", R"("shape":"bezier")"),
       "invalid_rule_area", rec(8) + ".operations", "Bezier rule areas contain exactly one cubic operation"},
      {"a dot flag without its circle", inserted(kGlobal, dot_segment_only, 1), "invalid_netclass_marker",
       rec(5) + ".operations", "round and dot flags begin with segment and circle markers"},
      {"a diamond flag with a property", inserted(kGlobal, diamond(diamond_marker + "," + text_op(1, "CLASS"), 2), 2), "", "", ""},
      {"a diamond flag begun by text", inserted(kGlobal, diamond(text_op(0, "CLASS"), 1), 1), "invalid_netclass_marker",
       rec(5) + ".operations[0]", "diamond and rectangle flags begin with one polygon marker"},
      {"a diamond off its anchor", replaced(inserted(kGlobal, diamond(diamond_marker, 1), 1), R"("at_x_nm":5)", R"("at_x_nm":6)"),
       "invalid_netclass_polygon", rec(5) + ".operations[0]", polygon_msg},
      {"a diamond of a rectangle's points", inserted(kGlobal, replaced(diamond(diamond_marker, 1), "[5,5]]", "[5,4],[5,5]]"), 1),
       "invalid_netclass_polygon", rec(5) + ".operations[0]", polygon_msg},
      {"a flag followed by a polygon", inserted(kGlobal, diamond(diamond_marker + "," + second_poly, 2), 2),
       "invalid_netclass_property", rec(5) + ".operations[1]", "netclass marker may only be followed by visible property text"},
  });
}

TEST(SchematicContract, HeaderLabelsBoxesAndTables) {
  // The background goes and the count becomes 0, with swapped() lowering the total to 23. The
  // refusal still names operations[0], the place where the background is required.
  const std::string empty_header = replaced(replaced(kHeader, R"("operation_count":1)", R"("operation_count":0)"), kBackground, "");
  // Holds one operation like the label it replaces, so no count has to change and with() is
  // enough.
  const std::string label_of_polygon =
      R"({"kind":"label","object_id":"A{slash}B","operation_count":1,"operations":[{"fill":"NO_FILL","index":0,)"
      R"("kind":"PlotPoly","points":[[0,0],[1,1]],"stroke_color":"#000000FF","width_nm":1}],"text":"A{slash}B","uuid":"l"})";
  // Index 2 puts it after the only line of the cell. There an operation other than text begins the
  // next cell, which must start with a rectangle.
  const std::string table_poly =
      R"({"fill":"NO_FILL","index":2,"kind":"PlotPoly","points":[[0,0],[1,1]],"stroke_color":"#000000FF","width_nm":1})";
  const std::string box_start = "text box begins with an outline rectangle";
  // The path of the last case, operations[2].operations, names the cell by the position of its
  // first operation. Its cell_count is left at 1, and the fault in the cell is still what is
  // reported. The text box begun by text changes the first kBoxRect, the one in record 6.
  run_cases({
      {"a sheet header without operations", swapped(kHeader, empty_header, -1), "invalid_sheet_background",
       rec(0) + ".operations[0]", "sheet header must begin with the canonical page background"},
      {"a label of a polygon", with(kLabel, label_of_polygon), "invalid_label_record", rec(3) + ".operations[0]",
       "labels begin with exactly one text operation"},
      {"a global label closed by text", with(kGlobalOutline, text_op(1, "G")), "invalid_label_decoration",
       rec(4) + ".operations[1]", "decorated labels end with one polygon"},
      {"a text box begun by text", with(kBoxRect, text_op(0, "y")), "invalid_text_box", rec(6) + ".operations", box_start},
      {"an empty table cell line", with(text_op(1, "c"), text_op(1, "")), "invalid_table_cell_line",
       rec(9) + ".operations[1]", "table cell lines must be nonempty single-line text"},
      {"a table cell begun by a polygon",
       replaced(replaced(with(text_op(1, "c"), text_op(1, "c") + "," + table_poly), R"("object_id":"tb","operation_count":2)",
                         R"("object_id":"tb","operation_count":3)"),
                R"("total_operations":24)", R"("total_operations":25)"),
       "invalid_text_box", rec(9) + ".operations[2].operations", box_start},
  });
}

// An image record and its operation for `data` of `format` at scale 1.
std::string image_record(const std::string& data, const std::string& format, long width, long height) {
  // Each size and the format are written twice, once for the record and once for the operation, so
  // the two agree by construction. The cases make them differ by editing the result.
  const std::string w = std::to_string(width), h = std::to_string(height);
  return R"({"height_nm":)" + h + R"(,"image_format":")" + format +
         R"(","kind":"image","object_id":"i","operation_count":1,"operations":[{"height_nm":)" + h +
         R"(,"image_data_b64":")" + data + R"(","image_format":")" + format +
         R"(","index":0,"kind":"PlotImage","scale":1.0,"stroke_color":"#0000C2FF","width_nm":)" + w +
         R"(,"x":0,"y":0}],"scale":1.0,"uuid":"i","width_nm":)" + w + "}";
}

// 300 x 150 pixels: a BMP at 3780 pixels per metre (94 dots per inch), a
// JPEG whose APP0 gives 72 dots per inch; a BMP of 1 x 2147483647 pixels.
const std::string kBmp94 = "Qk0AAAAAAAAAADYAAAAoAAAALAEAAJYAAAAAAAAAAAAAAAAAAADEDgAAxA4AAAAAAAAAAAAA";
const std::string kJpeg72 = "/9j/4AAQSkZJRgABAgEASABIAAD/wAALCACWASwDAAAAAAD/2QAAAAAAAAA=";
const std::string kTallBmp = "Qk0AAAAAAAAAADYAAAAoAAAAAQAAAP///38AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";

TEST(SchematicContract, ImageExtents) {
  const std::string metadata = "schematic image record, operation, decoded metadata, and extent must agree";
  // No operations and a matching count of 0. The total is lowered through swapped() so that the
  // empty list is the fault found.
  const std::string no_ops =
      R"({"height_nm":12700000,"image_format":"png","kind":"image","object_id":"i","operation_count":0,"operations":[],)"
      R"("scale":1.0,"uuid":"i","width_nm":25400000})";
  // By plain division 3780 pixels per metre is 96.01 dots per inch, but the contract counts 94, so
  // sizes for 96 (300 * 25.4 / 96 * 1e6 = 79375000) are refused. Sizes round to the nearest
  // nanometre: 150 pixels at 72 give 52916666.67, so 52916667. For the tall BMP, 2147483647 pixels
  // at scale 100 exceed 9.0e15 nm even at 300 dots per inch. The width of one pixel stays small,
  // so the height is the one reported.
  run_cases({
      // ((300 * 1) * 25.4) / 94 * 1e6 = 81063829.79..., 150 pixels half of it.
      {"a BMP at 94 dpi", with(kImage, image_record(kBmp94, "bmp", 81063830, 40531915)), "", "", ""},
      {"a BMP sized at 96 dpi", with(kImage, image_record(kBmp94, "bmp", 79375000, 39687500)),
       "invalid_schematic_image_metadata", rec(8), metadata},
      {"a JPEG at 72 dpi", with(kImage, image_record(kJpeg72, "jpeg", 105833333, 52916667)), "", "", ""},
      {"a JPEG named png", with(kImage, replaced(image_record(kJpeg72, "jpeg", 105833333, 52916667), R"("image_format":"jpeg","index")",
                                                 R"("image_format":"png","index")")),
       "invalid_schematic_image_metadata", rec(8), metadata},
      {"a height past the safe range",
       with(kImage, replaced(image_record(kTallBmp, "bmp", 1, 1), R"("scale":1.0,"stroke)", R"("scale":100.0,"stroke)")),
       "invalid_schematic_image_extent", rec(8) + ".operations[0].height_nm",
       "schematic image height must remain finite and JavaScript-safe"},
      {"an image record without operations", swapped(kImage, no_ops, -1), "invalid_schematic_image", rec(8) + ".operations",
       "schematic image records contain exactly one image operation"},
  });
}

TEST(SchematicContract, SymbolBlocks) {
  // Takes the place of the pin's segment, inside the block. The same hyperlink on the reference
  // text, outside any block, is accepted.
  const std::string text_in_pin = text_op(2, "p", R"(,"context":{"hyperlink":{"href":"x"}})");
  // Given index 2 so that it replaces the pin's segment without upsetting the order, and only its
  // kind is at fault.
  const std::string flash = R"({"diameter_nm":10,"index":2,"kind":"FlashPadCircle","layers":[],"x":0,"y":0})";
  // A wrong index in a symbol answers with invalid_schematic_operation, where a wire answers with
  // operation_index_mismatch. An end without a start is reported at the end itself, operations[3].
  // A block left open has no such place and is reported on the whole list.
  run_cases({
      {"a symbol operation out of place", with(kPinSegment, replaced(kPinSegment, R"("index":2)", R"("index":5)")),
       "invalid_schematic_operation", rec(10) + ".operations[2]",
       "symbol operation kind and local index must match its structural variant"},
      {"a linked text in a pin block", with(kPinSegment, text_in_pin), "invalid_symbol_pin_text", rec(10) + ".operations[2]",
       "pin text cannot carry hyperlink context"},
      {"a linked text outside pin blocks", with(text_op(0, "R1"), text_op(0, "R1", R"(,"context":{"hyperlink":{"href":"x"}})")),
       "", "", ""},
      {"a pad flash in a symbol", with(kPinSegment, flash), "invalid_symbol_operation", rec(10) + ".operations[2]",
       "placed symbols do not admit images or pad flashes"},
      {"an end without a start", with(kPinStart, text_op(1, "x")), "invalid_symbol_pin_block", rec(10) + ".operations[3]",
       "pin block end must follow a matching start"},
      {"a pin block left open", with(R"(,{"index":3,"kind":"EndBlock"})", "," + replaced(kPinSegment, R"("index":2)", R"("index":3)")),
       "invalid_symbol_pin_block", rec(10) + ".operations", "pin block must terminate before the record ends"},
  });
}

TEST(SchematicContract, SheetBodies) {
  // Carries index 6 to stand in for the sheet's property text.
  const std::string segment = R"({"end_x":1,"end_y":0,"index":6,"kind":"ThickSegment","start_x":0,"start_y":0,"width_nm":1})";
  // An opaque sheet replaces its first pass with a fill of no stroke width over the same box and
  // keeps the second as its outline. The fill has no line style, and the dashed variant below is
  // refused for having one.
  const std::string opaque =
      R"({"corner_radius_nm":0,"fill":"FILLED_SHAPE","fill_color":"#840000FF","index":0,"kind":"Rect",)"
      R"("stroke_color":"#840000FF","width_nm":0,"x1":100,"x2":300,"y1":100,"y2":200})";
  const std::string opaque_dashed = replaced(opaque, R"("kind":"Rect",)", R"("kind":"Rect","line_style":"DASH",)");
  // Must spell out the operations of kSheet exactly, for sheet_of() finds them by this text. A
  // change to kSheet has to be made here too.
  const std::string sheet_ops = sheet_outline(0) + "," + sheet_outline(1) + "," + kSheetPinStart + "," + text_op(3, "I/O") +
                                "," + kSheetPinOutline + R"(,{"index":5,"kind":"EndBlock"},)" + text_op(6, "Sub");
  // The sheet with its operations replaced by `ops`, `count` of them.
  auto sheet_of = [&](const std::string& ops, int count) {
    // The whole list is exchanged, then the count, and the total moves by count - 7: three
    // operations give 24 - 4 = 20.
    std::string sheet = replaced(kSheet, sheet_ops, ops);
    return swapped(kSheet, replaced(sheet, R"("operation_count":7)", "\"operation_count\":" + std::to_string(count)),
                   count - 7);
  };
  // Two outlines and a single marker. Taking two markers off the end would cut into the outlines,
  // so the refusal is about the missing body and names the whole list.
  const std::string dnp_three =
      sheet_outline(0) + "," + sheet_outline(1) +
      R"(,{"end_x":300,"end_y":200,"index":2,"kind":"ThickSegment","start_x":100,"start_y":100,"stroke_color":"#DC090DD9","width_nm":457200})";
  // A text followed by a polygon is read as a pin even without a block around it. Here it comes
  // after the property text at index 2, so the pin's own text at index 3 is where the order is
  // broken.
  const std::string pin_after_property =
      sheet_outline(0) + "," + sheet_outline(1) + "," + text_op(2, "Sub") + "," + text_op(3, "I/O") + "," + kSheetPinOutline;
  const std::string block_shape = "sheet-pin block must contain Text, optional decoration, and EndBlock";
  const std::string ownership = "sheet-pin ownership must be nonempty, linked, and precede properties";
  // A sheet merely flagged DNP is refused at operations[5]: with seven operations the two markers
  // are expected at 5 and 6, and 5 holds the end of the pin block. The thin marker case changes
  // the first of the two widths, hence operations[7]. A pin block must hold one text and at most
  // one decoration, and its object_id has to match the pin it names.
  run_cases({
      {"a sheet operation out of place", with(text_op(6, "Sub"), text_op(7, "Sub")), "invalid_schematic_operation",
       rec(11) + ".operations[6]", "sheet operation kind and local index must match its structural variant"},
      {"a sheet outline without line style", with(sheet_outline(1), replaced(sheet_outline(1), R"("line_style":"SOLID",)", "")),
       "invalid_sheet_outline", rec(11) + ".operations[1]", "sheet outline geometry and layerless style must be canonical"},
      {"an opaque sheet", with(sheet_outline(0), opaque), "", "", ""},
      {"an opaque sheet with a dashed fill", with(sheet_outline(0), opaque_dashed), "invalid_sheet_background",
       rec(11) + ".operations[0]", "opaque sheet background must be the canonical undashed fill pass"},
      {"a segment among the properties", with(text_op(6, "Sub"), segment), "invalid_sheet_operation",
       rec(11) + ".operations[6]", "sheet body admits only pin groups followed by property text"},
      {"a DNP marker too thin", replaced(dnp_sheet(), R"("width_nm":457200)", R"("width_nm":457199)"), "invalid_sheet_dnp_marker",
       rec(11) + ".operations[7]", "sheet DNP marker must be the canonical layerless segment"},
      {"a DNP sheet without markers", with(R"("dnp":false,"kind":"sheet")", R"("dnp":true,"kind":"sheet")"),
       "invalid_sheet_dnp_marker", rec(11) + ".operations[5]", "DNP sheet must end with two marker segments"},
      {"a DNP sheet of three operations", replaced(sheet_of(dnp_three, 3), R"("dnp":false,"kind":"sheet")", R"("dnp":true,"kind":"sheet")"),
       "invalid_sheet_dnp_marker", rec(11) + ".operations", "DNP sheet must retain its body before terminal markers"},
      {"a pin block of two texts", with(kSheetPinOutline, text_op(4, "x")), "invalid_sheet_pin_block",
       rec(11) + ".operations[2]", block_shape},
      {"a pin block owned by another object", with(R"("label":"sp","object_id":"sp")", R"("label":"sp","object_id":"sq")"),
       "invalid_sheet_pin_block", rec(11) + ".operations[2]", ownership},
      {"an unblocked pin after a property", sheet_of(pin_after_property, 5), "invalid_sheet_pin_order",
       rec(11) + ".operations[3]", "sheet pins must precede visible properties"},
      {"a multiline pin text", with(text_op(3, "I/O"), replaced(text_op(3, "I/O"), R"("multiline":false)", R"("multiline":true)")),
       "invalid_sheet_pin_text", rec(11) + ".operations[2].text", "sheet pin text must remain a single plotter text operation"},
  });
}

}  // namespace
}  // namespace sarvel::testing
