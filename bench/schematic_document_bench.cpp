// Schematic document reading at the structural limit: a generated document
// of wires, labels, text boxes, placed symbols with pin blocks and sheets
// with pins, once with every object's keys in ascending order and once
// with `operations` before `kind` in every record. Prints the typed read
// against SHA-256 of the same bytes, the operations-first read against the
// ascending one, and the typed document's heap bytes per document byte.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "contracts/json/value.h"
#include "contracts/plot_documents/schematic_plot_document.h"
#include "core/sha256.h"

// Live heap bytes, counted while `g_counting` is set (not while timing).
#include "bench/best_of.h"
#include "bench/live_bytes.h"

namespace {

using namespace sarvel;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kNodeLimit = 8388608;

std::string segment(int i) {
  return R"({"end_x":)" + std::to_string(i * 100) + R"(,"end_y":2540000,"index":)" + std::to_string(i) +
         R"(,"kind":"ThickSegment","start_x":0,"start_y":)" + std::to_string(i) +
         R"(,"stroke_color":"#008400","width_nm":152400})";
}
std::string rect(int i) {
  return R"({"corner_radius_nm":0,"fill":"NO_FILL","index":)" + std::to_string(i) +
         R"(,"kind":"Rect","width_nm":152400,"x1":0,"x2":2540000,"y1":0,"y2":1270000})";
}
std::string poly(int i) {
  return R"({"fill":"FILLED_SHAPE","index":)" + std::to_string(i) +
         R"(,"kind":"PlotPoly","points":[[0,0],[635000,317500],[0,635000],[0,0]],"width_nm":0})";
}
std::string text(int i, std::string_view t) {
  return R"({"bold":false,"color":"#840000","font_face":"","h_align":"GR_TEXT_H_ALIGN_LEFT","index":)" +
         std::to_string(i) + R"(,"italic":false,"kind":"Text","multiline":false,"orient_deg":0.0,"pen_width_nm":152400,)"
         R"("size_x_nm":1270000,"size_y_nm":1270000,"text":")" + std::string(t) +
         R"(","v_align":"GR_TEXT_V_ALIGN_CENTER","x":1000,"y":2000})";
}
std::string start_block(int i, std::string_view id) {
  return R"({"data_ref":"pin","data_uuid":"5d1b6a1e-0000-4000-8000-000000000000","extra_attrs":{"object-type":"pin","pin":"1","pin-name":"A"},"index":)" +
         std::to_string(i) + R"(,"kind":"StartBlock","label":"1","object_id":")" + std::string(id) + R"("})";
}
std::string end_block(int i) { return R"({"index":)" + std::to_string(i) + R"(,"kind":"EndBlock"})"; }

struct Generator {
  bool operations_first = false;
  std::string out;
  std::size_t records = 0, operations = 0;

  // `members` in ascending key order without `operations`, which goes in
  // its place (or first).
  void record(std::vector<std::pair<std::string, std::string>> members, const std::vector<std::string>& ops) {
    std::string list = "[";
    for (std::size_t i = 0; i < ops.size(); ++i) list += (i ? "," : "") + ops[i];
    list += "]";
    members.push_back({"operation_count", std::to_string(ops.size())});
    members.push_back({"operations", list});
    std::sort(members.begin(), members.end());
    if (operations_first) {
      auto it = std::find_if(members.begin(), members.end(), [](const auto& m) { return m.first == "operations"; });
      auto m = *it;
      members.erase(it);
      members.insert(members.begin(), m);
    }
    out += records ? "," : "";
    out += "{";
    for (std::size_t i = 0; i < members.size(); ++i) out += (i ? ",\"" : "\"") + members[i].first + "\":" + members[i].second;
    out += "}";
    ++records;
    operations += ops.size();
  }

  std::string run(std::size_t groups) {
    out = R"({"canvas":{"height_nm":297000000,"width_nm":420000000},"coordinate_space":{"unit":"nm","y_axis":"down"},"document_id":"sch-bench","records":[)";
    record({{"generator", R"("sarvel_bench")"}, {"generator_version", R"("1")"}, {"kind", R"("sheet_header")"},
            {"object_id", R"("root")"}, {"paper_height_mm", "297.0"}, {"paper_portrait", "false"},
            {"paper_size", R"("A3")"}, {"paper_width_mm", "420.0"}, {"sheet_height_nm", "297000000"},
            {"sheet_width_nm", "420000000"},
            {"title_block", R"({"comments":{"1":"a","2":"b"},"company":"c","date":"2024-01-01","rev":"1","title":"t"})"},
            {"uuid", R"("00000000-0000-4000-8000-000000000000")"}, {"version", "40000001"}},
           {rect(0)});
    const std::string uuid = R"("4b2c9a10-1111-4000-8000-0000000000)";
    for (std::size_t g = 0; g < groups; ++g) {
      std::string n = std::to_string(g % 100);
      std::string u = uuid + (n.size() < 2 ? "0" + n : n) + "\"";
      std::string id = "\"obj-" + std::to_string(g) + "\"";
      record({{"kind", R"("wire")"}, {"object_id", id}, {"uuid", u}}, {segment(0)});
      record({{"kind", R"("label")"}, {"object_id", id}, {"text", R"("NET_A")"}, {"uuid", u}}, {text(0, "NET_A")});
      record({{"kind", R"("text_box")"}, {"object_id", id}, {"text", R"("note")"}, {"uuid", u}},
             {rect(0), text(1, "note")});
      record({{"at_angle_deg", "90"}, {"at_x_nm", "1000"}, {"at_y_nm", "2000"}, {"convert", "1"}, {"dnp", "false"},
              {"exclude_from_sim", "false"}, {"in_bom", "true"}, {"in_pos_files", "true"},
              {"kind", R"("symbol_instance")"}, {"lib_id", R"("Device:R")"}, {"lib_name", R"("R")"},
              {"mirror", "null"}, {"object_id", id}, {"on_board", "true"}, {"reference", R"("R1")"}, {"unit", "1"},
              {"uuid", u}},
             {rect(0), start_block(1, "R1:1"), segment(2), text(3, "1"), end_block(4), start_block(5, "R1:2"),
              segment(6), text(7, "2"), end_block(8), text(9, "R1")});
      record({{"at_x_nm", "0"}, {"at_y_nm", "0"}, {"dnp", "false"}, {"kind", R"("sheet")"}, {"object_id", id},
              {"sheet_file", R"("sub.vodur_sch")"}, {"sheet_name", R"("Sub")"}, {"size_x_nm", "1000"},
              {"size_y_nm", "1000"}, {"uuid", u}},
             {rect(0), start_block(1, "S:1"), poly(2), text(3, "IN"), end_block(4), text(5, "Sub")});
    }
    out += R"(],"schema":"vodur.plotter_ir.a0","source_kind":"SCH","total_operations":)" + std::to_string(operations) +
           "}";
    return std::move(out);
  }
};

struct Figures {
  double read_s = 0;
};

Figures run(const char* label, const std::string& text) {
  double mib = static_cast<double>(text.size()) / (1 << 20);
  double sha_s = best_of(3, [&] { (void)sha256(text); });
  auto doc = json::parse_document(text);
  if (!doc) {
    std::printf("parse failed: %s\n", doc.error().display().c_str());
    std::exit(1);
  }
  std::size_t nodes = doc->data()->nodes.size();
  // SCH_BENCH_PROFILE=N repeats the typed read N times first, so that a
  // profiler sees the read phase above the generation and the parse.
  if (const char* p = std::getenv("SCH_BENCH_PROFILE")) {
    for (long i = std::atol(p); i > 0; --i) {
      malloc_trim(0);
      (void)read_schematic_plot_document(doc->root());
    }
  }
  // Cold and warm apart: otherwise whether a read finds its pages already
  // mapped depends on what earlier runs left at the top of the heap (the
  // second document read faulted no pages, the first one every page).
  ReadTimes times = time_read(3, [&] {
    auto d = read_schematic_plot_document(doc->root());
    if (!d) {
      std::printf("read failed: %s\n", d.error().message.c_str());
      std::exit(1);
    }
    return d;
  });
  double read_s = times.warm;
  g_live = 0;
  g_counting = true;
  long long typed = 0;
  {
    auto d = read_schematic_plot_document(doc->root());
    typed = g_live;
    g_counting = false;
    std::printf("%s: %.1f MiB, %zu tree nodes (limit %zu), %zu records\n", label, mib, nodes, kNodeLimit,
                d->records.size());
  }
  double typed_mib = static_cast<double>(typed) / (1 << 20);
  std::printf("  SHA-256 %.3f s; typed read %.3f s = %.2f x SHA-256 (limit 1.5), cold %.3f s = %.2f x, release %.3f "
              "s; typed %.1f MiB = %.2f bytes per document byte (limit 1)\n",
              sha_s, read_s, read_s / sha_s, times.cold, times.cold / sha_s, times.release, typed_mib, typed_mib / mib);
  return {read_s};
}

}  // namespace

int main(int argc, char** argv) {
  // Groups of five records (and 28 operations) each; the default comes near
  // the structural limit of the request's nodes.
  std::size_t groups = argc > 1 ? static_cast<std::size_t>(std::atol(argv[1])) : 15400;
  Figures ascending, first;
  {
    std::string text = Generator{}.run(groups);
    ascending = run("ascending keys", text);
  }
  {
    Generator g;
    g.operations_first = true;
    std::string text = g.run(groups);
    first = run("operations before kind", text);
  }
  std::printf("operations first %.3f s / ascending %.3f s = %.2f (limit 1.1)\n", first.read_s, ascending.read_s,
              first.read_s / ascending.read_s);
  return 0;
}
