// The iterative sheet-hierarchy walk: an explicit stack, so a deep sheet tree
// cannot exhaust the call stack.
#include "core/schematic_bundle/hierarchy_walk.h"

#include <optional>
#include <utility>
#include <variant>

#include "core/source_bundle/source_path.h"

namespace sarvel {
namespace {

// A placement waiting on the stack. Everything it names is borrowed: the
// placing sheet from the parent's parsed source, the path from the source
// bundle, the parent's path lengths from the occurrence already recorded.
struct Placement {
  std::optional<std::uint64_t> parent;
  std::optional<std::uint64_t> sheet_index;
  const std::string* definition_path = nullptr;
  std::optional<std::uint64_t> schematic;  // position in the bundle's schematics, when indexed
  const SchematicSheet* sheet = nullptr;   // absent for the root
  std::uint64_t uuid_step_bytes = 0;       // of the sheet's steps, stripped (see ResolvedSheet)
  std::uint64_t name_step_bytes = 0;
  KeyFingerprint uuid_step;                // of "/" and the stripped uuid step; none when it is empty
  bool in_bom = true;
  bool on_board = true;
  bool dnp = false;
  bool exclude_from_sim = false;
};

struct Leave {
  std::uint64_t schematic = 0;
};

using Frame = std::variant<Placement, Leave>;

// Where one sheet of a definition leads. Resolving it depends only on the
// definition, so it is done once per definition, however often it is placed.
struct ResolvedSheet {
  const std::string* path = nullptr;
  std::optional<std::uint64_t> schematic;
  // Bytes of the sheet's steps once stripped of their outer "/"s: a step
  // may hold any number of them, and the sheet is placed many times.
  std::uint64_t uuid_step_bytes = 0;
  std::uint64_t name_step_bytes = 0;
  KeyFingerprint uuid_step;
};

CoreError error_at(CoreErrorKind kind, std::string_view path, std::string_view message) {
  return make_core_error(kind, path, message);
}

std::optional<std::uint64_t> position_of(const SchematicIndex& index, const std::string& path, std::size_t count) {
  auto it = index.find(path);
  if (it == index.end() || it->second >= count) return std::nullopt;
  return it->second;
}

// The sheets of `definition` from last to first (so the last failing sheet
// in sheet order is the one reported), stored in sheet order.
std::expected<std::vector<ResolvedSheet>, CoreError> resolve_sheets(const SourceBundle& sources,
                                                                    const SchematicSource& definition,
                                                                    const std::string& definition_path,
                                                                    const SchematicIndex& schematic_index,
                                                                    std::size_t schematic_count,
                                                                    std::uint64_t max_path_bytes) {
  std::vector<ResolvedSheet> resolved(definition.sheets.size());
  if (definition.sheets.empty()) return resolved;
  auto parent_path = normalize_source_path(definition_path, max_path_bytes);
  if (!parent_path) return std::unexpected(std::move(parent_path.error()));
  const std::size_t last_slash = parent_path->rfind('/');
  const std::string_view directory =
      last_slash == std::string::npos ? std::string_view() : std::string_view(*parent_path).substr(0, last_slash);
  for (std::size_t i = definition.sheets.size(); i-- > 0;) {
    const SchematicSheet& sheet = definition.sheets[i];
    std::string child_text;
    if (directory.empty()) {
      child_text = sheet.file;
    } else {
      child_text.reserve(directory.size() + 1 + sheet.file.size());
      child_text.append(directory).append("/").append(sheet.file);
    }
    auto child_path = normalize_source_path(child_text, max_path_bytes);
    if (!child_path) return std::unexpected(std::move(child_path.error()));
    auto entry = sources.entries.find(*child_path);
    if (entry == sources.entries.end()) {
      return std::unexpected(error_at(CoreErrorKind::MissingSource, *child_path, kReferencedSchematicAbsentMessage));
    }
    if (entry->second.kind != SourceKind::Schematic) {
      return std::unexpected(error_at(CoreErrorKind::Kind, *child_path, kReferencedSheetKindMessage));
    }
    const std::string_view uuid_step = strip_sheet_path_slashes(sheet_uuid_step(sheet));
    resolved[i] = {&entry->second.path, position_of(schematic_index, entry->second.path, schematic_count),
                   uuid_step.size(), strip_sheet_path_slashes(sheet_name_step(sheet)).size(),
                   step_key_fingerprint(uuid_step)};
  }
  return resolved;
}

}  // namespace

std::string_view strip_sheet_path_slashes(std::string_view text) {
  while (!text.empty() && text.front() == '/') text.remove_prefix(1);
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

std::string join_sheet_path(std::string_view left, std::string_view right, bool trailing_slash) {
  const std::string_view l = strip_sheet_path_slashes(left);
  const std::string_view r = strip_sheet_path_slashes(right);
  std::string out;
  out.reserve(l.size() + r.size() + 3);
  out.push_back('/');
  out.append(l);
  if (!l.empty() && !r.empty()) out.push_back('/');
  out.append(r);
  if (trailing_slash && out.size() > 1) out.push_back('/');
  return out;
}

std::uint64_t joined_path_bytes(std::uint64_t left_bytes, std::string_view right, bool trailing_slash) {
  return joined_step_bytes(left_bytes, strip_sheet_path_slashes(right).size(), trailing_slash);
}

std::uint64_t joined_step_bytes(std::uint64_t left_bytes, std::uint64_t step, bool trailing_slash) {
  // A produced path of at most one byte is "/" (or nothing): its inner text is empty.
  if (left_bytes <= 1) return step == 0 ? 1 : 1 + step + (trailing_slash ? 1 : 0);
  return step == 0 ? left_bytes : left_bytes + 1 + step;
}

std::string_view root_instance_step(const std::optional<std::string>& root_uuid) {
  return root_uuid ? std::string_view(*root_uuid) : std::string_view("root");
}

std::string_view sheet_uuid_step(const SchematicSheet& sheet) { return sheet.uuid.empty() ? sheet.file : sheet.uuid; }

std::string_view sheet_name_step(const SchematicSheet& sheet) { return sheet.name.empty() ? sheet.file : sheet.name; }

std::expected<std::vector<HierarchyOccurrence>, CoreError> walk_schematic_hierarchy(
    const SourceBundle& sources, const std::vector<SchematicSource>& schematics,
    const SchematicIndex& schematic_index, const SchematicSourceLimits& limits) {
  std::vector<HierarchyOccurrence> occurrences;
  // Schematics on the chain from the root to the placement being expanded.
  // A path that is not indexed can never be on it: entering one fails.
  std::vector<char> active(schematics.size(), 0);
  std::vector<std::optional<std::vector<ResolvedSheet>>> resolved_sheets(schematics.size());
  std::vector<Frame> stack;
  {
    Placement root;
    root.definition_path = &sources.root_schematic_path;
    root.schematic = position_of(schematic_index, sources.root_schematic_path, schematics.size());
    stack.emplace_back(root);
  }

  while (!stack.empty()) {
    const Frame frame = stack.back();
    stack.pop_back();
    if (const auto* leave = std::get_if<Leave>(&frame)) {
      active[leave->schematic] = 0;
      continue;
    }
    const Placement& placement = std::get<Placement>(frame);
    const std::string& path = *placement.definition_path;

    if (placement.schematic && active[*placement.schematic]) {
      return std::unexpected(error_at(CoreErrorKind::HierarchyCycle, path, kHierarchyCycleMessage));
    }
    if (occurrences.size() >= limits.max_hierarchy_occurrences) {
      return std::unexpected(error_at(CoreErrorKind::ResourceLimit, path, kHierarchyOccurrenceLimitMessage));
    }
    if (!placement.schematic) {
      return std::unexpected(error_at(CoreErrorKind::MissingSource, path, kSchematicNotIndexedMessage));
    }
    const std::uint64_t position = *placement.schematic;
    const SchematicSource& definition = schematics[position];
    active[position] = 1;

    // Only the lengths of the three paths are formed here; their texts are
    // built from the chain when asked for.
    HierarchyOccurrence occurrence;
    if (placement.sheet == nullptr) {
      const std::string_view root_step = strip_sheet_path_slashes(root_instance_step(definition.uuid));
      occurrence.instance_path_bytes = joined_step_bytes(0, root_step.size(), false);
      occurrence.uuid_path_bytes = 1;
      occurrence.name_path_bytes = 1;
      occurrence.instance_key_value = step_key_fingerprint(root_step).value;
    } else {
      const HierarchyOccurrence& parent = occurrences[*placement.parent - 1];
      occurrence.instance_path_bytes = joined_step_bytes(parent.instance_path_bytes, placement.uuid_step_bytes, false);
      occurrence.uuid_path_bytes = joined_step_bytes(parent.uuid_path_bytes, placement.uuid_step_bytes, true);
      occurrence.name_path_bytes = joined_step_bytes(parent.name_path_bytes, placement.name_step_bytes, true);
      occurrence.instance_key_value =
          join_key_fingerprints(occurrence_instance_key(parent), placement.uuid_step).value;
      occurrence.uuid_key_value = join_key_fingerprints(occurrence_uuid_key(parent), placement.uuid_step).value;
    }
    if (occurrence.instance_path_bytes > limits.max_path_bytes || occurrence.uuid_path_bytes > limits.max_path_bytes ||
        occurrence.name_path_bytes > limits.max_path_bytes) {
      return std::unexpected(error_at(CoreErrorKind::ResourceLimit, path, kOccurrencePathLimitMessage));
    }
    occurrence.id = occurrences.size() + 1;
    occurrence.parent = placement.parent;
    occurrence.sheet_index = placement.sheet_index;
    occurrence.schematic = position;
    occurrence.in_bom = placement.in_bom;
    occurrence.on_board = placement.on_board;
    occurrence.dnp = placement.dnp;
    occurrence.exclude_from_sim = placement.exclude_from_sim;
    occurrences.push_back(std::move(occurrence));
    const HierarchyOccurrence& entered = occurrences.back();

    // Below the children, so the schematic stays active while its subtree is walked.
    stack.emplace_back(Leave{position});

    std::optional<std::vector<ResolvedSheet>>& sheets = resolved_sheets[position];
    if (!sheets) {
      auto resolved = resolve_sheets(sources, definition, path, schematic_index, schematics.size(),
                                     limits.max_path_bytes);
      if (!resolved) return std::unexpected(std::move(resolved.error()));
      sheets = std::move(*resolved);
    }
    // Last sheet first, so the first sheet's placement ends on top.
    for (std::size_t i = sheets->size(); i-- > 0;) {
      const SchematicSheet& sheet = definition.sheets[i];
      Placement child;
      child.parent = entered.id;
      child.sheet_index = i;
      child.definition_path = (*sheets)[i].path;
      child.schematic = (*sheets)[i].schematic;
      child.sheet = &sheet;
      child.uuid_step_bytes = (*sheets)[i].uuid_step_bytes;
      child.name_step_bytes = (*sheets)[i].name_step_bytes;
      child.uuid_step = (*sheets)[i].uuid_step;
      child.in_bom = entered.in_bom && sheet.in_bom;
      child.on_board = entered.on_board && sheet.on_board;
      child.dnp = entered.dnp || sheet.dnp;
      child.exclude_from_sim = entered.exclude_from_sim || sheet.exclude_from_sim;
      stack.emplace_back(child);
    }
  }
  return occurrences;
}

}  // namespace sarvel
