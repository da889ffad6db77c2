// The schematic contract on a generated, contract-valid document: a sheet
// header, wires, junctions, labels, text boxes, placed symbols with pin
// blocks and sheets with pins. Prints one contract run against SHA-256 of
// the document bytes, and strict base64 decoding of a large image text
// against SHA-256 of that text.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "contracts/json/value.h"
#include "contracts/schematic_image_header.h"
#include "contracts/schematic_plot_contract.h"
#include "core/sha256.h"
#include "bench/best_of.h"

namespace {

using namespace sarvel;
using Clock = std::chrono::steady_clock;

// Callers pass the operation's position within its record as `index`. `text` goes between the
// quotes as it is, so it must hold nothing that JSON would need escaped, such as a quote or a
// backslash.
std::string text_op(int index, std::string_view text) {
  return R"({"bold":false,"color":"#000000","font_face":"","h_align":"GR_TEXT_H_ALIGN_LEFT","index":)" +
         std::to_string(index) +
         R"(,"italic":false,"kind":"Text","multiline":false,"orient_deg":0.0,"pen_width_nm":10,"size_x_nm":100,)"
         R"("size_y_nm":100,"text":")" +
         std::string(text) + R"(","v_align":"GR_TEXT_V_ALIGN_TOP","x":0,"y":0})";
}

// Builds each record's text once and appends it `groups` times, family by family, so copies share
// their uuid and object_id. Counts and indexes are literals inside the strings: adding an
// operation to a record means changing its `operation_count`, the later indexes and the sum in
// `total` together.
std::string generate(std::size_t groups) {
  // Canvas, sheet and filled rectangle all have the paper's size in nanometres: 420.0 mm x
  // 1,000,000 = 420000000, and 297.0 mm gives 297000000.
  const std::string header =
      R"({"generator":"g","generator_version":"1","kind":"sheet_header","object_id":"s","operation_count":1,"operations":[)"
      R"({"corner_radius_nm":0,"fill":"FILLED_SHAPE","fill_color":"#F5F4EFFF","index":0,"kind":"Rect",)"
      R"("stroke_color":"#F5F4EFFF","width_nm":100,"x1":0,"x2":420000000,"y1":0,"y2":297000000}],"paper_height_mm":297.0,)"
      R"("paper_portrait":false,"paper_size":"A3","paper_width_mm":420.0,"sheet_height_nm":297000000,)"
      R"("sheet_width_nm":420000000,"uuid":"s","version":1})";
  const std::string wire =
      R"({"kind":"wire","object_id":"w","operation_count":1,"operations":[{"fill":"NO_FILL","index":0,"kind":"PlotPoly",)"
      R"("line_style":"SOLID","points":[[0,0],[2540000,0]],"stroke_color":"#008400FF","width_nm":152400}],"uuid":"w"})";
  const std::string junction =
      R"({"kind":"junction","object_id":"j","operation_count":1,"operations":[{"cx":0,"cy":0,"diameter_nm":914400,)"
      R"("fill":"FILLED_SHAPE","fill_color":"#009600FF","index":0,"kind":"Circle","stroke_color":"#009600FF","width_nm":0}],"uuid":"j"})";
  const std::string label = R"({"kind":"label","object_id":"NET_A","operation_count":1,"operations":[)" +
                            text_op(0, "NET_A") + R"(],"text":"NET_A","uuid":"l"})";
  const std::string box =
      R"({"kind":"text_box","object_id":"b","operation_count":2,"operations":[{"corner_radius_nm":0,"fill":"NO_FILL",)"
      R"("index":0,"kind":"Rect","line_style":"SOLID","stroke_color":"#000000FF","width_nm":1,"x1":0,"x2":10,"y1":0,"y2":10},)" +
      text_op(1, "note") + R"(],"text":"note","uuid":"b"})";
  // Four operations: the reference text at 0, then a pin block that opens at 1, holds one segment
  // at 2 and closes at 3. The pin points back to its symbol through `symbol-uuid`, which repeats
  // the record's own `uuid`, U1.
  const std::string symbol =
      R"({"at_angle_deg":0,"at_x_nm":0,"at_y_nm":0,"convert":1,"dnp":false,"exclude_from_sim":false,"in_bom":true,)"
      R"("in_pos_files":true,"kind":"symbol_instance","lib_id":"Device:R","lib_name":"R","mirror":null,)"
      R"("object_id":"Device:R","on_board":true,"operation_count":4,"operations":[)" +
      text_op(0, "R1") +
      R"(,{"data_ref":"symbol_pin","data_uuid":"p1","extra_attrs":{"object-type":"pin","pin":"1","primitive":"pin",)"
      R"("symbol-uuid":"U1"},"index":1,"kind":"StartBlock","label":"p1","object_id":"U1:1"},)"
      R"({"end_x":1,"end_y":0,"index":2,"kind":"ThickSegment","start_x":0,"start_y":0,"width_nm":1},)"
      R"({"index":3,"kind":"EndBlock"}],"reference":"R1","unit":1,"uuid":"U1"})";
  // The corners follow from the sheet's position and size below: x runs from 100 to 100 + 200 =
  // 300 and y from 100 to 100 + 100 = 200, so the two have to change together.
  auto outline = [](int i) {
    return R"({"corner_radius_nm":0,"fill":"NO_FILL","index":)" + std::to_string(i) +
           R"(,"kind":"Rect","line_style":"SOLID","stroke_color":"#840000FF","width_nm":10,"x1":100,"x2":300,"y1":100,"y2":200})";
  };
  const std::string sheet =
      R"({"at_x_nm":100,"at_y_nm":100,"dnp":false,"kind":"sheet","object_id":"Sub","operation_count":6,"operations":[)" +
      outline(0) + "," + outline(1) +
      R"(,{"data_ref":"sheet_pin","data_uuid":"sp","extra_attrs":{"object-type":"sheet-pin","pin":"IN","pin-name":"IN",)"
      R"("primitive":"sheet-entry","shape":"input","sheet-file":"sub.vodur_sch","sheet-name":"Sub","sheet-uuid":"S1"},)"
      R"("index":2,"kind":"StartBlock","label":"sp","object_id":"sp"},)" +
      text_op(3, "IN") +
      R"(,{"fill":"NO_FILL","index":4,"kind":"PlotPoly","points":[[0,0],[1,0],[2,1],[1,2],[0,2],[0,0]],)"
      R"("stroke_color":"#006464FF","width_nm":10},{"index":5,"kind":"EndBlock"}],"sheet_file":"sub.vodur_sch",)"
      R"("sheet_name":"Sub","size_x_nm":200,"size_y_nm":100,"uuid":"S1"})";
  std::string out =
      R"({"canvas":{"height_nm":297000000,"width_nm":420000000},"coordinate_space":{"unit":"nm","y_axis":"down"},)"
      R"("document_id":"sch-bench","records":[)" + header;
  // Every copy brings its own leading comma. The header already stands in the array, so this holds
  // for the first copy too, and zero groups still leave valid JSON.
  auto run = [&](const std::string& record) {
    for (std::size_t g = 0; g < groups; ++g) out += "," + record;
  };
  run(wire);
  run(junction);
  run(label);
  run(box);
  run(symbol);
  run(sheet);
  // One header operation plus 15 per group, in the order of the runs above. With 40000 groups that
  // is 1 + 40000 x 15 = 600001.
  const std::size_t total = 1 + groups * (1 + 1 + 1 + 2 + 4 + 6);
  out += R"(],"schema":"vodur.plotter_ir.a0","source_kind":"SCH","total_operations":)" + std::to_string(total) + "}";
  return out;
}

// A PNG signature and IHDR, then filler, in base64 of about `bytes`.
std::string image_base64(std::size_t bytes) {
  // The prefix is 40 characters, ten whole base64 groups, so the groups of four appended below
  // stay aligned and the text needs no padding.
  std::string out = "iVBORw0KGgoAAAANSUhEUgAAASwAAACWCAYAAAAA";
  out.reserve(bytes);
  while (out.size() + 4 <= bytes) out += "AAAA";
  // The length is `bytes` rounded down to a multiple of 4, but not less than the prefix: 101 gives
  // 100, and 10 gives 40.
  return out;
}

}  // namespace

int main() {
  const std::string text = generate(40000);
  const double mib = static_cast<double>(text.size()) / (1 << 20);
  const double sha_s = best_of(3, [&] { (void)sha256(text); });
  auto tree = json::parse_document(text);
  if (!tree) {
    std::printf("parse failed: %s\n", tree.error().display().c_str());
    return 1;
  }
  auto doc = read_schematic_plot_document_for_contract(tree->root());
  if (!doc) {
    std::printf("read failed: %s\n", doc.error().display().c_str());
    return 1;
  }
  // Parsing and the typed read are finished by now, so this time covers validation alone, repeated
  // on the same `doc`.
  const double contract_s = best_of(3, [&] {
    auto r = validate_schematic_plot_document(*doc);
    if (!r) {
      std::printf("contract failed: %s\n", r.error().display().c_str());
      // A return here would leave only the lambda, and main would go on to print a time for a
      // failed run.
      std::exit(1);
    }
  });
  std::printf("document %.1f MiB, %zu records: SHA-256 %.4f s; contract %.4f s = %.2f x SHA-256 (limit 0.3)\n", mib,
              doc->records.size(), sha_s, contract_s, contract_s / sha_s);

  const std::string b64 = image_base64(std::size_t{64} << 20);
  const double b64_sha_s = best_of(3, [&] { (void)sha256(b64); });
  const double decode_s = best_of(3, [&] {
    if (!decode_strict_base64(b64)) {
      std::printf("decode failed\n");
      std::exit(1);
    }
  });
  // The limits are printed for comparison, not enforced: a ratio above its limit still ends with
  // exit code 0.
  std::printf("base64 %.1f MiB: SHA-256 %.4f s; strict decode %.4f s = %.2f x SHA-256 (limit 1)\n",
              static_cast<double>(b64.size()) / (1 << 20), b64_sha_s, decode_s, decode_s / b64_sha_s);
  return 0;
}
