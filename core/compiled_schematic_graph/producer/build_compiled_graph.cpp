/*
 * Builds the whole graph in two steps: a producer is started for the bundle and its limits, then
 * moved into the row production together with the design. An error from the start is returned
 * before any row is made.
 */
#include "core/compiled_schematic_graph/producer/build_compiled_graph.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/compiled_schematic_graph/producer/graph_producer.h"
#include "core/compiled_schematic_graph/producer/graph_rows.h"

namespace sarvel {

std::expected<CompiledSchematicGraph, CoreError> produce_design_graph_rows(GraphProducer producer,
                                                                           const SchematicDesign& design) {
  // A name in two parts is made here, read before the next one is asked for.
  std::string buffer;
  // Captures the design and the buffer by reference, so it may be called only until
  // produce_graph_rows returns. The occurrence number and subgraph index together name one design
  // member.
  const auto unrouted = [&](std::uint64_t occurrence, std::size_t subgraph) -> std::optional<std::string_view> {
    return design.unrouted_net_names.find(DesignMember{occurrence, subgraph}, buffer);
  };
  return produce_graph_rows(std::move(producer), design, unrouted);
}

std::expected<CompiledSchematicGraph, CoreError> build_compiled_graph(const SchematicBundle& bundle,
                                                                      const CompiledGraphLimits& limits,
                                                                      const SchematicDesign& design) {
  auto producer = start_graph_producer(bundle, limits);
  if (!producer) return std::unexpected(std::move(producer.error()));
  return produce_design_graph_rows(std::move(*producer), design);
}

}  // namespace sarvel
