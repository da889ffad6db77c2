/*
 * Sets up the state a graph build starts from and answers its small lookups: a row id's hash, an
 * occurrence by its number, and long texts copied or hashed once. start_graph_producer makes the
 * allocator from the design scope and opens the budget with the literals already charged, so rows
 * can spend only what is left.
 */
#include "core/compiled_schematic_graph/producer/graph_producer.h"

#include "core/text_arena.h"

namespace sarvel {

std::size_t RowIdHash::operator()(const RowId& id) const { return static_cast<std::size_t>(row_id_hash(id)); }

Text keep_long(GraphProducer& p, std::string_view text) {
  if (auto it = p.long_texts.find(text); it != p.long_texts.end()) return it->second;
  const Text kept = Text::counted(p.graph.texts.add_counted(text));
  // The key views the kept copy, not the caller's text, which may be gone by the next lookup.
  p.long_texts.emplace(kept.view(), kept);
  return kept;
}

const HierarchyOccurrence* occurrence_of(const SchematicBundle& bundle, std::uint64_t number) {
  if (number == 0 || number > bundle.occurrences.size()) return nullptr;
  // Number 1 is entry 0. An entry whose id does not match its place gives null rather than another
  // occurrence.
  const HierarchyOccurrence& o = bundle.occurrences[number - 1];
  return o.id == number ? &o : nullptr;
}

std::expected<GraphProducer, CoreError> start_graph_producer(const SchematicBundle& bundle,
                                                             const CompiledGraphLimits& limits) {
  auto scope = build_project_identity("vodur", bundle.design_file_name);
  if (!scope) return std::unexpected(identity_error_to_core_error(scope.error()));
  auto allocator = create_identity_allocator(*scope);
  if (!allocator) return std::unexpected(identity_error_to_core_error(allocator.error()));
  if (limits.max_graph_retained_string_bytes < kGraphLiteralBytes) {
    return std::unexpected(retained_string_limit_error());
  }
  GraphProducer producer;
  producer.occurrence_rows.reserve(bundle.occurrences.size());
  producer.occurrence_paths.reserve(bundle.occurrences.size());
  producer.bundle = &bundle;
  producer.allocator = std::move(*allocator);
  producer.limits = limits;
  producer.budget = RetainedStringBudget{kGraphLiteralBytes, limits.max_graph_retained_string_bytes};
  return producer;
}

std::uint64_t text_hash_of(GraphProducer& producer, std::string_view text) {
  if (text.size() < TextArena::kOnceBytes) return keyed_hash(text);
  // The 0 only holds the place until the line below fills in the hash.
  const auto [at, added] = producer.long_text_hashes.try_emplace(ViewKey(text), 0);
  if (added) at->second = keyed_hash(text);
  return at->second;
}

}  // namespace sarvel
