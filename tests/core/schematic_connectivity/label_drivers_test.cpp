// Label and sheet-pin drivers: their order, kinds, ranks and texts, the wire
// points they add and the limits they are charged to.
#include "core/schematic_connectivity/label_drivers.h"

#include <gtest/gtest.h>

#include "core/schematic_source/sheet_pin_key.h"

namespace sarvel {
namespace {

// The inputs of one collection, with limits roomy enough to stay out of the way unless a test
// lowers them. A context refers to `source`, so the Sheet must outlive it; the tests lower limits
// before asking for a context.
struct Sheet {
  SchematicBundle bundle;
  SchematicSource source;
  DesignLimits limits;

  Sheet() {
    source.path = "sub/a.vodur_sch";
    limits.max_label_drivers = 250000;
    limits.max_wire_graph_points = 250000;
    limits.max_connectivity_retained_string_bytes = 1 << 20;
  }
  ConnectivityContext context() { return make_connectivity_context(bundle, source, 1, limits); }
};

// Puts the fields into one line, so that a mismatch shows the whole driver: name, shape, uuid,
// source key, position, sequence, kind and rank.
std::string dump(const NetDriver& d) {
  return std::string(d.name) + "|" + std::string(d.shape) + "|" + std::string(d.uuid) + "|" +
         std::string(d.source_key) + "|" + std::to_string(d.x) + "," +
         std::to_string(d.y) + "|" + std::to_string(d.sequence) + "|" + std::to_string(d.kind) + "|" +
         std::to_string(d.rank);
}

TEST(LabelDrivers, LabelsByKindThenSheetPinsInSourceOrder) {
  Sheet s;
  // Given in the reverse of the expected order of kinds, so source order alone would fail; A and
  // A2, of one kind, must keep theirs. The global label has a shape here but its driver is
  // expected without one, while the hierarchical label keeps "output".
  s.source.labels = {
      {"C", "output", "u-c", {3, 0}, LabelKind::Hierarchical},
      {"B", "input", "u-b", {2, 0}, LabelKind::Global},
      {"A", "", "u-a", {1, 0}, LabelKind::Local},
      {"A2", "", "u-a2", {1, 0}, LabelKind::Local},
  };
  SchematicSheet sheet;
  sheet.name = "Power";
  sheet.uuid = "S";
  // The first pin's uuid serves as its source key. The second has none, so its key is made from
  // the sheet's uuid and the pin's name, with the slash turned into an underscore.
  sheet.pins = {{"EN", "u-en", {7, 8}, LabelShape::Rectangle}, {"V/IN", "", {9, 8}, LabelShape::TriState}};
  s.source.sheets = {sheet};
  ConnectivityContext context = s.context();
  WireGraph graph;
  auto drivers = collect_label_drivers(context, graph);
  ASSERT_TRUE(drivers);
  std::vector<std::string> got;
  for (const NetDriver& d : *drivers) got.push_back(dump(d));
  const std::string second_key = make_sheet_pin_key(sheet, sheet.pins[1]);
  EXPECT_EQ(got, (std::vector<std::string>{
                     "A||u-a|u-a|1,0|0|3|4",
                     "A2||u-a2|u-a2|1,0|1|3|4",
                     "B||u-b|u-b|2,0|2|4|7",
                     "C|output|u-c|u-c|3,0|3|5|3",
                     "EN|rectangle|u-en|u-en|7,8|4|6|2",
                     "V/IN|tri_state||" + second_key + "|9,8|5|6|2",
                 }));
  EXPECT_EQ(second_key, "S__sheet_pin__V_IN");
  // The two labels at (1, 0) share one point.
  EXPECT_EQ(graph.points, (std::vector<SchematicPoint>{{1, 0}, {2, 0}, {3, 0}, {7, 8}, {9, 8}}));
  // A uuid that also serves as the key is charged twice, once in each field: A costs 1 + 0 + 3 + 3
  // = 7 bytes.
  std::uint64_t bytes = 0;
  for (const NetDriver& d : *drivers) bytes += d.name.size() + d.shape.size() + d.uuid.size() + d.source_key.size();
  EXPECT_EQ(context.retained_string_bytes, bytes);
}

// A limit of zero is no error in itself; it matters when a driver is to be added, and here there
// is none.
TEST(LabelDrivers, EmptySheetGivesNoDriver) {
  Sheet s;
  s.limits.max_label_drivers = 0;
  ConnectivityContext context = s.context();
  WireGraph graph;
  auto drivers = collect_label_drivers(context, graph);
  ASSERT_TRUE(drivers);
  EXPECT_TRUE(drivers->empty());
}

// The byte total runs across both sorts of driver: 3 for the label and 8 for the sheet pin make
// 11, so a limit of 11 passes and 10 fails at the sheet pin. The two stand at different places and
// so need two points.
TEST(LabelDrivers, LimitsEndTheCollection) {
  struct Case {
    const char* name;
    std::uint64_t drivers, points, bytes;
    // Null: the collection succeeds.
    const char* message;
  };
  // One label "L" with uuid "u" (name, uuid, key: 3 bytes), then a sheet pin "P"
  // with uuid "v" and shape "input" (1 + 5 + 1 + 1 = 8 bytes).
  const Case cases[] = {
      {"no label driver allowed", 0, 10, 100, "schematic label driver count exceeds its limit"},
      {"the sheet pin is one driver too many", 1, 10, 100, "schematic label driver count exceeds its limit"},
      {"bytes reach the limit", 2, 10, 11, nullptr},
      {"one byte short", 2, 10, 10, "connectivity retained string bytes exceed their limit"},
      {"second point refused", 2, 1, 100, "schematic wire graph point count exceeds its limit"},
  };
  for (const Case& c : cases) {
    Sheet s;
    s.source.labels = {{"L", "", "u", {0, 0}, LabelKind::Local}};
    SchematicSheet sheet;
    // The sheet has neither name nor uuid; the pin's own uuid is enough for its key.
    sheet.pins = {{"P", "v", {5, 5}, LabelShape::Input}};
    s.source.sheets = {sheet};
    s.limits.max_label_drivers = c.drivers;
    s.limits.max_wire_graph_points = c.points;
    s.limits.max_connectivity_retained_string_bytes = c.bytes;
    ConnectivityContext context = s.context();
    WireGraph graph;
    auto drivers = collect_label_drivers(context, graph);
    if (c.message == nullptr) {
      ASSERT_TRUE(drivers) << c.name;
      EXPECT_EQ(drivers->size(), 2u) << c.name;
      EXPECT_EQ(context.retained_string_bytes, 11u) << c.name;
      continue;
    }
    ASSERT_FALSE(drivers) << c.name;
    EXPECT_EQ(drivers.error().message, c.message) << c.name;
    EXPECT_EQ(drivers.error().kind, CoreErrorKind::ResourceLimit) << c.name;
    EXPECT_EQ(drivers.error().source_path, "sub/a.vodur_sch") << c.name;
  }
}

}  // namespace
}  // namespace sarvel
