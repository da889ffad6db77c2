/*
 * Joins each manifest descriptor to the byte slot it claims, and hashes the finished bundle.
 * Control runs from the manifest contract to the counts, the root and project paths, and one pass
 * over the descriptors that moves the bytes into a map keyed by normalised path. Only then do the
 * checks that need the whole map run. The first failure ends the build, and no partial bundle is
 * returned.
 */
#include "core/source_bundle/source_bundle.h"

#include <charconv>
#include <limits>

#include "contracts/json/scan.h"
#include "core/source_bundle/json_check.h"
#include "core/source_bundle/text.h"

namespace sarvel {
namespace {

CoreError error_at(CoreErrorKind kind, std::string_view path, std::string_view message) {
  return make_core_error(kind, path, message);
}

CoreError error_without_path(CoreErrorKind kind, std::string_view message) {
  return make_core_error(kind, std::nullopt, message);
}

// Only ASCII letters are folded, so "main.VODUR_SCH" ends with ".vodur_sch" while the bytes of
// other characters must match exactly. The size test comes first because the subtraction after it
// would wrap for a text shorter than the suffix.
bool ends_with_ascii_nocase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  std::string_view tail = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char a = tail[i], b = suffix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// The project file must be UTF-8 holding one JSON object; its depth is not
// limited here (the project readers apply their own limits later), and the
// check keeps its nesting on the heap.
std::expected<void, CoreError> check_project_entry(const SourceEntry& entry) {
  auto text = check_source_utf8(entry);
  if (!text) return std::unexpected(text.error());
  // The scan decodes code points, so it needs the UTF-8 check above. It skips more than JSON white
  // space: an object after U+00A0 passes this root test and fails in the walk below. A root such
  // as [1] is refused here without being walked.
  std::string_view rest = text->substr(unicode_whitespace_prefix_length(*text));
  if (rest.empty() || rest.front() != '{') {
    return std::unexpected(error_at(CoreErrorKind::Project, entry.path, "VoDur project JSON root must be an object"));
  }
  auto checked = check_json_well_formed(*text);
  if (!checked) {
    std::string message = checked.error().trailing ? "invalid trailing VoDur project JSON: " : "invalid VoDur project JSON: ";
    message.append(json::describe_failure(*text, checked.error().failure));
    return std::unexpected(error_at(CoreErrorKind::Project, entry.path, message));
  }
  return {};
}

}  // namespace

bool source_kind_accepts_path(SourceKind kind, std::string_view normalized_path) {
  switch (kind) {
    case SourceKind::Project: return ends_with_ascii_nocase(normalized_path, ".vodur_pro");
    case SourceKind::Schematic: return ends_with_ascii_nocase(normalized_path, ".vodur_sch");
    case SourceKind::SymbolLibrary: return ends_with_ascii_nocase(normalized_path, ".vodur_sym");
    case SourceKind::SymbolTable:
      return ends_with_ascii_nocase(normalized_path, "sym-lib-table") ||
             ends_with_ascii_nocase(normalized_path, "fp-lib-table");
    case SourceKind::Worksheet: return ends_with_ascii_nocase(normalized_path, ".vodur_wks");
    case SourceKind::Other: return true;
  }
  return false;
}

std::expected<void, CoreError> check_manifest_entry(const std::map<std::string, SourceEntry>& entries,
                                                    std::string_view path, SourceKind expected) {
  auto it = entries.find(std::string(path));
  if (it == entries.end()) {
    return std::unexpected(
        error_at(CoreErrorKind::MissingSource, path, "manifest entry path is absent from the source inventory"));
  }
  if (it->second.kind != expected) {
    return std::unexpected(error_at(CoreErrorKind::Kind, path, "manifest entry path has the wrong source kind"));
  }
  return {};
}

std::expected<std::string_view, CoreError> check_source_utf8(const SourceEntry& entry) {
  // The prefix length doubles as the zero-based offset of the first bad byte: "ab" followed by
  // 0xFF gives 2. On success the returned view points into entry.content, so the entry must
  // outlive it unchanged.
  std::size_t valid = valid_utf8_prefix_length(entry.content);
  if (valid != entry.content.size()) {
    std::string message = "source is not UTF-8 at byte " + std::to_string(valid);
    return std::unexpected(error_at(CoreErrorKind::Utf8, entry.path, message));
  }
  return std::string_view(entry.content);
}

std::expected<SourceBundle, CoreError> build_source_bundle(SourceBundleManifestA0 manifest, LoadedSlots slots,
                                                           const SourceBundleLimits& limits) {
  if (auto r = validate_source_bundle_manifest(manifest); !r) {
    return std::unexpected(error_without_path(CoreErrorKind::Contract, r.error().display()));
  }
  const std::size_t n = manifest.sources.size();
  if (n < 1 || n > limits.max_sources) {
    return std::unexpected(
        error_without_path(CoreErrorKind::ResourceLimit, "source count is outside the configured bundle limit"));
  }
  if (slots.size() != n) {
    return std::unexpected(error_without_path(CoreErrorKind::Slot,
                                              "the byte-slot count must exactly equal the source descriptor count"));
  }

  SourceBundle bundle;
  bundle.max_path_bytes = limits.max_path_bytes;
  // The root and project paths take the same normalisation as the map keys; otherwise
  // "./top.vodur_sch" would not find the entry "top.vodur_sch" later.
  auto root = normalize_source_path(manifest.root_schematic_path, limits.max_path_bytes);
  if (!root) return std::unexpected(root.error());
  bundle.root_schematic_path = std::move(*root);
  if (manifest.project_path) {
    auto project = normalize_source_path(*manifest.project_path, limits.max_path_bytes);
    if (!project) return std::unexpected(project.error());
    bundle.project_path = std::move(*project);
  }

  std::vector<bool> used(n, false);
  for (SourceBundleSource& source : manifest.sources) {
    auto normalized = normalize_source_path(source.path, limits.max_path_bytes);
    if (!normalized) return std::unexpected(normalized.error());
    std::string path = std::move(*normalized);
    if (!source_kind_accepts_path(source.kind, path)) {
      return std::unexpected(error_at(CoreErrorKind::Kind, path, "source kind does not match its VoDur filename"));
    }
    // The range test runs first so that used[] is not indexed past its end. slots.size() equals n
    // by now, so the same test covers slots[] below.
    if (source.slot >= n || used[source.slot]) {
      return std::unexpected(error_at(CoreErrorKind::Slot, path, "source slots must be unique and in range"));
    }
    std::uint64_t declared = 0;
    const char* first = source.source_bytes.data();
    const char* last = first + source.source_bytes.size();
    // The parse stops at the first character that is not a digit, so end != last rejects "12a",
    // and ec rejects a value past 64 bits. A plus sign or leading white space is not accepted
    // either.
    auto [end, ec] = std::from_chars(first, last, declared);
    if (source.source_bytes.empty() || ec != std::errc() || end != last) {
      return std::unexpected(
          error_at(CoreErrorKind::Contract, path, "source_bytes must be a platform-sized decimal string"));
    }
    std::string& bytes = slots[source.slot];
    // The sizes must be compared before the bytes are moved out below. From here on `declared` is
    // the slot's true length and can stand for it in the limits.
    if (declared != bytes.size()) {
      return std::unexpected(error_at(CoreErrorKind::Contract, path, "source_bytes does not match its byte slot"));
    }
    if (declared > limits.max_source_bytes) {
      return std::unexpected(error_at(CoreErrorKind::ResourceLimit, path, "source exceeds max_source_bytes"));
    }
    used[source.slot] = true;
    SourceEntry entry{path, std::move(bytes), source.kind};
    // Tells whether the sum would wrap without computing it: with a total of 10, a size above the
    // maximum less 10 is refused. After a wrapping addition, the small total could pass the
    // max_total_bytes test.
    if (declared > std::numeric_limits<std::uint64_t>::max() - bundle.total_bytes) {
      return std::unexpected(
          error_without_path(CoreErrorKind::ResourceLimit, "source bundle byte total overflowed the platform size"));
    }
    bundle.total_bytes += declared;
    if (bundle.total_bytes > limits.max_total_bytes) {
      return std::unexpected(error_without_path(CoreErrorKind::ResourceLimit, "source bundle exceeds max_total_bytes"));
    }
    // "a/./x" and "a/x" share one key, so the second is refused instead of replacing the first.
    auto [it, inserted] = bundle.entries.try_emplace(path, std::move(entry));
    if (!inserted) {
      return std::unexpected(error_at(CoreErrorKind::Path, path, "normalized source paths must be unique"));
    }
  }
  for (bool u : used) {
    if (!u) {
      return std::unexpected(
          error_without_path(CoreErrorKind::Slot, "every byte slot must have exactly one descriptor"));
    }
  }

  if (auto r = check_manifest_entry(bundle.entries, bundle.root_schematic_path, SourceKind::Schematic); !r) {
    return std::unexpected(r.error());
  }
  if (bundle.project_path) {
    if (auto r = check_manifest_entry(bundle.entries, *bundle.project_path, SourceKind::Project); !r) {
      return std::unexpected(r.error());
    }
  }
  // Covers each entry of kind Project, not just the one project_path names. With several bad
  // files, the first in byte order of the path is reported, whatever the manifest's order.
  for (const auto& [path, entry] : bundle.entries) {
    if (entry.kind != SourceKind::Project) continue;
    if (auto r = check_project_entry(entry); !r) return std::unexpected(r.error());
  }
  return bundle;
}

Sha256Digest digest_source_bundle(const SourceBundle& bundle) {
  Sha256 h;
  // The sequence of update calls is the digest's format: moving, adding or dropping one changes
  // the digest of the same bundle. total_bytes and max_path_bytes are left out, so two bundles
  // that differ only in the path limit share a digest.
  h.update(bundle.root_schematic_path);
  if (bundle.project_path) {
    const std::uint8_t flag = 0x01;
    h.update(std::span<const std::uint8_t>(&flag, 1));
    h.update(*bundle.project_path);
  } else {
    const std::uint8_t flag = 0x00;
    h.update(std::span<const std::uint8_t>(&flag, 1));
  }
  // Shifting writes the low byte first on any host, so the digest does not depend on the machine's
  // byte order: 258 entries give 02 01 and six zero bytes.
  std::uint64_t count = bundle.entries.size();
  std::uint8_t le[8];
  for (int i = 0; i < 8; ++i) le[i] = static_cast<std::uint8_t>(count >> (8 * i));
  h.update(std::span<const std::uint8_t>(le, 8));
  for (const auto& [path, entry] : bundle.entries) {
    h.update(entry.path);
    h.update(source_kind_name(entry.kind));
    h.update(entry.content);
  }
  return h.finish();
}

}  // namespace sarvel
