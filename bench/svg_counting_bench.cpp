// Times both counting passes (the second with normalisation) over a
// generated symbol request at the structural node limit, against SHA-256
// of the request bytes, and counts the heap allocations the passes make.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "bench/best_of.h"
#include "contracts/native_transport_contract/svg_request.h"
#include "core/sha256.h"
#include "native/json_prescan.h"
#include "svg/drawing/counting.h"
#include "svg/output/limits.h"

namespace {
std::atomic<std::size_t> g_allocations{0};
}  // namespace

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace sarvel;

// One subsymbol record of `ops` operations cycling through five kinds, with
// global operation indexes starting at `index`.
std::string record(std::size_t n, std::size_t ops, std::size_t& index) {
  std::string s = R"({"kind":"lib_subsymbol","object_id":"R_)" + std::to_string(n) + R"(","operation_count":)" +
                  std::to_string(ops) + R"(,"operations":[)";
  for (std::size_t j = 0; j < ops; ++j, ++index) {
    if (j) s += ',';
    const std::string i = std::to_string(index);
    switch (j % 5) {
      case 0:
        s += R"({"corner_radius_nm":0,"fill":"NO_FILL","index":)" + i +
             R"(,"kind":"Rect","width_nm":10,"x1":0,"x2":100,"y1":0,"y2":50})";
        break;
      case 1:
        s += R"({"bold":false,"color":"#000000","font_face":"","h_align":"GR_TEXT_H_ALIGN_LEFT","index":)" + i +
             R"(,"italic":false,"kind":"Text","multiline":false,"orient_deg":0.0,"pen_width_nm":10,"size_x_nm":100,)"
             R"("size_y_nm":100,"text":"R)" + i + R"(","v_align":"GR_TEXT_V_ALIGN_TOP","x":0,"y":0})";
        break;
      case 2:
        s += R"({"cx":0,"cy":0,"diameter_nm":10,"fill":"FILLED_SHAPE","index":)" + i + R"(,"kind":"Circle","width_nm":1})";
        break;
      case 3:
        s += R"({"fill":"NO_FILL","index":)" + i +
             R"(,"kind":"PlotPoly","points":[[0,0],[10,0],[10,10],[0,10],[0,0],[5,5],[7,3],[1,9]],"width_nm":5})";
        break;
      default:
        s += R"({"end_x":3,"end_y":4,"fill":"NO_FILL","index":)" + i +
             R"(,"kind":"ArcThreePoint","mid_x":1,"mid_y":2,"start_x":0,"start_y":0,"width_nm":1})";
        break;
    }
  }
  return s + R"(],"style":1,"unit":)" + std::to_string(n + 1) + R"(,"uuid":"u)" + std::to_string(n + 1) + R"("})";
}

std::string request(std::size_t records, std::size_t ops_per_record) {
  std::size_t index = 0;
  std::string recs =
      R"({"in_bom":true,"kind":"lib_symbol","name":"R","object_id":"R","on_board":true,"operation_count":0,)"
      R"("operations":[],"power":false,"style":0,"uuid":"u0"})";
  for (std::size_t n = 0; n < records; ++n) recs += "," + record(n, ops_per_record, index);
  const std::string doc = R"({"coordinate_space":{"unit":"nm","y_axis":"down"},"document_id":"sym-1","records":[)" +
                          recs + R"(],"schema":"vodur.plotter_ir.a0","source_kind":"SYM","total_operations":)" +
                          std::to_string(index) + "}";
  return R"({"document":{"kind":"symbol","value":)" + doc +
         R"(},"limits":{"max_block_depth":8,"max_image_encoded_bytes":"268435456","max_operations":4000000,)"
         R"("max_points":"16000000","max_records":1000000,"max_render_work":"64000000","max_result_bytes":"805306368",)"
         R"("max_svg_bytes":"536870912","max_svg_elements":"8000000","max_text_bytes":"268435456"},)"
         R"("profile":"plotter-base-a0","type":"sarvel.native.svg.request","version":"a0",)"
         R"("viewport":{"height_nm":100,"min_x_nm":0,"min_y_nm":0,"width_nm":100}})";
}


const plot::PlotterOperationList& ops_of(const SymbolPlotRecord& r) {
  return std::visit([](const auto& rec) -> const plot::PlotterOperationList& { return rec.operations; }, r);
}

}  // namespace

int main() {
  // Grow the record count until the next step would pass the node limit.
  constexpr std::size_t kOps = 20;
  std::size_t records = 1024;
  std::string text = request(records, kOps);
  for (std::size_t step = 16384; step >= 64; step /= 2) {
    for (;;) {
      std::string bigger = request(records + step, kOps);
      if (!check_json_structure(bigger, kSvgNodeLimit, "SVG")) break;
      records += step;
      text = std::move(bigger);
    }
  }
  auto req = read_svg_render_request(text);
  if (!req) {
    std::printf("request refused: %s\n", req.error().display().c_str());
    return 1;
  }
  const auto& document = std::get<SymbolPlotDocumentA0>(*req->typed_document);

  svg::EffectiveRenderLimits limits{svg::kRecordsCap,    svg::kOperationsCap, svg::kPointsCap,   svg::kTextBytesCap,
                                    svg::kImageBytesCap, svg::kBlockDepthCap, svg::kSvgElementsCap, svg::kRenderWorkCap,
                                    svg::kSvgBytesCap,   svg::kResultBytesCap, svg::kRenderWorkCap};
  svg::ScratchArena arena;
  std::size_t allocations = 0;
  std::uint64_t operations = 0;
  const double counting = best_seconds([&] {
    const std::size_t before = g_allocations.load();
    auto second = svg::run_counting_passes(document.records, ops_of, limits, arena);
    if (!second) {
      std::printf("counting failed: %s\n", second.error().message.c_str());
      std::abort();
    }
    operations = second->totals.operations;
    allocations = g_allocations.load() - before;
  });
  volatile unsigned char byte = 0;
  const double sha = best_seconds([&] { byte = sha256(text)[0]; });
  (void)byte;
  std::printf("request: %zu bytes, %zu records, %llu operations\n", text.size(), document.records.size(),
              static_cast<unsigned long long>(operations));
  std::printf("both counting passes: %.2f ms; heap allocations in the last run: %zu\n", counting * 1e3, allocations);
  std::printf("sha256 of the request: %.2f ms\n", sha * 1e3);
  std::printf("ratio counting/sha256: %.3f (target at most 0.5)\n", counting / sha);
  return 0;
}
