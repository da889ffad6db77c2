/*
 * Builds small schematics and checks how their buses, entries, labels and sheet pins are joined
 * into subgraphs. A test fills a BusScene, and run prepares it, connects it and dumps each
 * subgraph as one line, so that points, taps, drivers, chosen name and members are compared
 * together. Preparation has to come before connection, and the members are spelled through the
 * table held by the scene. The limit cases share one scene and tighten a single field each.
 */
#include "core/schematic_bus_connectivity/bus_connectivity.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "bus_scene.h"
#include "core/schematic_bus/bus_expansion.h"
#include "core/schematic_bus/roomy_bus_limits.h"
#include "core/text_arena.h"

namespace sarvel {
namespace {

using testing::BusScene;

using testing::roomy_bus_limits;

SchematicPolyline line(std::vector<SchematicPoint> points) { return SchematicPolyline{"", std::move(points)}; }

SchematicLabel label(std::string_view text, SchematicPoint at, LabelKind kind = LabelKind::Local) {
  static TextArena kept;  // labels view their texts, as a sheet keeps them
  SchematicLabel l;
  l.text = kept.add(text);
  l.uuid = kept.add("u-" + std::string(text));
  l.at = at;
  l.kind = kind;
  return l;
}

// The second argument is an offset, not a point: an entry at (0,50) with size (5,5) ends at
// (5,55).
SchematicBusEntry entry(SchematicPoint at, SchematicPoint size) { return SchematicBusEntry{"", at, size}; }

std::string point_text(SchematicPoint p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

// One line per subgraph: points, taps, drivers (name/kind/rank/sequence),
// the chosen name with its kind and rank, and the members.
std::string dump(const BusSubgraph& s, const BusMemberTable& members) {
  // Points and taps are printed in stored order, so a change in their sorting fails the comparison
  // as surely as a missing point.
  std::string out = "P";
  for (SchematicPoint p : s.points) out += point_text(p);
  out += " T";
  for (SchematicPoint p : s.taps) out += point_text(p);
  out += " D[";
  for (const BusDriver& d : s.drivers) {
    out += d.name + "/" + std::to_string(d.kind) + "/" + std::to_string(d.rank) + "/" + std::to_string(d.sequence) +
           (&d == &s.drivers.back() ? "" : ",");
  }
  out += "] N" + s.name + " K" + std::to_string(s.driver_kind) + "R" + std::to_string(s.driver_rank) + " M";
  for (const BusMember& m : s.members) out += (&m == &s.members.front() ? "" : " ") + members.member_text(m);
  return out;
}

struct Outcome {
  std::vector<std::string> subgraphs;
  std::string error;
};

Outcome run(BusScene& scene, const BusLimits& limits = roomy_bus_limits(), const DesignBusAliases& aliases = {}) {
  scene.source.path = "bus.vodur_sch";
  // An EXPECT is used because the fatal ASSERT form cannot stand in a function that returns a
  // value. After a failed preparation the run therefore goes on, and later failures may only be
  // consequences of this one.
  EXPECT_TRUE(testing::prepare_bus_scene(scene));
  auto result = testing::connect_scene(scene, limits, aliases);
  Outcome out;
  if (!result) {
    // Each error that passes through here must name the schematic it came from, whatever the limit
    // or fault.
    EXPECT_EQ(result.error().source_path, "bus.vodur_sch");
    out.error = result.error().message;
    return out;
  }
  for (const BusSubgraph& s : *result) out.subgraphs.push_back(dump(s, *scene.members));
  return out;
}

using Lines = std::vector<std::string>;

TEST(BusConnectivity, EmptySchematic) {
  BusScene scene;
  EXPECT_EQ(run(scene).subgraphs, Lines{});
}

TEST(BusConnectivity, BusEntries) {
  // The bus side of an entry joins the points of its bus, and the other end becomes a tap. With
  // the end on the bus, (-5,45) plus (5,5) gives the point (0,50) and leaves (-5,45) as the tap.
  // When both ends touch buses, a wire at the start makes the end the bus side; without one the
  // start is. A subgraph without drivers has no name, kind 255 and rank 0.
  struct Case {
    const char* name;
    std::vector<SchematicPolyline> buses;
    std::vector<SchematicPolyline> wires;
    std::vector<SchematicBusEntry> entries;
    Lines expected;
  } cases[] = {
      {"an entry on no bus: its end is the bus side", {}, {}, {entry({0, 0}, {5, 5})}, {"P(5,5) T(0,0) D[] N K255R0 M"}},
      {"start on the bus", {line({{0, 0}, {0, 100}})}, {}, {entry({0, 50}, {5, 5})},
       {"P(0,0)(0,50)(0,100) T(5,55) D[] N K255R0 M"}},
      {"end on the bus, mid-segment: joined through the first endpoint", {line({{0, 0}, {0, 100}})}, {},
       {entry({-5, 45}, {5, 5})}, {"P(0,0)(0,50)(0,100) T(-5,45) D[] N K255R0 M"}},
      {"both ends on buses, start also on a wire: the end is the bus side",
       {line({{0, 0}, {0, 100}}), line({{5, 0}, {5, 100}})}, {line({{-50, 50}, {0, 50}})},
       {entry({0, 50}, {5, 5})},
       {"P(0,0)(0,100) T D[] N K255R0 M", "P(5,0)(5,55)(5,100) T(0,50) D[] N K255R0 M"}},
      {"both ends on buses, no wire: the start is the bus side",
       {line({{0, 0}, {0, 100}}), line({{5, 0}, {5, 100}})}, {}, {entry({0, 50}, {5, 5})},
       {"P(0,0)(0,50)(0,100) T(5,55) D[] N K255R0 M", "P(5,0)(5,100) T D[] N K255R0 M"}},
      {"buses ordered by smallest point, x then y",
       {line({{10, 5}, {10, 9}}), line({{10, 1}, {20, 1}}), line({{3, 50}, {3, 60}})}, {}, {},
       {"P(3,50)(3,60) T D[] N K255R0 M", "P(10,1)(20,1) T D[] N K255R0 M", "P(10,5)(10,9) T D[] N K255R0 M"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BusScene scene;
    scene.source.buses = c.buses;
    scene.source.wires = c.wires;
    scene.source.bus_entries = c.entries;
    const Outcome result = run(scene);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.subgraphs, c.expected);
  }
}

TEST(BusConnectivity, DriversAndNames) {
  BusScene scene;
  scene.source.buses = {line({{0, 0}, {0, 100}}), line({{50, 0}, {50, 100}})};
  // Numbers are given by kind and not by place in this list, so the hierarchical DATA label gets 6
  // although it stands before G, which gets 5. AWAY is dropped but still uses up number 2. The
  // three DATA labels share one subgraph, with their common place kept once, and the global one
  // names it because rank 7 is the highest.
  scene.source.labels = {
      label("D[0..3]", {0, 40}),                       // mid-segment of the first bus
      label("NET", {50, 0}),                           // a plain name on a bus: driver, not name
      label("AWAY", {900, 900}),                       // plain and floating: dropped
      label("DATA[0..1]", {700, 10}),                  // floating bus label, twice at one place
      label("DATA[0..1]", {700, 10}, LabelKind::Global),
      label("DATA[0..1]", {600, 10}, LabelKind::Hierarchical),
      label("G{A B}", {0, 100}, LabelKind::Global),    // outranks the local label on the first bus
  };
  // This pin names the second bus although NET has the higher rank, 4 against 2, since a plain
  // name cannot name a bus.
  SchematicSheet sheet;
  sheet.pins.push_back(SheetPin{"S[0..1]", "sp", {50, 100}, LabelShape::Input});
  scene.source.sheets.push_back(sheet);

  // Sequences: the local labels, then the global, the hierarchical, the sheet pin.
  const Lines expected = {
      "P(0,0)(0,100) T D[D[0..3]/0/4/0,G{A B}/1/7/5] NG{A B} K1R7 MG.A G.B",
      "P(50,0)(50,100) T D[NET/0/4/1,S[0..1]/3/2/7] NS[0..1] K3R2 MS0 S1",
      "P(600,10)(700,10) T D[DATA[0..1]/0/4/3,DATA[0..1]/1/7/4,DATA[0..1]/2/3/6] NDATA[0..1] K1R7 MDATA0 DATA1",
  };
  const Outcome result = run(scene);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.subgraphs, expected);
}

// BUS has no brackets or braces, so the alias alone makes it a bus label. PLAIN has no alias and
// leaves no subgraph behind.
TEST(BusConnectivity, AliasNamesAFloatingLabel) {
  BusScene scene;
  scene.source.labels = {label("BUS", {1, 1}), label("PLAIN", {2, 2})};
  const DesignBusAliases aliases{{"BUS", {"A", "B"}}};
  EXPECT_EQ(run(scene, roomy_bus_limits(), aliases).subgraphs, Lines{"P(1,1) T D[BUS/0/4/0] NBUS K0R4 MA B"});
}

TEST(BusConnectivity, Limits) {
  // Two entries on one bus, one floating label and one sheet pin on the bus.
  auto scene_of = [](BusScene& scene) {
    // The bus keeps its two ends and the two entry points, and each entry adds one tap. The
    // floating label forms the second subgraph, and with the pin there are two drivers.
    scene.source.buses = {line({{0, 0}, {0, 100}})};
    scene.source.bus_entries = {entry({0, 10}, {5, 5}), entry({0, 20}, {5, 5})};
    scene.source.labels = {label("F[0..1]", {500, 500})};
    SchematicSheet sheet;
    sheet.pins.push_back(SheetPin{"P", "", {0, 100}, LabelShape::Input});
    scene.source.sheets.push_back(sheet);
  };
  // Where a limit appears several times, the values stop the run at different steps. For strings,
  // 16 holds the label and its uuid but not the pin's one byte, while 30 fails at the chosen name,
  // the last charge. F[0..1] has two members, so a member total of 1 fails during expansion.
  struct Case {
    void (*tighten)(BusLimits&);
    std::string_view error;  // empty: passes
  } cases[] = {
      {[](BusLimits& l) { l.max_bus_taps = 2; }, ""},
      {[](BusLimits& l) { l.max_bus_taps = 1; }, kBusTapCountMessage},
      // Four bus points, then one for the floating label.
      {[](BusLimits& l) { l.max_bus_retained_points = 5; }, ""},
      {[](BusLimits& l) { l.max_bus_retained_points = 4; }, kBusRetainedPointsMessage},
      {[](BusLimits& l) { l.max_bus_retained_points = 3; }, kBusRetainedPointsMessage},
      {[](BusLimits& l) { l.max_bus_subgraphs = 2; }, ""},
      {[](BusLimits& l) { l.max_bus_subgraphs = 1; }, kBusSubgraphCountMessage},
      {[](BusLimits& l) { l.max_bus_subgraphs = 0; }, kBusSubgraphCountMessage},
      {[](BusLimits& l) { l.max_bus_drivers = 2; }, ""},
      {[](BusLimits& l) { l.max_bus_drivers = 1; }, kBusDriverCountMessage},
      // Driver texts "F[0..1]" + uuid "u-F[0..1]" + "P", then the floating
      // name again, then the chosen name: 7 + 9 + 1 + 7 + 7.
      {[](BusLimits& l) { l.max_bus_retained_string_bytes = 31; }, ""},
      {[](BusLimits& l) { l.max_bus_retained_string_bytes = 30; }, kBusRetainedStringLimitMessage},
      {[](BusLimits& l) { l.max_bus_retained_string_bytes = 16; }, kBusRetainedStringLimitMessage},
      {[](BusLimits& l) { l.max_bus_graph_points = 3; }, kBusGraphPointLimitMessage},
      {[](BusLimits& l) { l.max_bus_query_work = 0; }, kSegmentQueryWorkLimitMessage},
      {[](BusLimits& l) { l.max_bus_member_total = 1; }, kBusMemberCountMessage},
  };
  for (const Case& c : cases) {
    // The scene is rebuilt for each case, because preparing and connecting work on the scene
    // itself.
    BusScene scene;
    scene_of(scene);
    BusLimits limits = roomy_bus_limits();
    c.tighten(limits);
    EXPECT_EQ(run(scene, limits).error, c.error);
  }
}

TEST(BusConnectivity, EntryEndpointOverflow) {
  BusScene scene;
  // The far end would be the largest 64-bit value plus 1, which cannot be represented. The sum
  // must be checked before it is made, as signed overflow is undefined in C++.
  scene.source.bus_entries = {entry({std::numeric_limits<std::int64_t>::max(), 0}, {1, 0})};
  scene.source.path = "bus.vodur_sch";
  ASSERT_TRUE(testing::prepare_bus_scene(scene));
  // Called directly because run keeps only the message, and the kind matters here: a bad
  // coordinate is a schematic fault, not a resource limit.
  auto result = testing::connect_scene(scene, roomy_bus_limits(), {});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, kBusEntryEndpointMessage);
  EXPECT_EQ(result.error().kind, CoreErrorKind::Schematic);
}

}  // namespace
}  // namespace sarvel
