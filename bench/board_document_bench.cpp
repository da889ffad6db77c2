// Times the typed read of a board plot document against SHA-256 of its
// bytes and measures the heap the typed document takes beyond the value
// tree. The document is generated at the structural limit (8,388,608 nodes
// as the request pre-scan counts them) with every record kind: tracks,
// vias, zone fills with long point lists, texts with render caches, and
// embedded footprints with identity keys and pad blocks. It is written
// twice: records with their keys in ascending order, and with `operations`
// first in every record.
//
// Usage: board_document_bench
//   BOARD_BENCH_READS=N  only repeat the typed read N times per key order
//                        (for perf record / perf stat on the read phase)
//   BOARD_BENCH_ORDER=ascending|operations-first  only that key order
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "contracts/json/value.h"
#include "contracts/plot_documents/board_plot_document.h"
#include "core/sha256.h"
#include "native/json_prescan.h"

#include "bench/best_of.h"
#include "bench/live_bytes.h"

namespace {

using namespace sarvel;
using Clock = std::chrono::steady_clock;
using Members = std::vector<std::pair<std::string, std::string>>;

// Joins keys with values that are already JSON text. The members come by value, so sorting them
// here leaves the caller's list alone, and callers may list them in whatever order they like.
std::string object_of(Members m, bool operations_first) {
  std::sort(m.begin(), m.end());
  if (operations_first) {
    auto it = std::find_if(m.begin(), m.end(), [](const auto& kv) { return kv.first == "operations"; });
    // The rotation moves one member to the front and keeps the others in order: kind, operations,
    // uuid becomes operations, kind, uuid. Both key orders therefore give texts of the same
    // length.
    if (it != m.end()) std::rotate(m.begin(), it, it + 1);
  }
  std::string out = "{";
  for (const auto& [k, v] : m) {
    if (out.size() > 1) out += ',';
    out += '"' + k + "\":" + v;
  }
  return out + "}";
}

// Coordinates are nanometres on a board some 100 mm wide: eight or nine digits.
std::string nm(long long v) { return std::to_string(50000000 + v); }

// The minus sign is written as text before each y, so the value from nm() must itself stay
// positive. With seed 1 the first point is [50001000,-50000001].
std::string points(int n, int seed) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) {
    if (i) out += ',';
    out += '[' + nm(seed * 1000LL + i * 37LL) + ",-" + nm(i * 53LL + seed) + ']';
  }
  return out + "]";
}

// Joins finished operation objects as they are; their "index" fields are not renumbered.
std::string ops(const std::vector<std::string>& list) {
  std::string out = "[";
  for (const auto& o : list) out += (out.size() > 1 ? "," : "") + o;
  return out + "]";
}

std::string segment(int i) {
  return R"({"end_x":)" + nm(i * 10LL) + R"(,"end_y":)" + nm(5) +
         R"(,"index":0,"kind":"ThickSegment","layer":"F.Cu","start_x":)" + nm(i) + R"(,"start_y":)" + nm(7) +
         R"(,"width_nm":250000})";
}

// The identity text is spliced in between two members, so it must be empty or end with a comma.
// The contours of 12 and 8 points appear twice, once in the render cache and once in
// render_cache_polygons, which makes 40 points per text.
std::string text_op(int i, const std::string& identity) {
  std::string contours = "[" + points(12, i) + "," + points(8, i + 1) + "]";
  return R"({"bold":false,"color":"#ffffff","font_face":"","h_align":"GR_TEXT_H_ALIGN_CENTER","index":0,)" + identity +
         R"("italic":false,"kind":"Text","layer":"F.SilkS","multiline":false,"orient_deg":90.0,"pen_width_nm":150000,)"
         R"("render_cache":{"angle":0.0,"coordinate_space":"board","exact":true,"polygons":[{"contours":)" + contours +
         R"(}],"schema":"s","source":"native_generated_cache","text":"R)" + std::to_string(i) +
         R"(","unit":"nm"},"render_cache_polygons":)" + contours +
         R"(,"size_x_nm":1000000,"size_y_nm":1000000,"text":"R)" + std::to_string(i) +
         R"(","v_align":"GR_TEXT_V_ALIGN_CENTER","x":)" + nm(i) + R"(,"y":)" + nm(0) + "}";
}

// Returns a closed object with no comma after it; the callers add the comma.
std::string child_attrs(int i, const char* primitive, const char* data_ref) {
  return R"({"component":"R)" + std::to_string(i) + R"(","component_uid":"c)" + std::to_string(i) +
         R"(","component_uuid":"c)" + std::to_string(i) + R"(","footprint":"R)" + std::to_string(i) +
         R"(","footprint_object_index":0,"footprint_primitive":")" + data_ref +
         R"(","layer_name":"F.SilkS","layer_role":"silkscreen","primitive":")" + primitive + R"("})";
}

// Gives 11 operations: four segments, one text, and three for each of the two pads. group() states
// that number as the footprint's operation_count, so a change here needs the same change there.
std::string footprint_ops(int i) {
  std::string id = std::to_string(i);
  // Ends with a comma because each segment's own members follow it directly.
  std::string seg_identity = R"("data_ref":"fp_line","data_uuid":"d)" + id + R"(","extra_attrs":)" +
                             child_attrs(i, "footprint-graphic", "fp_line") + R"(,"label":"l","object_id":"o)" + id +
                             R"(",)";
  std::string text_identity = R"("data_ref":"property","data_uuid":"t)" + id + R"(","extra_attrs":)" +
                              child_attrs(i, "footprint-text", "property") + ",";
  std::vector<std::string> list;
  for (int k = 0; k < 4; ++k) {
    list.push_back(R"({)" + seg_identity + R"("end_x":)" + std::to_string(k * 100) +
                   R"(,"end_y":5,"index":0,"kind":"ThickSegment","layer":"F.SilkS","start_x":0,"start_y":0,"width_nm":120000})");
  }
  list.push_back(text_op(i, text_identity));
  // The three pushes must stay in this order, so that each pad shape sits between its own
  // StartBlock and EndBlock.
  for (int pad = 0; pad < 2; ++pad) {
    list.push_back(R"({"data_ref":"pad","data_uuid":"p)" + id + R"(","extra_attrs":{"component":"R)" + id +
                   R"(","net":"N)" + id + R"(","pad_number":")" + std::to_string(pad + 1) +
                   R"(","pad_shape":"roundrect","primitive":"pad"},"index":0,"kind":"StartBlock","label":")" +
                   std::to_string(pad + 1) + R"(","layers":["F.Cu","F.Mask"],"object_id":"p)" + id + R"("})");
    list.push_back(R"({"corner_radius_nm":50000,"index":0,"kind":"FlashPadRoundRect","layers":["F.Cu","F.Mask"],)"
                   R"("mask_margin_nm":0,"orient_deg":0.0,"size_x_nm":800000,"size_y_nm":900000,"x":)" +
                   std::to_string(pad * 1000000) + R"(,"y":0})");
    list.push_back(R"({"index":0,"kind":"EndBlock"})");
  }
  return ops(list);
}

// One group of records of every kind.
std::vector<Members> group(int i) {
  std::string id = std::to_string(i);
  std::string net = R"("N)" + id + '"';
  // Each value is raw JSON text: strings bring their own quotes, numbers and booleans have none.
  // Each operation_count is written by hand and has to match the list beside it. The group number
  // changes only the content of values, not how many there are, so every group has the same number
  // of nodes.
  return {
      {{"kind", R"("gr_line")"}, {"layer", R"("Edge.Cuts")"}, {"object_id", "\"g" + id + '"'},
       {"operation_count", "1"}, {"operations", ops({segment(i)})}, {"uuid", "\"ug" + id + '"'}},
      {{"kind", R"("track")"}, {"layer", R"("F.Cu")"}, {"locked", "false"}, {"net_id", id}, {"net_name", net},
       {"object_id", "\"t" + id + '"'}, {"operation_count", "2"}, {"operations", ops({segment(i), segment(i + 1)})},
       {"uuid", "\"ut" + id + '"'}},
      {{"kind", R"("arc")"}, {"layer", R"("B.Cu")"}, {"net_id", id}, {"object_id", "\"a" + id + '"'},
       {"operation_count", "1"}, {"operations", ops({segment(i)})}, {"uuid", "\"ua" + id + '"'}},
      {{"drill", "0.3"}, {"hole_kind", R"("round")"}, {"hole_plating", R"("plated")"}, {"hole_render", R"("drill")"},
       {"ipc4761_filling", R"("false")"}, {"kind", R"("via")"}, {"layers", R"(["F.Cu","B.Cu"])"}, {"net_id", id},
       {"object_id", "\"v" + id + '"'}, {"operation_count", "1"},
       {"operations", ops({R"({"diameter_nm":600000,"index":0,"kind":"FlashPadCircle","layers":["F.Cu","B.Cu"],"role":"via_aperture","x":)" +
                           id + R"(,"y":0})"})},
       {"size", "0.6"}, {"uuid", "\"uv" + id + '"'}, {"via_type", R"("through")"}},
      {{"fill_island", "[false]"}, {"fill_layers", R"(["F.Cu"])"}, {"kind", R"("zone")"}, {"layers", R"(["F.Cu"])"},
       {"net_name", net}, {"object_id", "\"z" + id + '"'}, {"operation_count", "1"},
       {"operations", ops({R"({"fill":"FILLED_SHAPE","index":0,"kind":"PlotPoly","layer":"F.Cu","points":)" +
                           points(400, i) + R"(,"width_nm":0})"})},
       {"uuid", "\"uz" + id + '"'}},
      {{"hide", "false"}, {"kind", R"("text")"}, {"layer", R"("F.SilkS")"}, {"object_id", "\"x" + id + '"'},
       {"operation_count", "1"}, {"operations", ops({text_op(i, "")})}, {"text", "\"R" + id + '"'},
       {"uuid", "\"ux" + id + '"'}},
      {{"attr", R"(["smd"])"}, {"descr", R"("resistor")"}, {"kind", R"("footprint")"}, {"layer", R"("F.Cu")"},
       {"library_link", R"("lib:R_1608")"}, {"locked", "false"}, {"object_id", "\"f" + id + '"'},
       {"operation_count", "11"}, {"operations", footprint_ops(i)},
       {"placement", R"({"angle_deg":90.0,"x_nm":)" + nm(i) + R"(,"y_nm":)" + nm(-5) + "}"}, {"reference", "\"R" + id + '"'},
       {"tags", R"("")"}, {"uuid", "\"uf" + id + '"'}, {"value", R"("10k")"}},
  };
}

// Counts every value and every object key, so {"a":[1,2]} gives 5: the object, the key, the array
// and two numbers. Visiting order does not matter to the sum, so a plain stack does, and deep
// nesting costs no call depth.
std::size_t count_nodes(std::string_view text) {
  auto doc = json::parse_document(text);
  std::size_t n = 0;
  std::vector<json::Value> stack{doc->root()};
  while (!stack.empty()) {
    json::Value v = stack.back();
    stack.pop_back();
    ++n;
    if (v.is_array()) {
      for (json::Value e : v.elements()) stack.push_back(e);
    } else if (v.is_object()) {
      for (json::Member m : v.members()) {
        ++n;  // the pre-scan counts keys too
        stack.push_back(m.value);
      }
    }
  }
  return n;
}

// The records of each group as text, each led by its comma but the first.
std::vector<std::string> group_texts(int groups, bool operations_first) {
  std::vector<std::string> out;
  for (int i = 0; i < groups; ++i) {
    std::string text;
    for (const Members& r : group(i)) {
      // Only the very first record of group 0 goes without a comma. The texts of the first n
      // groups can then be appended as they stand to form a valid list, for any n.
      if (i > 0 || !text.empty()) text += ',';
      text += object_of(r, operations_first);
    }
    out.push_back(std::move(text));
  }
  return out;
}

// The document of the first `groups` groups.
std::string document(const std::vector<std::string>& texts, int groups) {
  // The '@' marks where the record list goes. Building this small shell first avoids passing the
  // large record text through object_of().
  Members doc = {{"coordinate_space", R"({"unit":"nm","y_axis":"down"})"}, {"document_id", R"("pcb")"},
                 {"generator", R"("g")"}, {"generator_version", R"("1")"}, {"paper", R"("A4")"},
                 {"records", "@"}, {"schema", R"("vodur.plotter_ir.a0")"}, {"source_kind", R"("PCB")"},
                 {"thickness_mm", "1.6"}, {"total_operations", "0"}, {"version", "1"}};
  const std::string shell = object_of(doc, false);
  // The key with its quotes and colon takes 10 characters, so at is the position of the '@'
  // itself.
  const std::size_t at = shell.find("\"records\":@") + 10;
  // The '@' goes and two brackets come, hence one byte more than the shell. With the exact size
  // reserved, the appends below need no regrowth.
  std::size_t size = shell.size() + 1;
  for (int i = 0; i < groups; ++i) size += texts[static_cast<std::size_t>(i)].size();
  std::string out;
  out.reserve(size);
  out.append(shell, 0, at);
  out += '[';
  for (int i = 0; i < groups; ++i) out += texts[static_cast<std::size_t>(i)];
  out += ']';
  out.append(shell, at + 1);
  return out;
}
// Used to size one group: subtracting the count for zero groups from that for one cancels the
// nodes of the shell.
std::string document(int groups, bool operations_first) {
  return document(group_texts(groups, operations_first), groups);
}

}  // namespace

// For each key order, builds a text that the pre-scan accepts, parses it once, and runs every read
// on that one value tree, so parsing is in none of the timings.
int main() {
  // Nodes per group, from one group, then as many groups as the limit holds.
  const std::size_t per_group = count_nodes(document(1, false)) - count_nodes(document(0, false));
  // The 64 nodes held back cover the shell, which count_nodes() puts at 27. The pre-scan has the
  // last word: the loop below drops a group at a time until it accepts. The count lives outside
  // the loop over key orders, so a cut made for the first order carries over to the second.
  int groups = static_cast<int>((kSvgNodeLimit - 64) / per_group);
  double ascending_read = 0;
  const char* only = std::getenv("BOARD_BENCH_ORDER");
  // Ascending order comes first because the closing ratio divides by its read time.
  for (bool operations_first : {false, true}) {
    // Left unset, the variable lets both orders run; a value that matches neither name skips both.
    if (only && std::string_view(only) != (operations_first ? "operations-first" : "ascending")) continue;
    const std::vector<std::string> texts = group_texts(groups, operations_first);
    std::string text = document(texts, groups);
    while (!check_json_structure(text, kSvgNodeLimit, "SVG")) text = document(texts, --groups);
    auto doc = json::parse_document(text);
    json::Value root = doc->root();
    // The text has been generated and parsed by this point, so a profile of the whole process
    // includes that work too. A value that is not a number reads as 0 and does no reads, but the
    // timings are still skipped.
    if (const char* reads = std::getenv("BOARD_BENCH_READS")) {
      for (int n = std::atoi(reads); n > 0; --n) {
        if (!read_board_plot_document(root)) std::abort();
      }
      continue;
    }
    volatile unsigned char sink = 0;
    double sha = best_of(5, [&] { sink = sink ^ sha256(text)[0]; });
    std::size_t records = 0;
    // Five cold runs, then five warm ones. Returning the result hands it to time_read(), which
    // destroys it after stopping the read clock; dropping it inside the lambda would add the
    // release to the read time.
    ReadTimes times = time_read(5, [&] {
      auto r = read_board_plot_document(root);
      if (!r) std::abort();
      records = r->records.size();
      return r;
    });
    // The warm time is the one compared between key orders; the cold time is only printed.
    double read = times.warm;
    // Memory is measured on a read of its own, after the timed ones. Zeroing the counter here
    // leaves out the text and the value tree, which already exist.
    g_live = 0;
    g_counting = true;
    long long peak = 0;
    {
      auto r = read_board_plot_document(root);
      // Sampled once, after the read has returned and while r still holds the typed document; no
      // maximum is tracked during the read.
      peak = g_live;
      if (!r) std::abort();
    }
    // The block above has closed by now, so r is released while counting is still on.
    g_counting = false;
    std::printf("%s: %.1f MiB, %zu records; sha256 %.3f s, typed read %.3f s (%.2fx sha256), cold %.3f s (%.2fx), "
                "release %.3f s; typed document %.3f bytes per document byte\n",
                operations_first ? "operations first" : "ascending keys", text.size() / 1048576.0, records, sha,
                read, read / sha, times.cold, times.cold / sha, times.release, static_cast<double>(peak) / static_cast<double>(text.size()));
    if (!operations_first) ascending_read = read;
    else std::printf("operations first / ascending: %.2fx\n", read / ascending_read);
  }
  return 0;
}
