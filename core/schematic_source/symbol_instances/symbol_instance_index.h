// Per-symbol index over instance paths: exact lookups (per project or across
// projects) and suffix matching, all without scanning every instance.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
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

// The table hash of a fingerprint.
inline std::uint64_t fingerprint_hash(std::uint64_t value, std::uint64_t length) {
  return value ^ (length * 0x9e3779b97f4a7c15ULL);
}
inline std::uint64_t fingerprint_hash(const TextFingerprint& f) { return fingerprint_hash(f.value(), f.length); }
inline std::uint64_t fingerprint_hash(KeyFingerprint f) { return fingerprint_hash(f.value, f.length); }

// The table hash of a key: the fingerprint of its bytes read from the end,
// so that a running fingerprint gives the hash of every suffix in turn.
std::uint64_t key_hash_from_end(std::string_view key);

// First position in the instance list and number of instances of one key
// in one scope. A symbol holds fewer than 2^32 instances (each costs index
// bytes of a budget below that), so both fit in 32 bits.
struct InstanceKeyCount {
  std::uint32_t first = 0;
  std::uint32_t count = 0;  // 0: no such key (a free slot)
};

// Open addressing over flat 8-byte slots, placed by a hash the caller
// gives and confirmed by a test of the slot's first position: the
// symbol-wide table (keys) and the per-project one (project and key
// together) are both of this kind, so a project costs no table of its own.
class InstanceKeyTable {
 public:
  // Room for `entries` at most, kept at most two thirds full.
  void reserve(std::size_t entries);
  // Counts `position` under `hash`; `same_key(first)` tells whether the
  // entry whose first position is `first` has this position's key. Only
  // between reserve() and finish_counting().
  template <class SameKey>
  void count(std::uint64_t hash, std::uint32_t position, SameKey same_key) {
    const std::uint64_t mixed = mix_key_hash(hash);
    const auto tag = static_cast<std::uint32_t>(mixed);
    std::size_t slot = place_of(mixed);
    // A slot of another tag holds another key: only a slot of this tag is
    // confirmed on the key's bytes, which lie far from the table.
    while (slots_[slot].count != 0 && (tags_[slot] != tag || !same_key(slots_[slot].first))) slot = next(slot);
    if (slots_[slot].count == 0) {
      slots_[slot].first = position;
      tags_[slot] = tag;
    }
    ++slots_[slot].count;
  }
  // Drops what only counting needs.
  void finish_counting() { std::vector<std::uint32_t>().swap(tags_); }
  // The entry under `hash` whose first position `is_key` accepts, or null.
  template <class IsKey>
  const InstanceKeyCount* find(std::uint64_t hash, IsKey is_key) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t slot = slot_of(hash); slots_[slot].count != 0; slot = next(slot)) {
      if (is_key(slots_[slot].first)) return &slots_[slot];
    }
    return nullptr;
  }

 private:
  // Placed by the high bits of the mixed hash scaled to the table, which
  // need not be a power of two: no more slots than its load asks for.
  std::size_t slot_of(std::uint64_t hash) const { return place_of(mix_key_hash(hash)); }
  std::size_t place_of(std::uint64_t mixed) const {
    return static_cast<std::size_t>((static_cast<unsigned __int128>(mixed) * slots_.size()) >> 64);
  }
  std::size_t next(std::size_t slot) const { return slot + 1 == slots_.size() ? 0 : slot + 1; }

  std::vector<InstanceKeyCount> slots_;
  // While counting, the low bits of each taken slot's mixed hash.
  std::vector<std::uint32_t> tags_;
};

struct SymbolInstance;

// One project of a symbol's instances: its first instance (whose record
// names it) and where its instances start in the per-project sorted list
// (they end where the next project's start).
struct InstanceProject {
  std::uint32_t first = 0;
  std::uint32_t sorted_begin = 0;
};

// Keys and project names are read from the records themselves (a record's
// key is its path without trailing "/"), so the index holds no text of its
// own for them: it costs what its tables cost, within the byte budget.
struct SymbolInstanceIndex {
  // The records the index was built over, in list order. They belong to
  // the index's owner, which keeps them in place (a moved vector keeps its
  // storage), or to `own_records` when the index copied them.
  const SymbolInstance* records = nullptr;
  std::shared_ptr<const std::vector<SymbolInstance>> own_records;
  // Holds the records' texts when the index copied them; otherwise the
  // owner's arena, which the records view.
  std::shared_ptr<const TextArena> text;
  InstanceKeyCount empty_key;          // instances whose key is empty
  InstanceKeyTable wide;               // every non-empty key, by key_hash_from_end
  // Positions of the non-empty keys, by reversed key bytes, then position.
  std::vector<std::uint32_t> sorted;
  // Distinct lengths of the non-empty keys, ascending: the suffix match only
  // probes the tables at lengths that some key has.
  std::vector<std::uint32_t> key_lengths;
  // The projects in the order of their first instance. With one project
  // the symbol-wide scope is the project's and nothing below is kept.
  std::vector<InstanceProject> projects;
  // Below, only when the instances name several projects.
  std::vector<std::uint32_t> project_slots;   // project number + 1 by keyed name hash; 0: free
  InstanceKeyTable scoped;                    // (project, key) of every non-empty key
  // Every position by project, then its empty keys by position, then its
  // other keys as `sorted`: a project's empty keys are counted here.
  std::vector<std::uint32_t> project_sorted;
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
// The last step of `path` without its trailing "/": a record's key ends in
// the uuid of its symbol.
std::string_view last_path_step(std::string_view path);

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

// The index of instances already charged, viewing the records and their
// texts, which `owner` keeps alive; the caller keeps the records in place.
SymbolInstanceIndex index_symbol_instances(std::span<const SymbolInstance> instances,
                                           std::shared_ptr<const TextArena> owner);

// Orders texts by their bytes read from the end (as unsigned), a text that
// ends the other first: the order of the reversed texts.
int compare_from_end(std::string_view a, std::string_view b);

// A lookup key with no trailing "/" and its table hash, made once for every
// symbol of an occurrence.
struct InstanceKey {
  std::string_view text;
  std::uint64_t hash = 0;
};
InstanceKey instance_key_of(std::string_view path);

// Where a project's instances are found in one symbol's index, looked up
// once for all the lookups of a resolution.
struct InstanceScope {
  enum class Kind : std::uint8_t {
    Absent,  // the symbol has no instance of the project
    Wide,    // the project is the symbol's only one: the symbol-wide tables
    Project  // one of several projects: `project` in the per-project tables
  };
  Kind kind = Kind::Absent;
  std::uint32_t project = 0;
};
InstanceScope find_instance_scope(const SymbolInstanceIndex& index, std::string_view project);

// Exact lookup of a key among one project's instances.
InstanceLookup find_project_instance(const SymbolInstanceIndex& index, InstanceScope scope, InstanceKey key);
// Exact lookup of a key among all instances.
InstanceLookup find_path_instance(const SymbolInstanceIndex& index, InstanceKey key);
// Instances whose key is a proper suffix of `key`, or ends with `key`, in the
// project's scope when the project has instances, else symbol-wide. `key` has
// no trailing "/" and is not empty.
InstanceLookup match_instance_suffix(const SymbolInstanceIndex& index, InstanceScope scope, std::string_view key);
// The project's first instance, or none when it has none.
std::optional<std::uint64_t> first_project_instance(const SymbolInstanceIndex& index, InstanceScope scope);

// The same with a project name and a path as written (trailing "/" removed
// here).
InstanceLookup find_project_instance(const SymbolInstanceIndex& index, std::string_view project,
                                     std::string_view path);
InstanceLookup find_path_instance(const SymbolInstanceIndex& index, std::string_view path);
InstanceLookup match_instance_suffix(const SymbolInstanceIndex& index, std::string_view project,
                                     std::string_view key);

}  // namespace sarvel
