// The schematic bundle: every schematic of a request parsed once, the sheet
// hierarchy walked into occurrences, the bundle-wide legacy instance index,
// the design's project identity and schematic settings, and the bundle
// digest. Every later stage reaches the parsed design through it.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/core_error.h"
#include "core/project/schematic_settings.h"
#include "core/schematic_bundle/hierarchy_occurrence.h"
#include "core/schematic_bundle/hierarchy_walk.h"
#include "core/schematic_source/legacy_instance_index.h"
#include "core/schematic_source/schematic_source.h"
#include "core/sha256.h"
#include "core/source_bundle/source_bundle.h"
#include "core/stage_limits.h"

namespace sarvel {

inline constexpr std::string_view kProjectSettingsInvalidPrefix = "project schematic settings are invalid: ";
inline constexpr std::string_view kProjectSettingsContainerMessage =
    "project schematic settings container must be a JSON object";
inline constexpr std::string_view kProjectBusAliasesInvalidPrefix = "project schematic bus aliases are invalid: ";

struct SchematicBundle {
  std::string project_name;      // project file name without ".vodur_pro"; empty without a project
  std::string design_file_name;  // last component of the project path, else of the root schematic path
  std::string design_directory;  // that path before its last "/"; empty when it has none
  SchematicSettings settings;    // defaults without a project
  std::vector<SchematicSource> schematics;        // root first, then the others in path order
  std::vector<HierarchyOccurrence> occurrences;   // depth-first pre-order; position i has id i + 1
  SchematicIndex schematic_index;                 // lookups only
  LegacyInstanceIndex legacy_instance_index;      // lookups only
  SchematicSourceLimits limits;                   // the limits the bundle was built with
  Sha256Digest digest{};                          // of the source bundle
  std::uint64_t parse_nanos = 0;                  // elapsed times, only when asked for
  std::uint64_t walk_nanos = 0;
  std::uint64_t finish_nanos = 0;
};

// Parses every schematic entry of `sources`, walks the hierarchy from the
// root, and finishes the bundle. The first failure ends the build.
// `timing` switches the three elapsed-time fields on.
std::expected<SchematicBundle, CoreError> build_schematic_bundle(const SourceBundle& sources,
                                                                 const SchematicSourceLimits& limits,
                                                                 bool timing = false);

// The same bundle, with each schematic's bytes released from `sources` once
// it is parsed (other entries keep theirs).
std::expected<SchematicBundle, CoreError> build_schematic_bundle_releasing_sources(SourceBundle& sources,
                                                                                   const SchematicSourceLimits& limits);

// The parsed schematic stored under exactly `path` (no normalisation), or null.
const SchematicSource* find_schematic_by_path(const SchematicBundle& bundle, std::string_view path);

// The design's project name, file name and directory from the bundle's
// project path, or from the root schematic path when there is none.
struct ProjectIdentity {
  std::string project_name;
  std::string design_file_name;
  std::string design_directory;
};
ProjectIdentity derive_project_identity(const SourceBundle& sources);

}  // namespace sarvel
