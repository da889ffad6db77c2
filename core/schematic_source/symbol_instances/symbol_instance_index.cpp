// Building and querying the per-symbol instance path index.
#include "core/schematic_source/symbol_instances/symbol_instance_index.h"

#include <algorithm>
#include <limits>

namespace sarvel {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return a > kMax - b ? kMax : a + b; }

void count_key(InstancePathCounts& counts, std::string_view key, std::uint64_t position) {
  auto [it, inserted] = counts.try_emplace(key, InstanceKeyCount{position, 1});
  if (!inserted) it->second.count = saturating_add(it->second.count, 1);
}

std::string reversed(std::string_view text) { return std::string(text.rbegin(), text.rend()); }

InstanceLookup lookup_counts(const InstancePathCounts& counts, std::string_view path) {
  // Reversed into room kept on the thread: lookups come once per occurrence.
  thread_local std::string key;
  const std::string_view trimmed = trim_trailing_slashes(path);
  key.assign(trimmed.rbegin(), trimmed.rend());
  auto it = counts.find(key);
  if (it == counts.end()) return InstanceLookup::not_found();
  if (it->second.count == 1) return InstanceLookup::found(it->second.first);
  return InstanceLookup::ambiguous(it->second.count);
}

// First list index whose reversed key is not less than `text`.
std::size_t lower_bound_of(const SymbolInstanceIndex& index, const std::vector<std::uint64_t>& list,
                           std::string_view text) {
  auto it = std::lower_bound(list.begin(), list.end(), text, [&](std::uint64_t position, std::string_view t) {
    return index.reversed_key(position) < t;
  });
  return static_cast<std::size_t>(it - list.begin());
}

}  // namespace

TextFingerprint text_fingerprint(std::string_view bytes) {
  TextFingerprint f;
  for (char c : bytes) f.push(static_cast<unsigned char>(c));
  return f;
}

std::string_view trim_trailing_slashes(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return path;
}

std::string_view SymbolInstanceIndex::reversed_key(std::uint64_t position) const {
  if (!reversed_text || position >= spans.size()) return {};
  const TextSpan span = spans[position];
  return std::string_view(*reversed_text).substr(span.start, span.end - span.start);
}

std::expected<SymbolInstanceIndex, CoreError> build_symbol_instance_index(std::span<const SymbolInstanceKey> instances,
                                                                          std::string_view source_path,
                                                                          std::uint64_t& running_total,
                                                                          std::uint64_t max_index_bytes) {
  // The budget is charged first, instance by instance: nothing is kept on
  // failure, so checking it ahead of the maps gives the same outcome.
  std::uint64_t text_bytes = 0;
  for (const SymbolInstanceKey& instance : instances) {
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
    text_bytes += key_bytes;
  }

  SymbolInstanceIndex index;
  auto text = std::make_shared<std::string>();
  text->reserve(static_cast<std::size_t>(text_bytes));
  index.spans.reserve(instances.size());
  for (const SymbolInstanceKey& instance : instances) {
    const std::string_view key = trim_trailing_slashes(instance.path);
    const std::uint64_t start = text->size();
    text->append(key.rbegin(), key.rend());
    index.spans.push_back({start, text->size()});
  }
  index.reversed_text = std::move(text);

  // Most symbols name one project: its maps are then copies of the
  // symbol-wide ones, built once.
  const bool one_project =
      !instances.empty() && std::all_of(instances.begin(), instances.end(), [&](const SymbolInstanceKey& instance) {
        return instance.project == instances.front().project;
      });
  index.path_counts.reserve(instances.size());
  index.sorted_positions.reserve(instances.size());
  for (std::uint64_t position = 0; position < instances.size(); ++position) {
    const SymbolInstanceKey& instance = instances[position];
    const std::string_view key = index.reversed_key(position);
    count_key(index.path_counts, key, position);
    if (!key.empty()) index.sorted_positions.push_back(position);
    if (one_project) continue;
    auto project_counts = index.project_path_counts.find(instance.project);
    if (project_counts == index.project_path_counts.end()) {
      project_counts = index.project_path_counts.emplace(std::string(instance.project), InstancePathCounts{}).first;
    }
    count_key(project_counts->second, key, position);
    auto project_sorted = index.project_sorted_positions.find(instance.project);
    if (project_sorted == index.project_sorted_positions.end()) {
      project_sorted =
          index.project_sorted_positions.emplace(std::string(instance.project), std::vector<std::uint64_t>{}).first;
    }
    if (!key.empty()) project_sorted->second.push_back(position);
    if (index.project_first.find(instance.project) == index.project_first.end()) {
      index.project_first.emplace(std::string(instance.project), position);
    }
  }

  for (const TextSpan& span : index.spans) {
    if (span.end != span.start) index.key_lengths.push_back(span.end - span.start);
  }
  std::sort(index.key_lengths.begin(), index.key_lengths.end());
  index.key_lengths.erase(std::unique(index.key_lengths.begin(), index.key_lengths.end()), index.key_lengths.end());

  auto order = [&index](std::uint64_t a, std::uint64_t b) { return compare_text_spans(index, a, b); };
  std::sort(index.sorted_positions.begin(), index.sorted_positions.end(), order);
  for (auto& [project, list] : index.project_sorted_positions) std::sort(list.begin(), list.end(), order);

  const std::string_view all_text = *index.reversed_text;
  index.fingerprints = index_text_fingerprints(index.path_counts, all_text, index.spans);
  for (const auto& [project, counts] : index.project_path_counts) {
    index.project_fingerprints.emplace(project, index_text_fingerprints(counts, all_text, index.spans));
  }
  if (one_project) {
    const std::string project(instances.front().project);
    index.project_path_counts.emplace(project, index.path_counts);
    index.project_sorted_positions.emplace(project, index.sorted_positions);
    index.project_first.emplace(project, 0);
    // No project fingerprints: the suffix match then takes the symbol-wide
    // ones, which are the same.
  }
  return index;
}

bool compare_text_spans(const SymbolInstanceIndex& index, std::uint64_t a, std::uint64_t b) {
  // string_view compares bytes as unsigned char, shorter prefix first.
  const int order = index.reversed_key(a).compare(index.reversed_key(b));
  if (order != 0) return order < 0;
  return a < b;
}

InstanceFingerprints index_text_fingerprints(const InstancePathCounts& counts, std::string_view reversed_text,
                                             std::span<const TextSpan> spans) {
  InstanceFingerprints fingerprints;
  for (const auto& [key, entry] : counts) {
    if (entry.first >= spans.size()) continue;
    const TextSpan span = spans[entry.first];
    if (span.start == span.end) continue;
    const std::string_view bytes = reversed_text.substr(span.start, span.end - span.start);
    fingerprints[text_fingerprint(bytes)].push_back(entry);
  }
  return fingerprints;
}

InstanceLookup find_project_instance(const SymbolInstanceIndex& index, std::string_view project,
                                     std::string_view path) {
  auto it = index.project_path_counts.find(project);
  if (it == index.project_path_counts.end()) return InstanceLookup::not_found();
  return lookup_counts(it->second, path);
}

InstanceLookup find_path_instance(const SymbolInstanceIndex& index, std::string_view path) {
  return lookup_counts(index.path_counts, path);
}

InstanceLookup match_instance_suffix(const SymbolInstanceIndex& index, std::string_view project,
                                     std::string_view key) {
  const std::vector<std::uint64_t>* list = &index.sorted_positions;
  const InstanceFingerprints* fingerprints = &index.fingerprints;
  auto project_list = index.project_sorted_positions.find(project);
  auto project_fingerprints = index.project_fingerprints.find(project);
  if (project_list != index.project_sorted_positions.end() &&
      project_fingerprints != index.project_fingerprints.end()) {
    list = &project_list->second;
    fingerprints = &project_fingerprints->second;
  }

  const std::string r = reversed(key);
  const std::size_t length = r.size();

  // Stored keys that are a proper suffix of the query: reversed, they are
  // proper prefixes of r.
  std::uint64_t hit_total = 0;
  bool have_hit = false;
  std::uint64_t smallest_hit = 0;
  if (!fingerprints->empty()) {
    TextFingerprint running;
    auto next_length = index.key_lengths.begin();
    for (std::size_t k = 1; k < length; ++k) {
      running.push(static_cast<unsigned char>(r[k - 1]));
      while (next_length != index.key_lengths.end() && *next_length < k) ++next_length;
      if (next_length == index.key_lengths.end()) break;
      if (*next_length != k) continue;
      auto entries = fingerprints->find(running);
      if (entries == fingerprints->end()) continue;
      const std::string_view prefix = std::string_view(r).substr(0, k);
      for (const InstanceKeyCount& entry : entries->second) {
        if (index.reversed_key(entry.first) != prefix) continue;
        hit_total = saturating_add(hit_total, entry.count);
        if (!have_hit || entry.first < smallest_hit) smallest_hit = entry.first;
        have_hit = true;
        break;
      }
    }
  }

  // Stored keys that end with the query: reversed, they start with r.
  const std::size_t u = lower_bound_of(index, *list, r);
  std::size_t v = list->size();
  std::string upper = r;
  while (!upper.empty() && static_cast<unsigned char>(upper.back()) == 255) upper.pop_back();
  if (!upper.empty()) {
    upper.back() = static_cast<char>(static_cast<unsigned char>(upper.back()) + 1);
    v = lower_bound_of(index, *list, upper);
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
