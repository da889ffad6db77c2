// Operation extents, the placement, and the block walk.
#include "svg/families/bounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace sarvel::svg {
namespace {

// Runs the bounds walk over a fresh box and flattens the outcome to one string, so each case can
// be a plain comparison. The lambda n cuts toward zero and adds "+" when the value is not whole:
// 3.5 gives "3+", while 76200 gives "76200". An error wins over everything else, and the corners
// are printed only when some geometry was seen.
std::string extent(const std::vector<RenderOperation>& ops, PlacementTransform placement = {}) {
  VisibleBounds b;
  const SvgContext context = build_default_svg_context();
  auto r = accumulate_block_bounds(ops, OperationScope{}, context, placement, b);
  if (!r) return "error: " + r.error().message;
  if (!b.has_geometry) return b.text_bounds_unknown ? "none text-unknown" : "none";
  auto n = [](double v) { return std::to_string(static_cast<long long>(v)) + (v != std::floor(v) ? "+" : ""); };
  return n(b.min_x) + " " + n(b.min_y) + " " + n(b.max_x) + " " + n(b.max_y) + (b.text_bounds_unknown ? " text-unknown" : "");
}

// Moves the operation in with push_back, because a braced vector would copy its element out of the
// initializer list.
std::vector<RenderOperation> one(RenderOperation op) {
  std::vector<RenderOperation> v;
  v.push_back(std::move(op));
  return v;
}

TEST(Bounds, OperationExtents) {
  render::Line wide{{}, {0, 0}, {100, 0}};
  wide.style.width_nm = 20;
  render::Circle filled{{}, {0, 0}, 10};
  filled.style.filled = true;
  render::Text cached;
  const plot::ContourPolygonList cache = {plot::PolygonList{{{1, 2}, {3, 4}, {5, -6}}}};
  cached.cache_polygons = cache;
  struct Case {
    RenderOperation op;
    const char* want;
  };
  // Boxes grow by half the stroke: width 20 adds 10 to each side, and a line with no width set
  // gets 76200. Filled circles and pads add nothing. The image centred on (5,5) halves its size in
  // whole numbers: 5 - 3/2 = 4, then 4 + 3 = 7. Three arc points in a row count as a straight
  // segment. A quarter turn swaps the sides, so the 4 by 2 pad reaches 1 in x and 2 in y.
  // Trapezoid corners are relative to the pad position.
  Case cases[] = {
      {{render::Line{{}, {0, 0}, {0, 0}}}, "-76200 -76200 76200 76200"},
      {{std::move(wide)}, "-10 -10 110 10"},
      {{std::move(filled)}, "-5 -5 5 5"},
      {{render::Circle{{}, {0, 0}, -2}}, "error: field diameter_nm must be nonnegative"},
      // Half circle above the chord: the top extreme is added, the bottom one is not;
      // the left extreme lands a hair below y = 0.
      {{render::Arc{{}, {-1000000, 0}, {0, -1000000}, {1000000, 0}}}, "-1076200 -1076200 1076200 76200+"},
      {{render::Arc{{}, {0, 0}, {5, 5}, {10, 10}}}, "-76200 -76200 76210 76210"},
      {{render::Text{}}, "none text-unknown"},
      {{std::move(cached)}, "1 -6 5 4"},
      {{render::Image{"png", "", {5, 5}, 3, 4}}, "4 3 7 7"},
      {{render::Image{"png", "", {5, 5}, 3, -4}}, "error: field height_nm must be nonnegative"},
      {{render::PadCircle{{}, {10, 10}, 4}}, "8 8 12 12"},
      {{render::PadOval{{}, {0, 0}, 3000, 1000, 90}}, "-500 -1500 500 1500"},
      {{render::PadOval{{}, {0, 0}, 10, 10, 0}}, "-5 -5 5 5"},
      {{render::PadOval{{}, {0, 0}, -1, 10, 0}}, "error: field size_x_nm must be nonnegative"},
      {{render::PadRect{std::nullopt, {}, {10, 10}, 4, 2, 90}}, "9 8 11 12"},
      {{render::PadRect{std::nullopt, {}, {10, 10}, 4, -2, 0}}, "error: field size_y_nm must be nonnegative"},
      {{render::PadTrapezoid{{Point{-1, -1}, {1, -1}, {2, 1}, {-2, 1}}, {}, {100, 0}, 0}}, "98 -1 102 1"},
      {{render::PadCustom{{}, {}, {0, 0}, 0}}, "none"},
  };
  for (Case& c : cases) EXPECT_EQ(extent(one(std::move(c.op))), c.want);
}

TEST(Bounds, PlacementTurnsTheNegatedAngle) {
  // (1000, 0) turned by 270 degrees is (0, -1000), then moved to (50, 60).
  EXPECT_EQ(extent(one({render::Poly{RenderPoints({{1000, 0}}), {}}}), {50, 60, -90}), "-76150 -77140 76250 75260");
}

TEST(Bounds, BlockPairing) {
  auto block = [] { return RenderOperation{render::StartBlock{"pad", {}, "", "", ""}}; };
  auto end = [] { return RenderOperation{render::EndBlock{}}; };
  auto line = [] { return RenderOperation{render::Line{{}, {0, 0}, {0, 0}}}; };
  std::vector<RenderOperation> nested;
  nested.push_back(block());
  nested.push_back(block());
  nested.push_back(line());
  nested.push_back(end());
  nested.push_back(end());
  EXPECT_EQ(extent(nested), "-76200 -76200 76200 76200");
  // The drawn line comes first, so the walk already has geometry when it finds the open block; the
  // error must still replace the box.
  std::vector<RenderOperation> unclosed;
  unclosed.push_back(line());
  unclosed.push_back(block());
  EXPECT_EQ(extent(unclosed), "error: plot document contains an unclosed block");
  EXPECT_EQ(extent(one(end())), "error: plot document contains an orphan EndBlock");
  // Deep nesting does not use the stack.
  std::vector<RenderOperation> deep;
  for (int i = 0; i < 100000; ++i) deep.push_back(block());
  for (int i = 0; i < 100000; ++i) deep.push_back(end());
  EXPECT_EQ(extent(deep), "none");
}

}  // namespace
}  // namespace sarvel::svg
