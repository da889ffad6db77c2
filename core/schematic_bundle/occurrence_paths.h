// The texts of a hierarchy occurrence, read from the bundle on demand. An
// occurrence stores only its parent, its placing sheet and its schematic, so
// these walk the chain from the occurrence up to the root (its depth in
// steps) and copy nothing they can point to. Every function takes an
// occurrence of `bundle.occurrences`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/schematic_bundle/hierarchy_occurrence.h"
#include "core/schematic_bundle/schematic_bundle.h"

namespace sarvel {

// The normalised bundle path of the schematic placed here (its key in
// `schematic_index`); empty when the occurrence names no schematic of the bundle.
std::string_view occurrence_definition_path(const SchematicBundle& bundle, const HierarchyOccurrence& occurrence);

// The sheet of the parent's definition that places the occurrence; null for
// the root.
const SchematicSheet* occurrence_sheet(const SchematicBundle& bundle, const HierarchyOccurrence& occurrence);

// "root" for the root, else the sheet's name, or its file when unnamed.
std::string_view occurrence_name(const SchematicBundle& bundle, const HierarchyOccurrence& occurrence);
// Empty for the root, else the sheet's file as written.
std::string_view occurrence_file(const SchematicBundle& bundle, const HierarchyOccurrence& occurrence);
// The sheet's uuid; none for the root and for a sheet with an empty uuid.
std::optional<std::string_view> occurrence_uuid(const SchematicBundle& bundle, const HierarchyOccurrence& occurrence);

// Each path built alone, or all three in one walk of the chain.
std::string occurrence_instance_path(const SchematicBundle& bundle, const HierarchyOccurrence& occurrence);
std::string occurrence_uuid_path(const SchematicBundle& bundle, const HierarchyOccurrence& occurrence);
std::string occurrence_name_path(const SchematicBundle& bundle, const HierarchyOccurrence& occurrence);
OccurrencePaths occurrence_paths(const SchematicBundle& bundle, const HierarchyOccurrence& occurrence);

// The name and uuid paths appended to `out`: a caller that joins a path to
// more text, or keeps one for a while, builds it where it needs it.
void append_occurrence_name_path(std::string& out, const SchematicBundle& bundle,
                                 const HierarchyOccurrence& occurrence);
void append_occurrence_uuid_path(std::string& out, const SchematicBundle& bundle,
                                 const HierarchyOccurrence& occurrence);

}  // namespace sarvel
