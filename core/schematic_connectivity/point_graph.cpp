#include "core/schematic_connectivity/point_graph.h"

#include <random>

#include "core/schematic_design/union_find.h"

namespace sarvel {
namespace {

std::uint64_t mix(std::uint64_t v) {
  v ^= v >> 30;
  v *= 0xbf58476d1ce4e5b9ULL;
  v ^= v >> 27;
  v *= 0x94d049bb133111ebULL;
  v ^= v >> 31;
  return v;
}

// Drawn once per process, so that no input can be written to collide: the
// table's order is never observed, and only its speed depends on the seed.
std::uint64_t hash_seed() {
  static const std::uint64_t seed = [] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }();
  return seed;
}

std::uint64_t point_hash(SchematicPoint p) {
  return mix(mix(static_cast<std::uint64_t>(p.x) ^ hash_seed()) + static_cast<std::uint64_t>(p.y));
}

}  // namespace

std::size_t SchematicPointHash::operator()(const SchematicPoint& p) const noexcept {
  return static_cast<std::size_t>(point_hash(p));
}

std::optional<std::uint64_t> PointIndex::find(const std::vector<SchematicPoint>& points,
                                              SchematicPoint point) const {
  if (slots_.empty()) return std::nullopt;
  const std::uint64_t mask = slots_.size() - 1;
  for (std::uint64_t at = point_hash(point) & mask;; at = (at + 1) & mask) {
    const std::uint64_t slot = slots_[at];
    if (slot == 0) return std::nullopt;
    if (points[slot - 1] == point) return slot - 1;
  }
}

void PointIndex::insert(const std::vector<SchematicPoint>& points, std::uint64_t number) {
  // At most half full, so every probe run ends at an empty slot.
  if ((count_ + 1) * 2 > slots_.size()) {
    std::vector<std::uint64_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, 0);
    for (std::uint64_t slot : old) {
      if (slot != 0) {
        const std::uint64_t mask = slots_.size() - 1;
        std::uint64_t at = point_hash(points[slot - 1]) & mask;
        while (slots_[at] != 0) at = (at + 1) & mask;
        slots_[at] = slot;
      }
    }
  }
  const std::uint64_t mask = slots_.size() - 1;
  std::uint64_t at = point_hash(points[number]) & mask;
  while (slots_[at] != 0) at = (at + 1) & mask;
  slots_[at] = number + 1;
  ++count_;
}

std::expected<std::uint64_t, CoreError> intern_graph_point(PointGraph& graph, std::int64_t x, std::int64_t y,
                                                           std::uint64_t limit, std::string_view source_path,
                                                           std::string_view limit_message) {
  const SchematicPoint point{x, y};
  if (auto found = graph.index.find(graph.points, point)) return *found;
  const std::uint64_t number = graph.points.size();
  if (number >= limit) {
    return std::unexpected(make_core_error(CoreErrorKind::ResourceLimit, source_path, limit_message));
  }
  graph.points.push_back(point);
  graph.index.insert(graph.points, number);
  graph.parents.push_back(number);
  graph.ranks.push_back(0);
  return number;
}

std::optional<std::uint64_t> find_graph_point(const PointGraph& graph, std::int64_t x, std::int64_t y) {
  return graph.index.find(graph.points, SchematicPoint{x, y});
}

std::uint64_t find_graph_root(PointGraph& graph, std::uint64_t n) {
  return find_forest_root<PathRule::FullCompression>(graph.parents, n);
}

std::optional<std::uint64_t> find_graph_point_root(PointGraph& graph, std::int64_t x, std::int64_t y) {
  const auto number = find_graph_point(graph, x, y);
  if (!number) return std::nullopt;
  return find_graph_root(graph, *number);
}

void union_graph_roots(PointGraph& graph, std::uint64_t a, std::uint64_t b) {
  union_forest_roots<PathRule::FullCompression>(graph.parents, graph.ranks, a, b);
}

}  // namespace sarvel
