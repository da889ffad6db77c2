// Times the typed read of plotter operation lists through each family's
// union against SHA-256 of the same bytes, measures the heap the typed
// operations take beyond the value tree, and compares a document whose
// objects name `kind` last with one that names it first.
//
// Two generated documents: one at the structural limit (8,388,608 nodes as
// the request pre-scan counts them), one of 256 MiB with long texts. Both are
// arrays of operation lists of all fourteen kinds: objects with shuffled
// keys, one element in ten positional. Every element reads in all four
// families (text without cache polygons, segments without layers, no
// positional text or segment), so one document serves every union.
//
// Usage: plotter_operation_bench [MiB of the long-text document] (default 256)
//        plotter_operation_bench --read-loop N [family]
// The second form builds only the structural-limit document and repeats the
// typed read N times, so that the read dominates a profile.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "contracts/json/value.h"
#include "contracts/json/value_data.h"
#include "contracts/plot/plotter_operation.h"
#include "core/sha256.h"
#include "native/json_prescan.h"

// Live heap bytes, counted by the global allocation functions while
// `g_counting` is set (not while timing).
#include "bench/live_bytes.h"
#include "bench/best_of.h"

namespace {

using namespace sarvel;
using Clock = std::chrono::steady_clock;

// Shuffled leaves the key wherever the shuffle puts it. First and Last move it after the same
// shuffle, so the other members keep their relative order.
enum class KindPlace { Shuffled, First, Last };

// If both targets are set, the node target decides, as Generator::done tests it first.
struct Options {
  std::size_t node_target = 0;  // stop at this many nodes (0: no node target)
  std::size_t byte_target = 0;  // or at this many bytes
  bool long_texts = false;
  KindPlace kind = KindPlace::Shuffled;
};

// The nodes are added up while the text is written, not found by parsing it: an object or array
// counts one, and so does each key and each plain value.
struct Generated {
  std::string text;
  std::size_t nodes = 0;
  std::size_t operations = 0;
};

// Writes one document from one Options. The text comes from run, which calls operation until done
// reports that the target is reached. The seed is fixed, so within one build equal options give
// equal bytes, and timings can be compared from run to run. The random state moves on with each
// value drawn, so a second run on the same object would give another document.
class Generator {
 public:
  explicit Generator(Options o) : o_(o), rng_(20261215) {}

  Generated run() {
    Generated g;
    // Reserves the byte target, or an estimate of 14 bytes per node, plus 1 MiB, to spare the
    // growing text repeated copies of hundreds of megabytes.
    g.text.reserve((o_.byte_target ? o_.byte_target : o_.node_target * 14) + (1 << 20));
    g.text += '[';
    g.nodes = 1;
    bool first_list = true;
    while (!done(g)) {
      g.text += first_list ? "[" : ",[";
      first_list = false;
      ++g.nodes;
      // Lists hold up to 256 operations. The target is tested before each one, so the last list
      // may be shorter.
      for (int i = 0; i < 256 && !done(g); ++i) {
        if (i) g.text += ',';
        // 5 and 14 share no factor, so 14 operations in a row visit each kind once, in the order
        // 0, 5, 10, 1, 6, 11, 2, 7, 12, 3, 8, 13, 4, 9. A new kind changes the modulus, and the
        // step must stay coprime to it.
        operation(g, (g.operations * 5) % 14);
        ++g.operations;
      }
      g.text += ']';
    }
    g.text += ']';
    return g;
  }

 private:
  // The node target is approached from below. An operation adds at most 56 nodes as counted here,
  // for a polygon or a custom pad, so the margin of 200 keeps the document under the limit that
  // the structure check enforces. The byte target is instead passed by up to one operation.
  bool done(const Generated& g) const {
    if (o_.node_target) return g.nodes + 200 >= o_.node_target;
    return g.text.size() >= o_.byte_target;
  }
  long long coord() { return std::uniform_int_distribution<long long>(-200000000, 200000000)(rng_); }
  std::string num() { return std::to_string(coord()); }
  // Returns a quoted JSON string whose length lies between the two bounds, both included. The
  // alphabet has no quote, backslash or control character, so nothing needs escaping. The length
  // alone is random; the characters follow from it and the position.
  std::string text(std::size_t shortest, std::size_t longest) {
    std::size_t n = std::uniform_int_distribution<std::size_t>(shortest, longest)(rng_);
    std::string s = "\"";
    for (std::size_t i = 0; i < n; ++i) s += "ABCDEFGHabcdefgh0123+/ "[(i * 7 + n) % 23];
    return s + "\"";
  }
  // Returns a JSON array of n coordinate pairs and adds its share to the caller's node count.
  std::string points(int n, std::size_t& nodes) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) s += (i ? ",[" : "[") + num() + "," + num() + "]";
    nodes += 1 + 3 * static_cast<std::size_t>(n);
    return s + "]";
  }

  // One operation of alternative `k` with every key its type reads in all
  // four families; extra nodes inside values are added to `nodes`.
  void operation(Generated& g, std::size_t k) {
    std::size_t nodes = 0;
    auto lit = [](std::string_view s) { return "\"" + std::string(s) + "\""; };
    // Holds each member as a bare key and a value that is already JSON text, so strings must come
    // through lit or text. The cases add their keys in alphabetical order. The array form below
    // drops the keys and writes the values in just this order, so a member added out of place
    // would shift the ones after it.
    std::vector<std::pair<std::string, std::string>> m;
    // Kept below 100,000, so the index takes at most five digits however long the document grows.
    const std::string idx = std::to_string(g.operations % 100000);
    const std::string layers = R"(["F.Cu","F.Mask"])";
    auto add = [&](std::string key, std::string value) { m.emplace_back(std::move(key), std::move(value)); };
    // The pre-scan counts a number that is not a 64-bit integer as an
    // object of one member holding a string: two nodes more.
    auto add_float = [&](std::string key, std::string value) {
      nodes += 2;
      add(std::move(key), std::move(value));
    };
    switch (k) {
      case 0:
        add("end_x", num()); add("end_y", num()); add("index", idx); add("kind", lit("ThickSegment"));
        add("layer", lit("F.Cu")); add("mask_margin_nm", "0"); add("pad_size_x_nm", num());
        add("pad_size_y_nm", num()); add("role", lit("pad_drill")); add("start_x", num()); add("start_y", num());
        add("stroke_color", lit("#c83434")); add("width_nm", "150000");
        break;
      case 1:
        add("end_x", num()); add("end_y", num()); add("fill", lit("NO_FILL")); add("fill_color", lit("#000000"));
        add("index", idx); add("kind", lit("ArcThreePoint")); add("layer", lit("F.SilkS"));
        add("line_style", lit("SOLID")); add("mid_x", num()); add("mid_y", num()); add("start_x", num());
        add("start_y", num()); add("stroke_color", lit("#c83434")); add("width_nm", "120000");
        break;
      case 2:
        add("cx", num()); add("cy", num()); add("diameter_nm", "800000"); add("fill", lit("FILLED_SHAPE"));
        add("fill_color", lit("#102030")); add("index", idx); add("kind", lit("Circle")); add("layer", lit("F.Cu"));
        // The member count below covers the key and the array itself; the two strings inside the
        // array are added here. The other cases with layers do the same.
        add("layers", layers); nodes += 2; add("line_style", lit("DASH")); add("mask_margin_nm", "0");
        add("pad_size_x_nm", "800000"); add("pad_size_y_nm", "800000"); add("role", lit("via_drill"));
        add("stroke_color", lit("#c83434")); add("width_nm", "0");
        break;
      case 3:
        add("corner_radius_nm", "0"); add("fill", lit("NO_FILL")); add("fill_color", lit("#ffffff"));
        add("index", idx); add("kind", lit("Rect")); add("layer", lit("F.Fab")); add("line_style", lit("DOT"));
        add("stroke_color", lit("#c83434")); add("width_nm", "100000"); add("x1", num()); add("x2", num());
        add("y1", num()); add("y2", num());
        break;
      case 4:
        add("fill", lit("FILLED_WITH_COLOR")); add("fill_color", lit("#445566")); add("index", idx);
        add("kind", lit("PlotPoly")); add("layer", lit("B.Cu")); add("line_style", lit("SOLID"));
        add("points", points(12, nodes)); add("stroke_color", lit("#c83434")); add("width_nm", "0");
        break;
      case 5:
        add("ctrl1_x", num()); add("ctrl1_y", num()); add("ctrl2_x", num()); add("ctrl2_y", num());
        add("end_x", num()); add("end_y", num()); add("index", idx); add("kind", lit("BezierCurve"));
        add("layer", lit("F.SilkS")); add("line_style", lit("DASH_DOT")); add("start_x", num());
        add("start_y", num()); add("stroke_color", lit("#c83434")); add("tolerance_nm", "1000");
        add("width_nm", "100000");
        break;
      case 6:
        add("bold", "false"); add("color", lit("#c83434"));
        // Four nodes lie inside this value: the key hyperlink, its object, the key href and its
        // string.
        add("context", R"({"hyperlink":{"href":"https://example.invalid/ref"}})"); nodes += 4;
        add("font_face", lit("")); add("h_align", lit("GR_TEXT_H_ALIGN_LEFT")); add("index", idx);
        add("italic", "false"); add("kind", lit("Text")); add("knockout", "false"); add("layer", lit("F.SilkS"));
        add("mirror", "false"); add("multiline", "false"); add_float("orient_deg", "90.0"); add("pen_width_nm", "150000");
        add("render_cache_exact", "true"); add("render_cache_source", lit("native_generated_cache"));
        add("size_x_nm", "1000000"); add("size_y_nm", "1000000");
        // With long_texts the texts reach 8 KiB and the images 128 KiB, so the bytes lie mostly in
        // strings and the document has few nodes for its size.
        add("text", o_.long_texts ? text(2048, 8192) : text(2, 12)); add("v_align", lit("GR_TEXT_V_ALIGN_CENTER"));
        add("x", num()); add("y", num());
        break;
      case 7:
        add("height_nm", "2000000"); add("image_data_b64", o_.long_texts ? text(32768, 131072) : text(16, 64));
        add("image_format", lit("png")); add("index", idx); add("kind", lit("PlotImage")); add_float("scale", "1.5");
        add("stroke_color", lit("#000000")); add("width_nm", "3000000"); add("x", num()); add("y", num());
        break;
      case 8:
        add("diameter_nm", "600000"); add("index", idx); add("kind", lit("FlashPadCircle")); add("layers", layers);
        nodes += 2; add("mask_margin_nm", "50000"); add("role", lit("via_aperture")); add("x", num());
        add("y", num());
        break;
      case 9:
      case 10:
        // The two kinds have the same members and differ just in the name.
        add("index", idx); add("kind", lit(k == 9 ? "FlashPadOval" : "FlashPadRect")); add("layers", layers);
        nodes += 2; add("mask_margin_nm", "50000"); add_float("orient_deg", "45.0"); add("size_x_nm", "1200000");
        add("size_y_nm", "800000"); add("x", num()); add("y", num());
        break;
      case 11:
        add("corner_radius_nm", "100000"); add("index", idx); add("kind", lit("FlashPadRoundRect"));
        add("layers", layers); nodes += 2; add("mask_margin_nm", "50000"); add_float("orient_deg", "0.0");
        add("size_x_nm", "1200000"); add("size_y_nm", "800000"); add("x", num()); add("y", num());
        break;
      case 12:
        add("anchor_shape", lit("circle")); add("index", idx); add("kind", lit("FlashPadCustom"));
        add("layers", layers); nodes += 2; add("mask_margin_nm", "50000"); add_float("orient_deg", "0.0");
        add("polygon_widths_nm", "[0]"); nodes += 1;
        {
          // The value is a list of polygons, here a single one of eight points, hence the extra
          // pair of brackets.
          std::string p = "[" + points(8, nodes) + "]";
          nodes += 1;
          add("polygons", p);
        }
        add("size_x_nm", "1200000"); add("size_y_nm", "800000"); add("x", num()); add("y", num());
        break;
      default:
        // Twelve nodes inside the value: four points, each an array with two numbers.
        add("corners", "[[0,0],[1000,0],[800,500],[200,500]]"); nodes += 12; add("index", idx);
        add("kind", lit("FlashPadTrapez")); add("layers", layers); nodes += 2; add("mask_margin_nm", "50000");
        add_float("orient_deg", "0.0"); add("x", num()); add("y", num());
        break;
    }
    std::string& s = g.text;
    // One in ten positional, but never a text or a segment (some families
    // refuse those in the array form).
    if (k != 0 && k != 6 && g.operations % 10 == 3) {
      // Operation numbers ending in 3 are odd, and 5 times an odd number modulo 14 is odd too, so
      // it is the odd kinds that get the array form. Operation 13, for example, is kind 65 % 14 =
      // 9, an oval pad. Another step or modulus would change which kinds are covered.
      s += '[';
      for (std::size_t i = 0; i < m.size(); ++i) s += (i ? "," : "") + m[i].second;
      s += ']';
      // Without keys a member counts one node, against two in the object form.
      g.nodes += 1 + m.size() + nodes;
      return;
    }
    // The shuffle runs for First and Last as well. It draws the same random numbers whatever the
    // placement, so the documents hold the same values and have the same length, and comparing
    // them measures the place of the key alone.
    std::shuffle(m.begin(), m.end(), rng_);
    if (o_.kind != KindPlace::Shuffled) {
      // The result is used without a test for end, so each case above must add a kind member; at
      // present all of them do.
      auto it = std::find_if(m.begin(), m.end(), [](const auto& kv) { return kv.first == "kind"; });
      // Copied first, because the erase invalidates the iterator and overwrites the element.
      auto kv = *it;
      m.erase(it);
      if (o_.kind == KindPlace::First) m.insert(m.begin(), kv);
      else m.push_back(kv);
    }
    s += '{';
    for (std::size_t i = 0; i < m.size(); ++i) s += (i ? ",\"" : "\"") + m[i].first + "\":" + m[i].second;
    s += '}';
    // One for the object, two for each member, and what the values contain beyond themselves.
    g.nodes += 1 + 2 * m.size() + nodes;
  }

  Options o_;
  std::mt19937_64 rng_;
};

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

template <plot::PlotterFamily F>
std::size_t read_all(json::Value root, std::vector<plot::PlotterOperationList>* keep) {
  // Reads the lists one after another and returns the number of operations. With keep null, a list
  // is freed as soon as it has been counted; otherwise it is moved into keep. A list that cannot
  // be read ends the process, as a time for part of the document would mean nothing.
  std::size_t count = 0;
  for (json::Value list : root.elements()) {
    auto ops = plot::read_plotter_operation_list<F>(list);
    if (!ops) {
      std::printf("read failed: %s\n", ops.error().message.c_str());
      std::exit(1);
    }
    // The size is taken before the list may be moved away.
    count += ops->size();
    if (keep) keep->push_back(std::move(*ops));
  }
  return count;
}

// Every list kept, as the document holds them.
template <plot::PlotterFamily F>
std::vector<plot::PlotterOperationList> read_kept(json::Value root) {
  std::vector<plot::PlotterOperationList> keep;
  // Room for all lists at once, so that the growth of the outer vector does not enter the measured
  // time.
  keep.reserve(root.size());
  read_all<F>(root, &keep);
  return keep;
}

template <plot::PlotterFamily F>
void family_row(json::Value root, double sha_s, double mib) {
  // The timed reads come first, with counting off, so the bookkeeping in operator new does not
  // slow them. The heap is then measured on a separate read.
  ReadTimes t = time_read(3, [&] { return read_kept<F>(root); });
  std::size_t n = 0;
  {
    // Reset for each family, since g_live still holds the figure of the row before.
    g_live = 0;
    g_counting = true;
    std::vector<plot::PlotterOperationList> keep;
    keep.reserve(4096);
    n = read_all<F>(root, &keep);
    // Taken while keep still owns the lists, so it is the memory held after the read and not the
    // peak during it. The 4,096 slots reserved above are included.
    double typed_mib = static_cast<double>(g_live) / (1 << 20);
    std::printf("  %-9s %8.3f s = %.2f x SHA-256 (limit 1.5), cold %.3f s = %.2f x, release %.3f s; %zu operations; "
                "typed %.1f MiB = %.2f bytes per document byte (limit 1)\n",
                std::string(plot::plotter_family_name(F)).c_str(), t.warm, t.warm / sha_s, t.cold, t.cold / sha_s,
                t.release, n, typed_mib, typed_mib / mib);
    // Switched off before keep is destroyed at the end of the block, so those frees are not
    // subtracted.
    g_counting = false;
  }
}

// Measures one document: the structure check, the SHA-256 time used as the yardstick, one tree
// build, then the typed read for the four families on that same tree. A failed structure check is
// just reported and the run goes on, while a failed parse ends the process.
void run(const char* label, const Generated& g) {
  double mib = static_cast<double>(g.text.size()) / (1 << 20);
  auto scan = check_json_structure(g.text, kSvgNodeLimit, "SVG");
  std::printf("%s: %.1f MiB, %zu nodes, %zu operations, structure check %s\n", label, mib, g.nodes, g.operations,
              scan ? "passes" : scan.error().message.c_str());
  double sha_s = best_of(3, [&] { (void)sha256(g.text); });
  auto t0 = Clock::now();
  auto doc = json::parse_document(g.text);
  double tree_s = seconds(t0, Clock::now());
  if (!doc) {
    std::printf("parse failed: %s\n", doc.error().display().c_str());
    std::exit(1);
  }
  std::printf("  SHA-256   %8.3f s (%.0f MiB/s); tree build %.3f s, %zu tree nodes\n", sha_s, mib / sha_s, tree_s,
              doc->data()->nodes.size());
  json::Value root = doc->root();
  family_row<plot::PlotterFamily::Symbol>(root, sha_s, mib);
  family_row<plot::PlotterFamily::Footprint>(root, sha_s, mib);
  family_row<plot::PlotterFamily::Board>(root, sha_s, mib);
  family_row<plot::PlotterFamily::Schematic>(root, sha_s, mib);
}

// Parses once outside the measurement and times just the typed read of the Board family.
double board_read_time(const Generated& g) {
  auto doc = json::parse_document(g.text);
  if (!doc) std::exit(1);
  return time_read(5, [&] { return read_kept<plot::PlotterFamily::Board>(doc->root()); }).warm;
}

template <plot::PlotterFamily F>
void read_loop(json::Value root, int n, double sha_s) {
  // Larger than any real time, so the first pass replaces it. With n of zero or less no pass runs
  // and this value is printed.
  double best = 1e300;
  for (int i = 0; i < n; ++i) best = std::min(best, time_read(1, [&] { return read_kept<F>(root); }).warm);
  std::printf("  %-9s best of %d: %.3f s = %.2f x SHA-256\n", std::string(plot::plotter_family_name(F)).c_str(), n,
              best, best / sha_s);
}

// An empty family selects all four. A name that matches none of the tests below reads nothing and
// still returns 0, after the SHA-256 line.
int read_loop_main(int n, std::string_view family) {
  Generated g = Generator({.node_target = kSvgNodeLimit}).run();
  double sha_s = best_of(3, [&] { (void)sha256(g.text); });
  auto doc = json::parse_document(g.text);
  if (!doc) return 1;
  std::printf("structural limit: %zu nodes; SHA-256 %.3f s\n", g.nodes, sha_s);
  json::Value root = doc->root();
  using plot::PlotterFamily;
  if (family.empty() || family == "symbol") read_loop<PlotterFamily::Symbol>(root, n, sha_s);
  if (family.empty() || family == "footprint") read_loop<PlotterFamily::Footprint>(root, n, sha_s);
  if (family.empty() || family == "board") read_loop<PlotterFamily::Board>(root, n, sha_s);
  if (family.empty() || family == "schematic") read_loop<PlotterFamily::Schematic>(root, n, sha_s);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string_view(argv[1]) == "--read-loop") {
    return read_loop_main(std::atoi(argv[2]), argc > 3 ? std::string_view(argv[3]) : std::string_view());
  }
  std::size_t mib = argc > 1 ? static_cast<std::size_t>(std::atol(argv[1])) : 256;
  {
    // Each document lives in a block of its own, so its text is freed before the next one is
    // generated.
    Generated g = Generator({.node_target = kSvgNodeLimit}).run();
    run("structural limit", g);
  }
  {
    // The target is set 1 MiB below the requested size because the generator passes it by up to
    // one operation, at most an image of 128 KiB and its other members.
    Generated g = Generator({.byte_target = (mib << 20) - (1 << 20), .long_texts = true}).run();
    run("long texts", g);
  }
  {
    Generated first = Generator({.node_target = kSvgNodeLimit, .kind = KindPlace::First}).run();
    double t_first = board_read_time(first);
    first = Generated{};
    // Same seed and same node target as the first document, so just the place of the key differs
    // and the ratio below shows its cost.
    Generated last = Generator({.node_target = kSvgNodeLimit, .kind = KindPlace::Last}).run();
    double t_last = board_read_time(last);
    std::printf("kind last %.3f s / kind first %.3f s = %.2f (limit 1.2)\n", t_last, t_first, t_last / t_first);
  }
  return 0;
}
