// Wires, buses, bus entries, markers, labels and the connectivity point index.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/schematic_source/readers.h"
#include "schematic_fixture.h"

namespace sarvel {
namespace {

using testing::expect_failure;
using testing::fixture_limits;
using testing::parse;
using testing::sch;
using testing::value_of;

using Points = std::vector<SchematicPoint>;

TEST(ConnectivityObjects, ReadsEveryKindWithItsDefaults) {
  const auto source = value_of(parse(sch(R"(
    (wire (pts (xy 0 0) (xy 2.54 0)) (stroke (width 0)) (uuid "w1"))
    (wire (pts))
    (bus (pts (xy 0 5) (xy 0 10)) (uuid "b1") (uuid "b2"))
    (bus_entry (at 1 2) (size 2.54 -2.54) (uuid "e1"))
    (bus_entry (at 0 0))
    (junction (at 2.54 0) (diameter 0) (uuid "j1"))
    (no_connect (at 9 9) (uuid "n1"))
    (no_connect)
    (label "L" (at 1 2 90) (shape passive) (shape output) (uuid "l1") (at 5 5))
    (global_label "A" (at 1 2 180) (fields_autoplaced yes) (property "Intersheetrefs" "x"))
    (hierarchical_label (shape bidirectional))
    (label "B")
  )")));
  ASSERT_EQ(source.wires.size(), 2U);
  EXPECT_EQ(source.wires[0].uuid, "w1");
  // Coordinates are stored as whole steps of 0.0001, so 2.54 becomes 25400.
  EXPECT_EQ(source.wires[0].points, (Points{{0, 0}, {25'400, 0}}));
  // A wire without points is kept as an object, not dropped or refused.
  EXPECT_TRUE(source.wires[1].points.empty());
  ASSERT_EQ(source.buses.size(), 1U);
  // When a child form is repeated, the first one counts. The same goes for the shape and position
  // of label L below.
  EXPECT_EQ(source.buses[0].uuid, "b1");
  EXPECT_EQ(source.buses[0].points, (Points{{0, 50'000}, {0, 100'000}}));
  ASSERT_EQ(source.bus_entries.size(), 2U);
  EXPECT_EQ(source.bus_entries[0].at, (SchematicPoint{10'000, 20'000}));
  EXPECT_EQ(source.bus_entries[0].size, (SchematicPoint{25'400, -25'400}));
  EXPECT_EQ(source.bus_entries[0].uuid, "e1");
  // A bus entry without a size gets 2.54 by 2.54. The first entry shows that a given size may be
  // negative.
  EXPECT_EQ(source.bus_entries[1].size, (SchematicPoint{25'400, 25'400}));
  ASSERT_EQ(source.junctions.size(), 1U);
  EXPECT_EQ(source.junctions[0].uuid, "j1");
  EXPECT_EQ(source.junctions[0].at, (SchematicPoint{25'400, 0}));
  ASSERT_EQ(source.no_connects.size(), 2U);
  // A missing position falls back to the origin, and a missing uuid to the empty string.
  EXPECT_EQ(source.no_connects[1].at, (SchematicPoint{0, 0}));
  EXPECT_EQ(source.no_connects[1].uuid, "");

  ASSERT_EQ(source.labels.size(), 4U);
  EXPECT_EQ(source.labels[0].text, "L");
  EXPECT_EQ(source.labels[0].shape, "passive");
  EXPECT_EQ(source.labels[0].uuid, "l1");
  EXPECT_EQ(source.labels[0].at, (SchematicPoint{10'000, 20'000}));
  EXPECT_EQ(source.labels[0].kind, LabelKind::Local);
  EXPECT_EQ(source.labels[1].text, "A");
  // A global label without a shape counts as an input, while a local one, such as label B below,
  // keeps an empty shape.
  EXPECT_EQ(source.labels[1].shape, "input");
  EXPECT_EQ(source.labels[1].kind, LabelKind::Global);
  // A label without text is still read, with its text left empty.
  EXPECT_EQ(source.labels[2].text, "");
  EXPECT_EQ(source.labels[2].shape, "bidirectional");
  EXPECT_EQ(source.labels[2].kind, LabelKind::Hierarchical);
  EXPECT_EQ(source.labels[3].shape, "");
  EXPECT_EQ(source.labels[3].at, (SchematicPoint{0, 0}));
}

// The sheet keeps its labels' texts, decoded ones too: they stay whole after
// the source text is gone, each label's own and in source order.
TEST(ConnectivityObjects, LabelTextsOutliveTheSourceText) {
  std::string text = sch(R"(
    (label "a\"b" (uuid "u1"))
    (global_label "C" (shape output) (uuid "u\\2"))
    (label "")
    (hierarchical_label "H" (uuid "u3"))
  )");
  auto parsed = parse(text);
  // Overwrites the source with the same number of characters, after parsing but before the labels
  // are read. A label that still pointed into this buffer would now show x characters.
  text.assign(text.size(), 'x');
  const SchematicSource source = value_of(std::move(parsed));
  ASSERT_EQ(source.labels.size(), 4U);
  // Each row holds text, shape and uuid. The first text and the second uuid contain escapes, so
  // their decoded form differs from the source characters. H has no shape and gets the default for
  // hierarchical labels.
  const std::string expected[4][3] = {
      {"a\"b", "", "u1"}, {"C", "output", "u\\2"}, {"", "", ""}, {"H", "input", "u3"}};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(source.labels[k].text, expected[k][0]) << k;
    EXPECT_EQ(source.labels[k].shape, expected[k][1]) << k;
    EXPECT_EQ(source.labels[k].uuid, expected[k][2]) << k;
  }
}

TEST(ConnectivityObjects, PointIndexGroupsWhatWiresJoin) {
  const auto source = value_of(parse(sch(R"(
    (wire (pts (xy 10 0) (xy 0 0)))
    (wire (pts (xy 10 0) (xy 10 10) (xy 10 10)))
    (wire (pts (xy -5 3) (xy -5 4)))
    (bus (pts (xy 10 10) (xy 20 10)))
    (bus_entry (at 0 0))
    (junction (at 5 0))
    (junction (at 10 10))
    (no_connect (at 100 100))
    (label "x" (at 200 200))
  )")));
  const ConnectivityPointIndex index = value_of(index_connectivity_points(source));
  // Points are sorted by x and then y, and each appears once: (10, 10) comes from a wire (twice),
  // the bus and a junction. The bus entry adds its far end at its default size. The no-connect and
  // the label add nothing.
  const Points all{{-50'000, 30'000}, {-50'000, 40'000}, {0, 0},       {25'400, 25'400},
                   {50'000, 0},       {100'000, 0},      {100'000, 100'000}, {200'000, 100'000}};
  EXPECT_EQ(index.points, all);
  // Groups are ordered by their first point. The first two wires meet at (10, 0) and form one
  // group. A bus does not join its own vertices, so (20, 10) stays alone, and neither does a bus
  // entry join its two ends.
  const std::vector<Points> groups{
      {{-50'000, 30'000}, {-50'000, 40'000}},
      {{0, 0}, {100'000, 0}, {100'000, 100'000}},  // the bus vertex joins the wire's group
      {{25'400, 25'400}},
      {{50'000, 0}},  // a junction mid-segment stays alone
      {{200'000, 100'000}},
  };
  EXPECT_EQ(index.groups, groups);
  ASSERT_EQ(index.group_of_point.size(), all.size());
  // The map gives the position of a point's group in groups, so the shared vertex belongs to group
  // 1.
  EXPECT_EQ(index.group_of_point.at({100'000, 100'000}), 1U);
  EXPECT_EQ(index.group_of_point.at({50'000, 0}), 3U);
}

// Points met in many descending runs, and in a few, index the same way.
TEST(ConnectivityObjects, PointIndexIsAscendingWhateverTheOrderMet) {
  for (int count : {3, 12}) {
    std::string body;
    Points expected;
    for (int i = 0; i < count; ++i) {
      // The x values count down from count to 1, so each new point sorts before all the points
      // already met.
      body += "(junction (at " + std::to_string(count - i) + " 0))\n";
      expected.push_back({(i + 1) * 10'000, 0});
    }
    const auto index = value_of(index_connectivity_points(value_of(parse(sch(body)))));
    EXPECT_EQ(index.points, expected) << count;
    ASSERT_EQ(index.groups.size(), expected.size()) << count;
    // Junctions alone join nothing, so each point forms its own group and the last group holds
    // only the largest point.
    EXPECT_EQ(index.groups.back(), (Points{expected.back()})) << count;
  }
}

// Without any object the parse and the index both still succeed, and the index is empty rather
// than an error.
TEST(ConnectivityObjects, EmptySheetHasEmptyIndex) {
  const auto source = value_of(parse(sch("")));
  EXPECT_TRUE(source.wires.empty());
  EXPECT_TRUE(source.labels.empty());
  const auto index = value_of(index_connectivity_points(source));
  EXPECT_TRUE(index.points.empty());
  EXPECT_TRUE(index.groups.empty());
  EXPECT_TRUE(index.group_of_point.empty());
}

TEST(ConnectivityObjects, CountLimitsPerKind) {
  const struct {
    // A pointer to member lets each row pick the one limit it lowers, while the others keep their
    // fixture values.
    std::uint64_t SchematicSourceLimits::*field;
    std::string one;
    std::string_view kind;
  } cases[] = {
      {&SchematicSourceLimits::max_wires, "(wire (pts (xy 0 0)))", "wire"},
      {&SchematicSourceLimits::max_buses, "(bus (pts (xy 0 0)))", "bus"},
      {&SchematicSourceLimits::max_bus_entries, "(bus_entry (at 0 0))", "bus-entry"},
      {&SchematicSourceLimits::max_junctions, "(junction (at 0 0))", "junction"},
      {&SchematicSourceLimits::max_no_connects, "(no_connect (at 0 0))", "no-connect"},
      {&SchematicSourceLimits::max_labels, "(global_label b)", "label"},
  };
  for (const auto& c : cases) {
    SchematicSourceLimits limits = fixture_limits();
    limits.*c.field = 2;
    // Two objects meet the limit exactly and pass; the third is refused.
    EXPECT_TRUE(parse(sch(c.one + c.one), limits).has_value()) << c.kind;
    expect_failure(parse(sch(c.one + c.one + c.one), limits), CoreErrorKind::ResourceLimit,
                   "schematic " + std::string(c.kind) + " count exceeds its limit");
  }
  SchematicSourceLimits limits = fixture_limits();
  // Local, global and hierarchical labels share a single budget, so one of each already exceeds a
  // limit of two.
  limits.max_labels = 2;
  EXPECT_TRUE(parse(sch("(label a) (hierarchical_label b)"), limits).has_value());
  expect_failure(parse(sch("(label a) (hierarchical_label b) (global_label c)"), limits),
                 CoreErrorKind::ResourceLimit, "schematic label count exceeds its limit");
}

TEST(ConnectivityObjects, ObjectPreCountComesFirst) {
  SchematicSourceLimits limits = fixture_limits();
  limits.max_connectivity_objects = 2;
  // The limit counts objects of different kinds together: one junction and one label use it up.
  EXPECT_TRUE(parse(sch("(junction (at 0 0)) (label a)"), limits).has_value());
  // Exceeds before the bad coordinate of the first form is read.
  expect_failure(parse(sch("(junction (at q 0)) (junction) (junction)"), limits), CoreErrorKind::ResourceLimit,
                 "schematic connectivity object count exceeds its limit");
}

TEST(ConnectivityObjects, PointBudget) {
  SchematicSourceLimits limits = fixture_limits();
  limits.max_connectivity_points = 5;
  // Uses the budget exactly: two points for the wire, two for the bus entry and one for the label.
  // The junction added below would be the sixth.
  const std::string exact = "(wire (pts (xy 0 0) (xy 1 0))) (bus_entry (at 0 0)) (label a)";
  EXPECT_TRUE(parse(sch(exact), limits).has_value());
  expect_failure(parse(sch(exact + "(junction (at 0 0))"), limits), CoreErrorKind::ResourceLimit,
                 "schematic connectivity point count exceeds its limit");
  // A wire that would pass the budget meets its cut-down point limit first.
  expect_failure(parse(sch(exact + "(wire (pts (xy 0 0)))"), limits), CoreErrorKind::ResourceLimit,
                 "schematic polyline point count exceeds its limit");
  // A bus entry needs two points of budget.
  limits.max_connectivity_points = 1;
  expect_failure(parse(sch("(bus_entry (at 0 0))"), limits), CoreErrorKind::ResourceLimit,
                 "schematic connectivity point count exceeds its limit");

  std::uint64_t count = std::numeric_limits<std::uint64_t>::max();
  // Calls the charge directly because no sheet could bring the counter this far. Adding 1 would
  // wrap it to 0, so the overflow must be noticed before the sum is compared with the limit.
  auto overflow = charge_connectivity_points(count, 1, "p", std::numeric_limits<std::uint64_t>::max());
  ASSERT_FALSE(overflow.has_value());
  EXPECT_EQ(overflow.error().message, "schematic connectivity point count overflowed");
}

TEST(ConnectivityObjects, PolylinePointLimitAndSelectionCap) {
  SchematicSourceLimits limits = fixture_limits();
  limits.max_polyline_points = 2;
  EXPECT_TRUE(parse(sch("(wire (pts (xy 0 0) (xy 1 1)) (uuid a))"), limits).has_value());
  // Three points are one over the limit but still within the selection cap of 2 + 3 = 5 forms, so
  // the polyline's own message is reported.
  expect_failure(parse(sch("(wire (pts (xy 0 0) (xy 1 1) (xy 2 2)))"), limits), CoreErrorKind::ResourceLimit,
                 "schematic polyline point count exceeds its limit");
  // Far more points than the cap: the selection of max_points + 3 forms fails first.
  expect_failure(parse(sch("(bus (pts (xy 0 0) (xy 1 1) (xy 2 2) (xy 3 3) (xy 4 4)))"), limits),
                 CoreErrorKind::Schematic, "Projection selection exceeds max_selected_forms at line 1, column 56 (byte 55)");
}

TEST(ConnectivityObjects, ObjectErrors) {
  const struct {
    std::string body;
    CoreErrorKind kind;
    std::string_view message;
  } cases[] = {
      {"(label a b)", CoreErrorKind::ResourceLimit, "direct scalar count exceeds its limit"},
      {"(label a (shape x y))", CoreErrorKind::ResourceLimit, "direct scalar count exceeds its limit"},
      {"(global_label a (at 1))", CoreErrorKind::Schematic, "schematic point requires X and Y coordinates"},
      {"(wire (pts (xy 1 2 3 4)))", CoreErrorKind::ResourceLimit, "direct scalar count exceeds its limit"},
      {"(junction (uuid a b))", CoreErrorKind::ResourceLimit, "direct scalar count exceeds its limit"},
      {"(bus_entry (at 922337203685477.5807 0) (size 0.0001 0))", CoreErrorKind::Schematic,
       "bus-entry endpoint overflows the schematic grid"},
      {"(bus_entry (at 0 -922337203685477.5808) (size 0 -0.0001))", CoreErrorKind::Schematic,
       "bus-entry endpoint overflows the schematic grid"},
      {"(\"label\" a)", CoreErrorKind::Schematic, "selected schematic form has an invalid header"},
  };
  // In steps of 0.0001, 922337203685477.5807 is the largest 64-bit value and -922337203685477.5808
  // the smallest. Both overflow rows start a bus entry there and add one more step outwards, so
  // the start is readable but the far end is not representable.
  for (const auto& c : cases) expect_failure(parse(sch(c.body)), c.kind, c.message);
  // Starting one step lower puts the far end exactly on the largest value, which is still
  // accepted.
  EXPECT_TRUE(parse(sch("(bus_entry (at 922337203685477.5806 0) (size 0.0001 0))")).has_value());
}

}  // namespace
}  // namespace sarvel
