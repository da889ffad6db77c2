// What the board contract decides that no request can show: values the
// JSON readers never produce, and the layer-role table on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "contracts/plot_contracts/board_plot_contract.h"

namespace sarvel {
namespace {

// The record is first brought to the point where it passes, so the refusals in the loop below can
// come from the angle alone.
TEST(BoardPlotContract, FootprintPlacementMustBeFinite) {
  BoardFootprintPlotRecord footprint;
  footprint.kind = "footprint";
  // The passing record carries one text in both identity members. The message expected below
  // covers identity and placement together, so these must be right before the angle can be tested.
  footprint.object_id = footprint.library_link = "Lib:R";
  auto counts = validate_board_record(footprint, 3);
  ASSERT_TRUE(counts.has_value());
  EXPECT_EQ(counts->first, 0u);
  EXPECT_EQ(counts->second, 0u);
  // These are the values for which std::isfinite is false. NaN needs its own turn: it compares
  // false with every bound, so a check of the form `angle < low || angle > high` would let it
  // through.
  for (double angle : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
    footprint.placement.angle_deg = angle;
    auto r = validate_board_record(footprint, 3);
    ASSERT_FALSE(r.has_value()) << angle;
    EXPECT_EQ(r.error().code, "invalid_board_footprint");
    // The position passed as the second argument comes back in the path, so 3 gives
    // `$.records[3]`.
    EXPECT_EQ(r.error().path, "$.records[3]");
    EXPECT_EQ(r.error().message, "embedded footprint identity and finite placement must be canonical");
  }
}

// The table sets near misses side by side: F.Courtyard is a courtyard but F.CrtYd is not, and
// Edge.Cuts loses its role once it has the prefix `B.`.
TEST(BoardPlotContract, LayerRoles) {
  using Role = json::BoardFootprintLayerRole;
  const std::pair<const char*, Role> cases[] = {
      {"F.Cu", Role::Copper},          {"*.Cu", Role::Copper},           {"B.SilkS", Role::Silkscreen},
      {"*.Mask", Role::Soldermask},    {"F.Paste", Role::Paste},         {"F.Fab", Role::Fab},
      {"F.Courtyard", Role::Courtyard}, {"F.CrtYd", Role::Other},        {"Edge.Cuts", Role::BoardOutline},
      {"B.Edge.Cuts", Role::Other},    {"DRILLS", Role::Drill},          {"Cmts.User", Role::User},
      {"User.Drawings", Role::User},   {"Margin", Role::Other},          {"", Role::Other},
      {"User.Cu", Role::Copper},  // the suffix rules come first
  };
  // The layer name is printed on failure because the loop gives every case the same source line.
  for (const auto& [name, role] : cases) EXPECT_EQ(classify_board_layer_role(name), role) << name;
}

// Each cache entry is a list of contours, and its first contour is compared with the polygon at
// the same position. Further contours may be present without a counterpart.
TEST(BoardPlotContract, CachePolygonAgreement) {
  using json::PointList;
  const PointList outer = {{0, 0}, {4, 0}, {4, 4}};
  auto polygon = [](const json::PolylineList& contours) { return plot::PolygonList(contours); };
  // Taking an initializer list lets each case be written as plain braces, with `{}` for an empty
  // cache.
  auto agree = [](std::initializer_list<plot::PolygonList> cache, const plot::PolygonList& polygons) {
    return cache_polygons_agree(plot::ContourPolygonList(cache), polygons);
  };
  EXPECT_TRUE(agree({}, {}));
  EXPECT_TRUE(agree({polygon({outer, {{1, 1}, {2, 1}, {2, 2}}})}, {outer}));
  EXPECT_FALSE(agree({polygon({})}, {outer}));
  // The first contour matches here, yet the entry is refused for its second, which has two points.
  // The accepted case above has three there.
  EXPECT_FALSE(agree({polygon({outer, {{1, 1}, {2, 2}}})}, {outer}));
  EXPECT_FALSE(agree({polygon({{{4, 4}, {0, 0}, {4, 0}}})}, {outer}));  // same points, other order
  // The second pair differs in its last point only, {4, 4} against {4, 5}, so a comparison that
  // stopped after the first pair would miss it.
  EXPECT_FALSE(agree({polygon({outer}), polygon({outer})}, {outer, {{0, 0}, {4, 0}, {4, 5}}}));
}

}  // namespace
}  // namespace sarvel
