// The state every row producer of the compiled graph shares: the graph under
// construction, the identity allocator, the lookups from sources to rows, the
// limits and the retained-string budget. One per graph build; dropped when
// the graph is returned. The lookup maps are never iterated.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/compiled_schematic_graph/identity.h"
#include "core/compiled_schematic_graph/model.h"
#include "core/core_error.h"
#include "contracts/keyed_hash.h"
#include "core/schematic_bundle/occurrence_paths.h"
#include "core/schematic_bundle/schematic_bundle.h"
#include "core/schematic_bundle_indexes/component_symbols.h"
#include "core/stage_limits.h"
#include "core/text_ids.h"

namespace sarvel {

struct OccurrenceRowIds {
  RowId unit_occurrence_id;
  RowId page_occurrence_id;
};

struct DefinitionRowIds {
  RowId unit_definition_id;
  RowId page_definition_id;
};

// Row ids hashed by value under the process key (see row_id_hash).
struct RowIdHash {
  std::size_t operator()(const RowId& id) const;
};

// A lookup table keyed by views of texts that outlive it.
template <class Value>
using ViewKeyedMap = std::unordered_map<std::string_view, Value, KeyedTextHash>;

struct GraphProducer {
  CompiledSchematicGraph graph;
  // Entry k belongs to occurrence number k + 1.
  std::vector<OccurrenceRowIds> occurrence_rows;
  // The occurrence path of entry k, as the graph keeps it.
  std::vector<Text> occurrence_paths;
  const SchematicBundle* bundle = nullptr;  // borrowed; outlives the producer
  StableIdentityAllocator allocator;
  // Schematic bundle path to its definition rows.
  ViewKeyedMap<DefinitionRowIds> definition_rows;
  // Occurrence number to placed-symbol uuid (a view of the bundle) to
  // component occurrence id. The numbers are the bundle's own, and each
  // occurrence's entry goes once its nets are made.
  std::unordered_map<std::uint64_t, ViewKeyedMap<RowId>> component_rows;
  // Which symbols of each sheet may be components, made at the first
  // occurrence that asks.
  std::optional<ComponentSymbols> component_symbols;
  CompiledGraphLimits limits;
  RetainedStringBudget budget;
  // The long texts kept so far, by their bytes (views of the graph's own
  // copies): a text every occurrence of a reused sheet shows, such as a
  // designator or the net name made from it, is kept once.
  ViewKeyedMap<Text> long_texts;
  // The aliases of a subgraph of many drivers, sorted once for every
  // occurrence that shares them (by WireSubgraphView::drivers_place).
  std::unordered_map<const void*, std::vector<std::string_view>> sorted_aliases;
  // The keyed hashes of long texts by their place: the uuid that the labels
  // of a reused sheet share is hashed once, not for each label of each
  // occurrence.
  std::unordered_map<ViewKey, std::uint64_t, ViewKeyHash> long_text_hashes;
};

// The keyed hash of `text`, a text of the bundle's; found by its place when long.
std::uint64_t text_hash_of(GraphProducer& producer, std::string_view text);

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

// The hierarchy occurrence with this 1-based number, when the bundle has it
// at its place.
const HierarchyOccurrence* occurrence_of(const SchematicBundle& bundle, std::uint64_t number);

// Texts from this size on are kept once however many rows keep them; a
// shorter one is copied for each, as its entry in long_texts would cost
// about as much as the copy.
inline constexpr std::size_t kSharedTextBytes = 256;

Text keep_long(GraphProducer& p, std::string_view text);

// The texts a row keeps, copied into the graph once they are paid for.
inline Text keep(GraphProducer& p, std::string_view text) {
  if (text.size() >= kSharedTextBytes) return keep_long(p, text);
  return Text::counted(p.graph.texts.add_counted(text));
}

// An id for a row to keep: the producer's ids are bytes; an id held as a
// text (as tests hand in) gets its text copied into the graph.
inline RowId kept_id(GraphProducer& p, const RowId& id) {
  return id.is_bytes() ? id : RowId::of_text(keep(p, id.view()));
}

// An id from the allocator, or the identity failure as the graph reports it.
inline std::expected<RowId, CoreError> graph_row_id(RowIdResult id) {
  if (!id) return std::unexpected(identity_error_to_core_error(id.error()));
  return *id;
}

}  // namespace sarvel
