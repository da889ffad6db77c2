// Fuzzes the design-facts stages on one fuzzed root schematic, held in memory
// next to a fixed child sheet it may place: parsing, the hierarchy,
// connectivity and the design, then the compiled graph over that design and
// the netlist. A graph that is produced validates the same way twice and is
// written as JSON; the same design gives the same netlist on a second build.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/compiled_schematic_graph/producer/build_compiled_graph.h"
#include "core/compiled_schematic_graph/validation.h"
#include "core/schematic_bundle/schematic_bundle.h"
#include "core/schematic_design/schematic_design.h"
#include "core/source_bundle/text.h"
#include "core/vodur_netlist/build.h"
#include "core/vodur_netlist/writer.h"
#include "native/compiled_graph_json.h"
#include "native/stage_limits.h"

namespace {

constexpr const char* kChild = R"((vodur_sch (version 40000001) (generator "fuzz") (uuid "C")
  (lib_symbols (symbol "Device:R" (property "Reference" "R")
    (symbol "R_1_1" (pin passive line (at 0 3.81 270) (length 1.27) (name "~") (number "1")))))
  (bus (pts (xy 0 0) (xy 10 0)) (uuid "cb"))
  (symbol (lib_id "Device:R") (at 10 10 0) (unit 1) (uuid "cr") (property "Reference" "R1"))
  (wire (pts (xy 10 6.19) (xy 10 0)) (uuid "cw"))
  (hierarchical_label "IN" (shape input) (at 10 0 0) (uuid "ch"))
  (global_label "SDA" (shape bidirectional) (at 20 0 0) (uuid "cg"))
)
)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sarvel;
  std::string text(reinterpret_cast<const char*>(data), size);
  if (valid_utf8_prefix_length(text) != text.size()) return 0;

  StageLimits limits = build_stage_limits({64, 1 << 20, 1 << 20, 256, 1 << 20}, false);
  limits.schematic_source.max_depth = 32;
  limits.schematic_source.max_hierarchy_occurrences = 64;
  SourceBundle sources;
  sources.root_schematic_path = "top.vodur_sch";
  sources.max_path_bytes = 256;
  for (auto [path, body] : {std::pair{"top.vodur_sch", text}, std::pair{"sub.vodur_sch", std::string(kChild)}}) {
    sources.total_bytes += body.size();
    sources.entries.emplace(path, SourceEntry{path, std::move(body), SourceKind::Schematic});
  }
  auto bundle = build_schematic_bundle(sources, limits.schematic_source);
  if (!bundle) return 0;

  auto inputs = collect_design_inputs(*bundle, 1, bundle->settings.subpart_first_id,
                                      bundle->settings.subpart_id_separator, limits.compiled_graph.design);
  if (!inputs) return 0;
  auto design = build_schematic_design(std::move(*inputs));
  if (!design) return 0;

  auto graph = build_compiled_graph(*bundle, limits.compiled_graph, *design);
  if (graph) {
    // The producer validated it; the command's second check must agree.
    if (!validate_compiled_graph(*graph)) std::abort();
    BoundedWriter writer = unbounded_writer();
    auto object = writer.begin_object();
    if (!object || !write_compiled_graph_json(writer, *object, *graph) || !writer.end_object(*object)) std::abort();
  } else if (graph.error().message.empty()) {
    std::abort();
  }

  auto netlist = build_vodur_netlist_over_design(*bundle, *design, nullptr, limits.netlist);
  if (!netlist) return 0;
  auto text_a = write_vodur_netlist(*netlist, "top.vodur_sch", "d", "t", 1 << 24);
  auto again = build_vodur_netlist_over_design(*bundle, *design, nullptr, limits.netlist);
  if (!again) std::abort();
  auto text_b = write_vodur_netlist(*again, "top.vodur_sch", "d", "t", 1 << 24);
  if (text_a.has_value() != text_b.has_value() || (text_a && *text_a != *text_b)) std::abort();
  return 0;
}
