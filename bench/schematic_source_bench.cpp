// Times parse_schematic_source on generated sheets of growing size (wires,
// labels, junctions, placed symbols with instances, embedded library symbols
// with pins), so that a non-linear reader shows as a growing time per form.
#include <chrono>
#include <cstdio>
#include <string>

#include "core/schematic_source/schematic_source.h"
#include "native/stage_limits.h"

namespace {

std::string generate_sheet(int n) {
  std::string text = "(vodur_sch (version 20250114) (generator \"bench\") (uuid \"root-uuid\")\n";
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
  using Clock = std::chrono::steady_clock;
  const sarvel::SchematicSourceLimits limits =
      sarvel::build_stage_limits({4096, 67108864, 268435456, 4096, 268435456}, false).schematic_source;
  for (int n : {10'000, 40'000, 80'000}) {
    const std::string text = generate_sheet(n);
    const auto start = Clock::now();
    auto source = sarvel::parse_schematic_source(text, "bench.vodur_sch", limits);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!source) {
      std::printf("n=%d failed: %s\n", n, source.error().display().c_str());
      return 1;
    }
    std::printf("n=%d bytes=%zu wires=%zu labels=%zu symbols=%zu library_pins=%zu parse=%.3fs (%.1f ns/byte)\n", n,
                text.size(), source->wires.size(), source->labels.size(), source->placed_symbols.size(),
                source->library_symbols.size() * 40, seconds, seconds * 1e9 / static_cast<double>(text.size()));
  }
  return 0;
}
