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
#include <vector>

#include "core/core_error.h"
#include "core/text_arena.h"

namespace sarvel {

inline constexpr std::string_view kSymbolInstanceIndexOverflowMessage = "symbol instance index byte count overflows";
inline constexpr std::string_view kSymbolInstanceIndexLimitMessage = "symbol instance index bytes exceed their limit";

// The two points at which every TextFingerprint evaluates its polynomials,
// drawn from the process key in [2^16, 2^30), and their second to fourth
// powers modulo the prime.
struct TextFingerprintPoints {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  std::uint64_t a_powers[3] = {};
  std::uint64_t b_powers[3] = {};
  friend bool operator==(const TextFingerprintPoints&, const TextFingerprintPoints&) = default;
};
const TextFingerprintPoints& text_fingerprint_points();

// A running hash of a byte string and its length: the polynomial of its
// bytes at two per-process random points, modulo the prime 2^31 - 1. Two
// texts of at most n bytes share it for at most n of the ~2^30 values of
// each point, so for a share of about (n / 2^30)^2 of the keys: no input
// can be built to make keys collide (a fixed multiplier modulo 2^64 cannot
// keep that off). Only used to fill hash tables; every hit is confirmed on
// the bytes.
struct TextFingerprint {
  static constexpr std::uint64_t kPrime = (std::uint64_t{1} << 31) - 1;
  TextFingerprintPoints points = text_fingerprint_points();
  // Each below 2^32 + 2^10, reduced in full only by value(): with points
  // below 2^30, one fold a byte keeps every product within 64 bits (and
  // powers below 2^31, two folds every four bytes).
  std::uint64_t h1 = 0;
  std::uint64_t h2 = 0;
  std::uint64_t length = 0;

  void push(unsigned char byte) {
    const std::uint64_t add = static_cast<std::uint64_t>(byte) + 1;
    h1 = fold(h1 * points.a) + add;
    h2 = fold(h2 * points.b) + add;
    ++length;
  }
  // push() of the four bytes in turn, with a chain of two products, not
  // four, from one state to the next.
  void push4(unsigned char b1, unsigned char b2, unsigned char b3, unsigned char b4) {
    const std::uint64_t c1 = static_cast<std::uint64_t>(b1) + 1;
    const std::uint64_t c2 = static_cast<std::uint64_t>(b2) + 1;
    const std::uint64_t c3 = static_cast<std::uint64_t>(b3) + 1;
    const std::uint64_t c4 = static_cast<std::uint64_t>(b4) + 1;
    const std::uint64_t* pa = points.a_powers;
    const std::uint64_t* pb = points.b_powers;
    h1 = fold(fold(h1 * pa[2]) + (c1 * pa[1] + c2 * pa[0] + c3 * points.a + c4));
    h2 = fold(fold(h2 * pb[2]) + (c1 * pb[1] + c2 * pb[0] + c3 * points.b + c4));
    length += 4;
  }
  // The two polynomials, reduced, in one word.
  std::uint64_t value() const { return reduce(h1) << 32 | reduce(h2); }
  friend bool operator==(const TextFingerprint&, const TextFingerprint&) = default;

 private:
  // 2^31 is 1 modulo the prime.
  static std::uint64_t fold(std::uint64_t v) { return (v & kPrime) + (v >> 31); }
  static std::uint64_t reduce(std::uint64_t v) {
    v = fold(v);
    return v >= kPrime ? v - kPrime : v;
  }
};

TextFingerprint text_fingerprint(std::string_view bytes);

// A text's fingerprint read from its end, kept as value() and the length:
// what an occurrence carries of its path keys, so that a key one step
// longer costs the step, not the path.
struct KeyFingerprint {
  std::uint64_t value = 0;
  std::uint64_t length = 0;
  friend bool operator==(const KeyFingerprint&, const KeyFingerprint&) = default;
};

// The fingerprint of `text` read from its end.
KeyFingerprint key_fingerprint(std::string_view text);
// The fingerprint of `head` followed by `tail`, from theirs: read from the
// end, the tail's bytes come first, so they weigh a power of the points
// the head's length higher.
KeyFingerprint join_key_fingerprints(KeyFingerprint head, KeyFingerprint tail);
// What a path step adds to a key: "/" and the step, or nothing for an
// empty step.
KeyFingerprint step_key_fingerprint(std::string_view step);

// Multiplying hashes only carry low bits upwards: this mixes every bit of
// a fingerprint's hash into every other, for tables that place by some
// bits and tag by others.
inline std::uint64_t mix_key_hash(std::uint64_t hash) {
  hash ^= hash >> 32;
  hash *= 0xd6e8feb86659fd93ULL;
  hash ^= hash >> 32;
  hash *= 0xd6e8feb86659fd93ULL;
  return hash ^ (hash >> 29);
}

// First position in the instance list and number of instances of one key.
struct InstanceKeyCount {
  std::uint64_t first = 0;
  std::uint64_t count = 0;  // 0: no such key
};

// The distinct non-empty keys of a set of instances, by key_hash_from_end.
// Open addressing over flat slots: a symbol placed in many sheets has one
// key per sheet, and a node per key cost more than the keys.
class InstanceKeyTable {
 public:
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  // Counts `positions` (ascending) by their keys; empty keys are left out.
  void build(std::span<const std::string_view> keys, std::span<const std::uint64_t> positions);
  // The entry of `key`, whose running hash from the end is `hash`, or null.
  const InstanceKeyCount* find(std::span<const std::string_view> keys, std::string_view key,
                               std::uint64_t hash) const {
    return find_if(hash, [&](std::uint64_t position) { return keys[position] == key; });
  }
  // The entry under `hash` whose first position `is_key` accepts, or null:
  // for a key that is not one text.
  template <class IsKey>
  const InstanceKeyCount* find_if(std::uint64_t hash, IsKey is_key) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = slot_of(hash, mask); slots_[slot].count != 0; slot = (slot + 1) & mask) {
      if (is_key(slots_[slot].first)) return &slots_[slot];
    }
    return nullptr;
  }

 private:
  static std::size_t slot_of(std::uint64_t hash, std::size_t mask) {
    return static_cast<std::size_t>(mix_key_hash(hash)) & mask;
  }

  std::vector<InstanceKeyCount> slots_;  // count 0: free
  std::size_t size_ = 0;
};

// The table hash of a fingerprint.
inline std::uint64_t fingerprint_hash(std::uint64_t value, std::uint64_t length) {
  return value ^ (length * 0x9e3779b97f4a7c15ULL);
}
inline std::uint64_t fingerprint_hash(const TextFingerprint& f) { return fingerprint_hash(f.value(), f.length); }
inline std::uint64_t fingerprint_hash(KeyFingerprint f) { return fingerprint_hash(f.value, f.length); }

// The table hash of a key: the fingerprint of its bytes read from the end,
// so that a running fingerprint gives the hash of every suffix in turn.
std::uint64_t key_hash_from_end(std::string_view key);

// One project's scope when a symbol names several projects.
struct ProjectInstanceKeys {
  InstanceKeyCount empty_key;
  InstanceKeyTable table;
};

struct SymbolInstanceIndex {
  // Holds the key texts when the index copied them; otherwise the keys view
  // the owner's texts, which the caller keeps alive with the index.
  std::shared_ptr<const TextArena> text;
  std::vector<std::string_view> keys;  // per position: the path without trailing "/"
  InstanceKeyCount empty_key;          // instances whose key is empty
  InstanceKeyTable fingerprints;       // every non-empty key
  // Positions of the non-empty keys, by reversed key bytes, then position.
  std::vector<std::uint64_t> sorted_positions;
  std::map<std::string, std::vector<std::uint64_t>, std::less<>> project_sorted_positions;
  // Left empty when every instance names the same project: the symbol-wide
  // scope is then the project's.
  std::map<std::string, ProjectInstanceKeys, std::less<>> project_keys;
  std::map<std::string, std::uint64_t, std::less<>> project_first;
  // Distinct lengths of the non-empty keys, ascending: the suffix match only
  // probes the table at lengths that some key has.
  std::vector<std::uint64_t> key_lengths;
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
// schematic's index byte total, shared by all its placed symbols. The index
// keeps its own copy of the key texts.
std::expected<SymbolInstanceIndex, CoreError> build_symbol_instance_index(std::span<const SymbolInstanceKey> instances,
                                                                          std::string_view source_path,
                                                                          std::uint64_t& running_total,
                                                                          std::uint64_t max_index_bytes);

// Charges the index of `instances` to `running_total`: the checks and
// messages of build_symbol_instance_index, with nothing built.
template <class Records>
std::expected<void, CoreError> charge_symbol_instance_index(const Records& instances, std::string_view source_path,
                                                            std::uint64_t& running_total,
                                                            std::uint64_t max_index_bytes);

// The index of instances already charged, viewing their path texts, which
// `owner` keeps alive. `Records` is any list of records with `project` and
// `path` views.
template <class Records>
SymbolInstanceIndex index_symbol_instances(const Records& instances, std::shared_ptr<const TextArena> owner);

// Orders texts by their bytes read from the end (as unsigned), a text that
// ends the other first: the order of the reversed texts.
int compare_from_end(std::string_view a, std::string_view b);

// Exact lookup of `path` (trailing "/" removed) among one project's instances.
InstanceLookup find_project_instance(const SymbolInstanceIndex& index, std::string_view project,
                                     std::string_view path);

// Exact lookup of `path` (trailing "/" removed) among all instances.
InstanceLookup find_path_instance(const SymbolInstanceIndex& index, std::string_view path);

// A lookup key with no trailing "/" and its table hash, made once for every
// symbol of an occurrence.
struct InstanceKey {
  std::string_view text;
  std::uint64_t hash = 0;
};
InstanceLookup find_project_instance(const SymbolInstanceIndex& index, std::string_view project, InstanceKey key);
InstanceLookup find_path_instance(const SymbolInstanceIndex& index, InstanceKey key);

// Instances whose key is a proper suffix of `key`, or ends with `key`, in the
// project's scope when the project has instances, else symbol-wide. `key` has
// no trailing "/" and is not empty.
InstanceLookup match_instance_suffix(const SymbolInstanceIndex& index, std::string_view project,
                                     std::string_view key);

}  // namespace sarvel
