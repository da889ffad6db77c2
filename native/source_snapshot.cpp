// The a1 source snapshot digest.
#include "native/source_snapshot.h"

#include <algorithm>
#include <vector>

namespace sarvel {
namespace {

// Reduces a bundle's manifest and loaded contents to one hash. Sources are taken in slot order, so
// the order in which the manifest lists them has no effect, and paths, kind names and contents
// each go in behind their length, so bytes cannot move between neighbouring fields unnoticed. The
// length, duplicate and range checks must all pass before a digest is returned.
constexpr std::string_view kDomain = "sarvel.native.source_snapshot.a1";

std::unexpected<NativeError> request_error(std::string_view message) {
  return std::unexpected(NativeError{std::string(message), NativeErrorKind::Request});
}

}  // namespace

std::expected<std::string, NativeError> source_snapshot_digest(const SourceBundleManifestA0& manifest,
                                                               std::span<const std::string> slots) {
  if (manifest.sources.size() != slots.size()) {
    return request_error("source snapshot manifest and loaded slots have different lengths");
  }
  std::vector<const SourceBundleSource*> ordered;
  ordered.reserve(manifest.sources.size());
  for (const SourceBundleSource& source : manifest.sources) ordered.push_back(&source);
  // Equal slots end up side by side, which the duplicate check below relies on; sorting pointers
  // leaves the manifest as it was.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const SourceBundleSource* a, const SourceBundleSource* b) { return a->slot < b->slot; });

  Sha256 hash;
  hash.update(kDomain);
  hash.update(std::string_view("\0", 1));
  hash.update_length_prefixed(manifest.root_schematic_path);
  // The marker byte keeps an absent project path distinct from an empty one.
  if (manifest.project_path) {
    hash.update(std::string_view("\x01", 1));
    hash.update_length_prefixed(*manifest.project_path);
  } else {
    hash.update(std::string_view("\0", 1));
  }
  hash.update_u64_be(slots.size());
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    const SourceBundleSource& source = *ordered[i];
    if (i > 0 && source.slot == ordered[i - 1]->slot) {
      return request_error("source snapshot manifest contains a duplicate slot");
    }
    // With equal counts and no duplicates, passing this means the slots are exactly 0 to n-1; two
    // sources with slots 0 and 2 fail here.
    if (source.slot >= slots.size()) return request_error("source snapshot manifest slot is out of range");
    hash.update_u32_be(source.slot);
    hash.update_length_prefixed(source.path);
    hash.update_length_prefixed(source_kind_name(source.kind));
    hash.update_length_prefixed(slots[source.slot]);
  }
  return encode_hex_lower(hash.finish());
}

}  // namespace sarvel
