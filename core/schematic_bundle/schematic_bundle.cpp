// Building the schematic bundle in its fixed order: parse, walk, legacy
// index, project identity, project settings, digest.
#include "core/schematic_bundle/schematic_bundle.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "core/project/project.h"
#include "core/source_bundle/text.h"

namespace sarvel {
namespace {

// Turns the entries of a source bundle into one SchematicBundle. Both public build functions run
// the same template, and whether its source type is const decides if bytes are released after
// parsing and when the digest is taken. Parsing fills the schematic list and the path index
// together, with the root at position 0. The hierarchy walk reads both, and its occurrences then
// decide whether the legacy index is built at all. Identity and settings come last, from the
// project path and its entry. A failing step returns its error at once and the partly built bundle
// is dropped.
constexpr std::string_view kProjectSuffix = ".vodur_pro";

using Clock = std::chrono::steady_clock;

// A zero or negative span gives 0: cast straight to unsigned, -5 would read as
// 18446744073709551611.
std::uint64_t elapsed_nanos(Clock::time_point from, Clock::time_point to) {
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
  if (nanos <= 0) return 0;
  return static_cast<std::uint64_t>(nanos);  // a signed 64-bit count always fits
}

// Checks the bytes as UTF-8 before the parser sees them, and touches the bundle only after both
// steps succeed, so a failed entry leaves neither an index key nor a record.
std::expected<void, CoreError> parse_entry(const SourceEntry& entry, const SchematicSourceLimits& limits,
                                           SchematicBundle& bundle) {
  auto text = check_source_utf8(entry);
  if (!text) return std::unexpected(std::move(text.error()));
  auto source = parse_schematic_source(*text, entry.path, limits);
  if (!source) return std::unexpected(std::move(source.error()));
  // The size before the push is the position the record is about to take. With the two lines
  // swapped, each path would point one past its record.
  bundle.schematic_index.emplace(entry.path, bundle.schematics.size());
  bundle.schematics.push_back(std::move(*source));
  return {};
}

// With `Sources` not const, each schematic's bytes are released once it is
// parsed: nothing reads them again, and a bundle of many sheets need not
// hold them all beside the records read from them.
template <class Sources>
std::expected<void, CoreError> parse_schematics(Sources& sources, const SchematicSourceLimits& limits,
                                                SchematicBundle& bundle) {
  // Swapping with an empty temporary gives the buffer back, where clear() could keep its capacity.
  // The constexpr test is needed because the swap would not compile on the content of a const
  // source bundle.
  const auto release = [](auto& entry) {
    if constexpr (!std::is_const_v<Sources>) std::string().swap(entry.content);
  };
  auto root = sources.entries.find(sources.root_schematic_path);
  if (root == sources.entries.end()) {
    // A built source bundle always holds its root; kept as a guard.
    return std::unexpected(make_core_error(CoreErrorKind::MissingSource, sources.root_schematic_path,
                                           "manifest entry path is absent from the source inventory"));
  }
  // Parsed ahead of the loop so that the root takes position 0 whatever its path sorts as: with
  // root "main" and another sheet "amp", the list is main, amp.
  if (auto parsed = parse_entry(root->second, limits, bundle); !parsed) return parsed;
  release(root->second);
  for (auto& [path, entry] : sources.entries) {
    // Without the path test the root would be parsed a second time, and in the releasing build
    // from content that is already gone.
    if (entry.kind != SourceKind::Schematic || path == sources.root_schematic_path) continue;
    if (auto parsed = parse_entry(entry, limits, bundle); !parsed) return parsed;
    release(entry);
  }
  return {};
}

// Folds only the ASCII capitals of `tail`, so ".VODUR_PRO" matches whatever the locale.
// kProjectSuffix itself is not folded and must stay in lower case.
bool is_ascii_project_suffix(std::string_view tail) {
  if (tail.size() != kProjectSuffix.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kProjectSuffix[i]) return false;
  }
  return true;
}

// The top two bits of a continuation byte are 10. In "é" (C3 A9), A9 masked gives 80 and is one;
// C3 masked gives C0 and is not.
bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Keeps a limit failure apart from a malformed project, so callers can tell the two by kind;
// `prefix` says which reading step failed.
CoreError project_settings_error(const ProjectError& error, std::string_view prefix, std::string_view path) {
  const CoreErrorKind kind = error.kind == ProjectErrorKind::Limit ? CoreErrorKind::ResourceLimit
                                                                    : CoreErrorKind::Project;
  std::string message(prefix);
  message.append(error.message);
  return make_core_error(kind, path, message);
}

// Returns the defaults when there is no project path or no entry under it. Otherwise the checks
// run in a fixed order (parse, container, aliases, first id, separator), which decides the error
// reported when several values are bad.
std::expected<SchematicSettings, CoreError> read_schematic_settings(const SourceBundle& sources,
                                                                    const SchematicSourceLimits& limits) {
  SchematicSettings settings;
  if (!sources.project_path) return settings;
  auto entry = sources.entries.find(*sources.project_path);
  if (entry == sources.entries.end()) return settings;
  const std::string& path = entry->second.path;
  const std::string& content = entry->second.content;

  const ProjectJsonLimits project_limits = schematic_bundle_project_limits(
      content.size(), limits.max_bus_aliases, limits.max_bus_alias_members, limits.max_string_bytes);
  auto project = parse_project_source(content, project_limits);
  if (!project) return std::unexpected(project_settings_error(project.error(), kProjectSettingsInvalidPrefix, path));

  // A project without a "schematic" member passes; one that holds something other than an object
  // there is refused before any setting is looked up in it.
  if (auto schematic = project->root().find("schematic"); schematic && !schematic->is_object()) {
    return std::unexpected(make_core_error(CoreErrorKind::Project, path, kProjectSettingsContainerMessage));
  }
  auto aliases = read_project_bus_aliases(*project);
  if (!aliases) return std::unexpected(project_settings_error(aliases.error(), kProjectBusAliasesInvalidPrefix, path));
  settings.bus_aliases = std::move(*aliases);

  // Lookup and range reading can fail separately, and the setting is assigned only after both
  // pass. The separator below goes the same way.
  auto first_id = lookup_integer_setting(*project, "schematic.subpart_first_id", path);
  if (!first_id) return std::unexpected(std::move(first_id.error()));
  auto first = read_uint32_setting(*first_id, kDefaultSubpartFirstId, path, "subpart_first_id");
  if (!first) return std::unexpected(std::move(first.error()));
  settings.subpart_first_id = *first;

  auto separator_id = lookup_integer_setting(*project, "schematic.subpart_id_separator", path);
  if (!separator_id) return std::unexpected(std::move(separator_id.error()));
  auto separator = read_uint32_setting(*separator_id, kDefaultSubpartIdSeparator, path, "subpart_id_separator");
  if (!separator) return std::unexpected(std::move(separator.error()));
  settings.subpart_id_separator = *separator;
  return settings;
}

}  // namespace

// For the project path "hw/amp.vodur_pro" the directory is "hw", the file name "amp.vodur_pro" and
// the project name "amp". Without a project the root schematic supplies the first two and the
// project name stays empty.
ProjectIdentity derive_project_identity(const SourceBundle& sources) {
  ProjectIdentity identity;
  const std::string_view identity_path =
      sources.project_path ? std::string_view(*sources.project_path) : std::string_view(sources.root_schematic_path);
  const std::size_t slash = identity_path.rfind('/');
  const std::string_view file_name =
      slash == std::string_view::npos ? identity_path : identity_path.substr(slash + 1);
  identity.design_file_name = std::string(file_name);
  if (slash != std::string_view::npos) identity.design_directory = std::string(identity_path.substr(0, slash));

  if (sources.project_path) {
    const std::size_t n = kProjectSuffix.size();
    // The size test comes first so that the subtraction cannot wrap. The tail is cut by bytes, so
    // a cut that lands inside a multi-byte character is turned down and the whole file name is
    // kept.
    if (file_name.size() > n && !is_utf8_continuation(file_name[file_name.size() - n]) &&
        is_ascii_project_suffix(file_name.substr(file_name.size() - n))) {
      identity.project_name = std::string(file_name.substr(0, file_name.size() - n));
    } else if (file_name.size() == n && is_ascii_project_suffix(file_name)) {
      // A file named by the suffix alone has an empty project name, not the suffix as its name.
      identity.project_name.clear();
    } else {
      identity.project_name = std::string(file_name);
    }
  }
  return identity;
}

namespace {

// Instantiated with a const source bundle it leaves the sources as they are; with a non-const one
// it empties the schematics as it goes. `timing` fills the time points, which are dereferenced
// only under the same flag.
template <class Sources>
std::expected<SchematicBundle, CoreError> build_bundle(Sources& sources, const SchematicSourceLimits& limits,
                                                       bool timing) {
  std::optional<Clock::time_point> start, parsed, walked;
  if (timing) start = Clock::now();

  SchematicBundle bundle;
  bundle.limits = limits;
  // The digest cannot fail: taken first, it reads the bytes before they go.
  constexpr bool kReleasing = !std::is_const_v<Sources>;
  if constexpr (kReleasing) bundle.digest = digest_source_bundle(sources);
  if (auto ok = parse_schematics(sources, limits, bundle); !ok) return std::unexpected(std::move(ok.error()));
  if (timing) parsed = Clock::now();

  // Needs the finished schematic list and index, since the occurrences it returns refer to
  // schematics by position.
  auto occurrences = walk_schematic_hierarchy(sources, bundle.schematics, bundle.schematic_index, limits);
  if (!occurrences) return std::unexpected(std::move(occurrences.error()));
  bundle.occurrences = std::move(*occurrences);
  if (timing) walked = Clock::now();

  // Only a placed symbol without instance records looks for a legacy one,
  // and only in a schematic that an occurrence defines (found by its path,
  // as its symbols are): without such a symbol the records are kept
  // unindexed.
  const auto lacks_instances = [](const SchematicSource& s) {
    return std::any_of(s.placed_symbols.begin(), s.placed_symbols.end(),
                       [](const PlacedSymbol& symbol) { return symbol.instances.empty(); });
  };
  // One flag per schematic position: a sheet placed eight times is scanned for its symbols once.
  std::vector<bool> checked(bundle.schematics.size());
  bool wanted = false;
  for (const HierarchyOccurrence& occurrence : bundle.occurrences) {
    if (wanted) break;
    if (occurrence.schematic >= bundle.schematics.size()) continue;
    const SchematicSource* source = find_schematic_by_path(bundle, bundle.schematics[occurrence.schematic].path);
    if (source == nullptr) continue;
    // The lookup returns a pointer into this same vector, so the difference is the position of the
    // schematic found.
    const auto at = static_cast<std::size_t>(source - bundle.schematics.data());
    if (checked[at]) continue;
    checked[at] = true;
    wanted = lacks_instances(*source);
  }
  // When not built, the index stays empty, and ComponentSymbols then skips the legacy records
  // altogether.
  if (wanted) bundle.legacy_instance_index.build(bundle.schematics);

  ProjectIdentity identity = derive_project_identity(sources);
  bundle.project_name = std::move(identity.project_name);
  bundle.design_file_name = std::move(identity.design_file_name);
  bundle.design_directory = std::move(identity.design_directory);

  // Still readable in the releasing build: the project's entry is not released with the
  // schematics.
  auto settings = read_schematic_settings(sources, limits);
  if (!settings) return std::unexpected(std::move(settings.error()));
  bundle.settings = std::move(*settings);

  // With nothing released the digest can wait until the steps that may fail are past; its time
  // then counts in finish_nanos.
  if constexpr (!kReleasing) bundle.digest = digest_source_bundle(sources);

  if (timing) {
    const Clock::time_point end = Clock::now();
    bundle.parse_nanos = elapsed_nanos(*start, *parsed);
    bundle.walk_nanos = elapsed_nanos(*parsed, *walked);
    bundle.finish_nanos = elapsed_nanos(*walked, end);
  }
  return bundle;
}

}  // namespace

std::expected<SchematicBundle, CoreError> build_schematic_bundle(const SourceBundle& sources,
                                                                 const SchematicSourceLimits& limits, bool timing) {
  return build_bundle(sources, limits, timing);
}

// The sources are changed even when the build fails: schematics parsed before the failure have
// lost their bytes, so the same source bundle cannot be built again.
std::expected<SchematicBundle, CoreError> build_schematic_bundle_releasing_sources(SourceBundle& sources,
                                                                                   const SchematicSourceLimits& limits) {
  return build_bundle(sources, limits, false);
}

// The pointer leads into `bundle.schematics` and holds only while that vector is left unchanged.
const SchematicSource* find_schematic_by_path(const SchematicBundle& bundle, std::string_view path) {
  auto it = bundle.schematic_index.find(path);
  if (it == bundle.schematic_index.end() || it->second >= bundle.schematics.size()) return nullptr;
  return &bundle.schematics[it->second];
}

}  // namespace sarvel
