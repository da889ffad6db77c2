// The segment index: its tree shape and budgets, the exact on-segment test,
// and the three queries checked against a brute-force scan.
#include "core/schematic_segment_index/segment_index.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace sarvel {
namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Overwrites each index with the segment's position, so the case tables can leave it at 0. The
// index must be distinct because it breaks ties between equal split keys.
std::vector<Segment> numbered(std::vector<Segment> segments) {
  for (std::uint64_t i = 0; i < segments.size(); ++i) segments[i].index = i;
  return segments;
}

// Vertical unit segments at x = 0, 10, 20, ...: keys on x grow with the index.
std::vector<Segment> columns(std::uint64_t count) {
  // From two columns on, the box is at least 10 wide and 1 high, so x is the split axis and the
  // segments divide in index order.
  std::vector<Segment> out;
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto x = static_cast<std::int64_t>(i) * 10;
    out.push_back({x, 0, x, 1, i});
  }
  return out;
}

// In a leaf, first and second are a half-open range into index.segments. Sorting frees the callers
// from the order of segments inside the leaf.
std::vector<std::uint64_t> indexes_in(const SegmentIndex& index, const SegmentIndexNode& leaf) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t i = leaf.first; i < leaf.second; ++i) out.push_back(index.segments[i].index);
  std::sort(out.begin(), out.end());
  return out;
}

// Members are built in declaration order, so bundle and source must stay ahead of context, whose
// initializer passes both to make_connectivity_context.
struct Fixture {
  SchematicBundle bundle;
  SchematicSource source;
  ConnectivityContext context;
  Fixture() : context(make_connectivity_context(bundle, source, 1, DesignLimits{})) {
    source.path = "sub/a.vodur_sch";
    // Makes the budget too large to matter. Tests that need a refusal lower it themselves.
    context.limits.max_wire_query_work = std::numeric_limits<std::uint64_t>::max() - 1;
  }
};

TEST(SegmentIndex, NoSegmentsMeansNoRootAndNoWork) {
  // A node budget of 0 is enough here because an empty input creates no node. The queries below
  // likewise pass with a work limit of 0, since without a root there is nothing to count.
  auto index = build_segment_index({}, 0, "a.vodur_sch");
  ASSERT_TRUE(index);
  EXPECT_FALSE(index->root);
  EXPECT_TRUE(index->nodes.empty());
  std::uint64_t work = 0;
  EXPECT_EQ(point_on_any_segment(*index, 0, 0, work, 0), false);
  EXPECT_EQ(lowest_segment_at_point(*index, 0, 0, work, 0), std::nullopt);
  EXPECT_EQ(work, 0u);
}

TEST(SegmentIndex, EightSegmentsMakeOneLeafAndNineABranch) {
  // Eight segments still fit in one leaf, so a budget of exactly one node is enough.
  auto eight = build_segment_index(columns(8), 1, "");
  ASSERT_TRUE(eight);
  ASSERT_EQ(eight->nodes.size(), 1u);
  EXPECT_EQ(eight->nodes[0].kind, SegmentIndexNodeKind::Leaf);
  EXPECT_EQ(eight->nodes[0].first, 0u);
  EXPECT_EQ(eight->nodes[0].second, 8u);

  // Nine segments are halved with the odd one going right: four in node 1 and five in node 2. In a
  // branch, first and second are the numbers of the child nodes, not a segment range as in a leaf.
  auto nine = build_segment_index(columns(9), 3, "");
  ASSERT_TRUE(nine);
  ASSERT_EQ(nine->nodes.size(), 3u);
  const SegmentIndexNode& root = nine->nodes[0];
  EXPECT_EQ(root.kind, SegmentIndexNodeKind::Branch);
  EXPECT_EQ(root.first, 1u);
  EXPECT_EQ(root.second, 2u);
  // The root's box covers all nine columns: x from 0 to 8 * 10 = 80 and y from 0 to 1.
  EXPECT_EQ((std::vector<std::int64_t>{root.min_x, root.min_y, root.max_x, root.max_y}),
            (std::vector<std::int64_t>{0, 0, 80, 1}));
  EXPECT_EQ(indexes_in(*nine, nine->nodes[1]), (std::vector<std::uint64_t>{0, 1, 2, 3}));
  EXPECT_EQ(indexes_in(*nine, nine->nodes[2]), (std::vector<std::uint64_t>{4, 5, 6, 7, 8}));
  // The right child's box is fitted to its own segments, so it starts at column 4, x = 40, and not
  // at the root's edge.
  EXPECT_EQ(nine->nodes[2].min_x, 40);
}

TEST(SegmentIndex, PreOrderNumbersLeftSubtreeFirst) {
  // 40 -> 20 + 20 -> 10 + 10 each -> leaves of 5: 1 + 2 + 4 + 8 nodes.
  auto index = build_segment_index(columns(40), 100, "");
  ASSERT_TRUE(index);
  ASSERT_EQ(index->nodes.size(), 15u);
  // Walks the tree with its own stack. The second child is pushed before the first, so the left
  // subtree is popped and finished first, and the node numbers must then come out as 0, 1, 2 and
  // so on.
  std::vector<std::uint64_t> stack{0};
  std::uint64_t expected = 0;
  while (!stack.empty()) {
    const std::uint64_t n = stack.back();
    stack.pop_back();
    EXPECT_EQ(n, expected++);
    const SegmentIndexNode& node = index->nodes[n];
    if (node.kind == SegmentIndexNodeKind::Branch) {
      // In pre-order the left child directly follows its parent. The right child's number depends
      // on the size of the left subtree, so it is only checked through the walk.
      EXPECT_EQ(node.first, n + 1);
      stack.push_back(node.second);
      stack.push_back(node.first);
    } else {
      EXPECT_EQ(node.second - node.first, 5u);
    }
  }
}

TEST(SegmentIndex, SplitAxisAndTieBreak) {
  struct Case {
    const char* name;
    std::vector<Segment> segments;
    std::vector<std::uint64_t> left;
  };
  // Width 8 equals height 8, so x splits: the smallest x sums are the last indexes
  // (a split on y would go by index, every y sum being 8).
  std::vector<Segment> square;
  // Index 8 has x sum 0 and index 5 has 6, so the four smallest sums belong to 5 to 8. A split on
  // y would have put 0 to 3 on the left.
  for (std::int64_t i = 0; i < 9; ++i) square.push_back({8 - i, 0, 8 - i, 8, 0});
  std::vector<Segment> tall;  // height 90 over width 8: y splits, low y goes left
  // Only segment 0 slants, which gives the box its width of 8. The y sums fall from 170 to 10, so
  // indexes 5 to 8 are the lowest four. A split on x would have picked 1 to 4 instead, since all
  // but segment 0 share x sum 0.
  for (std::int64_t i = 0; i < 9; ++i) tall.push_back({i == 0 ? 8 : 0, 80 - i * 10, 0, 90 - i * 10, 0});
  std::vector<Segment> equal_keys;  // every x sum is 10: the index decides
  // The box is 10 wide and 1 high, so x splits, but each sum is i + (10 - i) = 10. Index order
  // then puts 0 to 3 on the left.
  for (std::int64_t i = 0; i < 9; ++i) equal_keys.push_back({i, 0, 10 - i, 1, 0});
  const Case cases[] = {
      {"square splits on x", numbered(square), {5, 6, 7, 8}},
      {"tall splits on y", numbered(tall), {5, 6, 7, 8}},
      {"equal keys by index", numbered(equal_keys), {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    // A budget of 3 is exactly one branch and two leaves, which nine segments need.
    auto index = build_segment_index(c.segments, 3, "");
    ASSERT_TRUE(index) << c.name;
    ASSERT_EQ(index->nodes.size(), 3u) << c.name;
    EXPECT_EQ(indexes_in(*index, index->nodes[1]), c.left) << c.name;
  }
}

TEST(SegmentIndex, NodeBudgetIsCheckedBeforeEachNode) {
  struct Case {
    std::uint64_t segments;
    std::uint64_t limit;
    bool ok;
  };
  // One segment needs one node and nine need three. For nine, limit 1 runs out at the first child
  // and limit 2 at the second, so both children are covered by the check.
  for (const Case& c : {Case{1, 0, false}, Case{1, 1, true}, Case{9, 1, false}, Case{9, 2, false},
                        Case{9, 3, true}}) {
    auto index = build_segment_index(columns(c.segments), c.limit, "sub/a.vodur_sch");
    ASSERT_EQ(index.has_value(), c.ok) << c.segments << " " << c.limit;
    if (!c.ok) {
      EXPECT_EQ(index.error().message, "schematic segment index node count exceeds its limit");
      EXPECT_EQ(index.error().kind, CoreErrorKind::ResourceLimit);
      EXPECT_EQ(index.error().source_path, "sub/a.vodur_sch");
    }
  }
}

TEST(SegmentIndex, EndpointsCountForTheLookupsButMakeNoTConnection) {
  Fixture f;
  auto index = build_segment_index({{0, 0, 10, 0, 0}}, 10, f.source.path);
  ASSERT_TRUE(index);
  WireGraph graph;
  // The three points start in separate sets, although all of them lie on the segment. Only a query
  // may join them.
  for (std::int64_t x : {0, 10, 5}) ASSERT_TRUE(intern_wire_point(graph, x, 0, 10, ""));
  // (0, 0) is an end of the segment, so the query joins nothing and both ends keep their own
  // roots. The two lookups below do count an end as being on the segment.
  ASSERT_TRUE(query_segment_index(f.context, graph, 0, 0, *index));
  EXPECT_NE(find_wire_root(graph, 0, 0), find_wire_root(graph, 10, 0));
  std::uint64_t work = 0;
  EXPECT_EQ(point_on_any_segment(*index, 10, 0, work, 100), true);
  auto lowest = lowest_segment_at_point(*index, 10, 0, work, 100);
  ASSERT_TRUE(lowest);
  EXPECT_EQ(*lowest, (Segment{0, 0, 10, 0, 0}));

  // (5, 0) lies strictly inside the segment, so it is joined to both ends, and through it the ends
  // are joined to each other.
  ASSERT_TRUE(query_segment_index(f.context, graph, 5, 0, *index));
  EXPECT_EQ(find_wire_root(graph, 0, 0), find_wire_root(graph, 10, 0));
  EXPECT_EQ(find_wire_root(graph, 5, 0), find_wire_root(graph, 10, 0));
}

TEST(SegmentIndex, CollinearPointOutsideTheSegmentIsNotOnIt) {
  auto index = build_segment_index({{0, 0, 10, 10, 0}}, 10, "");
  ASSERT_TRUE(index);
  std::uint64_t work = 0;
  // The cross products are equal, 20 * 10 on both sides, so the point is on the line and only the
  // bounds check rejects it.
  EXPECT_EQ(point_on_any_segment(*index, 20, 20, work, 100), false);
  EXPECT_EQ(work, 1u);  // the root is counted although the point is outside its box
  EXPECT_EQ(point_on_any_segment(*index, 5, 5, work, 100), true);
  // This point is inside the box, so the products decide: 6 * 10 = 60 against 5 * 10 = 50.
  EXPECT_EQ(point_on_any_segment(*index, 5, 6, work, 100), false);
}

TEST(SegmentIndex, WorkIsCountedAcrossQueriesAgainstOneLimit) {
  auto index = build_segment_index({{0, 0, 10, 0, 0}}, 10, "sub/b.vodur_sch");
  ASSERT_TRUE(index);
  std::uint64_t work = 0;
  ASSERT_TRUE(point_on_any_segment(*index, 5, 0, work, 4));  // root and its segment
  // The counter belongs to the caller and carries over, so two units per query bring it to 4.
  // Reaching the limit exactly is still allowed.
  ASSERT_TRUE(point_on_any_segment(*index, 5, 0, work, 4));
  EXPECT_EQ(work, 4u);
  // The root visit is the fifth unit. It is counted before the comparison, so work stays at 5
  // after the refusal.
  auto over = point_on_any_segment(*index, 5, 0, work, 4);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "schematic segment query work exceeds its limit");
  EXPECT_EQ(over.error().source_path, "sub/b.vodur_sch");
  EXPECT_EQ(work, 5u);

  std::uint64_t full = std::numeric_limits<std::uint64_t>::max();
  // One more unit would wrap the counter to 0 and slip under the limit, so the overflow has its
  // own check and message.
  auto overflow = lowest_segment_at_point(*index, 5, 0, full, full);
  ASSERT_FALSE(overflow);
  EXPECT_EQ(overflow.error().message, "schematic segment query work overflows");

  Fixture f;
  // This query charges the context's counter and names the context's source, sub/a, where the two
  // lookups name the path given to the index, sub/b. The root takes the counter to 1 and the
  // segment to 2, which is over the limit.
  f.context.limits.max_wire_query_work = 1;
  WireGraph graph;
  auto wire_over = query_segment_index(f.context, graph, 5, 0, *index);
  ASSERT_FALSE(wire_over);
  EXPECT_EQ(wire_over.error().source_path, "sub/a.vodur_sch");
  EXPECT_EQ(f.context.wire_query_work, 2u);
}

TEST(SegmentIndex, ExtremeCoordinatesAreExactUntilAProductPasses128Bits) {
  struct Case {
    const char* name;
    Segment segment;
    std::int64_t x, y;
    int expected;  // 1 on, 0 off, -1 overflow
  };
  // The full diagonal is 2^64 - 1 long on each axis. At (-1, -1) each product is (2^63 - 1) *
  // (2^64 - 1), just under 2^127, so it fits a signed 128-bit value. At either far point one
  // offset is 2^64 - 1 and the product nears 2^128. In the last case one axis is only 2^63 - 1
  // long, so even the end point fits.
  const Case cases[] = {
      {"full diagonal, centre", {kMin, kMin, kMax, kMax, 0}, -1, -1, 1},
      {"full diagonal, off by one", {kMin, kMin, kMax, kMax, 0}, -1, 0, 0},
      {"full diagonal, far corner product passes", {kMin, kMin, kMax, kMax, 0}, 0, kMax, -1},
      {"full diagonal, endpoint product passes", {kMin, kMin, kMax, kMax, 0}, kMax, kMax, -1},
      {"horizontal across the range", {kMin, 7, kMax, 7, 0}, 12345, 7, 1},
      {"near the top corner", {kMax - 4, kMax - 2, kMax, kMax, 0}, kMax - 2, kMax - 1, 1},
      {"near the bottom corner", {kMin, kMin + 3, kMin + 3, kMin, 0}, kMin + 1, kMin + 2, 1},
      {"near the bottom corner, off", {kMin, kMin + 3, kMin + 3, kMin, 0}, kMin + 1, kMin + 1, 0},
      {"half range slope fits", {0, kMin, kMax, kMax, 0}, kMax, kMax, 1},
  };
  for (const Case& c : cases) {
    auto on = point_on_segment(c.segment, c.x, c.y, "a.vodur_sch");
    if (c.expected < 0) {
      ASSERT_FALSE(on) << c.name;
      EXPECT_EQ(on.error().message, "segment cross product overflows") << c.name;
      // An overflow is a fault of the geometry, so its kind is Schematic, not the ResourceLimit
      // used for exceeded budgets.
      EXPECT_EQ(on.error().kind, CoreErrorKind::Schematic) << c.name;
      EXPECT_EQ(on.error().source_path, "a.vodur_sch") << c.name;
    } else {
      ASSERT_TRUE(on) << c.name;
      EXPECT_EQ(*on, c.expected == 1) << c.name;
    }
  }
}

// ---- brute force against the index ----

// Exact sign-magnitude product of two values below 2^66, as (high, low) 64-bit
// limbs of the magnitude, computed without 128-bit multiplication.
struct Product {
  bool negative;
  // The magnitude is high * 2^128 + low, with both parts 128 bits wide.
  unsigned __int128 high;  // bits 128 and up
  unsigned __int128 low;
};

// Schoolbook multiplication on 64-bit halves: each partial product of two halves fits an unsigned
// 128-bit value, so no bit is lost. The sign is kept apart from the magnitude.
Product multiply(__int128 a, __int128 b) {
  // A zero product is never marked negative, so zero has a single form.
  const bool negative = (a < 0) != (b < 0) && a != 0 && b != 0;
  // Converting to unsigned before negating is needed for the lowest __int128, whose positive
  // counterpart has no signed form.
  const unsigned __int128 ma = a < 0 ? -static_cast<unsigned __int128>(a) : static_cast<unsigned __int128>(a);
  const unsigned __int128 mb = b < 0 ? -static_cast<unsigned __int128>(b) : static_cast<unsigned __int128>(b);
  const std::uint64_t a0 = static_cast<std::uint64_t>(ma), a1 = static_cast<std::uint64_t>(ma >> 64);
  const std::uint64_t b0 = static_cast<std::uint64_t>(mb), b1 = static_cast<std::uint64_t>(mb >> 64);
  const unsigned __int128 p00 = static_cast<unsigned __int128>(a0) * b0;
  const unsigned __int128 p01 = static_cast<unsigned __int128>(a0) * b1;
  const unsigned __int128 p10 = static_cast<unsigned __int128>(a1) * b0;
  const unsigned __int128 p11 = static_cast<unsigned __int128>(a1) * b1;
  // Adds three values below 2^64, which cannot overflow 128 bits. The part of mid above 64 bits is
  // the carry, which the shift for low drops and the sum for high picks up.
  const unsigned __int128 mid = (p00 >> 64) + static_cast<std::uint64_t>(p01) + static_cast<std::uint64_t>(p10);
  const unsigned __int128 low = (mid << 64) | static_cast<std::uint64_t>(p00);
  const unsigned __int128 high = (mid >> 64) + (p01 >> 64) + (p10 >> 64) + p11;
  return {negative, high, low};
}

bool fits_signed_128(const Product& p) {
  // The signed range is lopsided: a magnitude of exactly 2^127 fits when negative but not when
  // positive.
  const unsigned __int128 top = static_cast<unsigned __int128>(1) << 127;
  if (p.high != 0) return false;
  return p.negative ? p.low <= top : p.low < top;
}

// Overflow is an answer of its own, because the index must fail on such a point and not report it
// as on or off.
enum class Oracle { Off, On, Overflow };

Oracle brute_on_segment(const Segment& s, std::int64_t x, std::int64_t y) {
  // The bounds test must come before the products. A point outside the box is Off even where the
  // products would overflow, which matches an index that never reaches that segment's products.
  if (x < std::min(s.x1, s.x2) || x > std::max(s.x1, s.x2) || y < std::min(s.y1, s.y2) ||
      y > std::max(s.y1, s.y2)) {
    return Oracle::Off;
  }
  // Each operand is widened before the subtraction, since the difference of two 64-bit coordinates
  // can be as large as 2^64 - 1.
  const Product left = multiply(static_cast<__int128>(y) - s.y1, static_cast<__int128>(s.x2) - s.x1);
  const Product right = multiply(static_cast<__int128>(x) - s.x1, static_cast<__int128>(s.y2) - s.y1);
  if (!fits_signed_128(left) || !fits_signed_128(right)) return Oracle::Overflow;
  const bool zero_left = left.low == 0, zero_right = right.low == 0;
  // Both high parts are zero after the range check, so sign and low are enough to compare the
  // products.
  const bool same = (zero_left && zero_right) || (left.negative == right.negative && left.low == right.low);
  return same ? Oracle::On : Oracle::Off;
}

struct Geometry {
  std::vector<Segment> segments;
  std::vector<SchematicPoint> probes;
};

// Segments on a small grid (many crossings and collinear overlaps), on a
// narrow band at each end of the 64-bit range, and across the whole range.
Geometry random_geometry(std::mt19937_64& rng, int band) {
  Geometry g;
  std::uniform_int_distribution<std::int64_t> small(-6, 6);
  std::uniform_int_distribution<std::int64_t> any(kMin, kMax);
  std::uniform_int_distribution<int> count(0, 60);
  // Bands 1 and 2 stay within 12 units of an end of the range: kMax - 6 - small runs from kMax -
  // 12 to kMax, so nothing overflows. The last band mixes full-range values with values divided by
  // 2^40, which come down to about 2^23 at most.
  const auto coordinate = [&]() -> std::int64_t {
    switch (band) {
      case 0: return small(rng);
      case 1: return kMax - 6 - small(rng);
      case 2: return kMin + 6 + small(rng);
      default: return any(rng) / (rng() % 2 == 0 ? 1 : (std::int64_t{1} << 40));
    }
  };
  const int n = count(rng);
  for (int i = 0; i < n; ++i) {
    Segment s{coordinate(), coordinate(), coordinate(), coordinate(), static_cast<std::uint64_t>(i)};
    if (rng() % 3 == 0) s.y2 = s.y1;  // wires are mostly axis-parallel
    if (rng() % 3 == 0) s.x2 = s.x1;
    // Flattening both axes can shrink a segment to a point, which is dropped. The index is
    // therefore set from the number of segments kept, so that indexes stay consecutive.
    if (s.x1 == s.x2 && s.y1 == s.y2) continue;
    s.index = g.segments.size();
    g.segments.push_back(s);
    g.probes.push_back({s.x1, s.y1});
    // The sums need 128 bits near the ends of the range. A midpoint is only used when both sums
    // are even, because a rounded one could lie off the segment.
    const __int128 mx = (static_cast<__int128>(s.x1) + s.x2), my = (static_cast<__int128>(s.y1) + s.y2);
    if (mx % 2 == 0 && my % 2 == 0) {
      g.probes.push_back({static_cast<std::int64_t>(mx / 2), static_cast<std::int64_t>(my / 2)});
    }
  }
  for (int i = 0; i < 40; ++i) g.probes.push_back({coordinate(), coordinate()});
  return g;
}

// Partition of the probe points after T-connections, by brute force.
std::vector<std::uint64_t> brute_partition(const Geometry& g, const std::vector<SchematicPoint>& points) {
  std::map<SchematicPoint, std::uint64_t> number;
  // The size is read before the insertion, so each new point gets the next number. A repeated
  // point changes nothing.
  for (const SchematicPoint& p : points) number.emplace(p, number.size());
  std::vector<std::uint64_t> label(number.size());
  for (std::uint64_t i = 0; i < label.size(); ++i) label[i] = i;
  // Both labels are taken by value. A reference into label would change while the loop rewrites
  // the entries, and later members of the class would be missed.
  const auto relabel = [&](std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t& l : label) {
      if (l == from) l = to;
    }
  };
  for (const SchematicPoint& p : g.probes) {
    for (const Segment& s : g.segments) {
      const SchematicPoint a{s.x1, s.y1}, b{s.x2, s.y2};
      // An end of the segment makes no T-connection, as in query_segment_index.
      if (p == a || p == b || brute_on_segment(s, p.x, p.y) != Oracle::On) continue;
      relabel(label[number.at(a)], label[number.at(p)]);
      relabel(label[number.at(b)], label[number.at(p)]);
    }
  }
  // Canonical form: each point's label is the first point number of its class.
  std::vector<std::uint64_t> first(label.size(), UINT64_MAX), out(label.size());
  // Labels depend on the order of the joins, so each class is renamed after its lowest point
  // number, which the caller can turn back into a point.
  for (std::uint64_t i = 0; i < label.size(); ++i) {
    if (first[label[i]] == UINT64_MAX) first[label[i]] = i;
    out[i] = first[label[i]];
  }
  return out;
}

TEST(SegmentIndex, AgreesWithABruteForceScanOnRandomGeometry) {
  // The fixed seed gives the same geometry on each run of one build, so the round number in a
  // failure message is enough to find the case again.
  std::mt19937_64 rng(20261215);
  for (int round = 0; round < 400; ++round) {
    const int band = round % 4;
    const Geometry g = random_geometry(rng, band);
    // At most 60 segments go in and a split leaves at least four on each side, so the tree stays
    // far below 1000 nodes.
    auto index = build_segment_index(g.segments, 1000, "r.vodur_sch");
    ASSERT_TRUE(index);
    bool any_overflow = false;
    for (const SchematicPoint& p : g.probes) {
      std::optional<std::uint64_t> lowest;
      bool overflow = false;
      for (const Segment& s : g.segments) {
        const Oracle o = brute_on_segment(s, p.x, p.y);
        if (o == Oracle::Overflow) overflow = true;
        if (o == Oracle::On && (!lowest || s.index < *lowest)) lowest = s.index;
      }
      any_overflow = any_overflow || overflow;
      std::uint64_t work = 0;
      auto got = lowest_segment_at_point(*index, p.x, p.y, work, UINT64_MAX - 1);
      // One overflowing segment makes the whole lookup fail, even when another segment does
      // contain the point, so the lowest index is not compared then.
      if (overflow) {
        ASSERT_FALSE(got) << "round " << round;
        EXPECT_EQ(got.error().message, "segment cross product overflows");
        continue;
      }
      ASSERT_TRUE(got) << "round " << round;
      ASSERT_EQ(got->has_value(), lowest.has_value()) << "round " << round << " at " << p.x << "," << p.y;
      if (lowest) {
        EXPECT_EQ((*got)->index, *lowest) << "round " << round;
      }
      // A node or a segment may be charged at most once per query, which makes their total the
      // upper bound.
      EXPECT_LE(work, index->nodes.size() + index->segments.size());
      std::uint64_t any_work = 0;
      auto on_any = point_on_any_segment(*index, p.x, p.y, any_work, UINT64_MAX - 1);
      ASSERT_TRUE(on_any);
      EXPECT_EQ(*on_any, lowest.has_value()) << "round " << round;
      // This query may stop at its first hit, while the lowest index needs the search to go on, so
      // it must never cost more.
      EXPECT_LE(any_work, work);
    }
    // The partition below treats an overflow as no connection, so it only serves as a reference
    // when no probe overflowed.
    if (any_overflow) continue;

    Fixture f;
    WireGraph graph;
    std::vector<SchematicPoint> points;
    for (const Segment& s : g.segments) {
      points.push_back({s.x1, s.y1});
      points.push_back({s.x2, s.y2});
    }
    points.insert(points.end(), g.probes.begin(), g.probes.end());
    for (const SchematicPoint& p : points) ASSERT_TRUE(intern_wire_point(graph, p.x, p.y, 100000, ""));
    for (const SchematicPoint& p : g.probes) ASSERT_TRUE(query_segment_index(f.context, graph, p.x, p.y, *index));
    const std::vector<std::uint64_t> expected = brute_partition(g, points);
    std::map<SchematicPoint, std::uint64_t> number;
    // Numbers the points in the same order as brute_partition does, so that expected[i] can be
    // looked up in by_number.
    for (const SchematicPoint& p : points) number.emplace(p, number.size());
    std::vector<SchematicPoint> by_number(number.size());
    for (const auto& [p, n] : number) by_number[n] = p;
    for (std::uint64_t i = 0; i < by_number.size(); ++i) {
      // Root values are internal to the graph, so each point is compared with the representative
      // of its class and not with a fixed number.
      const SchematicPoint& rep = by_number[expected[i]];
      EXPECT_EQ(find_wire_root(graph, by_number[i].x, by_number[i].y), find_wire_root(graph, rep.x, rep.y))
          << "round " << round << " point " << i;
    }
  }
}

TEST(SegmentIndex, AQueryOnALargeIndexVisitsAFewNodes) {
  std::vector<Segment> rows;
  for (std::uint64_t i = 0; i < 100000; ++i) {
    const auto y = static_cast<std::int64_t>(i) * 100;
    rows.push_back({0, y, 1000, y, i});
  }
  auto index = build_segment_index(std::move(rows), 250000, "");
  ASSERT_TRUE(index);
  std::uint64_t work = 0;
  // The rows are 100 apart, so y = 4200 is row 42. Halving 100000 rows down to leaves takes 14
  // levels. Even with the sibling box tested on each level, that is a few dozen units, where a
  // full scan would cost 100000.
  auto lowest = lowest_segment_at_point(*index, 500, 4200, work, 250000);
  ASSERT_TRUE(lowest);
  ASSERT_TRUE(lowest->has_value());
  EXPECT_EQ((*lowest)->index, 42u);
  EXPECT_LT(work, 200u);
}

TEST(SegmentIndex, DriverPositionsGoThroughWireThenBusThenBusEntryIndex) {
  Fixture f;
  auto wires = build_segment_index({{0, 0, 10, 0, 0}}, 10, f.source.path);
  auto buses = build_segment_index({{0, -5, 0, 5, 0}}, 10, f.source.path);
  auto entries = build_segment_index({}, 10, f.source.path);
  ASSERT_TRUE(wires && buses && entries);
  WireGraph graph;
  // The wire and the bus share only the position (0, 0), which is an end of the wire but lies
  // inside the bus.
  for (SchematicPoint p : {SchematicPoint{0, 0}, {10, 0}, {0, -5}, {0, 5}, {5, 0}}) {
    ASSERT_TRUE(intern_wire_point(graph, p.x, p.y, 10, ""));
  }
  std::vector<NetDriver> drivers(2);
  drivers[0].x = 5;
  drivers[1].x = 0;  // on the bus, an endpoint of the wire
  // The first driver joins (5, 0) with both wire ends, and the second joins (0, 0) with both bus
  // ends. As (0, 0) is in both sets, all five points end up connected. The empty bus entry index
  // adds no work.
  ASSERT_TRUE(query_segment_indexes(f.context, graph, drivers, *buses, *wires, *entries));
  EXPECT_EQ(find_wire_root(graph, 5, 0), find_wire_root(graph, 10, 0));
  EXPECT_EQ(find_wire_root(graph, 0, 0), find_wire_root(graph, 0, 5));
  EXPECT_EQ(find_wire_root(graph, 0, -5), find_wire_root(graph, 10, 0));
  // Wire root and segment for each driver; the bus root for both, and the bus
  // segment only for the driver inside the bus's box.
  EXPECT_EQ(f.context.wire_query_work, 7u);

  // The counter still holds 7 from the first call. The wire's root and segment bring it to 9,
  // which is allowed, and the bus root is refused as the tenth unit.
  f.context.limits.max_wire_query_work = 9;
  auto over = query_segment_indexes(f.context, graph, drivers, *buses, *wires, *entries);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "schematic segment query work exceeds its limit");
}

}  // namespace
}  // namespace sarvel
