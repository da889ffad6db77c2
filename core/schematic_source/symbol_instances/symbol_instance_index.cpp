// Building and querying the per-symbol instance path index.
#include "core/schematic_source/symbol_instances/symbol_instance_index.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>  // pair

#include "contracts/keyed_hash.h"
#include "core/compact_vector.h"
#include "core/schematic_source/symbols/symbol_instance.h"

namespace sarvel {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

InstanceLookup lookup_of(const InstanceKeyCount* entry) {
  if (entry == nullptr || entry->count == 0) return InstanceLookup::not_found();
  if (entry->count == 1) return InstanceLookup::found(entry->first);
  return InstanceLookup::ambiguous(entry->count);
}

// The per-project table places a key by its hash and its project together,
// keyed per process: the same key under many projects spreads over the
// table.
std::uint64_t scoped_hash(std::uint32_t project, std::uint64_t key_hash) {
  return keyed_hash_words(key_hash, project);
}

// The key of the instance at `position`: its path without trailing "/".
std::string_view key_at(const SymbolInstanceIndex& index, std::uint32_t position) {
  return trim_trailing_slashes(index.records[position].path());
}

// The name of project number `project`, as its first instance names it.
std::string_view project_name(const SymbolInstanceIndex& index, std::uint32_t project) {
  return index.records[index.projects[project].first].project();
}

// The entry of `key`, whose table hash is `hash`, in `scope` (symbol-wide
// unless it is one of several projects).
const InstanceKeyCount* find_key(const SymbolInstanceIndex& index, InstanceScope scope, std::string_view key,
                                 std::uint64_t hash) {
  if (scope.kind == InstanceScope::Kind::Project) {
    if (key.empty()) return nullptr;  // see project_empty_keys
    return index.scoped.find(scoped_hash(scope.project, hash), [&](std::uint32_t first) {
      return index.records[first].project() == project_name(index, scope.project) && key_at(index, first) == key;
    });
  }
  if (key.empty()) return &index.empty_key;
  return index.wide.find(hash, [&](std::uint32_t first) { return key_at(index, first) == key; });
}

// The sorted positions of one project's instances: those of an empty key
// first, by position.
std::span<const std::uint32_t> project_list(const SymbolInstanceIndex& index, std::uint32_t project) {
  const std::size_t begin = index.projects[project].sorted_begin;
  const std::size_t end =
      project + 1 < index.projects.size() ? index.projects[project + 1].sorted_begin : index.project_sorted.size();
  return std::span<const std::uint32_t>(index.project_sorted).subspan(begin, end - begin);
}

// The instances of an empty key in one of several projects.
InstanceKeyCount project_empty_keys(const SymbolInstanceIndex& index, std::uint32_t project) {
  const std::span<const std::uint32_t> list = project_list(index, project);
  const auto end = std::partition_point(list.begin(), list.end(),
                                        [&](std::uint32_t position) { return key_at(index, position).empty(); });
  const auto count = static_cast<std::uint32_t>(end - list.begin());
  return {count == 0 ? 0 : list.front(), count};
}

// The project table is placed by the high bits of the hash scaled to its
// size, as InstanceKeyTable is.
std::size_t project_slot_of(const SymbolInstanceIndex& index, std::uint64_t hash) {
  return static_cast<std::size_t>((static_cast<unsigned __int128>(hash) * index.project_slots.size()) >> 64);
}
std::size_t next_project_slot(const SymbolInstanceIndex& index, std::size_t slot) {
  return slot + 1 == index.project_slots.size() ? 0 : slot + 1;
}

// The texts of a record of either kind.
std::string_view record_path(const SymbolInstanceKey& record) { return record.path; }
std::string_view record_path(const SymbolInstance& record) { return record.path(); }

// At most two thirds full: probes stay short.
std::size_t table_size_for(std::size_t entries) { return entries + entries / 2 + 1; }

constexpr std::uint64_t kFingerprintPrime = TextFingerprint::kPrime;

std::uint64_t power_mod(std::uint64_t base, std::uint64_t exponent) {
  std::uint64_t result = 1;
  for (base %= kFingerprintPrime; exponent != 0; exponent >>= 1) {
    if (exponent & 1) result = result * base % kFingerprintPrime;
    base = base * base % kFingerprintPrime;
  }
  return result;
}

// First index of `list` whose key, read from the end, is not before `text`
// read from the end.
std::size_t lower_bound_of(const SymbolInstanceIndex& index, std::span<const std::uint32_t> list,
                           std::string_view text) {
  auto it = std::lower_bound(list.begin(), list.end(), text, [&](std::uint32_t position, std::string_view t) {
    return compare_from_end(key_at(index, position), t) < 0;
  });
  return static_cast<std::size_t>(it - list.begin());
}

std::uint64_t load_u64(const char* bytes) {
  std::uint64_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// A position with the first seven bytes of its key read from the end, high
// byte first, and the key's length up to seven in the low byte: these words
// order the keys as compare_from_end does, but for keys of seven bytes or
// more that share the first seven. Sorting by them reads no key text for
// most comparisons.
struct SortItem {
  std::uint64_t prefix;
  std::uint32_t position;
};

SortItem sort_item(const SymbolInstanceIndex& index, std::uint32_t position) {
  const std::string_view key = key_at(index, position);
  const std::size_t n = std::min<std::size_t>(key.size(), 7);
  std::uint64_t prefix = n;
  for (std::size_t i = 0; i < n; ++i) {
    prefix |= std::uint64_t{static_cast<unsigned char>(key[key.size() - 1 - i])} << (56 - 8 * i);
  }
  return {prefix, position};
}

// Sorts `positions` by their keys read from the end, then by position.
void sort_by_key(const SymbolInstanceIndex& index, std::span<std::uint32_t> positions,
                 std::vector<SortItem>& scratch) {
  if (positions.size() < 2) return;
  scratch.clear();
  for (std::uint32_t position : positions) scratch.push_back(sort_item(index, position));
  std::sort(scratch.begin(), scratch.end(), [&](const SortItem& a, const SortItem& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if ((a.prefix & 0xff) == 7) {
      const int order = compare_from_end(key_at(index, a.position), key_at(index, b.position));
      if (order != 0) return order < 0;
    }
    return a.position < b.position;
  });
  for (std::size_t k = 0; k < positions.size(); ++k) positions[k] = scratch[k].position;
}

}  // namespace

const TextFingerprintPoints& text_fingerprint_points() {
  static const TextFingerprintPoints points = [] {
    constexpr std::uint64_t kLow = std::uint64_t{1} << 16;
    constexpr std::uint64_t kSpan = (std::uint64_t{1} << 30) - kLow;
    TextFingerprintPoints p;
    p.a = kLow + keyed_hash_word(0) % kSpan;
    p.b = kLow + keyed_hash_word(1) % kSpan;
    constexpr std::uint64_t kPrime = TextFingerprint::kPrime;
    for (auto [x, powers] : {std::pair{p.a, p.a_powers}, std::pair{p.b, p.b_powers}}) {
      powers[0] = x * x % kPrime;
      powers[1] = powers[0] * x % kPrime;
      powers[2] = powers[0] * powers[0] % kPrime;
    }
    return p;
  }();
  return points;
}

TextFingerprint text_fingerprint(std::string_view bytes) {
  TextFingerprint f;
  for (char c : bytes) f.push(static_cast<unsigned char>(c));
  return f;
}

KeyFingerprint key_fingerprint(std::string_view text) {
  TextFingerprint f;
  std::size_t i = text.size();
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  for (; i >= 4; i -= 4) f.push4(byte(i - 1), byte(i - 2), byte(i - 3), byte(i - 4));
  for (; i > 0; --i) f.push(byte(i - 1));
  return {f.value(), f.length};
}

std::uint64_t key_hash_from_end(std::string_view key) { return fingerprint_hash(key_fingerprint(key)); }

KeyFingerprint step_key_fingerprint(std::string_view step) {
  if (step.empty()) return {};
  return join_key_fingerprints(key_fingerprint("/"), key_fingerprint(step));
}

KeyFingerprint join_key_fingerprints(KeyFingerprint head, KeyFingerprint tail) {
  const TextFingerprintPoints& points = text_fingerprint_points();
  const auto join = [&](std::uint64_t h, std::uint64_t t, std::uint64_t point) {
    return (t * power_mod(point, head.length) + h) % kFingerprintPrime;
  };
  const std::uint64_t h1 = join(head.value >> 32, tail.value >> 32, points.a);
  const std::uint64_t h2 = join(head.value & 0xffffffffULL, tail.value & 0xffffffffULL, points.b);
  return {h1 << 32 | h2, head.length + tail.length};
}

int compare_from_end(std::string_view a, std::string_view b) {
  std::size_t i = a.size();
  std::size_t j = b.size();
  // Eight bytes at a time: loaded little-endian, the last byte is the most
  // significant, so the words compare as the bytes read backwards.
  while (i >= 8 && j >= 8) {
    const std::uint64_t x = load_u64(a.data() + i - 8);
    const std::uint64_t y = load_u64(b.data() + j - 8);
    if (x != y) return x < y ? -1 : 1;
    i -= 8;
    j -= 8;
  }
  while (i > 0 && j > 0) {
    const auto x = static_cast<unsigned char>(a[i - 1]);
    const auto y = static_cast<unsigned char>(b[j - 1]);
    if (x != y) return x < y ? -1 : 1;
    --i;
    --j;
  }
  if (i == 0 && j == 0) return 0;
  return i == 0 ? -1 : 1;
}

std::string_view trim_trailing_slashes(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return path;
}

std::string_view last_path_step(std::string_view path) {
  path = trim_trailing_slashes(path);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

template <class Records>
std::expected<void, CoreError> charge_symbol_instance_index(const Records& instances, std::string_view source_path,
                                                            std::uint64_t& running_total,
                                                            std::uint64_t max_index_bytes) {
  for (const auto& instance : instances) {
    const std::uint64_t key_bytes = trim_trailing_slashes(record_path(instance)).size();
    std::uint64_t cost = 16;
    if (key_bytes != 0) {
      if (key_bytes > (kMax - 112) / 2) {
        return std::unexpected(
            make_core_error(CoreErrorKind::ResourceLimit, source_path, kSymbolInstanceIndexOverflowMessage));
      }
      cost = 2 * key_bytes + 112;
    }
    if (running_total > kMax - cost) {
      return std::unexpected(
          make_core_error(CoreErrorKind::ResourceLimit, source_path, kSymbolInstanceIndexOverflowMessage));
    }
    running_total += cost;
    if (running_total > max_index_bytes) {
      return std::unexpected(
          make_core_error(CoreErrorKind::ResourceLimit, source_path, kSymbolInstanceIndexLimitMessage));
    }
  }
  return {};
}

std::expected<SymbolInstanceIndex, CoreError> build_symbol_instance_index(std::span<const SymbolInstanceKey> instances,
                                                                          std::string_view source_path,
                                                                          std::uint64_t& running_total,
                                                                          std::uint64_t max_index_bytes) {
  // The budget is charged first: nothing is kept on failure, so checking it
  // ahead of the build gives the same outcome.
  if (auto charged = charge_symbol_instance_index(instances, source_path, running_total, max_index_bytes);
      !charged) {
    return std::unexpected(std::move(charged.error()));
  }
  std::size_t bytes = 0;
  for (const SymbolInstanceKey& instance : instances) bytes += instance.project.size() + 4 + instance.path.size();
  auto arena = std::make_shared<TextArena>(bytes);
  auto copies = std::make_shared<std::vector<SymbolInstance>>(instances.size());
  for (std::size_t i = 0; i < instances.size(); ++i) {
    (*copies)[i].set_project(arena->add_counted(instances[i].project));
    (*copies)[i].set_texts(arena->add(instances[i].path), instances[i].path.size());
  }
  SymbolInstanceIndex index = index_symbol_instances(*copies, std::move(arena));
  index.own_records = std::move(copies);
  return index;
}

void InstanceKeyTable::reserve(std::size_t entries) {
  slots_.assign(table_size_for(entries), InstanceKeyCount{});
  tags_.assign(slots_.size(), 0);
}

SymbolInstanceIndex index_symbol_instances(std::span<const SymbolInstance> instances,
                                           std::shared_ptr<const TextArena> owner) {
  SymbolInstanceIndex index;
  index.text = std::move(owner);
  if (instances.empty()) return index;
  index.records = instances.data();
  const auto size = static_cast<std::uint32_t>(instances.size());
  std::uint32_t keyed = 0;  // instances with a non-empty key
  for (const SymbolInstance& instance : instances) keyed += !trim_trailing_slashes(instance.path()).empty();

  // Projects by first instance. Most symbols name one: the symbol-wide
  // scope is then the project's.
  const std::string_view front = instances.front().project();
  const bool one_project = std::all_of(instances.begin(), instances.end(),
                                       [&](const SymbolInstance& instance) { return instance.project() == front; });
  index.projects.push_back({0, 0});
  // Per position, its project's number: only while the tables are built.
  std::vector<std::uint32_t> project_of;
  if (!one_project) {
    project_of.resize(size);
    // The paths of one project form share its name's copy: the runs of one
    // copy bound the projects, so the tables are sized once for them.
    std::size_t runs = 1;
    for (std::uint32_t position = 1; position < size; ++position) {
      runs += instances[position].project().data() != instances[position - 1].project().data();
    }
    index.projects.reserve(runs);
    index.project_slots.assign(table_size_for(runs), 0);
    // The low bits of each taken slot's name hash, while the table fills: a
    // slot of another tag holds another name, which is not read.
    std::vector<std::uint32_t> tags(index.project_slots.size());
    std::uint64_t hash = keyed_hash(front);
    std::size_t slot = project_slot_of(index, hash);
    index.project_slots[slot] = 1;
    tags[slot] = static_cast<std::uint32_t>(hash);
    for (std::uint32_t position = 1; position < size; ++position) {
      if (instances[position].project().data() == instances[position - 1].project().data()) {
        project_of[position] = project_of[position - 1];
        continue;
      }
      const std::string_view name = instances[position].project();
      hash = keyed_hash(name);
      const auto tag = static_cast<std::uint32_t>(hash);
      slot = project_slot_of(index, hash);
      while (index.project_slots[slot] != 0 &&
             (tags[slot] != tag || project_name(index, index.project_slots[slot] - 1) != name)) {
        slot = next_project_slot(index, slot);
      }
      if (index.project_slots[slot] != 0) {
        project_of[position] = index.project_slots[slot] - 1;
        continue;
      }
      const auto number = static_cast<std::uint32_t>(index.projects.size());
      index.projects.push_back({position, 0});
      project_of[position] = number;
      index.project_slots[slot] = number + 1;
      tags[slot] = tag;
    }
    // Empty keys are found in the sorted lists, where they come first.
    index.scoped.reserve(keyed);
  }

  index.wide.reserve(keyed);
  index.sorted.reserve(keyed);
  for (std::uint32_t position = 0; position < size; ++position) {
    const std::string_view key = key_at(index, position);
    const std::uint64_t hash = key.empty() ? 0 : key_hash_from_end(key);
    if (key.empty()) {
      if (index.empty_key.count++ == 0) index.empty_key.first = position;
    } else {
      index.wide.count(hash, position, [&](std::uint32_t first) { return key_at(index, first) == key; });
      index.sorted.push_back(position);
    }
    if (one_project || key.empty()) continue;
    const std::uint32_t project = project_of[position];
    index.scoped.count(scoped_hash(project, hash), position, [&](std::uint32_t first) {
      return project_of[first] == project && key_at(index, first) == key;
    });
  }

  index.wide.finish_counting();
  index.scoped.finish_counting();

  for (std::uint32_t position : index.sorted) {
    index.key_lengths.push_back(static_cast<std::uint32_t>(key_at(index, position).size()));
  }
  std::sort(index.key_lengths.begin(), index.key_lengths.end());
  index.key_lengths.erase(std::unique(index.key_lengths.begin(), index.key_lengths.end()), index.key_lengths.end());
  index.key_lengths.shrink_to_fit();

  std::vector<SortItem> scratch;
  scratch.reserve(keyed);
  if (!one_project) {
    // Every position grouped by project in position order, then each group
    // sorted: its empty keys first.
    for (std::uint32_t position = 0; position < size; ++position) ++index.projects[project_of[position]].sorted_begin;
    std::uint32_t start = 0;
    for (InstanceProject& project : index.projects) start += std::exchange(project.sorted_begin, start);
    std::vector<std::uint32_t> next(index.projects.size());
    for (std::size_t p = 0; p < next.size(); ++p) next[p] = index.projects[p].sorted_begin;
    index.project_sorted.resize(size);
    for (std::uint32_t position = 0; position < size; ++position) {
      index.project_sorted[next[project_of[position]]++] = position;
    }
    std::vector<std::uint32_t>().swap(next);
    std::vector<std::uint32_t>().swap(project_of);
    for (std::uint32_t p = 0; p < index.projects.size(); ++p) {
      const std::span<const std::uint32_t> list = project_list(index, p);
      const std::size_t begin = static_cast<std::size_t>(list.data() - index.project_sorted.data());
      sort_by_key(index, std::span<std::uint32_t>(index.project_sorted).subspan(begin, list.size()), scratch);
    }
  }
  sort_by_key(index, index.sorted, scratch);
  return index;
}

template std::expected<void, CoreError> charge_symbol_instance_index(const std::span<const SymbolInstanceKey>&,
                                                                     std::string_view, std::uint64_t&, std::uint64_t);
template std::expected<void, CoreError> charge_symbol_instance_index(const std::vector<SymbolInstance>&,
                                                                     std::string_view, std::uint64_t&, std::uint64_t);
template std::expected<void, CoreError> charge_symbol_instance_index(const CompactVector<SymbolInstance>&,
                                                                     std::string_view, std::uint64_t&, std::uint64_t);

InstanceKey instance_key_of(std::string_view path) {
  const std::string_view key = trim_trailing_slashes(path);
  return {key, key.empty() ? 0 : key_hash_from_end(key)};
}

InstanceScope find_instance_scope(const SymbolInstanceIndex& index, std::string_view project) {
  if (index.projects.empty()) return {};
  if (index.project_slots.empty()) {
    if (project_name(index, 0) != project) return {};
    return {InstanceScope::Kind::Wide, 0};
  }
  for (std::size_t slot = project_slot_of(index, keyed_hash(project)); index.project_slots[slot] != 0;
       slot = next_project_slot(index, slot)) {
    const std::uint32_t number = index.project_slots[slot] - 1;
    if (project_name(index, number) == project) return {InstanceScope::Kind::Project, number};
  }
  return {};
}

InstanceLookup find_project_instance(const SymbolInstanceIndex& index, InstanceScope scope, InstanceKey key) {
  if (scope.kind == InstanceScope::Kind::Absent) return InstanceLookup::not_found();
  if (scope.kind == InstanceScope::Kind::Project && key.text.empty()) {
    const InstanceKeyCount empties = project_empty_keys(index, scope.project);
    return lookup_of(&empties);
  }
  return lookup_of(find_key(index, scope, key.text, key.hash));
}

InstanceLookup find_path_instance(const SymbolInstanceIndex& index, InstanceKey key) {
  return lookup_of(find_key(index, {InstanceScope::Kind::Wide, 0}, key.text, key.hash));
}

std::optional<std::uint64_t> first_project_instance(const SymbolInstanceIndex& index, InstanceScope scope) {
  if (scope.kind == InstanceScope::Kind::Absent) return std::nullopt;
  return index.projects[scope.project].first;
}

InstanceLookup match_instance_suffix(const SymbolInstanceIndex& index, InstanceScope scope, std::string_view key) {
  // A project the symbol does not name searches every instance.
  const std::span<const std::uint32_t> list =
      scope.kind == InstanceScope::Kind::Project ? project_list(index, scope.project) : index.sorted;
  const std::size_t length = key.size();

  // Stored keys that are a proper suffix of the query.
  std::uint64_t hit_total = 0;
  bool have_hit = false;
  std::uint64_t smallest_hit = 0;
  TextFingerprint running;
  auto next_length = index.key_lengths.begin();
  for (std::size_t k = 1; k < length; ++k) {
    running.push(static_cast<unsigned char>(key[length - k]));
    while (next_length != index.key_lengths.end() && *next_length < k) ++next_length;
    if (next_length == index.key_lengths.end()) break;
    if (*next_length != k) continue;
    const InstanceKeyCount* entry = find_key(index, scope, key.substr(length - k), fingerprint_hash(running));
    if (entry == nullptr || entry->count == 0) continue;
    hit_total = hit_total > kMax - entry->count ? kMax : hit_total + entry->count;
    if (!have_hit || entry->first < smallest_hit) smallest_hit = entry->first;
    have_hit = true;
  }

  // Stored keys that end with the query: read from the end, they start with
  // it, so they lie between the query and the query with its last byte read
  // (its first byte) increased, after dropping the 0xFF bytes there. None
  // is shorter than the query, which may be a whole occurrence path.
  std::size_t u = 0;
  std::size_t v = 0;
  if (!index.key_lengths.empty() && length <= index.key_lengths.back()) {
    u = lower_bound_of(index, list, key);
    v = list.size();
    std::string_view rest = key;
    while (!rest.empty() && static_cast<unsigned char>(rest.front()) == 255) rest.remove_prefix(1);
    if (!rest.empty()) {
      std::string upper(rest);
      upper.front() = static_cast<char>(static_cast<unsigned char>(upper.front()) + 1);
      v = lower_bound_of(index, list, upper);
    }
  }

  std::uint64_t total = 0;
  std::uint64_t candidate = 0;
  if (u < v) {
    total = static_cast<std::uint64_t>(v - u);
    total = total > kMax - hit_total ? kMax : total + hit_total;
    candidate = list[u];
    if (have_hit && smallest_hit < candidate) candidate = smallest_hit;
  } else if (have_hit) {
    total = hit_total;
    candidate = smallest_hit;
  } else {
    return InstanceLookup::not_found();
  }
  if (total >= 2) return InstanceLookup::ambiguous(total);
  return InstanceLookup::found(candidate);
}

InstanceLookup find_project_instance(const SymbolInstanceIndex& index, std::string_view project,
                                     std::string_view path) {
  return find_project_instance(index, find_instance_scope(index, project), instance_key_of(path));
}

InstanceLookup find_path_instance(const SymbolInstanceIndex& index, std::string_view path) {
  return find_path_instance(index, instance_key_of(path));
}

InstanceLookup match_instance_suffix(const SymbolInstanceIndex& index, std::string_view project,
                                     std::string_view key) {
  return match_instance_suffix(index, find_instance_scope(index, project), key);
}

}  // namespace sarvel
