// Links from rows to elements of a page's drawing scene.
#pragma once

#include <expected>
#include <string_view>

#include "core/compiled_schematic_graph/producer/graph_producer.h"

namespace sarvel {

// Appends one link row, or fails and appends nothing. The page and target
// rows must exist already.
std::expected<void, CoreError> produce_graphical_artifact_links(GraphProducer& producer,
                                                                const RowId& page_occurrence_id,
                                                                ArtifactTargetType target_type, const RowId& target_id,
                                                                std::string_view element_id);

// The uuid an occurrence is known by in its sources: its sheet's uuid, or
// for the root the schematic's own uuid (empty when it has none); a view of
// the bundle.
std::expected<std::string_view, CoreError> resolve_occurrence_uuid(const SchematicBundle& bundle,
                                                                   const HierarchyOccurrence& occurrence);

}  // namespace sarvel
