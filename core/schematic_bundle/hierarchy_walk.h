// The depth-first walk of the sheet hierarchy from the root schematic, with
// occurrence paths, inherited flags and cycle detection.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "contracts/keyed_hash.h"
#include "core/core_error.h"
#include "core/schematic_bundle/hierarchy_occurrence.h"
#include "core/schematic_source/schematic_source.h"
#include "core/source_bundle/source_bundle.h"
#include "core/stage_limits.h"

namespace sarvel {

inline constexpr std::string_view kHierarchyCycleMessage = "schematic hierarchy contains a source cycle";
inline constexpr std::string_view kHierarchyOccurrenceLimitMessage = "hierarchy occurrence count exceeds its limit";
inline constexpr std::string_view kSchematicNotIndexedMessage = "resolved schematic was not indexed";
inline constexpr std::string_view kOccurrencePathLimitMessage = "schematic occurrence path exceeds max_path_bytes";
inline constexpr std::string_view kReferencedSchematicAbsentMessage =
    "referenced schematic is absent from the source bundle";
inline constexpr std::string_view kReferencedSheetKindMessage =
    "referenced sheet source is not classified as schematic";

// Normalised schematic path to its position in the bundle's schematics.
using SchematicIndex = std::unordered_map<std::string, std::uint64_t, KeyedTextHash, std::equal_to<>>;

// Joins two path texts with one "/" after stripping their outer "/"s; the
// result starts with "/" and, with `trailing_slash`, ends with one unless it
// is "/" alone.
std::string join_sheet_path(std::string_view left, std::string_view right, bool trailing_slash);

// The text between the leading and trailing "/"s of `text`.
std::string_view strip_sheet_path_slashes(std::string_view text);

// The byte length of join_sheet_path(left, right, trailing_slash) for a
// `left` that join_sheet_path itself produced (with the same flag) and is
// `left_bytes` long.
std::uint64_t joined_path_bytes(std::uint64_t left_bytes, std::string_view right, bool trailing_slash);
// The same for a step already stripped of its outer "/"s, `step` bytes long.
std::uint64_t joined_step_bytes(std::uint64_t left_bytes, std::uint64_t step, bool trailing_slash);

// The steps an occurrence adds to its parent's paths: the root's own uuid
// (or "root" without one) to the instance path; a sheet's uuid to the
// instance and uuid paths and its name to the name path, its file standing
// in for either when empty.
std::string_view root_instance_step(const std::optional<std::string>& root_uuid);
std::string_view sheet_uuid_step(const SchematicSheet& sheet);
std::string_view sheet_name_step(const SchematicSheet& sheet);

// Walks the hierarchy from the bundle's root schematic: occurrences in
// depth-first pre-order, siblings in sheet order, the occurrence at position
// i carrying id i + 1. `schematics` and `schematic_index` are the parsed
// sources of the bundle.
std::expected<std::vector<HierarchyOccurrence>, CoreError> walk_schematic_hierarchy(
    const SourceBundle& sources, const std::vector<SchematicSource>& schematics,
    const SchematicIndex& schematic_index, const SchematicSourceLimits& limits);

}  // namespace sarvel
