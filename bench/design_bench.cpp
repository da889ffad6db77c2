// Times both design stages over a generated hierarchy: a root placing one
// child sheet many times, each placement with a bus pin that promotes the
// root's bus D[0..7] into the child's hierarchical bus label and a pin H
// bound to the child's hierarchical label. Every child holds resistors on
// the bus members' labels, a global label joining all placements, and a
// global power symbol on every sheet. Two sizes a factor of ten apart run in
// child processes so that each peak resident size is its own.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/child_runs.h"
#include "core/schematic_bundle/schematic_bundle.h"
#include "core/schematic_design/schematic_design.h"
#include "native/stage_limits.h"

namespace {

using namespace sarvel;

// The sheets' coordinates depend on these pins: a resistor placed at (x, y) has its pins at (x, y)
// and (x + 10, y), and a ground symbol has its one pin at its own position. Moving a pin here
// would detach the labels, wires and power symbols placed to meet it.
const char* const kLibrary = R"((lib_symbols
  (symbol "Dev:R" (symbol "R_0_1"
    (pin passive line (at 0 0 0) (length 1) (name "~") (number "1"))
    (pin passive line (at 10 0 0) (length 1) (name "~") (number "2"))))
  (symbol "power:GND" (power)
    (symbol "GND_0_1" (pin power_in line (at 0 0 0) (length 0) (name "GND") (number "1") hide))))
)";

std::string at(long x, long y) { return "(at " + std::to_string(x) + " " + std::to_string(y) + " 0)"; }

// The uuid is built from the reference, so references must be unique within one sheet. An empty
// value leaves the Value property out altogether.
std::string part(const std::string& lib_id, const std::string& reference, long x, long y,
                 const std::string& value = "") {
  std::string text = "(symbol (lib_id \"" + lib_id + "\") " + at(x, y) + " (unit 1) (uuid \"u-" + reference +
                     "\") (property \"Reference\" \"" + reference + "\")";
  if (!value.empty()) text += " (property \"Value\" \"" + value + "\")";
  return text + ")\n";
}

std::string label(const char* kind, const std::string& text, long x, long y) {
  // kind is a C string, so it is turned into a std::string to compare the text and not the
  // addresses. Local labels carry no shape; the hierarchical and global ones are written as
  // inputs.
  const std::string shape = std::string(kind) == "label" ? "" : " (shape input)";
  return "(" + std::string(kind) + " \"" + text + "\"" + shape + " " + at(x, y) + ")\n";
}

std::string polyline(const char* head, long x1, long y1, long x2, long y2) {
  return "(" + std::string(head) + " (pts (xy " + std::to_string(x1) + " " + std::to_string(y1) + ") (xy " +
         std::to_string(x2) + " " + std::to_string(y2) + ")))\n";
}

std::string child_sheet() {
  std::string body = kLibrary;
  body += polyline("bus", 0, 0, 80, 0) + label("hierarchical_label", "D[0..7]", 0, 0);
  // For i = 3 the resistor's pins are at (60, 30) and (70, 30): label D3 sits on the first and the
  // ground symbol on the second. The step of 20 leaves a gap of 10 before the next resistor, so
  // neighbours do not touch. No wire or bus entry runs from the bus to these labels; they meet its
  // members by name.
  for (int i = 0; i < 8; ++i) {
    const std::string n = std::to_string(i);
    body += part("Dev:R", "RD" + n, 20 * i, 30) + label("label", "D" + n, 20 * i, 30);
    body += part("power:GND", "#PWR" + n, 20 * i + 10, 30, "GND");
  }
  // H sits on the first pin of RH, while SIG sits on the second pin of RS, where a short wire also
  // starts. The other pin of each resistor has nothing attached.
  body += part("Dev:R", "RH", 0, 60) + label("hierarchical_label", "H", 0, 60);
  body += part("Dev:R", "RS", 0, 90) + label("global_label", "SIG", 10, 90) + polyline("wire", 10, 90, 20, 90);
  return "(vodur_sch (version 40000001) (generator \"bench\") (uuid \"C\")\n" + body + ")\n";
}

std::string root_sheet(int placements) {
  std::string body = kLibrary;
  body += "(bus (pts";
  // The loop runs to placements inclusive, giving one bus point per placement and one to end the
  // last segment: 99 placements make 100 points, from y 0 to y 9900. The label at (100, 50) lies
  // halfway along the first segment, so at least one placement is needed.
  for (int k = 0; k <= placements; ++k) body += " (xy 100 " + std::to_string(100L * k) + ")";
  body += "))\n" + label("label", "D[0..7]", 100, 50);
  // Both symbols stand at (0, 0), so the ground pin meets the first pin of RG without a wire.
  body += part("power:GND", "#PWR0", 0, 0, "GND") + part("Dev:R", "RG", 0, 0);
  for (int k = 0; k < placements; ++k) {
    const long y = 100L * k;
    const std::string n = std::to_string(k);
    // For k = 2, y is 200: the resistor's pins are at (50, 210) and (60, 210), and the wire runs
    // from the second to (110, 210), where the sheet's H pin is. It passes x 100 between two bus
    // points. The bus pin is given x 100, not the sheet's edge at 110, so that it falls on the bus
    // point (100, 200).
    body += part("Dev:R", "R" + n, 50, y + 10) + polyline("wire", 60, y + 10, 100 + 10, y + 10);
    body += "(sheet (at 110 " + std::to_string(y) + ") (size 20 20) (uuid \"S" + n +
            "\") (property \"Sheetname\" \"S" + n + "\") (property \"Sheetfile\" \"child.vodur_sch\")" +
            " (pin \"D[0..7]\" input " + at(100, y) + " (uuid \"S" + n + "-D\"))" + " (pin \"H\" input " +
            at(110, y + 10) + " (uuid \"S" + n + "-H\")))\n";
  }
  return "(vodur_sch (version 40000001) (generator \"bench\") (uuid \"R\")\n" + body + ")\n";
}

// The kernel keeps this as a high-water mark, so a later call never returns less than an earlier
// one, even after memory is freed.
long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Being noreturn, it lets run() dereference a result right after its check. The exit ends the
// process at once, without unwinding run().
[[noreturn]] void fail(const char* step, const CoreError& error) {
  std::fprintf(stderr, "%s failed: %s\n", step, error.display().c_str());
  std::exit(1);
}

void run(int placements) {
  SourceBundle sources;
  sources.root_schematic_path = "top.vodur_sch";
  sources.max_path_bytes = 4096;
  for (auto [path, text] : {std::pair{"top.vodur_sch", root_sheet(placements)},
                            std::pair{"child.vodur_sch", child_sheet()}}) {
    // The size is taken before text is moved into the entry.
    sources.total_bytes += text.size();
    sources.entries.insert_or_assign(path, SourceEntry{path, std::move(text), SourceKind::Schematic});
  }
  const StageLimits limits = build_stage_limits({4096, 64 << 20, 256 << 20, 4096, 256 << 20}, false);
  auto bundle = build_schematic_bundle(sources, limits.schematic_source);
  if (!bundle) fail("bundle", bundle.error());
  // Read before the design stages start, because the peak cannot be brought back down to the
  // bundle's share later.
  const long bundle_kib = peak_kib();

  const auto start = std::chrono::steady_clock::now();
  auto inputs = collect_design_inputs(*bundle, 1, bundle->settings.subpart_first_id,
                                      bundle->settings.subpart_id_separator, limits.compiled_graph.design);
  if (!inputs) fail("design inputs", inputs.error());
  const double collected = seconds_since(start);
  // The count has to be read here, as the build takes the inputs over by move.
  const std::uint64_t subgraphs = inputs->design_subgraphs.size();
  const auto build_start = std::chrono::steady_clock::now();
  auto design = build_schematic_design(std::move(*inputs));
  if (!design) fail("design build", design.error());
  const double built = seconds_since(build_start);

  std::uint64_t endpoints = 0;
  // Pins and ports are summed over the nets after the build time was taken, so this walk is not in
  // the figures.
  for (const DesignNet& net : design->nets) endpoints += design->pin_endpoints(net).size() + design->port_endpoints(net).size();
  std::printf(
      "occurrences %5zu  design subgraphs %6llu  nets %5zu  endpoints %6llu  bindings %5zu  "
      "inputs %.3f s  build %.3f s  peak rss %ld KiB (bundle alone %ld KiB)\n",
      bundle->occurrences.size(), static_cast<unsigned long long>(subgraphs), design->nets.size(),
      static_cast<unsigned long long>(endpoints), design->hierarchy_bindings.size(), collected, built, peak_kib(),
      bundle_kib);
}

}  // namespace

// With the root added, 99 and 999 placements make 100 and 1,000 placed sheets, exactly a factor of
// ten.
int main() { return run_each_in_child({99, 999}, run); }
