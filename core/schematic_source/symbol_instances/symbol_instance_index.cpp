// Building and querying the per-symbol instance path index.
#include "core/schematic_source/symbol_instances/symbol_instance_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>  // pair

#include "contracts/keyed_hash.h"
#include "core/schematic_source/symbols/symbol_instance.h"

namespace sarvel {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return a > kMax - b ? kMax : a + b; }

void count_into(InstanceKeyCount& entry, std::uint64_t position) {
  if (entry.count == 0) entry.first = position;
  entry.count = saturating_add(entry.count, 1);
}

InstanceLookup lookup_of(const InstanceKeyCount* entry) {
  if (entry == nullptr || entry->count == 0) return InstanceLookup::not_found();
  if (entry->count == 1) return InstanceLookup::found(entry->first);
  return InstanceLookup::ambiguous(entry->count);
}

InstanceLookup lookup_key(const SymbolInstanceIndex& index, const InstanceKeyCount& empty_key,
                          const InstanceKeyTable& table, InstanceKey key) {
  if (key.text.empty()) return lookup_of(&empty_key);
  return lookup_of(table.find(index.keys, key.text, key.hash));
}

InstanceKey key_of(std::string_view path) {
  const std::string_view key = trim_trailing_slashes(path);
  return {key, key.empty() ? 0 : key_hash_from_end(key)};
}

constexpr std::uint64_t kFingerprintPrime = TextFingerprint::kPrime;

std::uint64_t power_mod(std::uint64_t base, std::uint64_t exponent) {
  std::uint64_t result = 1;
  for (base %= kFingerprintPrime; exponent != 0; exponent >>= 1) {
    if (exponent & 1) result = result * base % kFingerprintPrime;
    base = base * base % kFingerprintPrime;
  }
  return result;
}

// First list index whose key, read from the end, is not before `text` read
// from the end.
std::size_t lower_bound_of(const SymbolInstanceIndex& index, const std::vector<std::uint64_t>& list,
                           std::string_view text) {
  auto it = std::lower_bound(list.begin(), list.end(), text, [&](std::uint64_t position, std::string_view t) {
    return compare_from_end(index.keys[position], t) < 0;
  });
  return static_cast<std::size_t>(it - list.begin());
}

std::uint64_t load_u64(const char* bytes) {
  std::uint64_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  return value;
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

void InstanceKeyTable::build(std::span<const std::string_view> keys, std::span<const std::uint64_t> positions) {
  slots_.clear();
  size_ = 0;
  if (positions.empty()) return;
  // At most half full: probes stay short.
  slots_.assign(std::bit_ceil(2 * positions.size()), InstanceKeyCount{});
  const std::size_t mask = slots_.size() - 1;
  for (std::uint64_t position : positions) {
    const std::string_view key = keys[position];
    std::size_t slot = slot_of(key_hash_from_end(key), mask);
    while (slots_[slot].count != 0 && keys[slots_[slot].first] != key) slot = (slot + 1) & mask;
    if (slots_[slot].count == 0) ++size_;
    count_into(slots_[slot], position);
  }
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

template <class Records>
std::expected<void, CoreError> charge_symbol_instance_index(const Records& instances, std::string_view source_path,
                                                            std::uint64_t& running_total,
                                                            std::uint64_t max_index_bytes) {
  for (const auto& instance : instances) {
    const std::uint64_t key_bytes = trim_trailing_slashes(instance.path).size();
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
  for (const SymbolInstanceKey& instance : instances) bytes += instance.project.size() + instance.path.size();
  auto arena = std::make_shared<TextArena>(bytes);
  std::vector<SymbolInstanceKey> copies;
  copies.reserve(instances.size());
  for (const SymbolInstanceKey& instance : instances) {
    copies.push_back({arena->add(instance.project), arena->add(instance.path)});
  }
  return index_symbol_instances(copies, std::move(arena));
}

template <class Records>
SymbolInstanceIndex index_symbol_instances(const Records& instances, std::shared_ptr<const TextArena> owner) {
  SymbolInstanceIndex index;
  index.text = std::move(owner);
  index.keys.reserve(instances.size());
  for (const auto& instance : instances) index.keys.push_back(trim_trailing_slashes(instance.path));

  // Most symbols name one project: the symbol-wide scope is then the
  // project's, and only its sorted list is kept a second time.
  const auto same_project = [&](const auto& instance) { return instance.project == instances.front().project; };
  const bool one_project =
      !instances.empty() && std::all_of(instances.begin(), instances.end(), same_project);
  std::map<std::string_view, std::vector<std::uint64_t>> project_positions;  // every position, by project
  for (std::uint64_t position = 0; position < instances.size(); ++position) {
    const std::string_view key = index.keys[position];
    if (key.empty()) {
      count_into(index.empty_key, position);
    } else {
      index.sorted_positions.push_back(position);
    }
    if (one_project) continue;
    const std::string_view project = instances[position].project;
    project_positions[project].push_back(position);
    if (index.project_first.find(project) == index.project_first.end()) {
      index.project_first.emplace(std::string(project), position);
    }
  }
  index.fingerprints.build(index.keys, index.sorted_positions);

  for (std::uint64_t position : index.sorted_positions) index.key_lengths.push_back(index.keys[position].size());
  std::sort(index.key_lengths.begin(), index.key_lengths.end());
  index.key_lengths.erase(std::unique(index.key_lengths.begin(), index.key_lengths.end()), index.key_lengths.end());

  auto order = [&index](std::uint64_t a, std::uint64_t b) {
    const int order = compare_from_end(index.keys[a], index.keys[b]);
    return order != 0 ? order < 0 : a < b;
  };
  std::sort(index.sorted_positions.begin(), index.sorted_positions.end(), order);

  for (auto& [project, positions] : project_positions) {
    ProjectInstanceKeys& scope = index.project_keys[std::string(project)];
    std::vector<std::uint64_t> sorted;
    for (std::uint64_t position : positions) {
      if (index.keys[position].empty()) {
        count_into(scope.empty_key, position);
      } else {
        sorted.push_back(position);
      }
    }
    scope.table.build(index.keys, sorted);
    std::sort(sorted.begin(), sorted.end(), order);
    index.project_sorted_positions.emplace(std::string(project), std::move(sorted));
  }
  if (one_project) {
    // The project's list would repeat the symbol-wide one, which every
    // lookup of the project takes: it is left empty.
    const std::string project(instances.front().project);
    index.project_sorted_positions.emplace(project, std::vector<std::uint64_t>{});
    index.project_first.emplace(project, 0);
  }
  return index;
}

template std::expected<void, CoreError> charge_symbol_instance_index(const std::span<const SymbolInstanceKey>&,
                                                                     std::string_view, std::uint64_t&, std::uint64_t);
template std::expected<void, CoreError> charge_symbol_instance_index(const std::vector<SymbolInstance>&,
                                                                     std::string_view, std::uint64_t&, std::uint64_t);
template SymbolInstanceIndex index_symbol_instances(const std::vector<SymbolInstanceKey>&,
                                                    std::shared_ptr<const TextArena>);
template SymbolInstanceIndex index_symbol_instances(const std::vector<SymbolInstance>&,
                                                    std::shared_ptr<const TextArena>);

InstanceLookup find_project_instance(const SymbolInstanceIndex& index, std::string_view project,
                                     std::string_view path) {
  return find_project_instance(index, project, key_of(path));
}

InstanceLookup find_path_instance(const SymbolInstanceIndex& index, std::string_view path) {
  return find_path_instance(index, key_of(path));
}

InstanceLookup find_project_instance(const SymbolInstanceIndex& index, std::string_view project, InstanceKey path) {
  if (index.project_keys.empty()) {
    // One project or none: the symbol-wide scope, when it is that project.
    if (index.project_first.find(project) == index.project_first.end()) return InstanceLookup::not_found();
    return lookup_key(index, index.empty_key, index.fingerprints, path);
  }
  auto it = index.project_keys.find(project);
  if (it == index.project_keys.end()) return InstanceLookup::not_found();
  return lookup_key(index, it->second.empty_key, it->second.table, path);
}

InstanceLookup find_path_instance(const SymbolInstanceIndex& index, InstanceKey path) {
  return lookup_key(index, index.empty_key, index.fingerprints, path);
}

InstanceLookup match_instance_suffix(const SymbolInstanceIndex& index, std::string_view project,
                                     std::string_view key) {
  const std::vector<std::uint64_t>* list = &index.sorted_positions;
  const InstanceKeyTable* table = &index.fingerprints;
  auto project_list = index.project_sorted_positions.find(project);
  auto project_keys = index.project_keys.find(project);
  if (project_list != index.project_sorted_positions.end() && project_keys != index.project_keys.end()) {
    list = &project_list->second;
    table = &project_keys->second.table;
  }
  const std::size_t length = key.size();

  // Stored keys that are a proper suffix of the query.
  std::uint64_t hit_total = 0;
  bool have_hit = false;
  std::uint64_t smallest_hit = 0;
  if (!table->empty()) {
    TextFingerprint running;
    auto next_length = index.key_lengths.begin();
    for (std::size_t k = 1; k < length; ++k) {
      running.push(static_cast<unsigned char>(key[length - k]));
      while (next_length != index.key_lengths.end() && *next_length < k) ++next_length;
      if (next_length == index.key_lengths.end()) break;
      if (*next_length != k) continue;
      const InstanceKeyCount* entry = table->find(index.keys, key.substr(length - k), fingerprint_hash(running));
      if (entry == nullptr) continue;
      hit_total = saturating_add(hit_total, entry->count);
      if (!have_hit || entry->first < smallest_hit) smallest_hit = entry->first;
      have_hit = true;
    }
  }

  // Stored keys that end with the query: read from the end, they start with
  // it, so they lie between the query and the query with its last byte read
  // (its first byte) increased, after dropping the 0xFF bytes there. None
  // is shorter than the query, which may be a whole occurrence path.
  std::size_t u = 0;
  std::size_t v = 0;
  if (!index.key_lengths.empty() && length <= index.key_lengths.back()) {
    u = lower_bound_of(index, *list, key);
    v = list->size();
    std::string_view rest = key;
    while (!rest.empty() && static_cast<unsigned char>(rest.front()) == 255) rest.remove_prefix(1);
    if (!rest.empty()) {
      std::string upper(rest);
      upper.front() = static_cast<char>(static_cast<unsigned char>(upper.front()) + 1);
      v = lower_bound_of(index, *list, upper);
    }
  }

  std::uint64_t total = 0;
  std::uint64_t candidate = 0;
  if (u < v) {
    total = saturating_add(static_cast<std::uint64_t>(v - u), hit_total);
    candidate = (*list)[u];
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

}  // namespace sarvel
