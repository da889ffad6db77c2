// Point interning, the point limit, and the full path compression of the
// wire and bus graphs.
#include <gtest/gtest.h>

#include <vector>

#include "core/schematic_bus_connectivity/bus_graph.h"
#include "core/schematic_connectivity/wire_union/wire_graph.h"

namespace sarvel {
namespace {

using Numbers = std::vector<std::uint64_t>;

TEST(PointGraph, PresentPointIgnoresTheLimitAndNewPointFailsAtIt) {
  WireGraph graph;
  ASSERT_EQ(intern_wire_point(graph, 5, -7, 2, "a.vodur_sch"), 0u);
  // Swapped coordinates make a different point, so the key must keep x and y in order.
  ASSERT_EQ(intern_wire_point(graph, -7, 5, 2, "a.vodur_sch"), 1u);
  EXPECT_EQ(intern_wire_point(graph, 5, -7, 2, "a.vodur_sch"), 0u);
  // Two points already fill the limit of 2, so a third, new one is refused.
  auto refused = intern_wire_point(graph, 0, 0, 2, "a.vodur_sch");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "schematic wire graph point count exceeds its limit");
  EXPECT_EQ(refused.error().kind, CoreErrorKind::ResourceLimit);
  EXPECT_EQ(refused.error().source_path, "a.vodur_sch");
  // A refusal must leave all four containers at the same length. An index entry without a matching
  // parent would send a later root lookup out of range.
  EXPECT_EQ(graph.points.size(), 2u);
  EXPECT_EQ(graph.parents.size(), 2u);
  EXPECT_EQ(graph.ranks.size(), 2u);
  EXPECT_FALSE(find_wire_root(graph, 0, 0));
  EXPECT_EQ(graph.index.size(), 2u);

  BusGraph bus;
  auto bus_refused = intern_bus_point(bus, 0, 0, 0, "b.vodur_sch");
  ASSERT_FALSE(bus_refused);
  EXPECT_EQ(bus_refused.error().message, "schematic bus graph point count exceeds its limit");
}

TEST(PointGraph, NumbersSurviveTheIndexGrowing) {
  WireGraph graph;
  std::vector<SchematicPoint> points;
  // Adds 6000 distinct points: a grid from (0, 0) to (49, 59), interleaved with points at the
  // extremes of the 64-bit range.
  for (std::int64_t i = 0; i < 3000; ++i) {
    points.push_back({i % 50, i / 50});
    points.push_back({INT64_MIN + i, INT64_MAX - i});
  }
  for (std::uint64_t n = 0; n < points.size(); ++n) {
    ASSERT_EQ(intern_wire_point(graph, points[n].x, points[n].y, 250000, ""), n);
  }
  // With a limit of 0 only points already present can succeed, and without unions each one is its
  // own root.
  for (std::uint64_t n = 0; n < points.size(); ++n) {
    EXPECT_EQ(intern_wire_point(graph, points[n].x, points[n].y, 0, ""), n);
    EXPECT_EQ(find_wire_root(graph, points[n].x, points[n].y), n);
  }
  // The grid's x ends at 49, and the second probe swaps the coordinates of a stored extreme point.
  EXPECT_FALSE(find_wire_root(graph, 50, 0));
  EXPECT_FALSE(find_wire_root(graph, INT64_MAX, INT64_MIN));
  EXPECT_EQ(graph.index.size(), points.size());
}

TEST(PointGraph, UnionRanksFollowTheFirstArgumentOnTies) {
  WireGraph graph;
  for (std::int64_t i = 0; i < 4; ++i) ASSERT_TRUE(intern_wire_point(graph, i, 0, 10, ""));
  union_wire_roots(graph, 0, 1);
  EXPECT_EQ(graph.parents, (Numbers{0, 0, 2, 3}));
  EXPECT_EQ(graph.ranks[0], 1);
  union_wire_roots(graph, 2, 0);  // rank 0 under rank 1, whichever comes first
  EXPECT_EQ(graph.parents, (Numbers{0, 0, 0, 3}));
  EXPECT_EQ(graph.ranks[0], 1);
  union_wire_roots(graph, 1, 2);  // one set already: nothing changes
  EXPECT_EQ(graph.parents, (Numbers{0, 0, 0, 3}));
  EXPECT_EQ(graph.ranks, (std::vector<std::uint8_t>{1, 0, 0, 0}));

  // Points 3 and 0 are both roots here, so this is a tie at the largest 8-bit rank. The first
  // argument still wins, and the rank stays at 255 instead of wrapping to 0.
  graph.ranks[3] = 255;
  graph.ranks[0] = 255;
  union_wire_roots(graph, 3, 0);
  EXPECT_EQ(graph.parents[0], 3u);
  EXPECT_EQ(graph.ranks[3], 255);
}

TEST(PointGraph, FindCompressesTheWholePath) {
  WireGraph graph;
  for (std::int64_t i = 0; i < 5; ++i) ASSERT_TRUE(intern_wire_point(graph, i, i, 10, ""));
  // The chain 4, 3, 2, 1, 0 is set by hand because union by rank cannot build one this deep from
  // five points.
  graph.parents = {0, 0, 1, 2, 3};
  EXPECT_EQ(find_wire_root(graph, 4, 4), 0u);
  // Path halving would leave {0, 0, 0, 2, 2}; full compression points every visited entry straight
  // at the root.
  EXPECT_EQ(graph.parents, (Numbers{0, 0, 0, 0, 0}));
}

TEST(PointGraph, UnionOfPointsNeedsBothPoints) {
  WireGraph graph;
  ASSERT_TRUE(intern_wire_point(graph, 1, 1, 10, ""));
  ASSERT_TRUE(intern_wire_point(graph, 2, 2, 10, ""));
  // The absent point is neither joined nor interned.
  union_wire_points(graph, {1, 1}, {3, 3});
  EXPECT_EQ(graph.parents, (Numbers{0, 1}));
  EXPECT_EQ(graph.points.size(), 2u);
  // Both ranks are 0, so the first argument, point number 1, becomes the root.
  union_wire_points(graph, {2, 2}, {1, 1});
  EXPECT_EQ(find_wire_root(graph, 1, 1), 1u);
}

}  // namespace
}  // namespace sarvel
