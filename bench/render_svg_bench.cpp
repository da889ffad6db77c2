// Times render-svg from the request bytes to the result bytes (pre-scan,
// tree, typed read, both validations, counting, bounds, writing, the SVG
// digest and the result object) on generated symbol and footprint requests
// whose render work comes close to the cap of 64,000,000, against SHA-256
// of the request bytes and of the SVG bytes in the same run. The peak
// resident size of a fresh child that holds the request and renders it is
// given per request byte.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/best_of.h"
#include "bench/child_runs.h"
#include "bench/plot_request_text.h"
#include "bench/request_file.h"
#include "contracts/native_transport_contract/svg_request.h"
#include "core/sha256.h"
#include "native/render_svg_handler.h"
#include "svg/direct.h"
#include "svg/output/limits.h"

namespace {

constexpr std::uint64_t kWorkTarget = 63'000'000;  // a little under the cap

const char* kCapLimits =
    R"({"max_block_depth":4096,"max_image_encoded_bytes":"268435456","max_operations":4000000,)"
    R"("max_points":"16000000","max_records":1000000,"max_render_work":"64000000","max_result_bytes":"805306368",)"
    R"("max_svg_bytes":"536870912","max_svg_elements":"8000000","max_text_bytes":"268435456"})";

// Operation `i` of the mix, with its index; x spreads the drawing out. The
// texts are long: a short text costs many JSON nodes for little SVG, and
// the node limit would be met far below the work cap.
void append_operation(std::string& s, bool footprint, std::uint64_t i) {
  const std::string n = std::to_string(i);
  const std::string x = std::to_string(static_cast<long long>(i % 4000) * 25400 - 50000000);
  const std::string text_op = R"({"bold":false,"color":"#000000","font_face":"","h_align":"GR_TEXT_H_ALIGN_LEFT",)"
                              R"("index":)" + n + R"(,"italic":false,"kind":"Text",)" +
                              (footprint ? R"("layer":"F.SilkS",)" : "") +
                              R"("multiline":false,"orient_deg":0.0,"pen_width_nm":10,"size_x_nm":1000,)"
                              R"("size_y_nm":1000,"text":"U)" + n + std::string(footprint ? 480 : 240, 'x') + R"(","v_align":"GR_TEXT_V_ALIGN_TOP","x":)" + x +
                              R"(,"y":100})";
  switch (i % 5) {
    case 0:
      s += footprint ? R"({"end_x":)" + x + R"(,"end_y":500,"index":)" + n +
                           R"(,"kind":"ThickSegment","layer":"F.SilkS","start_x":0,"start_y":0,"width_nm":120000})"
                     : R"({"corner_radius_nm":0,"fill":"NO_FILL","index":)" + n + R"(,"kind":"Rect","width_nm":15240,)"
                           R"("x1":)" + x + R"(,"x2":254000,"y1":-254000,"y2":254000})";
      return;
    case 1:
      s += footprint ? R"({"diameter_nm":600000,"index":)" + n +
                           R"(,"kind":"FlashPadCircle","layers":["F.Cu","F.Mask"],"mask_margin_nm":0,"x":)" + x +
                           R"(,"y":0})"
                     : R"({"cx":)" + x + R"(,"cy":0,"diameter_nm":508001,"fill":"FILLED_SHAPE","index":)" + n +
                           R"(,"kind":"Circle","width_nm":15240})";
      return;
    case 2:
      s += footprint ? R"({"corner_radius_nm":237500,"index":)" + n +
                           R"(,"kind":"FlashPadRoundRect","layers":["F.Cu","F.Paste","F.Mask"],"mask_margin_nm":0,)"
                           R"("orient_deg":90.0,"size_x_nm":1000000,"size_y_nm":950000,"x":)" + x + R"(,"y":0})"
                     : R"({"fill":"NO_FILL","index":)" + n + R"(,"kind":"PlotPoly","points":[[0,0],[)" + x +
                           R"(,254000],[-254000,-3],[7,9]],"width_nm":15240})";
      return;
    case 3:
      s += footprint ? R"({"index":)" + n + R"(,"kind":"FlashPadCustom","layers":["F.Cu"],"mask_margin_nm":0,)"
                           R"("orient_deg":30.0,"polygons":[[[0,0],[100000,0],[100000,100000],[50000,150000],[0,90000]]],)"
                           R"("size_x_nm":1,"size_y_nm":1,"x":)" + x + R"(,"y":0})"
                     : R"({"end_x":100000,"end_y":0,"fill":"NO_FILL","index":)" + n +
                           R"(,"kind":"ArcThreePoint","mid_x":50000,"mid_y":)" + x +
                           R"(,"start_x":0,"start_y":0,"width_nm":7})";
      return;
    default:
      s += text_op;
      return;
  }
}

std::string generate(bool footprint, std::uint64_t count) {
  std::string s = plot_request_head(footprint);
  for (std::uint64_t i = 0; i < count; ++i) {
    if (i) s += ',';
    append_operation(s, footprint, i);
  }
  s += plot_record_end(footprint, count);
  s += plot_request_tail(footprint, count, kCapLimits,
                         R"({"height_nm":100000000,"min_x_nm":-60000000,"min_y_nm":-50000000,"width_nm":120000000})");
  s.shrink_to_fit();
  return s;
}

// The renderer's own figures for a request, or nothing when it fails.
std::optional<sarvel::SvgRenderOutput> render(const std::string& text) {
  auto request = sarvel::read_svg_render_request(text);
  if (!request) {
    std::fprintf(stderr, "%s\n", request.error().display().c_str());
    return std::nullopt;
  }
  auto out = sarvel::render_svg_request(*request);
  if (!out) {
    std::fprintf(stderr, "%s\n", out.error().message.c_str());
    return std::nullopt;
  }
  return std::move(*out);
}

// As many operations as bring the render work close to the target.
std::uint64_t operation_count_for_target(bool footprint) {
  constexpr std::uint64_t kProbe = 20000;
  auto probe = render(generate(footprint, kProbe));
  if (!probe) std::exit(1);
  return kWorkTarget * kProbe / probe->render_work;
}

double peak_bytes_per_byte(bool footprint, std::uint64_t count) {
  return child_peak_bytes_per_byte([&]() -> std::size_t {
    const std::string text = generate(footprint, count);
    return sarvel::respond_render_svg(text) ? text.size() : 0;
  });
}

void run(const char* name, bool footprint) {
  const std::uint64_t count = operation_count_for_target(footprint);
  // Measured first: a child counts every page of its parent that is resident.
  const double peak = peak_bytes_per_byte(footprint, count);
  const std::string text = generate(footprint, count);
  auto out = render(text);
  if (!out) return;
  if (auto r = sarvel::respond_render_svg(text); !r) {
    std::fprintf(stderr, "%s: %s\n", name, r.error().message.c_str());
    return;
  }
  bool ok = true;
  const double whole = best_seconds([&] { ok = ok && sarvel::respond_render_svg(text).has_value(); });
  const double sha = best_seconds([&] {
    (void)sarvel::sha256(text);
    (void)sarvel::sha256(out->svg);
  });
  if (!ok) {
    std::fprintf(stderr, "%s: the handler refused the request\n", name);
    return;
  }
  std::printf("%-10s %8llu ops  request %6.1f MiB  svg %6.1f MiB  render work %llu  elements %llu\n", name,
              static_cast<unsigned long long>(count), text.size() / 1048576.0, out->svg.size() / 1048576.0,
              static_cast<unsigned long long>(out->render_work), static_cast<unsigned long long>(out->svg_elements));
  std::printf("%-10s end to end %.3fs  sha256 of request and svg %.3fs  ratio %.2fx  peak %.2f bytes/request byte\n",
              name, whole, sha, whole / sha, peak);
}

}  // namespace

// `--write DIR` leaves the two requests in DIR for the whole-process
// benchmark instead of timing them here.
int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--write") {
    for (bool footprint : {false, true}) {
      const std::string path = std::string(argv[2]) + (footprint ? "/render_footprint.json" : "/render_symbol.json");
      const std::string text = generate(footprint, operation_count_for_target(footprint));
      if (!write_request_file(path, text)) return 1;
    }
    return 0;
  }
  run("symbol", false);
  run("footprint", true);
  return 0;
}
