// Times render-svg from the request bytes to the result bytes on a
// generated board: tracks, vias, zone fills, cached texts and embedded
// footprints with pad blocks, repeated with fresh ids until the render work
// comes close to its cap or the request to the JSON node limit. Against
// SHA-256 of the request bytes and of the SVG bytes in the same run; the
// board contract alone against SHA-256 of the request bytes; the peak
// resident size of the child that holds the request and renders it, per
// request byte. Run from a Release tree.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/best_of.h"
#include "bench/child_runs.h"
#include "bench/request_file.h"
#include "contracts/native_transport_contract/svg_request.h"
#include "contracts/plot_contracts/board_plot_contract.h"
#include "core/sha256.h"
#include "native/json_prescan.h"
#include "native/render_svg_handler.h"
#include "svg/direct.h"

namespace {

using namespace sarvel;

constexpr std::uint64_t kWorkTarget = 63'000'000;  // a little under the cap of 64,000,000

// One copy of the five records, every id suffixed with `k`; 13 operations.
void append_copy(std::string& s, std::uint64_t k) {
  const std::string n = std::to_string(k);
  const std::string x = std::to_string(static_cast<long long>(k % 2000) * 50000 - 50000000);
  const std::string parent = R"("component_uid":"c)" + n + R"(","component_uuid":"c)" + n + R"(","footprint":"Lib:R",)";
  std::string poly;
  for (int i = 0; i < 3; ++i) {
    poly += R"({"fill":"FILLED_SHAPE","index":)" + std::to_string(i) + R"(,"kind":"PlotPoly","points":[[)" + x +
            R"(,2000],[900,2000],[900,2900],[)" + x + R"(,2900],[10,2950],[0,2000]],"width_nm":0})";
    if (i < 2) poly += ',';
  }
  s += R"({"kind":"track","layer":"F.Cu","locked":false,"net_name":"GND","object_id":"t1","operation_count":1,)"
       R"("operations":[{"end_x":1000,"end_y":0,"index":0,"kind":"ThickSegment","start_x":)" + x +
       R"(,"start_y":0,"width_nm":200}],"uuid":"t)" + n + R"("},)";
  s += R"({"drill":0.3,"hole_kind":"round","hole_plating":"plated","hole_render":"drill","kind":"via",)"
       R"("layers":["F.Cu","B.Cu"],"object_id":"v1","operation_count":4,"operations":[)"
       R"({"diameter_nm":600,"index":0,"kind":"FlashPadCircle","layers":["F.Cu","B.Cu"],"role":"via_aperture","x":)" + x +
       R"(,"y":0},{"cx":)" + x + R"(,"cy":0,"diameter_nm":300,"fill":"FILLED_SHAPE","index":1,"kind":"Circle","role":"via_drill",)"
       R"("width_nm":0},{"diameter_nm":700,"index":2,"kind":"FlashPadCircle","layers":["F.Mask"],"role":"via_mask_opening",)"
       R"("x":)" + x + R"(,"y":0},{"cx":)" + x + R"(,"cy":0,"diameter_nm":301,"fill":"FILLED_SHAPE","index":3,"kind":"Circle",)"
       R"("role":"via_mask_drill","width_nm":0}],"size":1,"uuid":"v)" + n + R"(","via_type":"through"},)";
  s += R"({"fill_island":[false,false,true],"fill_layers":["F.Cu","In1.Cu","B.Cu"],"kind":"zone",)"
       R"("layers":["F.Cu","In1.Cu","B.Cu"],"object_id":"z1","operation_count":3,"operations":[)" + poly +
       R"(],"uuid":"z)" + n + R"("},)";
  s += R"({"hide":false,"kind":"gr_text","layer":"F.SilkS","object_id":"gr_text","operation_count":1,"operations":[)"
       R"({"bold":false,"color":"#000000","font_face":"","h_align":"GR_TEXT_H_ALIGN_LEFT","index":0,"italic":false,)"
       R"("kind":"Text","multiline":false,"orient_deg":0.0,"pen_width_nm":10,"polyline_per_segment":true,)"
       R"("render_cache":{"angle":0.0,"coordinate_space":"board","exact":true,)"
       R"("polygons":[{"contours":[[[100,100],[400,100],[400,400],[100,400]]]}],)"
       R"("schema":"vodur.render_cache.v1","source":"native_generated_cache","text":"T","unit":"nm"},"render_cache_exact":true,)"
       R"("render_cache_polygons":[[[100,100],[400,100],[400,400],[100,400]]],"render_cache_source":"native_generated_cache",)"
       R"("size_x_nm":100,"size_y_nm":100,"text":"T","text_as_polygons":true,"v_align":"GR_TEXT_V_ALIGN_TOP","x":0,"y":0}],)"
       R"("text":"T","uuid":"x)" + n + R"("},)";
  s += R"({"attr":[],"descr":"","kind":"footprint","layer":"F.Cu","library_link":"Lib:R","locked":false,)"
       R"("object_id":"Lib:R","operation_count":4,"operations":[)"
       R"({"data_ref":"fp_line","data_uuid":"d1","end_x":1,"end_y":1,"extra_attrs":{"component":"R)" + n + R"(",)" + parent +
       R"("footprint_graphic_kind":"line","footprint_object_index":0,"footprint_primitive":"fp_line","footprint_subop_index":0,)"
       R"("layer_name":"F.Fab","layer_role":"fab","primitive":"footprint-graphic"},"index":0,"kind":"ThickSegment","label":"l)" + n +
       R"(","layer":"F.Fab","object_id":"o1","start_x":0,"start_y":0,"width_nm":1},)"
       R"({"data_ref":"pad","data_uuid":"p)" + n + R"(","extra_attrs":{"component":"R)" + n + R"(",)" + parent +
       R"("layer_names":"F.Cu,F.Mask","pad_designator":"R)" + n + R"(-1","pad_number":"1","pad_shape":"circle","pad_type":"smd",)"
       R"("primitive":"pad"},"index":1,"kind":"StartBlock","label":"p)" + n + R"(","layers":["F.Cu","F.Mask"],"object_id":"1"},)"
       R"({"diameter_nm":400,"index":2,"kind":"FlashPadCircle","layers":["F.Cu","F.Mask"],"mask_margin_nm":0,"x":300,"y":0},)"
       R"({"index":3,"kind":"EndBlock"}],)"
       R"("placement":{"angle_deg":90.0,"x_nm":)" + x + R"(,"y_nm":1000000},"reference":"R)" + n +
       R"(","tags":"","uuid":"c)" + n + R"(","value":"10k"})";
}

constexpr std::uint64_t kOperationsPerCopy = 13;

// The footprints go last, as the contract wants them: the board records of
// every copy first, then every footprint.
std::string generate(std::uint64_t copies) {
  std::string boards, footprints;
  for (std::uint64_t k = 0; k < copies; ++k) {
    std::string copy;
    append_copy(copy, k);
    const std::size_t fp = copy.find(R"({"attr":)");
    boards += copy.substr(0, fp);
    footprints += (k ? "," : "") + copy.substr(fp);
  }
  std::string s = R"({"document":{"kind":"board","value":{"coordinate_space":{"unit":"nm","y_axis":"down"},)"
                  R"("document_id":"pcb","generator":"g","generator_version":"1","paper":"A4","records":[)";
  s += boards;
  s += footprints;
  s += R"(],"schema":"vodur.plotter_ir.a0","source_kind":"PCB","thickness_mm":1.6,"total_operations":)" +
       std::to_string(copies * kOperationsPerCopy) + R"(,"version":1}},)";
  s += R"("limits":{"max_block_depth":4096,"max_image_encoded_bytes":"268435456","max_operations":4000000,)"
       R"("max_points":"16000000","max_records":1000000,"max_render_work":"64000000","max_result_bytes":"805306368",)"
       R"("max_svg_bytes":"536870912","max_svg_elements":"8000000","max_text_bytes":"268435456"},)"
       R"("profile":"plotter-base-a0","type":"sarvel.native.svg.request","version":"a0",)"
       R"("viewport":{"height_nm":100000000,"min_x_nm":-60000000,"min_y_nm":-50000000,"width_nm":120000000}})";
  return s;
}

std::optional<SvgRenderOutput> render(const std::string& text) {
  auto request = read_svg_render_request(text);
  if (!request) {
    std::fprintf(stderr, "%s\n", request.error().display().c_str());
    return std::nullopt;
  }
  auto out = render_svg_request(*request);
  if (!out) {
    std::fprintf(stderr, "%s\n", out.error().message.c_str());
    return std::nullopt;
  }
  return std::move(*out);
}

// Copies that bring the render work close to its target, as many as the
// node limit of the pre-scan lets through.
std::uint64_t copies_for_target() {
  constexpr std::uint64_t kProbe = 2000;
  auto probe = render(generate(kProbe));
  if (!probe) std::exit(1);
  std::uint64_t copies = kWorkTarget * kProbe / probe->render_work;
  while (!check_json_structure(generate(copies), kSvgNodeLimit, "SVG")) copies = copies * 19 / 20;
  return copies;
}

}  // namespace

// `--write DIR` leaves the request in DIR/render_board.json for the
// whole-process benchmark instead of timing it here.
int main(int argc, char** argv) {
  const std::uint64_t copies = copies_for_target();
  if (argc == 3 && std::string_view(argv[1]) == "--write")
    return write_request_file(std::string(argv[2]) + "/render_board.json", generate(copies)) ? 0 : 1;
  return run_each_in_child({copies}, [](std::uint64_t n) {
    const std::string text = generate(n);
    // The peak of one answer, before anything else is held.
    if (!respond_render_svg(text)) std::_Exit(1);
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const double peak = usage.ru_maxrss * 1024.0 / static_cast<double>(text.size());
    auto out = render(text);
    if (!out) std::_Exit(1);

    bool ok = true;
    const double whole = best_seconds([&] { ok = ok && respond_render_svg(text).has_value(); });
    const double sha_both = best_seconds([&] {
      (void)sha256(text);
      (void)sha256(out->svg);
    });
    const double sha_request = best_seconds([&] { (void)sha256(text); });
    auto request = read_svg_render_request(text);
    if (!ok || !request) std::_Exit(1);
    auto document = svg_request_typed_document(*request);
    if (!document) std::_Exit(1);
    const BoardPlotDocumentA0& board = std::get<BoardPlotDocumentA0>(**document);
    const double contract = best_seconds([&] { ok = ok && validate_board_plot_document(board).has_value(); });
    if (!ok) std::_Exit(1);

    std::printf("board %llu records  %llu ops  request %.1f MiB  svg %.1f MiB  render work %llu  elements %llu\n",
                static_cast<unsigned long long>(out->records), static_cast<unsigned long long>(out->operations),
                text.size() / 1048576.0, out->svg.size() / 1048576.0,
                static_cast<unsigned long long>(out->render_work), static_cast<unsigned long long>(out->svg_elements));
    std::printf("end to end %.3fs  sha256 of request and svg %.3fs  ratio %.2fx\n", whole, sha_both, whole / sha_both);
    std::printf("board contract %.3fs  sha256 of request %.3fs  ratio %.2fx\n", contract, sha_request,
                contract / sha_request);
    std::printf("peak %.2f bytes/request byte\n", peak);
  });
}
