// Fuzzes the compiled graph rows on one fuzzed root schematic, held in
// memory next to a fixed child sheet it may place: parsing, the hierarchy,
// then the unit, page, hierarchy and component rows with their links. A graph
// that is produced keeps its ids, references and ownership valid (only a
// drawing element that names two targets may fail), validates the same way
// twice and is written as JSON.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/compiled_schematic_graph/producer/occurrence_rows.h"
#include "core/compiled_schematic_graph/validation.h"
#include "core/schematic_bundle/schematic_bundle.h"
#include "core/source_bundle/text.h"
#include "native/compiled_graph_json.h"
#include "native/stage_limits.h"

namespace {

constexpr const char* kChild = R"((vodur_sch (version 20231120) (generator "fuzz") (uuid "C")
  (lib_symbols (symbol "Device:R" (property "Reference" "R")
    (symbol "R_1_1" (pin passive line (at 0 3.81 270) (length 1.27) (name "~") (number "1")))))
  (bus (pts (xy 0 0) (xy 10 0)) (uuid "cb"))
  (symbol (lib_id "Device:R") (at 10 10 0) (unit 1) (uuid "cr") (property "Reference" "R1"))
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

  auto producer = start_graph_producer(*bundle, limits.compiled_graph);
  if (!producer) std::abort();  // the root's file name is never empty
  for (std::size_t k = 0; k < bundle->occurrences.size(); ++k) {
    auto rows = produce_occurrence_rows(*producer, bundle->occurrences[k], k + 1);
    if (!rows) {
      if (rows.error().message.empty()) std::abort();
      return 0;
    }
  }
  const CompiledSchematicGraph& graph = producer->graph;
  auto first = validate_compiled_graph(graph);
  auto second = validate_compiled_graph(graph);
  if (first.has_value() != second.has_value()) std::abort();
  if (!first) {
    if (first.error().display() != second.error().display()) std::abort();
    if (first.error().message != "graphical artifact selector resolves to multiple targets") std::abort();
  }
  BoundedWriter writer = unbounded_writer();
  auto object = writer.begin_object();
  if (!object || !write_compiled_graph_json(writer, *object, graph) || !writer.end_object(*object)) std::abort();
  return 0;
}
