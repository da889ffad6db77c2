// The validated inventory of a design-facts request's sources: every
// manifest source paired with the bytes of its slot, keyed by its
// normalised path, with the root schematic and project paths.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/native_transport_contract/native_transport_contract.h"
#include "core/core_error.h"
#include "core/sha256.h"
#include "core/source_bundle/source_path.h"
#include "core/stage_limits.h"

namespace sarvel {

struct SourceEntry {
  std::string path;     // normalised bundle path
  std::string content;  // the slot's bytes exactly as read
  SourceKind kind = SourceKind::Other;
};

struct SourceBundle {
  std::string root_schematic_path;
  std::optional<std::string> project_path;
  std::map<std::string, SourceEntry> entries;  // ascending byte order of the path
  std::uint64_t total_bytes = 0;
  std::uint64_t max_path_bytes = 0;  // for the stages that normalise further paths
};

// The loaded slot table: position is the slot number.
using LoadedSlots = std::vector<std::string>;

// Pairs the manifest with the slot bytes (moved, never copied into the
// bundle), normalises and checks every path, kind and byte count, and checks
// the root schematic, the project path and every project file.
std::expected<SourceBundle, CoreError> build_source_bundle(SourceBundleManifestA0 manifest, LoadedSlots slots,
                                                           const SourceBundleLimits& limits);

// Whether `normalized_path` obeys the file-name rule of `kind`: a suffix
// test where ASCII letters compare without case.
bool source_kind_accepts_path(SourceKind kind, std::string_view normalized_path);

// Success when `entries` holds `path` with `expected` kind; else Kind or
// MissingSource with `path` as the source path.
std::expected<void, CoreError> check_manifest_entry(const std::map<std::string, SourceEntry>& entries,
                                                    std::string_view path, SourceKind expected);

// The entry's content as text when it is valid UTF-8; else a Utf8 error at
// the length of the longest valid prefix.
std::expected<std::string_view, CoreError> check_source_utf8(const SourceEntry& entry);

// The SHA-256 that identifies the bundle's content: root path, project flag
// and path, entry count (8 bytes, little-endian), then each entry's path,
// kind name and content, in path order, with nothing in between.
Sha256Digest digest_source_bundle(const SourceBundle& bundle);

}  // namespace sarvel
