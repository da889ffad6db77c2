// Small schematic operation and record texts that read, for tests to
// change one piece at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sarvel::testing {

// One element of each operation type that reads in the schematic family,
// in the order of the fourteen types, then the two blocks; object forms
// first, then array forms where the type has one that reads.
struct SchematicOperationSample {
  // The kind repeats the one inside the text, so a test can select samples without parsing them;
  // the two must be kept equal. It is a view, so it has to refer to something lasting, as the
  // literals below do.
  std::string_view kind;
  std::string text;
};

// The table is built on the first call and lives until the program ends, so references to its
// elements may be kept.
inline const std::vector<SchematicOperationSample>& schematic_operation_samples() {
  // A kind can occur twice, once per form, so a search by kind must not stop at one hit. Array
  // forms list the members in alphabetical key order, as [3,"EndBlock"] does for index and kind.
  // They also fill positions the object form may leave out: the ArcThreePoint array has 14
  // elements, its object 10 keys.
  static const std::vector<SchematicOperationSample> samples = {
      {"ThickSegment", R"({"end_x":1,"end_y":2,"index":0,"kind":"ThickSegment","start_x":3,"start_y":4,"width_nm":5})"},
      {"ArcThreePoint",
       R"({"end_x":0,"end_y":0,"fill":"NO_FILL","index":0,"kind":"ArcThreePoint","mid_x":0,"mid_y":0,"start_x":0,"start_y":0,"width_nm":1})"},
      {"ArcThreePoint", R"([0,0,"NO_FILL","#000",0,"ArcThreePoint","L","SOLID",0,0,0,0,"#000",1])"},
      {"Circle", R"({"cx":0,"cy":0,"diameter_nm":10,"fill":"NO_FILL","index":0,"kind":"Circle","width_nm":1})"},
      {"Rect",
       R"({"corner_radius_nm":0,"fill":"NO_FILL","index":0,"kind":"Rect","width_nm":10,"x1":0,"x2":100,"y1":0,"y2":50})"},
      {"Rect", R"([0,"NO_FILL","#fff",0,"Rect","L","SOLID","#000",10,0,100,0,50])"},
      {"PlotPoly", R"({"fill":"NO_FILL","index":0,"kind":"PlotPoly","points":[[0,0],[1,1]],"width_nm":1})"},
      {"PlotPoly", R"(["NO_FILL","#fff",0,"PlotPoly","L","DASH",[[0,0]],"#000",1])"},
      {"BezierCurve",
       R"({"ctrl1_x":0,"ctrl1_y":0,"ctrl2_x":0,"ctrl2_y":0,"end_x":0,"end_y":0,"index":0,"kind":"BezierCurve","start_x":0,"start_y":0,"tolerance_nm":1,"width_nm":1})"},
      {"Text",
       R"({"bold":false,"color":"#000000","font_face":"","h_align":"GR_TEXT_H_ALIGN_LEFT","index":1,"italic":false,)"
       R"("kind":"Text","multiline":false,"orient_deg":0.0,"pen_width_nm":10,"size_x_nm":100,"size_y_nm":100,)"
       R"("text":"R","v_align":"GR_TEXT_V_ALIGN_TOP","x":0,"y":0})"},
      {"PlotImage",
       R"({"height_nm":1,"image_data_b64":"","image_format":"png","index":0,"kind":"PlotImage","scale":1.0,"width_nm":1,"x":0,"y":0})"},
      {"FlashPadCircle", R"({"diameter_nm":10,"index":0,"kind":"FlashPadCircle","layers":[],"x":0,"y":0})"},
      {"FlashPadOval",
       R"({"index":0,"kind":"FlashPadOval","layers":[],"mask_margin_nm":0,"orient_deg":0.0,"size_x_nm":1,"size_y_nm":1,"x":0,"y":0})"},
      {"FlashPadOval", R"([0,"FlashPadOval",[],0,0.0,1,1,0,0])"},
      {"FlashPadRect", R"([0,"FlashPadRect",["F.Cu"],0,90.0,1,1,0,0])"},
      {"FlashPadRoundRect",
       R"({"corner_radius_nm":1,"index":0,"kind":"FlashPadRoundRect","layers":[],"mask_margin_nm":0,"orient_deg":0.0,"size_x_nm":1,"size_y_nm":1,"x":0,"y":0})"},
      {"FlashPadCustom",
       R"({"index":0,"kind":"FlashPadCustom","layers":["F.Cu"],"mask_margin_nm":0,"orient_deg":0.0,)"
       R"("polygons":[[[0,0],[1,0],[1,1]]],"size_x_nm":1,"size_y_nm":1,"x":0,"y":0})"},
      {"FlashPadTrapez",
       R"({"corners":[[0,0],[1,0],[1,1],[0,1]],"index":0,"kind":"FlashPadTrapez","layers":[],"mask_margin_nm":0,"orient_deg":0.0,"x":0,"y":0})"},
      {"StartBlock",
       R"({"data_ref":"pin","data_uuid":"u","extra_attrs":{"pin-name":"A","object-type":"pin","pin":"1"},"index":0,"kind":"StartBlock","label":"","object_id":"o"})"},
      {"StartBlock", R"(["pin","u",{},0,"StartBlock","","o"])"},
      {"EndBlock", R"({"index":3,"kind":"EndBlock"})"},
      {"EndBlock", R"([3,"EndBlock"])"},
  };
  return samples;
}

// A value that reads at `key` of the record type whose kind is `kind`.
inline std::string schematic_member_value(std::string_view kind, std::string_view key) {
  // Repeats the requested kind, so the record built from these values stays of the type asked for.
  if (key == "kind") return "\"" + std::string(kind) + "\"";
  if (key == "operations") return "[]";
  // The count of 0 agrees with the empty list given for operations.
  if (key == "operation_count" || key == "convert" || key == "unit" || key == "cell_count") return "0";
  // The one key besides kind whose value depends on the record type, since each type has its own
  // set of shape names.
  if (key == "shape") {
    if (kind == "netclass_flag") return R"("dot")";
    if (kind == "rule_area") return R"("circle")";
    return R"("tri_state")";
  }
  // Negative, so a reader that took these members as unsigned would fail. The paper sizes end in
  // "_mm" and do not match this suffix; they have their own branches below.
  if (key.ends_with("_nm") || key == "version") return "-7";
  if (key == "dnp" || key == "exclude_from_sim" || key == "in_bom" || key == "in_pos_files" || key == "on_board" ||
      key == "locked" || key == "paper_portrait")
    return "true";
  // One paper side is written as a whole number and the other with a fraction, so both spellings
  // get read.
  if (key == "paper_height_mm") return "297";
  if (key == "paper_width_mm") return "210.5";
  if (key == "at_angle_deg" || key == "scale") return "0.5";
  if (key == "mirror") return R"("x")";
  if (key == "color") return R"("#123456")";
  // The format as an object with one key and a null value, where the PlotImage sample above has it
  // as a plain text.
  if (key == "image_format") return R"({"jpeg":null})";
  // The comment keys stand as b before a, so sorting them would show as a change.
  if (key == "title_block") return R"({"comments":{"b":"2","a":"1"},"company":"c","date":"d","rev":"r","title":"t"})";
  // Other keys count as texts, for example uuid gives "uuid-text". A new key of another type needs
  // its own branch above. object_id and uuid get different texts here.
  return "\"" + std::string(key) + "-text\"";
}

// A sheet header, a wire and a placed symbol with a pin block.
inline const std::string kSchematicSheetHeader =
    R"({"generator":"g","generator_version":"1","kind":"sheet_header","object_id":"s","operation_count":0,)"
    R"("operations":[],"paper_height_mm":null,"paper_portrait":false,"paper_size":"A4","paper_width_mm":null,)"
    R"("sheet_height_nm":100,"sheet_width_nm":100,"uuid":"s","version":40000001})";
// Its single operation has index 0; the symbol's two operations go on with 1 and 2, so the indexes
// run through the whole document.
inline const std::string kSchematicWire =
    R"({"kind":"wire","object_id":"w","operation_count":1,"operations":[)"
    R"({"end_x":1,"end_y":2,"index":0,"kind":"ThickSegment","start_x":3,"start_y":4,"width_nm":5}],"uuid":"w"})";
// The StartBlock and the EndBlock after it make one pin block and count as two operations.
inline const std::string kSchematicSymbol =
    R"({"at_angle_deg":0,"at_x_nm":0,"at_y_nm":0,"convert":1,"dnp":false,"exclude_from_sim":false,"in_bom":true,)"
    R"("in_pos_files":true,"kind":"symbol_instance","lib_id":"Device:R","lib_name":"R","mirror":null,"object_id":"R1",)"
    R"("on_board":true,"operation_count":2,"operations":[{"data_ref":"pin","data_uuid":"p","extra_attrs":{},"index":1,)"
    R"("kind":"StartBlock","label":"1","object_id":"R1:1"},{"index":2,"kind":"EndBlock"}],"reference":"R1","unit":1,"uuid":"R1"})";
// The total is 0 + 1 + 2 = 3 over the three records, and the canvas equals the header's sheet
// size; a test that adds an operation has to change the counts too if they are to agree. This must
// stay below the strings it joins, which are initialised in order of definition.
inline const std::string kSchematicDocument =
    R"({"canvas":{"height_nm":100,"width_nm":100},"coordinate_space":{"unit":"nm","y_axis":"down"},)"
    R"("document_id":"sch-1","records":[)" +
    kSchematicSheetHeader + "," + kSchematicWire + "," + kSchematicSymbol +
    R"(],"schema":"vodur.plotter_ir.a0","source_kind":"SCH","total_operations":3})";

}  // namespace sarvel::testing
