// The state every row producer of the compiled graph shares: the graph under
// construction, the identity allocator, the lookups from sources to rows, the
// limits and the retained-string budget. One per graph build; dropped when
// the graph is returned. The lookup maps are never iterated.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>  // equal_to
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/compiled_schematic_graph/identity.h"
#include "core/compiled_schematic_graph/model.h"
#include "core/core_error.h"
#include "core/keyed_hash.h"
#include "core/schematic_bundle/occurrence_paths.h"
#include "core/schematic_bundle/schematic_bundle.h"
#include "core/stage_limits.h"

namespace sarvel {

struct OccurrenceRowIds {
  std::string unit_occurrence_id;
  std::string page_occurrence_id;
};

struct DefinitionRowIds {
  std::string unit_definition_id;
  std::string page_definition_id;
};

// A lookup table keyed by texts, taking string_view lookups.
template <class Value>
using TextKeyedMap = std::unordered_map<std::string, Value, KeyedTextHash, std::equal_to<>>;

struct GraphProducer {
  CompiledSchematicGraph graph;
  // Entry k belongs to occurrence number k + 1.
  std::vector<OccurrenceRowIds> occurrence_rows;
  const SchematicBundle* bundle = nullptr;  // borrowed; outlives the producer
  StableIdentityAllocator allocator;
  // Schematic bundle path to its definition rows.
  TextKeyedMap<DefinitionRowIds> definition_rows;
  // Occurrence number to placed-symbol uuid to component occurrence id.
  std::unordered_map<std::uint64_t, TextKeyedMap<std::string>> component_rows;
  CompiledGraphLimits limits;
  RetainedStringBudget budget;
};

// Everything the graph build does before the design stages: the design
// scope and allocator, the empty graph, and the literals charged against
// max_graph_retained_string_bytes.
std::expected<GraphProducer, CoreError> start_graph_producer(const SchematicBundle& bundle,
                                                             const CompiledGraphLimits& limits);

// A failure of the graph's own rules: kind Schematic, no source path.
inline std::unexpected<CoreError> graph_schematic_error(std::string_view message) {
  return std::unexpected(make_core_error(CoreErrorKind::Schematic, std::nullopt, message));
}

// The only reads of an occurrence's path texts, so that their storage can
// change in one place.
inline std::string occurrence_path_of(const SchematicBundle& bundle, const HierarchyOccurrence& o) {
  return occurrence_uuid_path(bundle, o);
}
inline std::string instance_path_of(const SchematicBundle& bundle, const HierarchyOccurrence& o) {
  return occurrence_instance_path(bundle, o);
}

}  // namespace sarvel
