/*
 * Gives each distinct point a dense number and keeps a union-find forest over those numbers. A
 * request first tries the number last found or added, then the hash index, and interning appends a
 * point only when both miss. A point's number is its place in the point, parent and rank lists
 * alike and is what its index slot holds, so all four grow together. Root lookups and unions then
 * work on numbers alone.
 */
#include "core/schematic_connectivity/point_graph.h"

#include "contracts/keyed_hash.h"
#include "core/schematic_design/union_find.h"

namespace sarvel {
namespace {

// Coordinates come from the sources: the process key keeps them from being
// chosen to collide.
std::uint64_t point_hash(SchematicPoint p) {
  return keyed_hash_words(static_cast<std::uint64_t>(p.x), static_cast<std::uint64_t>(p.y));
}

}  // namespace

std::size_t SchematicPointHash::operator()(const SchematicPoint& p) const noexcept {
  return static_cast<std::size_t>(point_hash(p));
}

std::uint64_t PointIndex::hash(SchematicPoint point) { return point_hash(point); }

std::optional<std::uint64_t> PointIndex::find(const std::vector<SchematicPoint>& points, SchematicPoint point,
                                              std::uint64_t hash) const {
  // Before the first insert there are no slots, and the mask below would wrap to all ones.
  if (slots_.empty()) return std::nullopt;
  const std::uint64_t mask = slots_.size() - 1;
  const std::uint64_t tag = hash >> 32;
  // Starts where insert starts, at the low bits of the hash's upper half, and wraps at the end. No
  // slot is ever cleared, so an empty one proves the point absent.
  for (std::uint64_t at = tag & mask;; at = (at + 1) & mask) {
    const std::uint64_t slot = slots_[at];
    if (slot == 0) return std::nullopt;
    const std::uint64_t number = (slot & 0xFFFFFFFFu) - 1;
    // Different points may share a tag, so the coordinates decide; a tag mismatch spares reading
    // `points`.
    if (slot >> 32 == tag && points[number] == point) return number;
  }
}

void PointIndex::insert(std::uint64_t number, std::uint64_t hash) {
  // At most half full, so every probe run ends at an empty slot. A slot's
  // upper half is its point's hash bits, so growing hashes nothing again.
  if ((count_ + 1) * 2 > slots_.size()) {
    std::vector<std::uint64_t> old = std::move(slots_);
    // Sizes run 16, 32, 64 and so on, since the mask needs a power of two. With 16 slots the ninth
    // insert grows the table, as 9 * 2 > 16.
    slots_.assign(old.empty() ? 16 : old.size() * 2, 0);
    const std::uint64_t mask = slots_.size() - 1;
    for (std::uint64_t slot : old) {
      if (slot == 0) continue;
      std::uint64_t at = (slot >> 32) & mask;
      while (slots_[at] != 0) at = (at + 1) & mask;
      slots_[at] = slot;
    }
  }
  const std::uint64_t mask = slots_.size() - 1;
  std::uint64_t at = (hash >> 32) & mask;
  while (slots_[at] != 0) at = (at + 1) & mask;
  // Number 0 is stored as 1, so a used slot is never 0, even when its hash bits are.
  slots_[at] = (hash >> 32) << 32 | (number + 1);
  ++count_;
}

namespace {

std::optional<std::uint64_t> find_last_point(const PointGraph& graph, SchematicPoint point) {
  const std::uint64_t last = graph.last_number;
  // The initial all-ones value fails the bounds check, so a fresh graph reads no point.
  if (last < graph.points.size() && graph.points[last] == point) return last;
  return std::nullopt;
}

}  // namespace

std::expected<std::uint64_t, CoreError> intern_graph_point(PointGraph& graph, std::int64_t x, std::int64_t y,
                                                           std::uint64_t limit, std::string_view source_path,
                                                           std::string_view limit_message) {
  const SchematicPoint point{x, y};
  if (auto last = find_last_point(graph, point)) return *last;
  const std::uint64_t hash = PointIndex::hash(point);
  if (auto found = graph.index.find(graph.points, point, hash)) return graph.last_number = *found;
  const std::uint64_t number = graph.points.size();
  // Checked before anything is appended, so that a refused point leaves the lists and the index in
  // step.
  if (number >= limit || number >= PointIndex::kMaxPoints) {
    return std::unexpected(make_core_error(CoreErrorKind::ResourceLimit, source_path, limit_message));
  }
  graph.points.push_back(point);
  graph.index.insert(number, hash);
  // A new point starts as the root of its own one-point set.
  graph.parents.push_back(number);
  graph.ranks.push_back(0);
  return graph.last_number = number;
}

std::optional<std::uint64_t> find_graph_point(const PointGraph& graph, std::int64_t x, std::int64_t y) {
  const SchematicPoint point{x, y};
  if (auto last = find_last_point(graph, point)) return *last;
  auto found = graph.index.find(graph.points, point, PointIndex::hash(point));
  if (found) graph.last_number = *found;
  return found;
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
