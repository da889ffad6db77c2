/*
 * Turns the compact occurrence records of the hierarchy walk back into text: definition path,
 * name, file, uuid and the three occurrence paths. The short lookups go through the parent
 * occurrence to the sheet that placed this one, and return views into the bundle's own strings.
 * The path functions first collect the chain of ancestors, then append one step per link to a
 * string. Both routes check ids and positions before indexing, so a record that does not fit the
 * bundle yields a fallback value instead of an out-of-range read.
 */
#include "core/schematic_bundle/occurrence_paths.h"

#include <algorithm>
#include <vector>

namespace sarvel {
namespace {

const SchematicSource* schematic_of(const SchematicBundle& bundle, const HierarchyOccurrence& occurrence) {
  return occurrence.schematic < bundle.schematics.size() ? &bundle.schematics[occurrence.schematic] : nullptr;
}

// Ids count from 1, so parent id 1 is occurrences[0]; an id of 0 is refused before the subtraction
// could wrap. Null means the occurrence is treated as a root.
const HierarchyOccurrence* parent_of(const SchematicBundle& bundle, const HierarchyOccurrence& occurrence) {
  // A parent always comes first; anything else would loop.
  if (!occurrence.parent || *occurrence.parent == 0 || *occurrence.parent >= occurrence.id ||
      *occurrence.parent > bundle.occurrences.size()) {
    return nullptr;
  }
  return &bundle.occurrences[*occurrence.parent - 1];
}

// The occurrence and its ancestors, root first, in a list kept for the next call.
const std::vector<const HierarchyOccurrence*>& chain_of(const SchematicBundle& bundle,
                                                        const HierarchyOccurrence& occurrence) {
  // One list per thread. The returned reference is overwritten by the next call on the same
  // thread, so finish with one chain before asking for another.
  thread_local std::vector<const HierarchyOccurrence*> chain;
  chain.clear();
  // Terminates because parent_of only returns a parent whose id is below the current one.
  for (const HierarchyOccurrence* o = &occurrence; o != nullptr; o = parent_of(bundle, *o)) chain.push_back(o);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

enum class PathKind : std::uint8_t { Instance, Uuid, Name };

// Appends one step the way join_sheet_path joins it to the path so far,
// which starts at `start`.
void append_step(std::string& path, std::size_t start, std::string_view step) {
  const std::string_view stripped = strip_sheet_path_slashes(step);
  if (stripped.empty()) return;
  // A length of 1 is just the opening "/", which already separates the first step: "/" takes "a"
  // to "/a", then "b" to "/a/b".
  if (path.size() - start > 1) path.push_back('/');
  path.append(stripped);
}

// Appends the path to `out`, which it may already hold text before.
void append_path(std::string& out, const SchematicBundle& bundle, const std::vector<const HierarchyOccurrence*>& chain,
                 PathKind kind, std::uint64_t bytes) {
  // Lengths are measured from here, so text already in `out` is not mistaken for part of the path.
  const std::size_t start = out.size();
  out.reserve(start + static_cast<std::size_t>(bytes));
  out.push_back('/');
  for (const HierarchyOccurrence* o : chain) {
    const SchematicSheet* sheet = occurrence_sheet(bundle, *o);
    // Also null for a child whose sheet index is absent or out of range; it then adds no step to
    // any path.
    if (sheet == nullptr) {
      // The root adds its own step to the instance path only.
      if (kind != PathKind::Instance || o != chain.front()) continue;
      const SchematicSource* root = schematic_of(bundle, *o);
      append_step(out, start, root != nullptr ? root_instance_step(root->uuid) : root_instance_step(std::nullopt));
    } else {
      append_step(out, start, kind == PathKind::Name ? sheet_name_step(*sheet) : sheet_uuid_step(*sheet));
    }
  }
  // For a root with uuid "r" and a child sheet with uuid "a" and name "Power", the child gets
  // "/r/a", "/a/" and "/Power/"; the root itself gets "/r", "/" and "/".
  if (kind != PathKind::Instance && out.size() - start > 1) out.push_back('/');
}

std::string build_path(const SchematicBundle& bundle, const std::vector<const HierarchyOccurrence*>& chain,
                       PathKind kind, std::uint64_t bytes) {
  std::string path;
  append_path(path, bundle, chain, kind, bytes);
  return path;
}

}  // namespace

std::string_view occurrence_definition_path(const SchematicBundle& bundle, const HierarchyOccurrence& occurrence) {
  const SchematicSource* source = schematic_of(bundle, occurrence);
  return source != nullptr ? std::string_view(source->path) : std::string_view();
}

// The sheet index counts in the parent's definition, not in the occurrence's own schematic.
const SchematicSheet* occurrence_sheet(const SchematicBundle& bundle, const HierarchyOccurrence& occurrence) {
  const HierarchyOccurrence* parent = parent_of(bundle, occurrence);
  if (parent == nullptr || !occurrence.sheet_index) return nullptr;
  const SchematicSource* definition = schematic_of(bundle, *parent);
  if (definition == nullptr || *occurrence.sheet_index >= definition->sheets.size()) return nullptr;
  return &definition->sheets[*occurrence.sheet_index];
}

std::string_view occurrence_name(const SchematicBundle& bundle, const HierarchyOccurrence& occurrence) {
  const SchematicSheet* sheet = occurrence_sheet(bundle, occurrence);
  return sheet != nullptr ? sheet_name_step(*sheet) : std::string_view("root");
}

std::string_view occurrence_file(const SchematicBundle& bundle, const HierarchyOccurrence& occurrence) {
  const SchematicSheet* sheet = occurrence_sheet(bundle, occurrence);
  return sheet != nullptr ? std::string_view(sheet->file) : std::string_view();
}

// An empty uuid gives none here, while the uuid path uses the sheet's file as the step instead.
std::optional<std::string_view> occurrence_uuid(const SchematicBundle& bundle, const HierarchyOccurrence& occurrence) {
  const SchematicSheet* sheet = occurrence_sheet(bundle, occurrence);
  if (sheet == nullptr || sheet->uuid.empty()) return std::nullopt;
  return sheet->uuid;
}

std::string occurrence_instance_path(const SchematicBundle& bundle, const HierarchyOccurrence& occurrence) {
  return build_path(bundle, chain_of(bundle, occurrence), PathKind::Instance, occurrence.instance_path_bytes);
}

std::string occurrence_uuid_path(const SchematicBundle& bundle, const HierarchyOccurrence& occurrence) {
  return build_path(bundle, chain_of(bundle, occurrence), PathKind::Uuid, occurrence.uuid_path_bytes);
}

std::string occurrence_name_path(const SchematicBundle& bundle, const HierarchyOccurrence& occurrence) {
  return build_path(bundle, chain_of(bundle, occurrence), PathKind::Name, occurrence.name_path_bytes);
}

void append_occurrence_name_path(std::string& out, const SchematicBundle& bundle,
                                 const HierarchyOccurrence& occurrence) {
  append_path(out, bundle, chain_of(bundle, occurrence), PathKind::Name, occurrence.name_path_bytes);
}

void append_occurrence_uuid_path(std::string& out, const SchematicBundle& bundle,
                                 const HierarchyOccurrence& occurrence) {
  append_path(out, bundle, chain_of(bundle, occurrence), PathKind::Uuid, occurrence.uuid_path_bytes);
}

OccurrencePaths occurrence_paths(const SchematicBundle& bundle, const HierarchyOccurrence& occurrence) {
  // One chain serves all three paths; holding the reference works because build_path never calls
  // chain_of.
  const auto& chain = chain_of(bundle, occurrence);
  return {build_path(bundle, chain, PathKind::Instance, occurrence.instance_path_bytes),
          build_path(bundle, chain, PathKind::Uuid, occurrence.uuid_path_bytes),
          build_path(bundle, chain, PathKind::Name, occurrence.name_path_bytes)};
}

}  // namespace sarvel
