/*
 * Makes all rows of one occurrence, its own first and its nets after, and ends the build by
 * validating the graph. The nets look up the components made just before them, and that lookup is
 * dropped once they are done.
 */
#include "core/compiled_schematic_graph/producer/graph_rows.h"

#include "core/compiled_schematic_graph/validation.h"

namespace sarvel {

std::expected<void, CoreError> produce_occurrence_graph_rows(GraphProducer& producer, std::size_t k,
                                                             std::size_t record_count,
                                                             std::uint64_t record_occurrence_number,
                                                             std::size_t subgraph_count,
                                                             const SubgraphViewOf& subgraph_view,
                                                             const NetAt& net_at,
                                                             const UnroutedNameOf& unrouted_name_of,
                                                             GraphLookupTables& lookups, bool sole_ids_given) {
  if (auto r = produce_occurrence_rows(producer, producer.bundle->occurrences[k], k + 1); !r) return r;
  // Tested after the occurrence's own rows, so a failure in those is reported before a missing
  // record.
  if (k >= record_count) {
    return graph_schematic_error("compiled graph connectivity occurrence is missing");
  }
  // Held rather than returned at once, so that the erase below runs whether the nets succeed or
  // fail.
  auto nets = produce_local_net_occurrences(producer, record_occurrence_number, subgraph_count, subgraph_view, net_at,
                                            unrouted_name_of, lookups, sole_ids_given);
  // Only this occurrence's terminals look its components up.
  producer.component_rows.erase(k + 1);
  return nets;
}

std::expected<CompiledSchematicGraph, CoreError> finish_compiled_graph(CompiledSchematicGraph&& graph) {
  // The graph is moved out only once it has passed.
  if (auto valid = validate_compiled_graph(graph); !valid) return graph_schematic_error(valid.error().display());
  return std::move(graph);
}

}  // namespace sarvel
