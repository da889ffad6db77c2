// The render-svg shapes whose peak memory is bounded by 64 MiB + 4 bytes
// per request byte + 1.1 times the result's bytes: one embedded board
// footprint of 100,000 pad blocks, one placed schematic symbol of 100,000
// flat pin blocks, two multiline symbol texts, one of 470,000 short
// lines and one of 60,000,000 line feeds, and symbol polylines of
// one-digit points: 2,700,000 of them and 2,796,166, the most the
// structural node limit admits (three nodes a point). Each is within every
// limit and renders. Beyond them, shapes the engine refuses, whose peak is
// bounded all the same with the error as the answer: polylines of twice
// and four times 2,700,000 points (past the node limit), and a custom pad
// whose 8,388,480 one-digit polygon widths (up to the node limit) do not
// match its one polygon. And a footprint of 8,388,480 empty attr texts,
// which renders.
//
//   render_memory_bench --write DIR   the requests as DIR/<shape>.json
//   render_memory_bench               each shape rendered in a fresh child:
//                                     its bytes and peak heap against the bound
//
// bench/process_bench.sh measures the whole processes (peak resident size)
// on the requests written here.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/child_runs.h"
#include "bench/plot_request_text.h"
#include "bench/request_file.h"
// GCC 12 at -O3 takes the replaced delete for a mismatch once it inlines
// it into the handler's frees.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include "bench/live_bytes.h"
#include "native/render_svg_handler.h"

namespace {

const char* kCapLimits =
    R"({"max_block_depth":4096,"max_image_encoded_bytes":"268435456","max_operations":4000000,)"
    R"("max_points":"16000000","max_records":1000000,"max_render_work":"64000000","max_result_bytes":"805306368",)"
    R"("max_svg_bytes":"536870912","max_svg_elements":"8000000","max_text_bytes":"268435456"})";

constexpr std::uint64_t kBlocks = 100'000;

std::string request_tail(std::string_view viewport) {
  std::string s = R"(},"limits":)";
  s += kCapLimits;
  s += R"(,"profile":"plotter-base-a0","type":"sarvel.native.svg.request","version":"a0","viewport":)";
  s += viewport;
  s += "}";
  return s;
}

// A board whose one record is a footprint of `blocks` pad blocks, each a
// StartBlock with its pad attributes, one circle flash and an EndBlock.
std::string pad_blocks(std::uint64_t blocks) {
  std::string s =
      R"({"document":{"kind":"board","value":{"coordinate_space":{"unit":"nm","y_axis":"down"},)"
      R"("document_id":"pads","generator":"g","generator_version":"1","paper":"A4","records":[)"
      R"({"attr":[],"descr":"","kind":"footprint","layer":"F.Cu","library_link":"L:B","locked":false,)"
      R"("object_id":"L:B","operation_count":)" +
      std::to_string(3 * blocks) + R"(,"operations":[)";
  for (std::uint64_t k = 0; k < blocks; ++k) {
    const std::string n = std::to_string(k + 1);
    const std::string x = std::to_string(static_cast<long long>(k % 400) * 250000 - 50000000);
    const std::string y = std::to_string(static_cast<long long>(k / 400) * 250000 - 30000000);
    if (k) s += ',';
    s += R"({"data_ref":"pad","data_uuid":"p)" + n +
         R"(","extra_attrs":{"component":"U1","component_uid":"f1","component_uuid":"f1","footprint":"L:B",)"
         R"("layer_names":"F.Cu,F.Mask","pad_designator":"U1-)" + n + R"(","pad_number":")" + n +
         R"(","primitive":"pad"},"index":)" + std::to_string(3 * k) + R"(,"kind":"StartBlock","label":"p)" + n +
         R"(","layers":["F.Cu","F.Mask"],"object_id":")" + n + R"("},)"
         R"({"diameter_nm":200000,"index":)" + std::to_string(3 * k + 1) +
         R"(,"kind":"FlashPadCircle","layers":["F.Cu","F.Mask"],"mask_margin_nm":0,"x":)" + x + R"(,"y":)" + y +
         R"(},{"index":)" + std::to_string(3 * k + 2) + R"(,"kind":"EndBlock"})";
  }
  s += R"(],"placement":{"angle_deg":0.0,"x_nm":0,"y_nm":0},"reference":"U1","tags":"","uuid":"f1",)"
       R"("value":"BGA"}],"schema":"vodur.plotter_ir.a0","source_kind":"PCB","thickness_mm":1.6,"total_operations":)" +
       std::to_string(3 * blocks) + R"(,"version":1})";
  return s + request_tail(R"({"height_nm":70000000,"min_x_nm":-55000000,"min_y_nm":-35000000,"width_nm":110000000})");
}

// A schematic whose one record is a placed symbol of `blocks` pin blocks
// side by side, each a StartBlock with its pin attributes, one segment
// and an EndBlock.
std::string pin_blocks(std::uint64_t blocks) {
  std::string s =
      R"({"document":{"kind":"schematic","value":{"canvas":{"height_nm":297000000,"width_nm":420000000},)"
      R"("coordinate_space":{"unit":"nm","y_axis":"down"},"document_id":"pins","records":[)"
      R"({"generator":"g","generator_version":"1","kind":"sheet_header","object_id":"s","operation_count":1,)"
      R"("operations":[{"corner_radius_nm":0,"fill":"FILLED_SHAPE","fill_color":"#F5F4EFFF","index":0,"kind":"Rect",)"
      R"("stroke_color":"#F5F4EFFF","width_nm":100,"x1":0,"x2":420000000,"y1":0,"y2":297000000}],"paper_height_mm":297.0,"paper_portrait":false,"paper_size":"A3","paper_width_mm":420.0,)"
      R"("sheet_height_nm":297000000,"sheet_width_nm":420000000,"uuid":"s","version":1},)"
      R"({"at_angle_deg":0,"at_x_nm":0,"at_y_nm":0,"convert":1,"dnp":false,"exclude_from_sim":false,"in_bom":true,)"
      R"("in_pos_files":true,"kind":"symbol_instance","lib_id":"Lib:Big","lib_name":"Big","mirror":null,)"
      R"("object_id":"Lib:Big","on_board":true,"operation_count":)" +
      std::to_string(3 * blocks) + R"(,"operations":[)";
  for (std::uint64_t k = 0; k < blocks; ++k) {
    const std::string n = std::to_string(k + 1);
    const std::string x = std::to_string(static_cast<long long>(k % 400) * 10000);
    const std::string y = std::to_string(static_cast<long long>(k / 400) * 10000);
    if (k) s += ',';
    s += R"({"data_ref":"symbol_pin","data_uuid":"p)" + n + R"(","extra_attrs":{"object-type":"pin","pin":")" + n +
         R"(","primitive":"pin","symbol-uuid":"s1"},"index":)" + std::to_string(3 * k) +
         R"(,"kind":"StartBlock","label":"p)" + n + R"(","object_id":")" + n + R"("},)"
         R"({"end_x":)" + x + R"(,"end_y":)" + y + R"(,"index":)" + std::to_string(3 * k + 1) +
         R"(,"kind":"ThickSegment","start_x":)" + x + R"(,"start_y":)" + y + R"(,"width_nm":1000},)"
         R"({"index":)" + std::to_string(3 * k + 2) + R"(,"kind":"EndBlock"})";
  }
  s += R"(],"reference":"U1","unit":1,"uuid":"s1"}],"schema":"vodur.plotter_ir.a0","source_kind":"SCH",)"
       R"("total_operations":)" +
       std::to_string(3 * blocks + 1) + "}";
  return s + request_tail(R"({"height_nm":297000000,"min_x_nm":0,"min_y_nm":0,"width_nm":420000000})");
}

// A symbol whose one drawn operation is a multiline text of `text` (JSON
// escapes already written).
std::string multiline_text(const std::string& text) {
  std::string s = plot_request_head(false);
  s += R"({"bold":false,"color":"#000000","font_face":"","h_align":"GR_TEXT_H_ALIGN_LEFT","index":0,)"
       R"("italic":false,"kind":"Text","multiline":true,"orient_deg":0.0,"pen_width_nm":10,"size_x_nm":127000,)"
       R"("size_y_nm":127000,"text":")";
  s += text;
  s += R"(","v_align":"GR_TEXT_V_ALIGN_TOP","x":100,"y":0})";
  s += plot_record_end(false, 1);
  s += plot_request_tail(false, 1, kCapLimits,
                         R"({"height_nm":100000000,"min_x_nm":-50000000,"min_y_nm":-50000000,"width_nm":100000000})");
  return s;
}

// A symbol whose one drawn operation is an open polyline of `points`
// one-digit points: six request bytes and four SVG bytes a point.
std::string polyline(std::uint64_t points) {
  std::string s = plot_request_head(false);
  s += R"({"fill":"NO_FILL","index":0,"kind":"PlotPoly","points":[)";
  s.reserve(s.size() + 6 * points + 1024);
  for (std::uint64_t k = 0; k < points; ++k) {
    if (k) s += ',';
    s += '[';
    s += static_cast<char>('0' + k % 10);
    s += ',';
    s += static_cast<char>('0' + k / 10 % 10);
    s += ']';
  }
  s += R"(],"width_nm":1})";
  s += plot_record_end(false, 1);
  s += plot_request_tail(false, 1, kCapLimits,
                         R"({"height_nm":100000000,"min_x_nm":-50000000,"min_y_nm":-50000000,"width_nm":100000000})");
  return s;
}

// A footprint of `texts` empty attr texts whose one operation is a custom
// pad of one triangle and `widths` one-digit polygon widths: a node each,
// three request bytes a text and two a width.
std::string custom_pad(std::uint64_t texts, std::uint64_t widths) {
  std::string head = plot_request_head(true);
  const std::size_t attr = head.find(R"("attr":[])") + 8;
  std::string s = head.substr(0, attr);
  s.reserve(3 * texts + 2 * widths + 2048);
  for (std::uint64_t k = 0; k < texts; ++k) s += k ? ",\"\"" : "\"\"";
  s += head.substr(attr);
  s += R"({"index":0,"kind":"FlashPadCustom","layers":["F.Cu"],"mask_margin_nm":0,"orient_deg":0.0,)"
       R"("polygon_widths_nm":[)";
  for (std::uint64_t k = 0; k < widths; ++k) {
    if (k) s += ',';
    s += static_cast<char>('0' + k % 10);
  }
  s += R"(],"polygons":[[[0,0],[1,0],[1,1]]],"size_x_nm":1,"size_y_nm":1,"x":5,"y":6})";
  s += plot_record_end(true, 1);
  s += plot_request_tail(true, 1, kCapLimits,
                         R"({"height_nm":100000000,"min_x_nm":-50000000,"min_y_nm":-50000000,"width_nm":100000000})");
  return s;
}

std::string repeated(std::string_view unit, std::uint64_t n) {
  std::string s;
  s.reserve(unit.size() * n);
  for (std::uint64_t i = 0; i < n; ++i) s += unit;
  return s;
}

struct Shape {
  const char* name;
  std::string (*generate)();
  bool refused = false;  // fails by design; its error is the answer
};

const Shape kShapes[] = {
    {"memory_pad_blocks", [] { return pad_blocks(kBlocks); }},
    {"memory_pin_blocks", [] { return pin_blocks(kBlocks); }},
    {"memory_text_lines", [] { return multiline_text(repeated("a\\n", 470'000)); }},
    {"memory_line_feeds", [] { return multiline_text(repeated("\\n", 60'000'000)); }},
    {"memory_points", [] { return polyline(2'700'000); }},
    {"memory_points_max", [] { return polyline(2'796'166); }},
    {"memory_points_2x", [] { return polyline(5'400'000); }, true},
    {"memory_points_4x", [] { return polyline(10'800'000); }, true},
    {"memory_pad_widths", [] { return custom_pad(0, 8'388'480); }, true},
    {"memory_attr_texts", [] { return custom_pad(8'388'480, 0); }},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--write") {
    for (const Shape& shape : kShapes) {
      if (!write_request_file(std::string(argv[2]) + "/" + shape.name + ".json", shape.generate())) return 1;
    }
    return 0;
  }
  return run_each_in_child({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, [](std::uint64_t i) {
    const Shape& shape = kShapes[i];
    const std::string request = shape.generate();
    g_counting = true;
    auto result = sarvel::handle_render_svg(request);
    g_counting = false;
    if (!result && !shape.refused) {
      std::printf("%s: %s\n", shape.name, result.error().message.c_str());
      std::_Exit(1);
    }
    if (result && shape.refused) {
      std::printf("%s: rendered, but should be refused\n", shape.name);
      std::_Exit(1);
    }
    const double answer = static_cast<double>(result ? result->size() : result.error().message.size());
    const double mb = 1e6;
    const double bound = 64.0 * 1048576 + 4.0 * static_cast<double>(request.size()) + 1.1 * answer;
    std::printf("%-18s request %7.1f MB  %s %7.1f MB  peak heap %7.1f MB  bound %7.1f MB%s\n", shape.name,
                static_cast<double>(request.size()) / mb, result ? "result" : "error ", answer / mb,
                static_cast<double>(g_peak) / mb, bound / mb, static_cast<double>(g_peak) > bound ? "  over" : "");
  });
}
