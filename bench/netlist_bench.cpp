// Times the netlist stage on a generated design: a root placing one leaf
// sheet 1,000 times, the leaf holding 100 resistors and one two-unit
// amplifier with stacked pins: 100,001 components, as the amplifier of every
// leaf after the first shares the lowered reference of the first one. The
// design is built by hand with two nets per leaf occurrence. Reports the
// bundle, the netlist build, the text, its SHA-256 and the peak memory.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/schematic_bundle/schematic_bundle.h"
#include "core/schematic_design/design_records.h"
#include "core/sha256.h"
#include "core/vodur_netlist/build.h"
#include "core/vodur_netlist/writer.h"
#include "native/stage_limits.h"

namespace {

// The hand-built design in main depends on both constants as well: it must have one occurrence
// record per placed leaf and one symbol per resistor to describe the same circuit as the files.
constexpr int kLeafPlacements = 1000;
constexpr int kResistorsPerLeaf = 100;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The sheet uuids s0 to s999 and the file uuid "root" come back in main as occurrence paths such
// as /root/s7, so a change here must be made there too.
std::string root_file() {
  std::string text = "(vodur_sch (version 40000001) (generator \"bench\") (uuid \"root\")\n";
  for (int i = 0; i < kLeafPlacements; ++i) {
    text += "  (sheet (at 0 0) (size 10 10) (uuid \"s" + std::to_string(i) + "\") (property \"Sheetname\" \"L" +
            std::to_string(i) + "\") (property \"Sheetfile\" \"leaf.vodur_sch\"))\n";
  }
  return text + ")\n";
}

// The resistors carry the references R0 to R99, which main rebuilds for its pin records. "[8,9]"
// is the stacked pin of the amplifier, and the two placed symbols ua and ub are its units 1 and 2
// under one reference, U1.
std::string leaf_file() {
  std::string text =
      "(vodur_sch (version 40000001) (generator \"bench\") (uuid \"leaf\")\n"
      "  (title_block (title \"Leaf\") (rev \"1\"))\n"
      "  (lib_symbols\n"
      "    (symbol \"Device:R\" (property \"Reference\" \"R\") (property \"Datasheet\" \"${VALUE}.pdf\")\n"
      "      (symbol \"R_1_1\" (pin passive line (at 0 3.81 270) (length 1.27) (name \"~\") (number \"1\"))\n"
      "        (pin passive line (at 0 -3.81 90) (length 1.27) (name \"~\") (number \"2\"))))\n"
      "    (symbol \"Amp:OPA\" (property \"Reference\" \"U\")\n"
      "      (symbol \"OPA_0_1\" (pin power_in line (at 0 5 270) (length 1) (name \"V+\") (number \"[8,9]\")))\n"
      "      (symbol \"OPA_1_1\" (pin input line (at -5 1 0) (length 1) (name \"+\") (number \"3\")))\n"
      "      (symbol \"OPA_2_1\" (pin input line (at -5 1 0) (length 1) (name \"+\") (number \"5\")))))\n";
  for (int i = 0; i < kResistorsPerLeaf; ++i) {
    const std::string n = std::to_string(i);
    // The value differs per resistor, r7 having 7k, so the ${VALUE} in its Datasheet and MPN
    // stands for a different text in each one.
    text += "  (symbol (lib_id \"Device:R\") (at 0 0 0) (unit 1) (uuid \"r" + n + "\") (property \"Reference\" \"R" +
            n + "\") (property \"Value\" \"" + n + "k\") (property \"Footprint\" \"R_1608\")"
            " (property \"Datasheet\" \"${VALUE}.pdf\") (property \"MPN\" \"RC-${VALUE}\"))\n";
  }
  text += "  (symbol (lib_id \"Amp:OPA\") (at 0 0 0) (unit 1) (uuid \"ua\") (property \"Reference\" \"U1\")"
          " (property \"Value\" \"OPA2\"))\n"
          "  (symbol (lib_id \"Amp:OPA\") (at 0 0 0) (unit 2) (uuid \"ub\") (property \"Reference\" \"U1\"))\n";
  return text + ")\n";
}

}  // namespace

int main() {
  using namespace sarvel;
  SourceBundle sources;
  sources.root_schematic_path = "main.vodur_sch";
  sources.max_path_bytes = 4096;
  // Elements of an initializer list are const, so the loop binds copies; that is what allows the
  // text to be moved into its entry below.
  for (auto [path, text] : {std::pair{std::string("main.vodur_sch"), root_file()},
                            std::pair{std::string("leaf.vodur_sch"), leaf_file()}}) {
    // Must come before the move, which leaves the length of text unspecified.
    sources.total_bytes += text.size();
    sources.entries.emplace(path, SourceEntry{path, std::move(text), SourceKind::Schematic});
  }
  const StageLimits limits = build_stage_limits({4096, 67108864, 268435456, 4096, 268435456}, true);

  auto start = std::chrono::steady_clock::now();
  auto bundle = build_schematic_bundle(sources, limits.schematic_source, false);
  if (!bundle) {
    std::fprintf(stderr, "bundle: %s\n", bundle.error().display().c_str());
    return 1;
  }
  std::printf("bundle: %.3f s, %zu occurrences\n", seconds_since(start), bundle->occurrences.size());

  SchematicDesign design;
  // Goes on counting across the leaves, which gives the 2,000 nets the distinct codes 1 to 2000.
  std::uint64_t code = 1;
  // The endpoints view their texts, kept here as a design keeps them.
  std::vector<std::string> references;
  // The list is completed before a view of it is taken. Growing it later could reallocate, and
  // short strings, which hold their characters inside themselves, would move and leave the views
  // dangling.
  for (int i = 0; i < kResistorsPerLeaf; ++i) references.push_back("R" + std::to_string(i));
  // One occurrence record per leaf, holding its pins' records.
  design.occurrence_records.resize(kLeafPlacements);
  for (int leaf = 0; leaf < kLeafPlacements; ++leaf) {
    // The path, and the net name below, are temporaries, so their characters go into the design's
    // own text store.
    const std::string_view path = design.texts->add("/root/s" + std::to_string(leaf));
    design.occurrence_paths.push_back(path);
    std::vector<PinRecord>& records = design.occurrence_records[leaf].wire_pools.pins;
    std::vector<PinSymbol>& symbols = design.occurrence_records[leaf].wire_pools.symbols;
    // All symbols are added before the first pin takes a pointer to one; a later push_back could
    // reallocate the vector and invalidate those pointers.
    for (const std::string& reference : references) symbols.push_back({"r", reference, "", 0});
    // The first net takes the even resistors and the second the odd ones, so each joins pin 1 of
    // 50 resistors.
    for (int half = 0; half < 2; ++half) {
      DesignNet net;
      net.name = design.texts->add(std::string(path) + "/N" + std::to_string(half));
      net.code = code++;
      net.driver_kind = kDriverLocalLabel;
      std::vector<NetPinEndpoint>& pins = design.net_pools.pin_endpoints;
      // The nets share one endpoint pool. This remembers where the net's run starts, and run_since
      // is called after its last endpoint has been added.
      const std::size_t begin = pins.size();
      for (int i = half; i < kResistorsPerLeaf; i += 2) {
        PinRecord& pin = records.emplace_back();
        pin.symbol = &symbols[static_cast<std::size_t>(i)];
        pin.number = "1";
        pin.pin_name = "~";
        pin.electrical_type = "passive";
        pin.pin_uuid = "p";
        // An endpoint refers to its pin by leaf and by index into that leaf's records, so it stays
        // valid when the records grow. The second net of a leaf starts at index 50.
        pins.push_back({static_cast<std::uint32_t>(leaf), static_cast<std::uint32_t>(records.size() - 1)});
      }
      net.pin_endpoints = run_since(pins, begin);
      design.nets.push_back(std::move(net));
    }
  }
  NetSettings settings;
  settings.net_classes.resize(1);
  settings.net_classes[0].name = "Power";
  // Written for the second net of each leaf, with names such as /root/s7/N1, so that half of the
  // nets have a class pattern to meet.
  settings.netclass_patterns = {{"*/N1", "Power"}};

  start = std::chrono::steady_clock::now();
  auto model = build_vodur_netlist_from_design(*bundle, design, &settings, {{"PROJECT", "bench"}}, limits.netlist);
  if (!model) {
    std::fprintf(stderr, "build: %s\n", model.error().display().c_str());
    return 1;
  }
  std::printf("netlist build: %.3f s, %zu components, %zu nets\n", seconds_since(start), model->components.size(),
              model->nets.size());

  start = std::chrono::steady_clock::now();
  auto text = write_vodur_netlist(*model, "main.vodur_sch", "2026-12-15", "sarvel-native", 268435456);
  if (!text) {
    std::fprintf(stderr, "write: %s\n", text.error().display().c_str());
    return 1;
  }
  std::printf("netlist text: %.3f s, %zu bytes\n", seconds_since(start), text->size());

  start = std::chrono::steady_clock::now();
  Sha256 sha;
  sha.update(*text);
  // Printing a byte of the digest below makes the result used, so the hashing cannot be dropped as
  // dead work.
  const Sha256Digest digest = sha.finish();
  std::printf("sha256: %.3f s (first byte %02x)\n", seconds_since(start), digest[0]);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // ru_maxrss is in KiB on Linux and covers the process since its start, including the generated
  // sources and the design.
  std::printf("peak memory: %ld MiB\n", usage.ru_maxrss / 1024);
  return 0;
}
