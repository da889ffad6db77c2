// Small source bundles of schematic texts for the bundle and hierarchy tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/schematic_bundle/schematic_bundle.h"
#include "native/stage_limits.h"

namespace sarvel::testing {

struct FixtureFile {
  std::string path;
  std::string text;
  SourceKind kind = SourceKind::Schematic;
};

// A bundle as build_source_bundle leaves it: entries keyed by their
// (already normalised) paths.
inline SourceBundle make_sources(const std::string& root, const std::vector<FixtureFile>& files,
                                 std::optional<std::string> project = std::nullopt) {
  SourceBundle sources;
  sources.root_schematic_path = root;
  sources.project_path = std::move(project);
  sources.max_path_bytes = 4096;
  for (const FixtureFile& file : files) {
    sources.total_bytes += file.text.size();
    sources.entries.insert_or_assign(file.path, SourceEntry{file.path, file.text, file.kind});
  }
  return sources;
}

// The limits of a request at the fixed ceilings.
inline SchematicSourceLimits fixture_limits() {
  return build_stage_limits({4096, 67108864, 268435456, 4096, 268435456}, false).schematic_source;
}

// One sheet form placing `file`; an empty uuid or name leaves that child out.
inline std::string sheet(const std::string& uuid, const std::string& name, const std::string& file,
                         const std::string& extra = "") {
  std::string text = "(sheet (at 10 10) (size 20 20)";
  if (!uuid.empty()) text += " (uuid \"" + uuid + "\")";
  if (!name.empty()) text += " (property \"Sheetname\" \"" + name + "\")";
  text += " (property \"Sheetfile\" \"" + file + "\")" + extra + ")\n";
  return text;
}

// A schematic text with an optional top-level uuid and the given body forms.
inline std::string schematic(const std::optional<std::string>& uuid, const std::string& body = "") {
  std::string text = "(vodur_sch (version 40000001) (generator \"test\")";
  if (uuid) text += " (uuid \"" + *uuid + "\")";
  return text + "\n" + body + ")\n";
}

inline std::expected<SchematicBundle, CoreError> build(const SourceBundle& sources) {
  return build_schematic_bundle(sources, fixture_limits(), false);
}

}  // namespace sarvel::testing
