// Times a render-svg request from its bytes to the validated typed request
// (pre-scan, value tree, one typed read, two contract runs) against SHA-256
// over the same bytes, for symbol and footprint documents at the structural
// node limit and at 256 MiB of long texts. Also times one contract run,
// counts its allocations, and measures the peak memory of the whole read in
// a child process, the request buffer included.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "bench/best_of.h"
#include "bench/child_runs.h"
#include "bench/plot_request_text.h"
#include "contracts/json/value.h"
#include "contracts/native_transport_contract/svg_request.h"
#include "contracts/plot_contracts/footprint_plot_contract.h"
#include "contracts/plot_contracts/symbol_plot_contract.h"
#include "core/sha256.h"
#include "native/json_prescan.h"

namespace {

std::atomic<std::size_t> g_allocations{0};

}  // namespace

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr std::uint64_t kNodeLimit = 8388608;
constexpr std::size_t kByteLimit = 268435456;

const char* kLimits =
    R"({"max_block_depth":8,"max_image_encoded_bytes":"100","max_operations":10,"max_points":"100",)"
    R"("max_records":10,"max_render_work":"1000","max_result_bytes":"100000","max_svg_bytes":"100000",)"
    R"("max_svg_elements":"100","max_text_bytes":"100"})";
// Nodes of the request around the document value's records: counted by
// the pre-scan when the generator is done, so only a margin matters here.
constexpr std::uint64_t kFrameNodes = 200;

// JSON nodes of a generated fragment as the pre-scan counts them: every
// value and every key, and a number that is not a 64-bit integer as three
// (the generator writes no escapes).
std::uint64_t count_nodes(std::string_view s) {
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      i = s.find('"', i + 1);
      ++n;
    } else if (c == '{' || c == '[' || c == 't' || c == 'f' || c == 'n') {
      ++n;
      if (c == 't' || c == 'n') i += 3;
      if (c == 'f') i += 4;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      bool integer = true;
      while (i + 1 < s.size() && (s[i + 1] == '.' || s[i + 1] == 'e' || s[i + 1] == '-' || (s[i + 1] >= '0' && s[i + 1] <= '9'))) {
        ++i;
        if (s[i] == '.' || s[i] == 'e') integer = false;
      }
      n += integer ? 1 : 3;
    }
  }
  return n;
}

// One operation of the symbol mix (index `i`), and the nodes it adds.
void symbol_operation(std::string& s, std::uint64_t i, std::size_t long_text) {
  std::string n = std::to_string(i);
  std::string x = std::to_string(static_cast<long long>(i % 100000) * 2540 - 127000000);
  switch (long_text ? 5 : i % 6) {
    case 0:
      s += R"({"x2":)" + x + R"(,"kind":"Rect","corner_radius_nm":0,"y1":-254000,"fill":"NO_FILL","index":)" + n +
           R"(,"width_nm":15240,"x1":0,"y2":254000})";
      return;
    case 1:
      s += R"({"cx":)" + x + R"(,"cy":0,"diameter_nm":508000,"fill":"FILLED_SHAPE","index":)" + n +
           R"(,"kind":"Circle","width_nm":15240})";
      return;
    case 2:
      s += R"({"fill":"NO_FILL","index":)" + n + R"(,"kind":"PlotPoly","points":[[0,0],[)" + x +
           R"(,254000],[-254000,-3]],"width_nm":15240})";
      return;
    case 3:
      s += R"({"end_x":1,"end_y":2,"fill":"NO_FILL","index":)" + n + R"(,"kind":"ArcThreePoint","mid_x":)" + x +
           R"(,"mid_y":4,"start_x":5,"start_y":6,"width_nm":7})";
      return;
    case 4:
      s += R"({"kind":"BezierCurve","ctrl1_x":1,"ctrl1_y":2,"ctrl2_x":3,"ctrl2_y":)" + x +
           R"(,"end_x":5,"end_y":6,"index":)" + n + R"(,"start_x":7,"start_y":8,"tolerance_nm":9,"width_nm":10})";
      return;
    default: {
      s += R"({"bold":false,"color":"#000000","font_face":"","h_align":"GR_TEXT_H_ALIGN_LEFT","index":)" + n +
           R"(,"italic":false,"kind":"Text","multiline":false,"orient_deg":90.0,"pen_width_nm":10,)"
           R"("size_x_nm":100,"size_y_nm":100,"text":")";
      if (long_text) s.append(long_text, 'R');
      else s += "R" + n;
      s += R"(","v_align":"GR_TEXT_V_ALIGN_TOP","x":)" + x + R"(,"y":0})";
      return;
    }
  }
}

void footprint_operation(std::string& s, std::uint64_t i, std::size_t long_text) {
  std::string n = std::to_string(i);
  std::string x = std::to_string(static_cast<long long>(i % 100000) * 2540 - 127000000);
  switch (long_text ? 4 : i % 10) {
    case 0:
      s += R"({"end_x":1,"end_y":)" + x + R"(,"index":)" + n +
           R"(,"kind":"ThickSegment","layer":"F.SilkS","start_x":0,"start_y":0,"width_nm":1})";
      return;
    case 1:
      s += R"({"cx":0,"cy":)" + x + R"(,"diameter_nm":5,"fill":"NO_FILL","index":)" + n +
           R"(,"kind":"Circle","layers":["F.Cu","B.Cu"],"role":"pad_drill","width_nm":0})";
      return;
    case 2:
      s += R"({"diameter_nm":10,"index":)" + n + R"(,"kind":"FlashPadCircle","layers":["F.Cu"],"mask_margin_nm":0,"x":)" +
           x + R"(,"y":0})";
      return;
    case 3:
      s += R"({"corner_radius_nm":0,"fill":"NO_FILL","index":)" + n +
           R"(,"kind":"Rect","layer":"F.Fab","width_nm":10,"x1":0,"x2":)" + x + R"(,"y1":0,"y2":50})";
      return;
    case 4: {
      s += R"({"bold":false,"color":"#000000","font_face":"","h_align":"GR_TEXT_H_ALIGN_LEFT","index":)" + n +
           R"(,"italic":false,"kind":"Text","layer":"F.SilkS","multiline":false,"orient_deg":0.0,"pen_width_nm":10,)"
           R"("size_x_nm":100,"size_y_nm":100,"text":")";
      if (long_text) s.append(long_text, 'F');
      else s += "REF" + n;
      s += R"(","v_align":"GR_TEXT_V_ALIGN_TOP","x":)" + x + R"(,"y":0})";
      return;
    }
    case 5:
      s += R"({"index":)" + n + R"(,"kind":"FlashPadCustom","layers":["F.Cu"],"mask_margin_nm":0,"orient_deg":0.0,)"
           R"("polygons":[[[0,0],[1,0],[1,1]]],"size_x_nm":1,"size_y_nm":1,"x":)" + x + R"(,"y":0})";
      return;
    case 6:  // one in ten positional
      s += "[" + n + R"(,"FlashPadOval",["F.Cu","F.Mask"],0,90.0,100,200,)" + x + ",0]";
      return;
    case 7:
      s += R"({"index":)" + n + R"(,"kind":"FlashPadRect","layers":["F.Cu"],"mask_margin_nm":0,"orient_deg":0.0,)"
           R"("size_x_nm":1,"size_y_nm":2,"x":)" + x + R"(,"y":0})";
      return;
    case 8:
      s += R"({"corner_radius_nm":3,"index":)" + n + R"(,"kind":"FlashPadRoundRect","layers":["F.Cu"],)"
           R"("mask_margin_nm":0,"orient_deg":0.0,"size_x_nm":1,"size_y_nm":2,"x":)" + x + R"(,"y":0})";
      return;
    default:
      s += R"({"corners":[[0,0],[1,0],[1,1],[0,1]],"index":)" + n + R"(,"kind":"FlashPadTrapez","layers":["F.Cu"],)"
           R"("mask_margin_nm":0,"orient_deg":0.0,"x":)" + x + R"(,"y":0})";
      return;
  }
}

// A request holding as many operations as fit the node limit, or (with
// long_text) texts of that many bytes up to the byte limit.
std::string generate(bool footprint, std::size_t long_text) {
  std::string s;
  s.reserve(long_text ? kByteLimit : kNodeLimit * 8);
  s += plot_request_head(footprint);
  std::uint64_t nodes = kFrameNodes, count = 0;
  std::string op;
  for (;;) {
    op.clear();
    if (count) op += ',';
    if (footprint) footprint_operation(op, count, long_text);
    else symbol_operation(op, count, long_text);
    std::uint64_t k = count_nodes(op);
    if (nodes + k + 40 > kNodeLimit || s.size() + op.size() + 600 > kByteLimit) break;
    nodes += k;
    s += op;
    ++count;
  }
  s += plot_record_end(footprint, count);
  s += plot_request_tail(footprint, count, kLimits, R"({"height_nm":100,"min_x_nm":0,"min_y_nm":0,"width_nm":100})");
  return s;
}

bool read_and_validate_twice(const std::string& text) {
  if (!sarvel::check_json_structure(text, sarvel::kSvgNodeLimit, "SVG")) return false;
  auto request = sarvel::read_svg_render_request(text);
  if (!request) {
    std::fprintf(stderr, "%s\n", request.error().display().c_str());
    return false;
  }
  return sarvel::validate_svg_render_request(*request).has_value();
}

// Peak resident bytes per request byte of a fresh child process that
// generates the request (its buffer counts) and reads and validates it.
double peak_bytes_per_byte(bool footprint, std::size_t long_text) {
  return child_peak_bytes_per_byte([&]() -> std::size_t {
    const std::string text = generate(footprint, long_text);
    return read_and_validate_twice(text) ? text.size() : 0;
  });
}

void run(const char* name, bool footprint, std::size_t long_text) {
  // Measured first: a child counts every page of its parent that is resident.
  double peak = peak_bytes_per_byte(footprint, long_text);
  std::string text = generate(footprint, long_text);
  auto prescan = sarvel::check_json_structure(text, sarvel::kSvgNodeLimit, "SVG");
  if (!prescan) {
    std::fprintf(stderr, "%s: %s\n", name, prescan.error().message.c_str());
    return;
  }
  double sha = best_of(3, [&] { (void)sarvel::sha256(text); });
  bool ok = true;
  double whole = best_of(3, [&] { ok = ok && read_and_validate_twice(text); });
  auto request = sarvel::read_svg_render_request(text);
  if (!ok || !request) {
    std::fprintf(stderr, "%s: the request does not validate\n", name);
    return;
  }
  const auto& typed = *request->typed_document;
  std::size_t before = g_allocations.load();
  double contract = best_of(5, [&] {
    bool pass = footprint ? sarvel::validate_footprint_plot_document(std::get<sarvel::FootprintPlotDocumentA0>(typed)).has_value()
                          : sarvel::validate_symbol_plot_document(std::get<sarvel::SymbolPlotDocumentA0>(typed)).has_value();
    if (!pass) std::abort();
  });
  std::size_t allocations = g_allocations.load() - before;
  double scan = best_of(3, [&] { (void)sarvel::check_json_structure(text, sarvel::kSvgNodeLimit, "SVG"); });
  double tree = best_of(3, [&] { (void)sarvel::json::parse_document(text); });
  auto doc = sarvel::json::parse_document(text);
  sarvel::json::Value value = *doc->root().find("document")->find("value");
  double typed_read = best_of(3, [&] {
    if (footprint) (void)sarvel::read_footprint_plot_document(value);
    else (void)sarvel::read_symbol_plot_document(value);
  });
  std::printf("%-28s parts: pre-scan %.3fs  tree %.3fs  typed read %.3fs\n", name, scan, tree, typed_read);
  std::printf("%-28s %7.1f MiB  sha256 %.3fs  read+2 validations %.3fs (%.2fx)  contract %.4fs (%.3fx, %zu allocations)"
              "  peak %.2f bytes/byte\n",
              name, text.size() / 1048576.0, sha, whole, whole / sha, contract, contract / sha, allocations,
              peak);
}

}  // namespace

int main() {
  run("symbol at the node limit", false, 0);
  run("footprint at the node limit", true, 0);
  run("symbol, 256 MiB of texts", false, 1 << 20);
  run("footprint, 256 MiB of texts", true, 1 << 20);
  return 0;
}
