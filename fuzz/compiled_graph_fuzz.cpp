// Fuzzes the compiled graph on one fuzzed root schematic, held in memory next
// to a fixed child sheet it may place: parsing, the hierarchy, then every
// row of the graph over a stand-in design (one wire subgraph per label, per
// placed sheet pin and per symbol pin, one for all wires; sheet pins bound to
// the child's hierarchical label of the same name). A graph that is produced
// keeps its ids, references and ownership valid (only a drawing element that
// names two targets may fail), validates the same way twice and is written
// as JSON.
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "core/compiled_schematic_graph/producer/graph_rows.h"
#include "core/compiled_schematic_graph/validation.h"
#include "core/schematic_bundle/schematic_bundle.h"
#include "core/schematic_bundle_indexes/occurrence_definitions.h"
#include "core/schematic_source/sheet_pin_key.h"
#include "core/source_bundle/text.h"
#include "native/compiled_graph_json.h"
#include "native/stage_limits.h"

namespace {

// The child's parts are placed to touch. The symbol stands at y 10 and its pin is 3.81 up, so the
// pin ends at 10 - 3.81 = 6.19, where the wire starts. The wire ends at (10, 0), on the "IN" label
// and the end of the bus. The "SDA" label at x 20 touches none of them. A fuzzed root reaches this
// sheet by the file name sub.vodur_sch.
constexpr const char* kChild = R"((vodur_sch (version 20231120) (generator "fuzz") (uuid "C")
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

// Input that a stage refuses ends the run with 0, while abort marks a broken promise. One producer
// gathers the rows of each occurrence, then the hierarchy bindings, and its graph is read after
// both.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sarvel;
  std::string text(reinterpret_cast<const char*>(data), size);
  if (valid_utf8_prefix_length(text) != text.size()) return 0;

  StageLimits limits = build_stage_limits({64, 1 << 20, 1 << 20, 256, 1 << 20}, false);
  limits.schematic_source.max_depth = 32;
  // A small root can place the child many times; this cap bounds the loops below, which build
  // views for each occurrence.
  limits.schematic_source.max_hierarchy_occurrences = 64;
  SourceBundle sources;
  sources.root_schematic_path = "top.vodur_sch";
  sources.max_path_bytes = 256;
  for (auto [path, body] : {std::pair{"top.vodur_sch", text}, std::pair{"sub.vodur_sch", std::string(kChild)}}) {
    // The size is added before the body is moved into its entry, since a moved-from string no
    // longer tells its length.
    sources.total_bytes += body.size();
    sources.entries.emplace(path, SourceEntry{path, std::move(body), SourceKind::Schematic});
  }
  auto bundle = build_schematic_bundle(sources, limits.schematic_source);
  if (!bundle) return 0;

  auto producer = start_graph_producer(*bundle, limits.compiled_graph);
  if (!producer) std::abort();  // the root's file name is never empty

  // Storage the views borrow for the whole run.
  std::deque<std::string> keys;
  // Deques, because adding at the end leaves earlier elements where they are. A vector would move
  // its strings as it grew, and views into short ones would dangle.
  std::deque<std::vector<std::string>> element_lists;
  std::deque<std::vector<SymbolTerminal>> placed_pins;
  std::vector<HierarchyBindingView> bindings;
  // Marks, for each occurrence, which of its sheets have a child occurrence. Parent ids start at
  // 1, so a child with parent 1 and sheet index 2 grows row 0 to three entries and sets the last.
  std::vector<std::vector<bool>> placed_sheets(bundle->occurrences.size());
  for (const HierarchyOccurrence& o : bundle->occurrences) {
    if (!o.parent || !o.sheet_index || *o.parent == 0 || *o.parent > placed_sheets.size()) continue;
    auto& placed = placed_sheets[*o.parent - 1];
    if (placed.size() <= *o.sheet_index) placed.resize(*o.sheet_index + 1);
    placed[*o.sheet_index] = true;
  }
  GraphLookupTables lookups;
  const NetAt no_nets = [](std::size_t) { return std::optional<NetNameView>(); };
  const UnroutedNameOf no_names = [](std::size_t) { return std::optional<std::string_view>(); };
  for (std::size_t k = 0; k < bundle->occurrences.size(); ++k) {
    const HierarchyOccurrence& o = bundle->occurrences[k];
    const SchematicSource* source = find_schematic_by_path(*bundle, occurrence_definition_path(*bundle, o));
    if (!source) std::abort();
    std::vector<WireSubgraphView> subgraphs;
    for (const SchematicLabel& l : source->labels) {
      const std::uint8_t kind = l.kind == LabelKind::Global ? 4 : l.kind == LabelKind::Hierarchical ? 5 : 3;
      WireSubgraphView v;
      v.drivers.push_back({l.text, l.uuid, l.uuid, kind});
      // Hierarchical labels and labels without a uuid still get a subgraph, but their uuid is not
      // listed as a label element.
      if (kind != 5 && !l.uuid.empty()) v.label_uuids = element_lists.emplace_back(std::vector{l.uuid});
      v.driver_name = l.text;
      subgraphs.push_back(std::move(v));
    }
    for (std::size_t si = 0; si < source->sheets.size(); ++si) {
      // A row reaches only as far as its highest placed sheet, so the size is tested before the
      // entry is read.
      if (si >= placed_sheets[k].size() || !placed_sheets[k][si]) continue;
      for (const SheetPin& pin : source->sheets[si].pins) {
        WireSubgraphView v;
        v.drivers.push_back({pin.name, pin.uuid, keys.emplace_back(make_sheet_pin_key(source->sheets[si], pin)), 6});
        subgraphs.push_back(std::move(v));
      }
    }
    auto pins = place_symbol_terminals(*bundle, k + 1);
    if (!pins) return 0;
    // The terminals move into the deque first and the loop runs over the stored copy, so the views
    // point there and not into pins, which ends with this turn.
    for (const SymbolTerminal& t : placed_pins.emplace_back(std::move(*pins))) {
      WireSubgraphView v;
      v.pins.push_back({t.symbol_uuid, t.reference, t.pin_number, t.pin_name, "", "", "", false});
      subgraphs.push_back(std::move(v));
    }
    std::vector<std::string> wires;
    for (const SchematicPolyline& w : source->wires) {
      if (!w.uuid.empty()) wires.push_back(w.uuid);
    }
    if (!wires.empty()) {
      WireSubgraphView v;
      v.wire_uuids = element_lists.emplace_back(std::move(wires));
      subgraphs.push_back(std::move(v));
    }
    auto rows = produce_occurrence_graph_rows(*producer, k, bundle->occurrences.size(), k + 1, subgraphs, no_nets,
                                              no_names, lookups);
    // Refusing the rows is allowed, but the error must say why.
    if (!rows) {
      if (rows.error().message.empty()) std::abort();
      return 0;
    }
    // This occurrence is the child here: its labels come from source, while the sheet and its pins
    // come from the parent's definition.
    if (o.parent && o.sheet_index) {
      const SchematicSource* parent = find_schematic_by_path(*bundle, occurrence_definition_path(*bundle, bundle->occurrences[*o.parent - 1]));
      if (!parent || *o.sheet_index >= parent->sheets.size()) std::abort();
      const SchematicSheet& sheet = parent->sheets[*o.sheet_index];
      for (const SheetPin& pin : sheet.pins) {
        HierarchyBindingView b{*o.parent, o.id, keys.emplace_back(make_sheet_pin_key(sheet, pin)), pin.name,
                               std::nullopt};
        // The first hierarchical label with the pin's name wins. In the fixed child a pin "IN"
        // binds to "ch", while a pin "OUT" keeps an empty label uuid.
        for (const SchematicLabel& l : source->labels) {
          if (l.kind == LabelKind::Hierarchical && l.text == pin.name) {
            b.label_uuid = l.uuid;
            break;
          }
        }
        bindings.push_back(b);
      }
    }
  }
  // Bindings name both a parent and a child occurrence, so they are handed over once the rows of
  // all occurrences are in.
  if (auto r = produce_hierarchy_terminal_bindings(*producer, std::span<const HierarchyBindingView>(bindings), lookups);
      !r) {
    return 0;
  }
  const CompiledSchematicGraph& graph = producer->graph;
  auto first = validate_compiled_graph(graph);
  auto second = validate_compiled_graph(graph);
  if (first.has_value() != second.has_value()) std::abort();
  // A graph with the one permitted failure is not dropped; it goes on to the JSON step like a
  // valid one.
  if (!first) {
    if (first.error().display() != second.error().display()) std::abort();
    if (first.error().message != "graphical artifact selector resolves to multiple targets") std::abort();
  }
  // With no bound on the writer, output size is no excuse for a failure, so any failed step
  // aborts.
  BoundedWriter writer = unbounded_writer();
  auto object = writer.begin_object();
  if (!object || !write_compiled_graph_json(writer, *object, graph) || !writer.end_object(*object)) std::abort();
  return 0;
}
