// End-to-end runs of the board contract: a board with one record of every
// kind that passes, and each case that board with one change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/render_svg/contract_cases.h"

namespace sarvel::testing {
namespace {

// Operations are written with "@" for their index; `numbered` fills in positions
// (so "9@" is a wrong one).
std::string numbered(const std::vector<std::string>& ops) {
  // The "@" of operation 3 becomes 3 and its "9@" becomes 93, so a case can add, drop or move
  // operations without touching the other indexes. An empty list comes out as "[]".
  std::string out = "[";
  for (std::size_t j = 0; j < ops.size(); ++j) {
    if (j > 0) out += ",";
    out += replaced(ops[j], "@", std::to_string(j));
  }
  return out + "]";
}
std::string record_of(const std::string& head, const std::vector<std::string>& ops, const std::string& tail) {
  // The head must end with a comma, and the tail must start with one and close the object, because
  // the two operation keys are spliced between them. The count comes from the list itself, so a
  // case that changes the list never trips the count rule by accident; a wrong count has to be
  // edited into the finished record text.
  return head + R"("operation_count":)" + std::to_string(ops.size()) + R"(,"operations":)" + numbered(ops) + tail;
}

std::string text_op(const std::string& members, const std::string& font, const std::string& text) {
  // The members string is either empty or a run of key/value pairs ending in a comma, since it
  // lands directly before "multiline". Font and text are pasted in without JSON escaping, so they
  // must not contain quotes or backslashes. The index stays "@" until the operation is numbered as
  // part of a record.
  return R"({"bold":false,"color":"#000000","font_face":")" + font +
         R"(","h_align":"GR_TEXT_H_ALIGN_LEFT","index":@,"italic":false,"kind":"Text",)" + members +
         R"("multiline":false,"orient_deg":0.0,"pen_width_nm":10,"size_x_nm":100,"size_y_nm":100,"text":")" + text +
         R"(","v_align":"GR_TEXT_V_ALIGN_TOP","x":0,"y":0})";
}

// Carries no layer key, which graphic and track records both insist on. Records that need a layer
// on each segment use the layered segments further down.
const std::string kSegment = R"({"end_x":1,"end_y":1,"index":@,"kind":"ThickSegment","start_x":0,"start_y":0,"width_nm":1})";
const std::string kPlainCircle =
    R"({"cx":0,"cy":0,"diameter_nm":5,"fill":"NO_FILL","index":@,"kind":"Circle","width_nm":0})";
// The four via operations depend on their order: an optional copper aperture, the drill, then
// pairs of mask opening and mask drill. The role strings tell the two flashes apart and the two
// drills apart.
const std::string kAperture =
    R"({"diameter_nm":10,"index":@,"kind":"FlashPadCircle","layers":["F.Cu","B.Cu"],"role":"via_aperture","x":0,"y":0})";
const std::string kDrill =
    R"({"cx":0,"cy":0,"diameter_nm":5,"fill":"FILLED_SHAPE","index":@,"kind":"Circle","role":"via_drill","width_nm":0})";
const std::string kOpening =
    R"({"diameter_nm":12,"index":@,"kind":"FlashPadCircle","layers":["F.Mask"],"role":"via_mask_opening","x":0,"y":0})";
const std::string kMaskDrill =
    R"({"cx":0,"cy":0,"diameter_nm":6,"fill":"FILLED_SHAPE","index":@,"kind":"Circle","role":"via_mask_drill","width_nm":0})";
// The layer must be one that the table record declares, here F.SilkS. Moving this segment to
// B.SilkS alone is one of the rejected cases.
const std::string kGrid =
    R"({"end_x":9,"end_y":0,"index":@,"kind":"ThickSegment","layer":"F.SilkS","start_x":0,"start_y":0,"width_nm":1})";
// The text is empty on purpose: table text that is not empty needs a render cache, as the case
// with the text "x" and no cache shows. An empty one passes with just a font face and a declared
// layer.
const std::string kTableText = text_op(R"("layer":"F.SilkS",)", "Sarvel Sans", "");
const std::string kDimensionText = text_op(R"("layer":"Dwgs.User",)", "Sarvel Sans", "10 mm");
// The diameter is part of the rule and not just sample data: 200000 is accepted as the marker of
// an orthogonal dimension, while 100000 is rejected.
const std::string kMarker =
    R"({"cx":0,"cy":0,"diameter_nm":200000,"fill":"FILLED_SHAPE","index":@,"kind":"Circle","layer":"Dwgs.User","width_nm":0})";
const std::string kDimensionSegment =
    R"({"end_x":5,"end_y":5,"index":@,"kind":"ThickSegment","layer":"Dwgs.User","start_x":0,"start_y":0,"width_nm":1})";
// Layerless and filled, as a zone record requires. The tables test also uses it as an operation
// kind that a table does not admit.
const std::string kPoly = R"({"fill":"FILLED_SHAPE","index":@,"kind":"PlotPoly","points":[[0,0],[9,0],[9,9]],"width_nm":0})";
// The cache states several facts twice, and the copies must agree: the polygon in "contours" and
// in "render_cache_polygons", the exact flag, and the source. Its text "T" and angle 0.0 must also
// match the text operation it is spliced into. It ends with a comma so that more members can
// follow it.
const std::string kCache =
    R"("render_cache":{"angle":0.0,"coordinate_space":"board","exact":true,"polygons":[{"contours":[[[0,0],[4,0],[4,4]]]}],)"
    R"("schema":"vodur.render_cache.v1","source":"native_generated_cache","text":"T","unit":"nm"},"render_cache_exact":true,)"
    R"("render_cache_polygons":[[[0,0],[4,0],[4,4]]],"render_cache_source":"native_generated_cache",)";
// The font face is empty, so "text_as_polygons" has to be present; a board text carries that key
// exactly when it has no face. These strings are initialized in the order they are defined, so
// kCache must stay above this line.
const std::string kBoardText = text_op(R"("polyline_per_segment":true,)" + kCache + R"("text_as_polygons":true,)", "", "T");
// A text box border must be layerless, unfilled and square-cornered, hence the zero corner radius
// and NO_FILL. It has to come before the text of the box.
const std::string kBorder =
    R"({"corner_radius_nm":0,"fill":"NO_FILL","index":@,"kind":"Rect","width_nm":1,"x1":0,"x2":10,"y1":0,"y2":10})";
const std::string kBoxText = text_op("", "Sarvel Sans", "B");

// These values repeat what the footprint record says about itself: reference R1, uuid c and
// library link Lib:R. Children, pads and holes all splice this in, so changing the record in Board
// means changing this string too. It must stay above the strings built from it.
const std::string kParent = R"("component":"R1","component_uid":"c","component_uuid":"c","footprint":"Lib:R",)";
// The layer appears twice, as "layer" and as "layer_name", and the role must fit it: F.SilkS goes
// with silkscreen, and calling it copper is rejected. Unlike the board text, this one has an empty
// font face and no "text_as_polygons", and the unchanged board still passes.
const std::string kChildText = text_op(
    R"("data_ref":"fp_text","data_uuid":"d0","extra_attrs":{)" + kParent +
        R"("footprint_object_index":0,"footprint_primitive":"fp_text","footprint_text_role":"user","fp_text_type":"user",)"
        R"("layer_name":"F.SilkS","layer_role":"silkscreen","primitive":"footprint-text"},"label":"l0","layer":"F.SilkS","object_id":"o0",)",
    "", "R1");
// A graphic child carries a subop index besides its object index, because one source object may be
// drawn in several pieces. This is piece 0 of object 0, and it sorts after the text child by
// source kind even though both have object index 0.
const std::string kChildLine =
    R"({"data_ref":"fp_line","data_uuid":"d1","end_x":1,"end_y":1,"extra_attrs":{)" + kParent +
    R"("footprint_graphic_kind":"line","footprint_object_index":0,"footprint_primitive":"fp_line","footprint_subop_index":0,)"
    R"("layer_name":"F.Fab","layer_role":"fab","primitive":"footprint-graphic"},"index":@,"kind":"ThickSegment","label":"l1",)"
    R"("layer":"F.Fab","object_id":"o1","start_x":0,"start_y":0,"width_nm":1})";
// Several values are derived from one another: the designator R1-1 is the reference plus the pad
// number, the object_id repeats the pad number 1, and "layer_names" is the layers array joined
// with commas. Changing one without its partner breaks the pad metadata rule.
const std::string kPadStart =
    R"({"data_ref":"pad","data_uuid":"p1","extra_attrs":{)" + kParent +
    R"("layer_names":"F.Cu,F.Mask","pad_designator":"R1-1","pad_number":"1","pad_shape":"circle","pad_type":"smd",)"
    R"("primitive":"pad"},"index":@,"kind":"StartBlock","label":"p1","layers":["F.Cu","F.Mask"],"object_id":"1"})";
// The flash has the same layers as its StartBlock but no label or other metadata, which may appear
// on the StartBlock only. The mask margin must be written even when it is zero.
const std::string kPadFlash =
    R"({"diameter_nm":10,"index":@,"kind":"FlashPadCircle","layers":["F.Cu","F.Mask"],"mask_margin_nm":0,"x":0,"y":0})";
const std::string kEnd = R"({"index":@,"kind":"EndBlock"})";
// The data_uuid is the owner h2 followed by ":hole", and the label repeats it. A round hole gives
// a diameter; a slot that gives width and height and still keeps the diameter is rejected.
const std::string kHoleStart =
    R"({"data_ref":"pad_hole","data_uuid":"h2:hole","extra_attrs":{)" + kParent +
    R"("hole_diameter_mm":"0.3","hole_kind":"round","hole_owner":"h2","hole_plating":"plated","hole_render":"drill",)"
    R"("layer_names":"F.Cu,B.Cu","primitive":"pad-hole"},"index":@,"kind":"StartBlock","label":"h2:hole",)"
    R"("layers":["F.Cu","B.Cu"],"object_id":"pad"})";
// The drill repeats the layers of its StartBlock. Cutting them down to F.Cu alone is reported as a
// metadata error at the start of the block, not at the drill.
const std::string kHoleDrill =
    R"({"cx":0,"cy":0,"diameter_nm":3,"fill":"NO_FILL","index":@,"kind":"Circle","layers":["F.Cu","B.Cu"],"role":"pad_drill","width_nm":0})";

// Holds the operations of each record as editable lists, while the text around them is fixed in
// records(). A case can therefore change one list and get matching counts and indexes back.
struct Board {
  // The lists hold 1, 1, 4, 2, 3, 1, 1, 2 and 8 operations, 23 in all. In the footprint, 0 and 1
  // are the children, 2 to 4 the pad block and 5 to 7 the hole block; the cases below rely on
  // these positions both for their edits and for the paths they expect.
  std::vector<std::string> graphic{kSegment}, track{kSegment}, via{kAperture, kDrill, kOpening, kMaskDrill},
      table{kGrid, kTableText}, dimension{kDimensionText, kMarker, kDimensionSegment}, zone{kPoly}, text{kBoardText},
      box{kBorder, kBoxText},
      footprint{kChildText, kChildLine, kPadStart, kPadFlash, kEnd, kHoleStart, kHoleDrill, kEnd};
  // The position of each record is fixed, because the cases address records by number: 0 graphic,
  // 1 track, 2 via, 3 table, 4 dimension, 5 zone, 6 text, 7 text box, 8 footprint. The footprint
  // must stay last, since no other kind of record may follow one.
  std::vector<std::string> records() const {
    return {
        record_of(R"({"kind":"gr_line","layer":"Edge.Cuts","object_id":"g1",)", graphic, R"(,"uuid":"u1"})"),
        record_of(R"({"kind":"track","layer":"F.Cu","locked":false,"net_name":"GND","object_id":"t1",)", track,
                  R"(,"uuid":"u2"})"),
        record_of(R"({"drill":0.3,"hole_kind":"round","hole_plating":"plated","hole_render":"drill","kind":"via",)"
                  R"("layers":["F.Cu","B.Cu"],"object_id":"v1",)",
                  via, R"(,"size":1,"uuid":"u4","via_type":"through"})"),
        record_of(R"({"cell_count":1,"kind":"table","layers":["F.SilkS"],"object_id":"table",)", table, R"(,"uuid":"u5"})"),
        record_of(R"({"dimension_type":"orthogonal","kind":"dimension","layers":["Dwgs.User"],"object_id":"dimension",)",
                  dimension, R"(,"text":"10 mm","uuid":"u6"})"),
        record_of(R"({"fill_island":[false],"fill_layers":["F.Cu"],"kind":"zone","layers":["F.Cu"],"object_id":"z1",)", zone,
                  R"(,"uuid":"u7"})"),
        record_of(R"({"hide":false,"kind":"gr_text","layer":"F.SilkS","object_id":"gr_text",)", text,
                  R"(,"text":"T","uuid":"u8"})"),
        record_of(R"({"border":true,"kind":"gr_text_box","layer":"F.SilkS","object_id":"gr_text_box",)", box,
                  R"(,"text":"B","uuid":"u9"})"),
        record_of(R"({"attr":[],"descr":"","kind":"footprint","layer":"F.Cu","library_link":"Lib:R","locked":false,)"
                  R"("object_id":"Lib:R",)",
                  footprint,
                  R"(,"placement":{"angle_deg":90.0,"x_nm":100,"y_nm":-5},"reference":"R1","tags":"","uuid":"c","value":"10k"})"),
    };
  }
};

std::size_t count_operations(const std::vector<std::string>& records) {
  // Counts in the finished text, so records written by hand, such as the arc, are included. The
  // quote before "index" in the search string matters: without it, "footprint_object_index" and
  // "footprint_subop_index" would be counted as operations as well.
  std::size_t n = 0;
  for (const std::string& r : records) {
    for (std::size_t at = r.find("\"index\":"); at != std::string::npos; at = r.find("\"index\":", at + 1)) ++n;
  }
  return n;
}

// The request around `records`; the total counts their operations unless given.
std::string board_request(const std::vector<std::string>& records, long total = -1) {
  // Records are joined with commas, and an empty list leaves "records":[] with a total of 0. Any
  // negative total asks for the count, so a case can pass a wrong total such as 24 but not a
  // negative one.
  std::string list;
  for (const std::string& r : records) list += (list.empty() ? "" : ",") + r;
  if (total < 0) total = static_cast<long>(count_operations(records));
  std::string request = svg_request(
      R"({"kind":"board","value":{"coordinate_space":{"unit":"nm","y_axis":"down"},"document_id":"pcb-1","generator":"g",)"
      R"("generator_version":"1","paper":"A4","records":[)" +
      list + R"(],"schema":"vodur.plotter_ir.a0","source_kind":"PCB","thickness_mm":1.6,"total_operations":)" +
      std::to_string(total) + R"(,"version":1}})");
  // The limits in the request are too small for this board: 23 operations would not fit under a
  // maximum of 10. They are raised here so that the cases meet the contract rules rather than a
  // limit.
  request = replaced(request, R"("max_operations":10)", R"("max_operations":100)");
  request = replaced(request, R"("max_render_work":"1000")", R"("max_render_work":"1000000")");
  request = replaced(request, R"("max_svg_elements":"100")", R"("max_svg_elements":"1000")");
  // The order test sends ten records, the nine of the board plus one more, so the record limit
  // gets headroom too.
  return replaced(request, R"("max_records":10)", R"("max_records":20)");
}
std::string board_request(const Board& b) { return board_request(b.records()); }

// The board with one change made by `change`.
template <class Change>
std::string changed(Change change) {
  // Starts from a fresh Board each time, so no case sees the edits of another. The change runs
  // before numbering: lists that grow or shrink get new counts, indexes and total, and only the
  // intended rule is broken.
  Board b;
  change(b);
  return board_request(b);
}
// The board with `from` replaced by `to` in record `k`.
std::string record_changed(std::size_t k, std::string_view from, std::string_view to, std::string_view after = {}) {
  // Edits the record after it has been numbered and counted, so search strings must use real
  // indexes such as "index":4 and never "@". Nothing in the record is recomputed, which is what
  // lets a case put in a wrong operation_count or fill ring list.
  std::vector<std::string> records = Board{}.records();
  // The same text can occur in several operations of one record. The case "component differs"
  // passes the data_uuid d1 as `after` so that the edit reaches the line child, although the text
  // child before it holds the same component.
  records[k] = replaced(records[k], from, to, after);
  return board_request(records);
}

using Case = ContractCase;
constexpr auto run_cases = run_contract_cases;

std::string op(std::size_t i, std::size_t j) {
  // Builds the path an error is expected to carry, for example $.records[8].operations[1]. The
  // number is the position in the array, not the value of "index", so an operation with a wrong
  // index is still found under its real place.
  return "$.records[" + std::to_string(i) + "].operations[" + std::to_string(j) + "]";
}
std::string rec(std::size_t i) { return "$.records[" + std::to_string(i) + "]"; }

// The footprint record reports under its own code; shape errors in the other records use the
// general operation code.
const std::string kOp = "invalid_board_operation";
const std::string kFp = "invalid_board_footprint";

TEST(BoardContract, DocumentOrderAndCounts) {
  std::vector<std::string> trailing = Board{}.records();
  // The copy of the graphic lands at position 9, right behind the footprint at 8, and that is the
  // path the case expects. Appending an element of the same vector is allowed even if the vector
  // has to grow.
  trailing.push_back(trailing[0]);
  // With no other record in front, this shows that the footprint phase may start at once and may
  // hold more than one footprint.
  std::vector<std::string> footprints_only = {Board{}.records()[8], Board{}.records()[8]};
  // A case gives its name, the request, then the expected code, path and message; three empty
  // strings mean that the contract accepts the request. The optional sixth string is an error that
  // appears only after the contract has passed. The board has 23 operations, so a total of 24 is
  // off by one. Where a record has both a bad shape and a bad count, the shape is reported.
  run_cases({
      {"the board", board_request(Board{}), "", "", ""},
      {"no records", board_request(std::vector<std::string>{}), "", "", ""},
      // The contract takes the same footprint twice; its group id does not.
      {"footprints alone", board_request(footprints_only), "", "", "", "duplicate nonempty SVG id c"},
      {"unit mm", replaced(board_request(Board{}), R"("unit":"nm","y_axis")", R"("unit":"mm","y_axis")"),
       "unsupported_contract", "$", "board plot document identity and coordinate space must match a0"},
      {"source kind", replaced(board_request(Board{}), R"("source_kind":"PCB")", R"("source_kind":"MOD")"),
       "unsupported_contract", "$", "board plot document identity and coordinate space must match a0"},
      {"a graphic after the footprints", board_request(trailing), "invalid_board_record_order", rec(9),
       "embedded footprint records form the terminal board record phase"},
      {"operation_count one too high", record_changed(0, R"("operation_count":1)", R"("operation_count":2)"),
       "operation_count_mismatch", rec(0) + ".operation_count", "operation_count must equal the operation array length"},
      {"shape before count",
       record_changed(0, R"("operation_count":1,"operations":[{)", R"("operation_count":2,"operations":[{"layer":"F.Cu",)"),
       kOp, op(0, 0), "board graphic records accept only layerless graphic-state geometry"},
      {"total off", board_request(Board{}.records(), 24), "operation_count_mismatch", "$.total_operations",
       "total_operations must equal all record operation counts"},
      {"empty records, total 1", board_request(std::vector<std::string>{}, 1), "operation_count_mismatch",
       "$.total_operations", "total_operations must equal all record operation counts"},
  });
}

TEST(BoardContract, GraphicsTracksViasAndZones) {
  const std::string graphic = "board graphic records accept only layerless graphic-state geometry";
  const std::string track = "track segment records carry exactly one layerless thick segment";
  const std::string via = "via records carry an optional copper aperture, a drill, then mask opening/drill pairs";
  // The index is a literal 0 because this arc goes straight into a handwritten record and never
  // passes through `numbered`.
  const std::string arc =
      R"({"end_x":2,"end_y":0,"fill":"NO_FILL","index":0,"kind":"ArcThreePoint","layer":"F.Cu","mid_x":1,"mid_y":1,"start_x":0,"start_y":0,"width_nm":1})";
  std::vector<std::string> with_arc = Board{}.records();
  // Takes the place of the track at position 1, so the expected paths stay those of record 1. The
  // count is written by hand and must match the single arc.
  with_arc[1] = R"({"kind":"arc","layer":"F.Cu","object_id":"a1","operation_count":1,"operations":[)" + arc +
                R"(],"uuid":"u3"})";
  std::vector<std::string> plain_arc = with_arc;
  // The search string runs on to "mid_x" because the record has a "layer":"F.Cu" of its own before
  // the operations. Only the arc's layer may go; the record keeps its layer.
  plain_arc[1] = replaced(plain_arc[1], R"("layer":"F.Cu","mid_x")", R"("mid_x")");
  // Graphic errors point at the single operation, while track and via errors point at the whole
  // operations array, because those rules concern the sequence as a unit. A drill alone is a valid
  // via, but a drill with an opening is not, since its mask drill is absent. Even an empty
  // "layers" array counts as having a layer key. Two fill flags for one polygon are reported at
  // fill_layers, not at the operation.
  run_cases({
      {"plain circle", changed([](Board& b) { b.graphic = {kPlainCircle}; }), "", "", ""},
      {"circle with layers []",
       changed([](Board& b) { b.graphic = {replaced(kPlainCircle, R"("kind")", R"("layers":[],"kind")")}; }), kOp,
       op(0, 0), graphic},
      {"layered segment", record_changed(0, R"("kind":"ThickSegment")", R"("kind":"ThickSegment","layer":"F.Cu")"), kOp,
       op(0, 0), graphic},
      {"a text", changed([](Board& b) { b.graphic = {kSegment, kBoxText}; }), kOp, op(0, 1), graphic},
      {"a pad flash", changed([](Board& b) { b.graphic = {kOpening}; }), kOp, op(0, 0), graphic},
      {"no graphic operations", changed([](Board& b) { b.graphic = {}; }), "", "", ""},
      {"track with two segments", changed([](Board& b) { b.track = {kSegment, kSegment}; }), kOp,
       rec(1) + ".operations", track},
      {"track segment colour",
       changed([](Board& b) { b.track = {replaced(kSegment, R"("width_nm")", R"("stroke_color":"#fff","width_nm")")}; }),
       kOp, rec(1) + ".operations", track},
      {"track arc", board_request(plain_arc), "", "", ""},
      {"layered track arc", board_request(with_arc), kOp, rec(1) + ".operations",
       "track arc records carry exactly one layerless three-point arc"},
      {"via drill alone", changed([](Board& b) { b.via = {kDrill}; }), "", "", ""},
      {"via drill and opening", changed([](Board& b) { b.via = {kDrill, kOpening}; }), kOp, rec(2) + ".operations", via},
      {"via without operations", changed([](Board& b) { b.via = {}; }), kOp, rec(2) + ".operations", via},
      {"via aperture twice", changed([](Board& b) { b.via = {kAperture, kAperture, kDrill}; }), kOp,
       rec(2) + ".operations", via},
      {"layered via drill",
       changed([](Board& b) { b.via = {replaced(kDrill, R"("kind")", R"("layer":"F.Cu","kind")")}; }), kOp,
       rec(2) + ".operations", via},
      {"zone fill rings", record_changed(5, "[false]", "[false,true]"), kOp, rec(5) + ".fill_layers",
       "zone fill ring annotations must match the operation count"},
      {"layered zone polygon", record_changed(5, R"("kind":"PlotPoly")", R"("kind":"PlotPoly","layer":"F.Cu")"), kOp,
       op(5, 0), "zone fill records carry only layerless filled polygons"},
  });
}

TEST(BoardContract, TablesAndDimensions) {
  const std::string table_id = "table identity must be canonical and layers must be nonempty, sorted, and unique";
  const std::string order = "table records carry grid segments followed by faced cached text";
  const std::string grid = "table grid segments share one declared graphic-state layer";
  const std::string table_text = "table text requires a faced cached payload on a declared layer";
  const std::string marker = "only orthogonal dimensions admit the canonical declared-layer marker circle";
  // A table text cached inexactly, at an angle that differs from its own.
  const std::string cached_table_text =
      replaced(replaced(replaced(text_op(R"("layer":"F.SilkS",)" + kCache, "Sarvel Sans", "T"), R"("exact":true)",
                                 R"("exact":false)"),
                        R"("render_cache_exact":true)", R"("render_cache_exact":false)"),
               R"("angle":0.0)", R"("angle":90)");
  // The cached angle is 90 and the text is turned by 90.0000001, so table text tolerates a tiny
  // difference. B.SilkS sorts before F.SilkS, which makes the pair F, B unsorted. The marker of an
  // aligned dimension is reported at the marker, operation 1, not at the record. The dimension
  // text is optional, but must be operation 0 when present.
  run_cases({
      {"cached table text, lenient angle",
       changed([&](Board& b) { b.table = {kGrid, replaced(cached_table_text, R"("orient_deg":0.0)", R"("orient_deg":90.0000001)")}; }),
       "", "", ""},
      {"table layers twice", record_changed(3, R"(["F.SilkS"])", R"(["F.SilkS","F.SilkS"])"), kOp, rec(3), table_id},
      {"table layers unsorted", record_changed(3, R"(["F.SilkS"])", R"(["F.SilkS","B.SilkS"])"), kOp, rec(3), table_id},
      {"table object_id", record_changed(3, R"("object_id":"table")", R"("object_id":"tb")"), kOp, rec(3), table_id},
      {"grid after text", changed([](Board& b) { b.table = {kGrid, kTableText, kGrid}; }), kOp, op(3, 2), order},
      {"table poly", changed([](Board& b) { b.table = {kPoly}; }), kOp, op(3, 0), order},
      {"grid on an undeclared layer", record_changed(3, R"("layer":"F.SilkS","start_x")", R"("layer":"B.SilkS","start_x")"),
       kOp, op(3, 0), grid},
      {"table text exactly cached",
       changed([&](Board& b) {
         // Both copies of the exact flag are turned to true, so they still agree with each other.
         // The cached angle 90 also differs from the text's 0.0 here, yet the expected message is
         // that of the table rule.
         b.table = {kGrid, replaced(replaced(cached_table_text, R"("exact":false)", R"("exact":true)"),
                                    R"("render_cache_exact":false)", R"("render_cache_exact":true)")};
       }),
       kOp, op(3, 1), table_text},
      {"table text with text but no cache",
       changed([](Board& b) { b.table = {kGrid, text_op(R"("layer":"F.SilkS",)", "Sarvel Sans", "x")}; }), kOp, op(3, 1),
       table_text},
      {"table text mirror false", changed([](Board& b) { b.table = {text_op(R"("layer":"F.SilkS","mirror":false,)", "Sarvel Sans", "")}; }),
       kOp, op(3, 0), "text marker keys are present only when true"},
      {"aligned dimension marker", record_changed(4, R"("orthogonal")", R"("aligned")"), kOp, op(4, 1), marker},
      {"marker diameter", record_changed(4, "200000", "100000"), kOp, op(4, 1), marker},
      {"second marker", changed([](Board& b) { b.dimension = {kDimensionText, kMarker, kMarker}; }), kOp, op(4, 2), marker},
      {"dimension text second", changed([](Board& b) { b.dimension = {kMarker, kDimensionText}; }), kOp, op(4, 1),
       "dimension faced text appears at most once and first"},
      {"dimension stroke-font text",
       changed([](Board& b) { b.dimension = {text_op(R"("layer":"Dwgs.User","text_as_polygons":true,)", "", "10 mm")}; }),
       kOp, op(4, 0), "dimension Text must be faced and use one declared layer"},
      {"dimension segment layer", record_changed(4, R"("layer":"Dwgs.User","start_x")", R"("layer":"F.Cu","start_x")"),
       kOp, op(4, 2), "dimension segments require exact kind/index and one declared layer"},
      {"dimension rect", changed([](Board& b) { b.dimension = {kBorder}; }), kOp, op(4, 0),
       "dimension records admit only layered ThickSegment, marker Circle, and leading faced Text operations"},
      {"dimension identity", record_changed(4, R"("kind":"dimension")", R"("kind":"dim")"), kOp, rec(4),
       "dimension identity must be canonical and layers must be nonempty, sorted, and unique"},
  });
}

TEST(BoardContract, TextsAndTheirCaches) {
  const std::string payload = "render-cache payload must agree with text, angle, markers, polygons, and identities";
  const std::string box_shape = "gr_text_box records carry an optional border rect then text";
  // Edits record 6, the gr_text record. The text "T" occurs three times in it, so the search
  // strings include the key that follows: "unit" selects the cache, "uuid" the record itself.
  auto text_changed = [](std::string_view from, std::string_view to) { return record_changed(6, from, to); };
  // The cache of a board text is compared strictly: angle 90 against 0.0 fails, and so does moving
  // one point from [4,4] to [4,5] in only one of the two polygon copies. A hole needs at least
  // three points, and a valid one passes although "render_cache_polygons" still lists the outline
  // alone. For text boxes the error may sit on the record, at border or text, when the record
  // promises an operation that is not there.
  run_cases({
      {"gr_text identity", text_changed(R"("kind":"gr_text")", R"("kind":"text")"), kOp, rec(6),
       "board text record identity must be gr_text"},
      {"gr_text hidden", text_changed(R"("hide":false)", R"("hide":true)"), kOp, rec(6) + ".hide",
       "board gr_text records always carry hide false"},
      {"gr_text two texts", changed([](Board& b) { b.text = {kBoardText, kBoardText}; }), kOp, rec(6) + ".operations",
       "gr_text records carry at most one text operation"},
      {"gr_text text without operations", changed([](Board& b) { b.text = {}; }), kOp, rec(6) + ".operations",
       "gr_text records carry at most one text operation"},
      {"gr_text multiline", text_changed(R"("multiline":false)", R"("multiline":true)"), kOp, op(6, 0),
       "gr_text records carry one matching single-line text operation"},
      {"gr_text record text differs", text_changed(R"("text":"T","uuid")", R"("text":"U","uuid")"), kOp, op(6, 0),
       "gr_text records carry one matching single-line text operation"},
      {"context", text_changed(R"("italic")", R"("context":{"hyperlink":{"href":"https://x"}},"italic")"), kOp, op(6, 0) + ".context",
       "board text does not emit operation context"},
      {"text_as_polygons left out", text_changed(R"("text_as_polygons":true,)", ""), kOp, op(6, 0),
       "text_as_polygons appears exactly when no font face is set"},
      {"cache without polygons", text_changed(R"("render_cache_polygons":[[[0,0],[4,0],[4,4]]],)", ""), kOp, op(6, 0),
       "render-cache keys must appear together"},
      {"knockout without a cache",
       changed([](Board& b) { b.text = {text_op(R"("knockout":true,"polyline_per_segment":true,"text_as_polygons":true,)", "", "T")}; }),
       kOp, op(6, 0), "knockout text operations require a restructured render cache"},
      {"cache angle, strict", text_changed(R"("angle":0.0)", R"("angle":90)"), kOp, op(6, 0), payload},
      {"cache in footprint space", text_changed(R"("coordinate_space":"board")", R"("coordinate_space":"footprint_local")"),
       kOp, op(6, 0), payload},
      {"cache text", text_changed(R"("text":"T","unit")", R"("text":"U","unit")"), kOp, op(6, 0), payload},
      {"cache polygon points", text_changed("[[[0,0],[4,0],[4,4]]],\"render_cache_source\"",
                                            "[[[0,0],[4,0],[4,5]]],\"render_cache_source\""),
       kOp, op(6, 0), payload},
      {"cache hole of two points", text_changed("[[[0,0],[4,0],[4,4]]]}]", "[[[0,0],[4,0],[4,4]],[[1,1],[2,2]]]}]"), kOp,
       op(6, 0), payload},
      {"cache with a hole", text_changed("[[[0,0],[4,0],[4,4]]]}]", "[[[0,0],[4,0],[4,4]],[[1,1],[2,2],[2,1]]]}]"), "",
       "", ""},
      {"text box identity", record_changed(7, R"("kind":"gr_text_box")", R"("kind":"text_box")"), kOp, rec(7),
       "board text-box record identity must be gr_text_box"},
      {"text then border", changed([](Board& b) { b.box = {kBoxText, kBorder}; }), kOp, rec(7) + ".operations", box_shape},
      {"two borders", changed([](Board& b) { b.box = {kBorder, kBorder}; }), kOp, rec(7) + ".operations", box_shape},
      {"border without rect", changed([](Board& b) { b.box = {kBoxText}; }), kOp, rec(7) + ".border",
       "gr_text_box border must match the leading rect operation"},
      {"filled border", record_changed(7, R"("fill":"NO_FILL")", R"("fill":"FILLED_SHAPE")"), kOp, op(7, 0),
       "gr_text_box borders are layerless unfilled square-corner rects"},
      {"box text on a layer",
       changed([](Board& b) { b.box = {kBorder, text_op(R"("layer":"F.SilkS",)", "Sarvel Sans", "B")}; }), kOp, op(7, 1),
       "gr_text_box text operations omit mirror and polyline markers"},
      {"box text mirror false", changed([](Board& b) { b.box = {kBorder, text_op(R"("mirror":false,)", "Sarvel Sans", "B")}; }),
       kOp, op(7, 1), "text marker keys are present only when true"},
      {"box record text differs", record_changed(7, R"("text":"B","uuid")", R"("text":"C","uuid")"), kOp,
       rec(7) + ".text", "gr_text_box record text must match its text operation"},
      {"box text without text operation", changed([](Board& b) { b.box = {kBorder}; }), kOp, rec(7) + ".text",
       "gr_text_box records without text operations carry empty text"},
  });
}

TEST(BoardContract, EmbeddedFootprints) {
  const std::string direct = "direct footprint children admit only emitted text and graphic geometry";
  const std::string metadata = "child metadata must identify its source, parent footprint, and operation layer";
  const std::string shape = "child ref, primitive, and typed attributes must match the operation shape";
  const std::string pad_meta = "pad block metadata must identify its parent and remain only on StartBlock";
  const std::string pad = "pad blocks require one canonical layered flash and no hole attributes";
  const std::string hole = "pad_hole blocks require one drill operation and complete matching hole attributes";
  // Hands the case only the footprint's operation list. Numbering happens afterwards, so
  // operations behind an insertion get their new index by themselves.
  auto fp = [](auto change) {
    return changed([&](Board& b) { change(b.footprint); });
  };
  auto at = [](std::size_t j) { return op(8, j); };
  // Piece 1 of the same line object. It keeps the label l1, so it is valid to the contract beside
  // piece 0, but the two together repeat an SVG id.
  const std::string second_line = replaced(kChildLine, R"("footprint_subop_index":0)", R"("footprint_subop_index":1)");
  // Well formed apart from the child metadata it lacks. It is rejected because direct children do
  // not admit this kind, a check that comes even before its index is looked at.
  const std::string bezier =
      R"({"ctrl1_x":0,"ctrl1_y":0,"ctrl2_x":0,"ctrl2_y":0,"end_x":0,"end_y":0,"index":@,"kind":"BezierCurve",)"
      R"("start_x":0,"start_y":0,"tolerance_nm":1,"width_nm":1})";
  const std::string order = "footprint children must remain in canonical source-kind and object order";
  const std::string kind_index = "operation kind and index must match its structural variant and array position";
  // The footprint record with two changes.
  auto record_twice = [](std::string_view a, std::string_view a_to, std::string_view b, std::string_view b_to) {
    // Needed for cases with two faults in the finished record text, where the point is which of
    // them is reported. The edits are applied one after the other, so the second works on the
    // result of the first.
    std::vector<std::string> records = Board{}.records();
    records[8] = replaced(replaced(records[8], a, a_to), b, b_to);
    return board_request(records);
  };
  // Many cases hold two faults to pin down the order of checks. The record's identity comes before
  // its children. For a child the order is: admitted kind, index, presence of metadata, metadata
  // values, segment colour, shape, and last the order among children; the text rules also come
  // before the index. For a pad block it is: complete structure, indexes, metadata, then the flash
  // or drill. Moving a check changes which message a request with several faults receives.
  run_cases({
      {"identity", record_changed(8, R"("object_id":"Lib:R")", R"("object_id":"Lib:S")"), kFp, rec(8),
       "embedded footprint identity and finite placement must be canonical"},
      {"identity before the children",
       record_twice(R"("object_id":"Lib:R")", R"("object_id":"Lib:S")", R"("label":"l1")", R"("label":"")"), kFp, rec(8),
       "embedded footprint identity and finite placement must be canonical"},
      {"child after pad blocks", fp([](auto& o) { o.push_back(kChildLine); }), kFp, at(8),
       "footprint child operations cannot follow the terminal pad-block phase"},
      {"lone EndBlock among children", fp([](auto& o) { o.insert(o.begin() + 1, kEnd); }), kFp, at(1), direct},
      {"EndBlock after pad blocks", fp([](auto& o) { o.push_back(kEnd); }), kFp, at(8),
       "EndBlock must close a complete pad block"},
      {"pad block without EndBlock", fp([](auto& o) { o.pop_back(); }), kFp, at(5),
       "pad blocks must contain exactly one operation and an EndBlock"},
      {"pad block shape before its indexes",
       fp([](auto& o) {
         // Dropping the last EndBlock leaves the hole block open, and its StartBlock gets index
         // 95. The incomplete block is reported, at its start, position 5.
         o.pop_back();
         o[5] = replaced(o[5], R"("index":@)", R"("index":9@)");
       }),
       kFp, at(5), "pad blocks must contain exactly one operation and an EndBlock"},
      {"pad block indexes before its metadata",
       fp([](auto& o) {
         // The bad designator sits in operation 2 and the bad index, 93, in operation 3. The later
         // operation is reported, so the indexes of the whole block are checked before any of its
         // metadata.
         o[2] = replaced(o[2], R"("R1-1")", R"("R1-2")");
         o[3] = replaced(o[3], R"("index":@)", R"("index":9@)");
       }),
       kFp, at(3), kind_index},
      {"pad block metadata before its flash",
       fp([](auto& o) {
         // Both faults would be reported at operation 2, the start of the block, so only the
         // message shows that metadata is checked before the flash.
         o[2] = replaced(o[2], R"("R1-1")", R"("R1-2")");
         o[3] = replaced(o[3], R"("mask_margin_nm":0,)", "");
       }),
       kFp, at(2), pad_meta},
      {"Bezier child", fp([&](auto& o) { o[1] = bezier; }), kFp, at(1), direct},
      {"Bezier child before its index", fp([&](auto& o) { o[1] = replaced(bezier, R"("index":@)", R"("index":9@)"); }),
       kFp, at(1), direct},
      {"child index", record_changed(8, R"("index":1)", R"("index":5)"), kFp, at(1),
       "operation kind and index must match its structural variant and array position"},
      {"child index before its metadata fields",
       fp([](auto& o) { o[1] = replaced(replaced(o[1], R"("index":@)", R"("index":9@)"), R"("label":"l1",)", ""); }),
       kFp, at(1), kind_index},
      {"EndBlock index", record_changed(8, R"("index":4)", R"("index":9)"), kFp, at(4),
       "operation kind and index must match its structural variant and array position"},
      {"child without label", record_changed(8, R"("label":"l1",)", ""), kFp, at(1),
       "direct footprint child metadata fields are all required together"},
      {"metadata fields before their values",
       fp([](auto& o) {
         // One required field is gone and another has a wrong value. The missing field wins, so
         // values are compared only once the full set is there.
         o[1] = replaced(replaced(o[1], R"("data_uuid":"d1",)", ""), R"("component":"R1")", R"("component":"R2")");
       }),
       kFp, at(1), "direct footprint child metadata fields are all required together"},
      {"empty label", record_changed(8, R"("label":"l1")", R"("label":"")"), kFp, at(1), metadata},
      {"component differs", record_changed(8, R"("component":"R1")", R"("component":"R2")", R"("data_uuid":"d1")"),
       kFp, at(1), metadata},
      {"F.SilkS as copper", record_changed(8, R"("layer_role":"silkscreen")", R"("layer_role":"copper")"), kFp, at(0),
       metadata},
      {"layer name differs from layer", record_changed(8, R"("layer_name":"F.Fab")", R"("layer_name":"F.SilkS")"), kFp,
       at(1), metadata},
      {"User.Drawings is user", fp([](auto& o) {
         // Layer and layer_name are changed together to keep them equal, so that the case tests
         // the role alone. User.Drawings with the role user is accepted.
         o[1] = replaced(replaced(o[1], R"("layer_name":"F.Fab","layer_role":"fab")",
                                  R"("layer_name":"User.Drawings","layer_role":"user")"),
                         R"("layer":"F.Fab")", R"("layer":"User.Drawings")");
       }),
       "", "", ""},
      {"Margin is other", fp([](auto& o) {
         // The same edit as for User.Drawings but with Margin, which does not belong to the role
         // user. The layer names still agree, so the role is what gets rejected.
         o[1] = replaced(replaced(o[1], R"("layer_name":"F.Fab","layer_role":"fab")",
                                  R"("layer_name":"Margin","layer_role":"user")"),
                         R"("layer":"F.Fab")", R"("layer":"Margin")");
       }),
       kFp, at(1), metadata},
      {"segment colour", record_changed(8, R"("layer":"F.Fab",)", R"("layer":"F.Fab","stroke_color":"#fff",)"), kFp, at(1),
       "embedded footprint segments do not emit stroke_color"},
      {"metadata before segment colour",
       fp([](auto& o) {
         // The empty label is a metadata fault, and it is reported ahead of the colour.
         o[1] = replaced(replaced(o[1], R"("layer":"F.Fab",)", R"("layer":"F.Fab","stroke_color":"#fff",)"),
                         R"("label":"l1")", R"("label":"")");
       }),
       kFp, at(1), metadata},
      {"segment colour before shape",
       fp([](auto& o) {
         // Here the metadata is in order, so the colour is reported ahead of the mismatch between
         // a ThickSegment and the graphic kind arc.
         o[1] = replaced(replaced(o[1], R"("layer":"F.Fab",)", R"("layer":"F.Fab","stroke_color":"#fff",)"),
                         R"("footprint_graphic_kind":"line")", R"("footprint_graphic_kind":"arc")");
       }),
       kFp, at(1), "embedded footprint segments do not emit stroke_color"},
      {"line drawn as arc kind", record_changed(8, R"("footprint_graphic_kind":"line")", R"("footprint_graphic_kind":"arc")"),
       kFp, at(1), shape},
      {"line without subop index", record_changed(8, R"("footprint_subop_index":0,)", ""), kFp, at(1), shape},
      {"text without fp_text_type", record_changed(8, R"("fp_text_type":"user",)", ""), kFp, at(0), shape},
      {"text child mirrored", record_changed(8, R"("data_ref":"fp_text",)", R"("data_ref":"fp_text","mirror":true,)"), kFp,
       at(0), "footprint text markers and footprint-local render cache must be coherent"},
      {"text rule before the index",
       fp([](auto& o) {
         // The index becomes 90 and a mirror marker is added; the text rule is reported first. For
         // the line child, by contrast, a wrong index comes ahead of its metadata.
         o[0] = replaced(replaced(o[0], R"("index":@)", R"("index":9@)"), R"("data_ref":"fp_text",)",
                         R"("data_ref":"fp_text","mirror":true,)");
       }),
       kFp, at(0), "footprint text markers and footprint-local render cache must be coherent"},
      // Both pieces carry the label l1, which is one id too many.
      {"two line pieces in order", fp([&](auto& o) { o.insert(o.begin() + 2, second_line); }), "", "", "",
       "duplicate nonempty SVG id l1"},
      {"two line pieces swapped", fp([&](auto& o) { o.insert(o.begin() + 1, second_line); }), kFp, at(2),
       "footprint children must remain in canonical source-kind and object order"},
      {"text after line", fp([](auto& o) { std::swap(o[0], o[1]); }), kFp, at(1),
       "footprint children must remain in canonical source-kind and object order"},
      // The key grows strictly, compared field by field: source kind, object
      // index, then piece.
      {"a child repeated", fp([](auto& o) { o.insert(o.begin() + 2, kChildLine); }), kFp, at(2), order},
      {"source kind before object index",
       fp([](auto& o) { o[0] = replaced(o[0], R"("footprint_object_index":0)", R"("footprint_object_index":1)"); }), "",
       "", ""},
      {"object index before piece",
       fp([&](auto& o) {
         // The line children become object 0 piece 1, then object 1 piece 0. The piece number
         // falls from 1 to 0, which is fine because the object index has already grown.
         o[1] = second_line;
         const std::string next = replaced(kChildLine, R"("footprint_object_index":0)", R"("footprint_object_index":1)");
         // A new label is needed because labels become SVG ids: with l1 twice the contract would
         // pass but the rendering would fail.
         o.insert(o.begin() + 2, replaced(next, R"("label":"l1")", R"("label":"l2")"));
       }),
       "", "", ""},
      {"shape before order",
       fp([](auto& o) {
         // After the swap the text is at position 1 and breaks the order as well as its own shape.
         // The shape is reported, so the order is checked last.
         std::swap(o[0], o[1]);
         o[1] = replaced(o[1], R"("fp_text_type":"user",)", "");
       }),
       kFp, at(1), shape},
      {"pad designator", record_changed(8, R"("R1-1")", R"("R1-2")"), kFp, at(2), pad_meta},
      {"pad object_id", record_changed(8, R"("object_id":"1")", R"("object_id":"p1")"), kFp, at(2), pad_meta},
      {"pad layer names", record_changed(8, R"("F.Cu,F.Mask")", R"("F.Cu")"), kFp, at(2), pad_meta},
      {"flash with metadata", record_changed(8, R"("kind":"FlashPadCircle")", R"("kind":"FlashPadCircle","label":"x")"),
       kFp, at(2), pad_meta},
      {"pad with a hole size", record_changed(8, R"("layer_names":"F.Cu,F.Mask")", R"("hole_diameter_mm":"1","layer_names":"F.Cu,F.Mask")"),
       kFp, at(2), pad},
      {"pad flash without mask margin", record_changed(8, R"("mask_margin_nm":0,)", ""), kFp, at(2), pad},
      {"np_thru_hole pad without layers", fp([](auto& o) {
         // A pad without layers must drop "layer_names" altogether and have an empty "layers"
         // array. Only the type np_thru_hole may do this.
         o[2] = replaced(replaced(replaced(o[2], R"("layer_names":"F.Cu,F.Mask",)", ""), R"("pad_type":"smd")",
                                  R"("pad_type":"np_thru_hole")"),
                         R"("layers":["F.Cu","F.Mask"])", R"("layers":[])");
         // The flash has to lose its layers too, because it must match the StartBlock.
         o[3] = replaced(o[3], R"("layers":["F.Cu","F.Mask"])", R"("layers":[])");
       }),
       "", "", ""},
      {"layerless pad of another type", fp([](auto& o) {
         // The same layerless pad but still of type smd. Both operations agree with each other, so
         // the metadata passes and the pad rule rejects it.
         o[2] = replaced(replaced(o[2], R"("layer_names":"F.Cu,F.Mask",)", ""), R"("layers":["F.Cu","F.Mask"])",
                         R"("layers":[])");
         o[3] = replaced(o[3], R"("layers":["F.Cu","F.Mask"])", R"("layers":[])");
       }),
       kFp, at(2), pad},
      {"plated drill without layers", fp([](auto& o) {
         // Only "layer_names" is removed from the start of the hole block, and the drill's layers
         // are emptied below. The hole stays plated, and a plated drill needs its layers, so the
         // hole rule rejects the block at position 5.
         o[5] = replaced(o[5], R"("layer_names":"F.Cu,B.Cu",)", "");
         o[6] = replaced(o[6], R"("layers":["F.Cu","B.Cu"])", R"("layers":[])");
       }),
       kFp, at(5), hole},
      {"drill layers not in layer_names",
       record_changed(8, R"("layers":["F.Cu","B.Cu"],"role":"pad_drill")", R"("layers":["F.Cu"],"role":"pad_drill")"), kFp,
       at(5), pad_meta},
      {"slot with a diameter", record_changed(8, R"("hole_kind":"round")", R"("hole_height_mm":"1","hole_kind":"slot","hole_width_mm":"1")"),
       kFp, at(5), hole},
      {"hole label differs from its data_uuid", record_changed(8, R"("h2:hole","extra_attrs")", R"("h3:hole","extra_attrs")"), kFp, at(5), pad_meta},
      {"hole owner", record_changed(8, R"("hole_owner":"h2")", R"("hole_owner":"h3")"), kFp, at(5), hole},
      {"npth drill on a plated hole",
       record_changed(8, R"("role":"pad_drill","width_nm":0})", R"("mask_margin_nm":0,"pad_size_x_nm":1,"pad_size_y_nm":1,"role":"npth_hole","width_nm":0})"),
       kFp, at(5), hole},
  });
}

}  // namespace
}  // namespace sarvel::testing
