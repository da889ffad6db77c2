/*
 * Adds the rows that tie a graph row to a drawn element, and finds the uuid by which an occurrence
 * is known. A link passes the count limit and the string budget before its id is issued and its
 * text kept, and the row is appended last, so a failed step leaves the table as it was.
 */
#include "core/compiled_schematic_graph/producer/artifact_links.h"

namespace sarvel {

std::expected<void, CoreError> produce_graphical_artifact_links(GraphProducer& producer,
                                                                const RowId& page_occurrence_id,
                                                                ArtifactTargetType target_type, const RowId& target_id,
                                                                std::string_view element_id) {
  auto& links = producer.graph.graphical_artifact_links;
  if (auto r = check_graph_count_limit(links.size(), producer.limits.max_graphical_artifact_links,
                                       "compiled graph graphical-artifact-link count");
      !r) {
    return r;
  }
  const std::string_view target_text = format_occurrence_kind(target_type);
  // The element id is kept twice: as element_id and in the source identity.
  if (auto r = check_graph_string_budget(producer.budget, {kGraphicalArtifactLinkType.size(), 144, target_text.size(),
                                                           kDrawingSceneArtifactKey.size(), 2 * element_id.size()});
      !r) {
    return r;
  }
  // The keys must stay in ascending order. Page, element and target together tell links apart, so
  // linking one element to the same target twice on a page repeats an address.
  auto id = graph_row_id(DerivedIdentity(producer.allocator)
                             .text("artifact_key", kDrawingSceneArtifactKey)
                             .text("element_id", element_id)
                             .id("page_occurrence_ref", page_occurrence_id)
                             .id("target_ref", target_id)
                             .text("target_type", target_text)
                             .issue(kGraphicalArtifactLinkType));
  if (!id) return std::unexpected(std::move(id.error()));
  GraphicalArtifactLinkRow row;
  row.element_id = keep(producer, element_id);
  row.id = *id;
  row.page_occurrence_ref = kept_id(producer, page_occurrence_id);
  // An empty element id leaves the source identity without an artifact element, while the row's
  // own element_id stays as an empty text.
  if (!element_id.empty()) row.source_identity.artifact_element = row.element_id;
  row.target_ref = kept_id(producer, target_id);
  row.target_type = target_type;
  links.push_back(row);
  return {};
}

std::expected<std::string_view, CoreError> resolve_occurrence_uuid(const SchematicBundle& bundle,
                                                                   const HierarchyOccurrence& occurrence) {
  // The occurrence's own uuid wins; without one, the schematic at its definition path is asked. A
  // schematic that cannot be found is an error, but one without a uuid gives an empty view.
  if (auto uuid = occurrence_uuid(bundle, occurrence)) return *uuid;
  const std::string_view definition_path = occurrence_definition_path(bundle, occurrence);
  const SchematicSource* source = find_schematic_by_path(bundle, definition_path);
  if (!source) {
    return std::unexpected(make_core_error(CoreErrorKind::MissingSource, definition_path,
                                           "graph occurrence source is missing"));
  }
  return source->uuid ? std::string_view(*source->uuid) : std::string_view();
}

}  // namespace sarvel
