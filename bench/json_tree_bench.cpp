// Times the value-tree build of a generated render request against SHA-256
// of the same bytes, and measures the memory the tree takes beyond the
// request buffer (peak resident size while building, less the size before).
//
// Usage: json_tree_bench [MiB]   (default 200)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "contracts/json/value.h"
#include "core/sha256.h"

namespace {

using Clock = std::chrono::steady_clock;

long status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  std::size_t n = std::char_traits<char>::length(field);
  while (std::getline(in, line)) {
    if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
  }
  return -1;
}

void reset_peak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
}

struct Generated {
  std::string text;
  std::size_t nodes = 0;  // as the request pre-scan counts them (keys included)
};

// A board-like plot document: records of plotter operations with
// coordinates, texts, point lists, floats and an image now and then. With
// `dense` false the image payloads grow so that the document keeps to the
// render request's node ceiling (8,388,608), as a real request must.
Generated generate(std::size_t target, bool dense) {
  Generated g;
  std::string& s = g.text;
  s.reserve(target + (1 << 20));
  s += R"({"document":{"kind":"board","value":{"coordinate_space":{"unit":"nm","y_axis":"down"},"records":[)";
  g.nodes += 9;
  std::uint64_t seed = 12345;
  auto next = [&]() {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<long long>((seed >> 20) % 400000000) - 200000000;
  };
  const double nodes_per_byte = dense ? 1.0 : 8388608.0 * 0.98 / static_cast<double>(target);
  std::size_t record = 0;
  while (s.size() < target) {
    if (record) s += ',';
    s += R"({"kind":"graphic","layer":"F.Cu","operations":[)";
    g.nodes += 7;
    for (int op = 0; op < 20; ++op) {
      if (op) s += ',';
      switch (op % 4) {
        case 0:
          s += R"({"end_x":)" + std::to_string(next()) + R"(,"end_y":)" + std::to_string(next()) +
               R"(,"index":)" + std::to_string(op) + R"(,"kind":"ThickSegment","layer":"F.Cu","start_x":)" +
               std::to_string(next()) + R"(,"start_y":)" + std::to_string(next()) +
               R"(,"stroke_color":"#c83434","width_nm":150000})";
          g.nodes += 19;
          break;
        case 1:
          s += R"({"fill":"FILLED_SHAPE","index":)" + std::to_string(op) + R"(,"kind":"PlotPoly","points":[)";
          for (int p = 0; p < 12; ++p) {
            if (p) s += ',';
            s += '[' + std::to_string(next()) + ',' + std::to_string(next()) + ']';
          }
          s += R"(],"width_nm":0})";
          g.nodes += 11 + 36;
          break;
        case 2:
          s += R"({"bold":false,"h_align":"GR_TEXT_H_ALIGN_LEFT","index":)" + std::to_string(op) +
               R"(,"kind":"Text","orient_deg":90.0,"size_x_nm":1000000,"text":"R\u00e9f \"U)" +
               std::to_string(record) + R"(\"","v_align":"GR_TEXT_V_ALIGN_CENTER","x":)" + std::to_string(next()) +
               R"(,"y":)" + std::to_string(next()) + "}";
          g.nodes += 21;
          break;
        default:
          s += R"({"height_nm":2000000,"image_data_b64":")";
          {
            // Pad the image so that the bytes per node keep the target density.
            double want = static_cast<double>(s.size() + 200) * nodes_per_byte;
            std::size_t pad = 16;
            if (!dense && static_cast<double>(g.nodes + 21) > want) {
              pad += static_cast<std::size_t>((static_cast<double>(g.nodes + 21) - want) / nodes_per_byte);
            }
            for (std::size_t i = 0; i < pad; ++i) s += "ABCDEFGHabcdefgh0123+/"[(i * 7 + record) % 22];
          }
          s += R"(","image_format":"png","index":)" + std::to_string(op) +
               R"(,"kind":"PlotImage","scale":1.5,"width_nm":3000000,"x":0,"y":0})";
          g.nodes += 19;
          break;
      }
    }
    s += "]}";
    ++record;
  }
  s += R"(]}},"limits":{},"type":"sarvel.native.svg.request","version":"a0"})";
  g.nodes += 5;
  return g;
}

void run(const char* label, const Generated& g) {
  const std::string& text = g.text;
  double mib = static_cast<double>(text.size()) / (1 << 20);

  auto t0 = Clock::now();
  auto digest = sarvel::sha256(text);
  auto t1 = Clock::now();
  double sha_s = std::chrono::duration<double>(t1 - t0).count();

  long before_kib = status_kib("VmRSS:");
  reset_peak();
  auto t2 = Clock::now();
  auto doc = sarvel::json::parse_document(text);
  auto t3 = Clock::now();
  long peak_kib = status_kib("VmHWM:");
  double tree_s = std::chrono::duration<double>(t3 - t2).count();
  if (!doc) {
    std::printf("%s: parse failed: %s\n", label, doc.error().display().c_str());
    return;
  }
  double extra_mib = static_cast<double>(peak_kib - before_kib) / 1024.0;

  std::printf("%s: %.1f MiB, %zu nodes (%.1f bytes per node), digest %02x%02x...\n", label, mib, g.nodes,
              static_cast<double>(text.size()) / static_cast<double>(g.nodes), digest[0], digest[1]);
  std::printf("  SHA-256     %8.3f s  (%7.1f MiB/s)\n", sha_s, mib / sha_s);
  std::printf("  tree build  %8.3f s  (%7.1f MiB/s)  = %.2f x SHA-256 (limit 4)\n", tree_s, mib / tree_s,
              tree_s / sha_s);
  std::printf("  extra peak memory %.1f MiB = %.2f x the request (limit 2)\n", extra_mib, extra_mib / mib);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mib = argc > 1 ? static_cast<std::size_t>(std::atol(argv[1])) : 200;
  std::size_t target = mib << 20;
  {
    Generated g = generate(target, false);
    run("request within the 8,388,608-node ceiling", g);
  }
  {
    Generated g = generate(target, true);
    run("dense document beyond the node ceiling", g);
  }
  return 0;
}
