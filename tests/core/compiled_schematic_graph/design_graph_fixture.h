// The compiled graph of hand-written files, built through the design stage
// as a request builds it.
#pragma once

#include <deque>
#include <expected>
#include <string>
#include <vector>

#include "core/compiled_schematic_graph/producer/build_compiled_graph.h"
#include "core/schematic_design/design_fixture.h"
#include "reused_sheet_fixture.h"

namespace sarvel::design_graph {

// The graph of `files` (the root first), or the message of the stage that
// refuses them.
inline std::expected<CompiledSchematicGraph, std::string> graph_of(const std::vector<testing::FixtureFile>& files) {
  static std::deque<SchematicBundle> bundles;  // the design views the bundle's texts
  auto built =
      build_schematic_bundle(testing::make_sources(files.front().path, files), testing::fixture_limits(), false);
  if (!built) return std::unexpected(built.error().message);
  const SchematicBundle& bundle = bundles.emplace_back(std::move(*built));
  auto inputs = collect_design_inputs(bundle, 1, bundle.settings.subpart_first_id,
                                      bundle.settings.subpart_id_separator, testing::roomy_design_limits());
  if (!inputs) return std::unexpected(inputs.error().message);
  auto design = build_schematic_design(std::move(*inputs));
  if (!design) return std::unexpected(design.error().message);
  auto graph = build_compiled_graph(bundle, reused_sheet::limits(), *design);
  if (!graph) return std::unexpected(graph.error().message);
  return std::move(*graph);
}

// The sheet number of `graph`'s page `page`, "?" without one.
inline std::string sheet_number_of(const CompiledSchematicGraph& graph, const RowId& page) {
  for (const PageOccurrenceRow& row : graph.page_occurrences) {
    if (row.id == page) return std::string(row.sheet_number.value_or("?"));
  }
  return "?";
}

}  // namespace sarvel::design_graph
