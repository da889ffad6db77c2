// Per-symbol index over instance paths: exact lookups (per project or across
// projects) and suffix matching, all without scanning every instance.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/core_error.h"

namespace sarvel {

inline constexpr std::string_view kSymbolInstanceIndexOverflowMessage = "symbol instance index byte count overflows";
inline constexpr std::string_view kSymbolInstanceIndexLimitMessage = "symbol instance index bytes exceed their limit";

// Two independent 64-bit hashes and the length of a byte string. Only used to
// fill hash tables; every hit is confirmed on the bytes.
struct TextFingerprint {
  std::uint64_t h1 = 0xcbf29ce484222325ULL;
  std::uint64_t h2 = 0x84222325cbf29ce4ULL;
  std::uint64_t length = 0;

  void push(unsigned char byte) {
    h1 = h1 * 0x100000001b3ULL + (static_cast<std::uint64_t>(byte) + 1);
    h2 = h2 * 0x9e3779b185ebca87ULL + (static_cast<std::uint64_t>(byte) + 256);
    ++length;
  }
  friend bool operator==(const TextFingerprint&, const TextFingerprint&) = default;
};

TextFingerprint text_fingerprint(std::string_view bytes);

struct TextFingerprintHash {
  std::size_t operator()(const TextFingerprint& f) const noexcept {
    return static_cast<std::size_t>(f.h1 ^ (f.h2 * 0x9e3779b97f4a7c15ULL) ^ f.length);
  }
};

// First position in the instance list and number of instances of one key.
struct InstanceKeyCount {
  std::uint64_t first = 0;
  std::uint64_t count = 0;
};

// Byte range [start, end) of one reversed key in the index's reversed text.
struct TextSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// Keyed by the reversed key bytes, viewed inside the index's reversed text
// (reversal is a bijection, so this is the same map as one keyed by the key).
using InstancePathCounts = std::unordered_map<std::string_view, InstanceKeyCount>;
using InstanceFingerprints = std::unordered_map<TextFingerprint, std::vector<InstanceKeyCount>, TextFingerprintHash>;

struct SymbolInstanceIndex {
  // Shared and never changed after the build, so the views in the maps below
  // stay valid when the index is copied or moved.
  std::shared_ptr<const std::string> reversed_text;
  std::vector<TextSpan> spans;
  InstancePathCounts path_counts;
  std::map<std::string, InstancePathCounts, std::less<>> project_path_counts;
  std::vector<std::uint64_t> sorted_positions;
  std::map<std::string, std::vector<std::uint64_t>, std::less<>> project_sorted_positions;
  InstanceFingerprints fingerprints;
  // Left empty when every instance names the same project.
  std::map<std::string, InstanceFingerprints, std::less<>> project_fingerprints;
  std::map<std::string, std::uint64_t, std::less<>> project_first;
  // Distinct lengths of the non-empty keys, ascending: the suffix match only
  // probes the fingerprints at lengths that some key has.
  std::vector<std::uint64_t> key_lengths;

  // The reversed key of the instance at `position`.
  std::string_view reversed_key(std::uint64_t position) const;
};

// What the builder needs of one instance record.
struct SymbolInstanceKey {
  std::string_view project;
  std::string_view path;
};

struct InstanceLookup {
  enum class Kind : std::uint8_t { NotFound, Found, Ambiguous };
  Kind kind = Kind::NotFound;
  std::uint64_t position = 0;  // Found: position in the symbol's instance list
  std::uint64_t count = 0;     // Ambiguous: number of candidates (at least 2)

  static InstanceLookup not_found() { return {}; }
  static InstanceLookup found(std::uint64_t position) { return {Kind::Found, position, 1}; }
  static InstanceLookup ambiguous(std::uint64_t count) { return {Kind::Ambiguous, 0, count}; }
  friend bool operator==(const InstanceLookup&, const InstanceLookup&) = default;
};

// `path` without its trailing "/" characters.
std::string_view trim_trailing_slashes(std::string_view path);

// Builds the index over `instances` (in list order). `running_total` is the
// schematic's index byte total, shared by all its placed symbols.
std::expected<SymbolInstanceIndex, CoreError> build_symbol_instance_index(std::span<const SymbolInstanceKey> instances,
                                                                          std::string_view source_path,
                                                                          std::uint64_t& running_total,
                                                                          std::uint64_t max_index_bytes);

// The same over any list of records with `project` and `path` texts.
template <class Instances>
std::expected<SymbolInstanceIndex, CoreError> build_symbol_instance_index_of(const Instances& instances,
                                                                             std::string_view source_path,
                                                                             std::uint64_t& running_total,
                                                                             std::uint64_t max_index_bytes) {
  std::vector<SymbolInstanceKey> keys;
  keys.reserve(std::size(instances));
  for (const auto& instance : instances) keys.push_back({instance.project, instance.path});
  return build_symbol_instance_index(keys, source_path, running_total, max_index_bytes);
}

// True when the reversed key at `a` sorts before the one at `b`: bytes over
// the common length, then the shorter first, then the smaller position.
bool compare_text_spans(const SymbolInstanceIndex& index, std::uint64_t a, std::uint64_t b);

InstanceFingerprints index_text_fingerprints(const InstancePathCounts& counts, std::string_view reversed_text,
                                             std::span<const TextSpan> spans);

// Exact lookup of `path` (trailing "/" removed) among one project's instances.
InstanceLookup find_project_instance(const SymbolInstanceIndex& index, std::string_view project,
                                     std::string_view path);

// Exact lookup of `path` (trailing "/" removed) among all instances.
InstanceLookup find_path_instance(const SymbolInstanceIndex& index, std::string_view path);

// Instances whose key is a proper suffix of `key`, or ends with `key`, in the
// project's scope when the project has instances, else symbol-wide. `key` has
// no trailing "/" and is not empty.
InstanceLookup match_instance_suffix(const SymbolInstanceIndex& index, std::string_view project,
                                     std::string_view key);

}  // namespace sarvel
