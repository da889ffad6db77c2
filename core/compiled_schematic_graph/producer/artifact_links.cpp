#include "core/compiled_schematic_graph/producer/artifact_links.h"

namespace sarvel {

std::expected<void, CoreError> produce_graphical_artifact_links(GraphProducer& producer,
                                                                std::string_view page_occurrence_id,
                                                                ArtifactTargetType target_type,
                                                                std::string_view target_id,
                                                                std::string_view element_id) {
  auto& links = producer.graph.graphical_artifact_links;
  if (auto r = check_graph_count_limit(links.size(), producer.limits.max_graphical_artifact_link_rows,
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
  const IdentityObject identity = {
      {"artifact_key", IdentityValue::of_string(std::string(kDrawingSceneArtifactKey))},
      {"element_id", IdentityValue::of_string(std::string(element_id))},
      {"page_occurrence_ref", IdentityValue::of_string(std::string(page_occurrence_id))},
      {"target_ref", IdentityValue::of_string(std::string(target_id))},
      {"target_type", IdentityValue::of_string(std::string(target_text))},
  };
  auto id = allocate_derived_row_id(producer.allocator, kGraphicalArtifactLinkType, identity);
  if (!id) return std::unexpected(identity_error_to_core_error(id.error()));
  GraphicalArtifactLinkRow row;
  row.element_id = std::string(element_id);
  row.id = std::move(*id);
  row.page_occurrence_ref = std::string(page_occurrence_id);
  if (!element_id.empty()) row.source_identity.artifact_element = std::string(element_id);
  row.target_ref = std::string(target_id);
  row.target_type = target_type;
  links.push_back(std::move(row));
  return {};
}

std::expected<std::string, CoreError> resolve_occurrence_uuid(const SchematicBundle& bundle,
                                                              const HierarchyOccurrence& occurrence) {
  if (auto uuid = occurrence_uuid(bundle, occurrence)) return std::string(*uuid);
  const std::string_view definition_path = occurrence_definition_path(bundle, occurrence);
  const SchematicSource* source = find_schematic_by_path(bundle, definition_path);
  if (!source) {
    return std::unexpected(make_core_error(CoreErrorKind::MissingSource, definition_path,
                                           "graph occurrence source is missing"));
  }
  return source->uuid.value_or("");
}

}  // namespace sarvel
