// Times parse_schematic_source on generated sheets of growing size (wires,
// labels, junctions, placed symbols with instances, embedded library symbols
// with pins), so that a non-linear reader shows as a growing time per form.
// Each size is the best of a few runs, beside SHA-256 of the same bytes.
#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/best_of.h"
#include "core/schematic_source/schematic_source.h"
#include "core/sha256.h"
#include "native/stage_limits.h"

namespace {

std::string generate_sheet(int n) {
  std::string text = "(vodur_sch (version 40000001) (generator \"bench\") (uuid \"root-uuid\")\n";
  text += " (title_block (title \"Bench\") (comment 1 \"c\"))\n (lib_symbols\n";
  for (int s = 0; s < n / 100 + 1; ++s) {
    text += "  (symbol \"Lib:Part" + std::to_string(s) + "\" (property \"Reference\" \"U\") (symbol \"Part" +
            std::to_string(s) + "_1_1\"";
    for (int p = 0; p < 40; ++p) {
      text += " (pin passive line (at " + std::to_string(p) + " 0 0) (length 2.54) (name \"P" + std::to_string(p) +
              "\" (effects (font (size 1.27 1.27)))) (number \"" + std::to_string(p + 1) + "\"))";
    }
    text += "))\n";
  }
  text += " )\n";
  for (int i = 0; i < n; ++i) {
    const std::string x = std::to_string(i) + ".27";
    text += " (wire (pts (xy " + x + " 0) (xy " + x + " 10.16)) (stroke (width 0) (type default)) (uuid \"w" +
            std::to_string(i) + "\"))\n";
    if (i % 2 == 0) text += " (junction (at " + x + " 0) (diameter 0) (uuid \"j" + std::to_string(i) + "\"))\n";
    if (i % 4 == 0) {
      text += " (label \"N" + std::to_string(i) + "\" (at " + x + " 10.16 0) (uuid \"l" + std::to_string(i) + "\"))\n";
    }
    if (i % 5 == 0) {
      text += " (symbol (lib_id \"Lib:Part0\") (at " + x + " 20 0) (unit 1) (uuid \"s" + std::to_string(i) +
              "\") (property \"Reference\" \"U" + std::to_string(i) + "\") (pin \"1\" (uuid \"p" +
              std::to_string(i) + "\")) (instances (project \"bench\" (path \"/root-uuid\" (reference \"U" +
              std::to_string(i) + "\") (unit 1)))))\n";
    }
  }
  text += " (sheet_instances (path \"/\" (page \"1\")))\n)\n";
  return text;
}

}  // namespace

int main() {
  const sarvel::SchematicSourceLimits limits =
      sarvel::build_stage_limits({4096, 67108864, 268435456, 4096, 268435456}, false).schematic_source;
  for (int n : {10'000, 40'000, 80'000}) {
    const std::string text = generate_sheet(n);
    // The previous run's result is dropped outside the timed part.
    std::expected<sarvel::SchematicSource, sarvel::CoreError> source = std::unexpected(sarvel::CoreError{});
    double seconds = 1e300;
    for (int run = 0; run < 5; ++run) {
      source = std::unexpected(sarvel::CoreError{});
      seconds = std::min(seconds, best_of(1, [&] {
                           source = sarvel::parse_schematic_source(text, "bench.vodur_sch", limits);
                         }));
    }
    if (!source) {
      std::printf("n=%d failed: %s\n", n, source.error().display().c_str());
      return 1;
    }
    const double sha = best_of(5, [&] { (void)sarvel::sha256(text); });
    const double bytes = static_cast<double>(text.size());
    std::printf(
        "n=%d bytes=%zu wires=%zu labels=%zu symbols=%zu library_pins=%zu parse=%.3fs (%.1f ns/byte, "
        "sha256 %.2f ns/byte, ratio %.1f)\n",
        n, text.size(), source->wires.size(), source->labels.size(), source->placed_symbols.size(),
        source->library_symbols.size() * 40, seconds, seconds * 1e9 / bytes, sha * 1e9 / bytes, seconds / sha);
  }
  return 0;
}
