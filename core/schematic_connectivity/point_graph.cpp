#include "core/schematic_connectivity/point_graph.h"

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

}  // namespace

std::size_t SchematicPointHash::operator()(const SchematicPoint& p) const noexcept {
  const std::uint64_t hx = mix(static_cast<std::uint64_t>(p.x));
  return static_cast<std::size_t>(mix(hx ^ (static_cast<std::uint64_t>(p.y) + 0x9e3779b97f4a7c15ULL)));
}

std::expected<std::uint64_t, CoreError> intern_graph_point(PointGraph& graph, std::int64_t x, std::int64_t y,
                                                           std::uint64_t limit, std::string_view source_path,
                                                           std::string_view limit_message) {
  const SchematicPoint point{x, y};
  if (auto found = graph.index.find(point); found != graph.index.end()) return found->second;
  const std::uint64_t number = graph.points.size();
  if (number >= limit) {
    return std::unexpected(make_core_error(CoreErrorKind::ResourceLimit, source_path, limit_message));
  }
  graph.index.emplace(point, number);
  graph.points.push_back(point);
  graph.parents.push_back(number);
  graph.ranks.push_back(0);
  return number;
}

std::optional<std::uint64_t> find_graph_point(const PointGraph& graph, std::int64_t x, std::int64_t y) {
  auto found = graph.index.find(SchematicPoint{x, y});
  if (found == graph.index.end()) return std::nullopt;
  return found->second;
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
