// Wire subgraphs: label joins, bus-tap joins, the lists each subgraph
// gathers, the preferred driver, the final order and the limits.
#include "core/schematic_connectivity/wire_union/wire_subgraphs.h"

#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/schematic_bus/bus_members.h"
#include "support/kept_pin_symbol.h"
#include "support/kept_text.h"

namespace sarvel {
namespace {

using testing::kept_text;

// The comma depends on what is already in the result, not on the position, so an empty first text
// leaves no trace: {"", "a"} gives "a", while {"a", ""} gives "a,".
std::string join(std::span<const std::string_view> texts) {
  std::string out;
  for (std::string_view t : texts) out.append(out.empty() ? "" : ",").append(t);
  return out;
}

// One line per subgraph: name kind/rank, first point, point count, pins,
// drivers, then the six element lists and the no-connect flag.
std::string dump(const WireSubgraph& s) {
  std::string pins;
  for (const PinRecord& p : s.pins()) pins.append(pins.empty() ? "" : ",").append(p.reference()).append(".").append(p.number);
  std::string drivers;
  for (const NetDriver& d : s.drivers()) drivers.append(drivers.empty() ? "" : ",").append(d.name);
  // The first point is read without a check, so the subgraph must have at least one. A subgraph
  // without a preferred driver prints an empty name, which is why such lines begin with a space,
  // as in " 255/0 @0,0".
  return std::string(s.driver_name) + " " + std::to_string(s.driver_kind) + "/" + std::to_string(s.driver_rank) + " @" +
         std::to_string(s.points().front().x) + "," + std::to_string(s.points().front().y) + " n" +
         std::to_string(s.points().size()) + " pins[" + pins + "] drivers[" + drivers + "] w[" + join(s.wire_uuids()) +
         "] j[" + join(s.junction_uuids()) + "] l[" + join(s.label_uuids()) + "] p[" + join(s.power_symbol_uuids()) +
         "] h[" + join(s.hierarchical_label_uuids()) + "] s[" + join(s.sheet_pin_keys()) + "]" +
         (s.no_connect ? " nc" : "");
}

// The rank follows from the kind. Without a key, the label gets "k-" and its name, so label "N"
// has "k-N" as both source key and uuid, and two labels of one name share them unless the caller
// passes keys.
NetDriver label(std::string name, std::uint8_t kind, std::int64_t x, std::int64_t y, std::string key = "") {
  NetDriver d;
  d.name = kept_text(std::move(name));
  d.kind = kind;
  d.rank = driver_rank(kind);
  d.x = x;
  d.y = y;
  // Reads the name back from the driver, because the parameter was moved from above.
  d.source_key = kept_text(key.empty() ? "k-" + std::string(d.name) : key);
  d.uuid = d.source_key;
  return d;
}

// A plain pin, whose symbol uuid is derived from the reference: "R1" gives "sym-R1". Its preferred
// name in the dumps is reference and number, "R1-1".
PinRecord pin(std::string reference, std::string number, std::int64_t x, std::int64_t y) {
  PinRecord p;
  testing::change_symbol(p, [&](PinSymbol& s) {
    s.reference = kept_text(std::move(reference));
    // Built from the stored reference, since the parameter has just been moved into it.
    s.symbol_uuid = kept_text("sym-" + std::string(s.reference));
  });
  p.number = kept_text(std::move(number));
  p.x = x;
  p.y = y;
  p.rank = driver_rank(kPlainPinDriver);
  return p;
}

// Starts as plain pin "1" and then replaces the plain rank with that of a global power pin.
// `implicit` sets only a flag: explicit and implicit pins share kind and rank, so a choice between
// them rests on that flag.
PinRecord power_pin(std::string reference, std::string net, std::int64_t x, std::int64_t y, bool implicit = false) {
  PinRecord p = pin(std::move(reference), "1", x, y);
  p.is_power = true;
  p.implicit_power = implicit;
  p.driver_name = kept_text(std::move(net));
  p.kind = kGlobalPowerPinDriver;
  p.rank = driver_rank(kGlobalPowerPinDriver);
  return p;
}

// The inputs of one build, filled in a fixed order: wires, drivers and pins first, then attach()
// to put the drivers' and pins' points in the graph, then an optional join, and last build() or
// dumps(). A wire goes into both the graph, which gives the connections, and the source, which
// gives the uuids.
struct Sheet {
  SchematicBundle bundle;
  SchematicSource source;
  DesignLimits limits;
  WireGraph graph;
  std::vector<PinRecord> pins;
  std::vector<NetDriver> drivers;

  Sheet() {
    source.path = "sub/a.vodur_sch";
    // Roomy limits, so that a test about something else does not meet them; the limits test lowers
    // them case by case.
    limits.max_retained_subgraph_points = 1000;
    limits.max_wire_subgraphs = 1000;
    limits.max_connectivity_retained_string_bytes = 1 << 20;
  }
  // A wire through the points, joined in the graph.
  void wire(std::string uuid, std::vector<SchematicPoint> points) {
    // Empty for the first point, so a wire of n points makes n - 1 unions. The result of interning
    // is read unchecked and must be a success.
    std::optional<std::uint64_t> previous;
    for (const SchematicPoint& p : points) {
      const std::uint64_t n = *intern_wire_point(graph, p.x, p.y, 1000, "");
      if (previous) union_wire_roots(graph, *previous, n);
      previous = n;
    }
    // The points are moved only here, after the loop has read them.
    source.wires.push_back({std::move(uuid), std::move(points)});
  }
  // A failed assertion returns from this helper only and the test runs on, though it is marked as
  // failed. Interning a point that a wire already made adds no second one: a label on a wire's end
  // leaves the count at n2.
  void point(std::int64_t x, std::int64_t y) { ASSERT_TRUE(intern_wire_point(graph, x, y, 1000, "")); }
  // Covers the drivers and pins present at the time of the call. One added later stays off the
  // graph unless a wire happens to have its point, which one test uses on purpose.
  void attach() {
    for (const NetDriver& d : drivers) point(d.x, d.y);
    for (const PinRecord& p : pins) point(p.x, p.y);
  }
  // The caller owns the context, so it can read the retained byte count after the build.
  std::expected<WireSubgraphs, CoreError> build(ConnectivityContext& context) {
    return build_wire_subgraphs(context, graph, pins, drivers);
  }
  std::vector<std::string> dumps() {
    ConnectivityContext context = make_connectivity_context(bundle, source, 1, limits);
    auto subgraphs = build(context);
    // EXPECT instead of ASSERT, because ASSERT needs a function that returns void. A failed build
    // gives an empty list, so the caller's comparison fails as well.
    EXPECT_TRUE(subgraphs) << (subgraphs ? "" : subgraphs.error().message);
    std::vector<std::string> out;
    if (subgraphs) {
      for (const WireSubgraph& s : subgraphs->subgraphs) out.push_back(dump(s));
    }
    return out;
  }
  // Each dump up to the first `cut`.
  std::vector<std::string> heads(std::string_view cut) {
    std::vector<std::string> out = dumps();
    // If `cut` does not occur, find gives npos and the whole line stays.
    for (std::string& line : out) line = line.substr(0, line.find(cut));
    return out;
  }
};

TEST(WireSubgraphs, PreferredDriverTable) {
  struct Case {
    const char* name;
    std::vector<NetDriver> drivers;
    std::vector<PinRecord> pins;
    std::string expected;  // name kind/rank
  };
  // The cases pin the order of the tests: higher rank, then explicit before implicit power, then
  // smaller text. "ZZZ" beats "AAA" because both have rank 6 and only "ZZZ" is explicit; an
  // implicit "VCC" still beats label "N", since rank 6 against 4 decides before the other two
  // tests.
  const Case cases[] = {
      {"plain pin alone", {}, {pin("U1", "3", 0, 0)}, "U1-3 0/1"},
      {"global label over local whatever the text",
       {label("A", kLocalLabelDriver, 0, 0), label("Z", kGlobalLabelDriver, 0, 0)}, {}, "Z 4/7"},
      {"smaller text of two local labels", {label("B", kLocalLabelDriver, 0, 0), label("AB", kLocalLabelDriver, 0, 0)},
       {}, "AB 3/4"},
      {"a prefix before its extension", {label("AB", kLocalLabelDriver, 0, 0), label("A", kLocalLabelDriver, 0, 0)},
       {}, "A 3/4"},
      {"explicit power over implicit whatever the name",
       {}, {power_pin("U1", "AAA", 0, 0, true), power_pin("#PWR1", "ZZZ", 0, 0)}, "ZZZ 2/6"},
      {"local label over a plain pin", {label("N", kLocalLabelDriver, 0, 0)}, {pin("R1", "1", 0, 0)}, "N 3/4"},
      {"power pin over a local label", {label("N", kLocalLabelDriver, 0, 0)}, {power_pin("#PWR1", "VCC", 0, 0)},
       "VCC 2/6"},
      {"higher rank before explicit power", {label("N", kLocalLabelDriver, 0, 0)},
       {power_pin("U1", "VCC", 0, 0, true)}, "VCC 2/6"},
      {"hierarchical label over a sheet pin", {label("S", kSheetPinDriver, 0, 0), label("H", kHierarchicalLabelDriver, 0, 0)},
       {}, "H 5/3"},
  };
  for (const Case& c : cases) {
    Sheet s;
    // One wire, with all candidates at its first point, so that they compete within a single
    // subgraph.
    s.wire("w", {{0, 0}, {10, 0}});
    s.drivers = c.drivers;
    s.pins = c.pins;
    s.attach();
    const std::vector<std::string> got = s.dumps();
    ASSERT_EQ(got.size(), 1u) << c.name;
    EXPECT_EQ(got[0].substr(0, got[0].find(" @")), c.expected) << c.name;
  }
}

TEST(WireSubgraphs, ListsOrderAndNoConnect) {
  Sheet s;
  // These three wires share the points (10,0) and (10,10), so they form one subgraph of four
  // points.
  s.wire("wa", {{0, 0}, {10, 0}});
  s.wire("", {{10, 0}, {10, 10}});  // empty uuid adds nothing
  s.wire("wa", {{10, 10}, {20, 10}});  // repeat adds nothing
  s.wire("wb", {{-5, 50}, {5, 50}});
  s.wire("wc", {{-9, 90}, {-9, 99}});
  // "j1" lies twice on the same subgraph and is listed once; "j2" touches no point and is left out
  // without an error.
  s.source.junctions = {{"j1", {10, 0}}, {"j1", {10, 10}}, {"j2", {77, 77}}};
  // The flag needs only the position: an empty uuid still marks the subgraph of "wc".
  s.source.no_connects = {{"", {-9, 99}}};
  // Global and local labels share the l list, while hierarchical labels and sheet pins have their
  // own. The two sheet pins have one key, so s holds "sp" once although both names stay among the
  // drivers.
  s.drivers = {label("A", kGlobalLabelDriver, 0, 0, "ga"), label("B", kLocalLabelDriver, 20, 10, "lb"),
               label("H", kHierarchicalLabelDriver, 10, 10, "hh"), label("S", kSheetPinDriver, 0, 0, "sp"),
               label("S2", kSheetPinDriver, 10, 0, "sp")};
  // Only the explicit power pin puts its symbol into the p list; the implicit one of U2 appears
  // under pins alone. The plain pin U1.2 names its subgraph "U1-2" without becoming a driver.
  s.pins = {power_pin("#PWR01", "VCC", 20, 10), pin("U1", "2", 5, 50), power_pin("U2", "VCC", 10, 0, true)};
  s.attach();
  EXPECT_EQ(s.dumps(), (std::vector<std::string>{
                           " 255/0 @-9,90 n2 pins[] drivers[] w[wc] j[] l[] p[] h[] s[] nc",
                           "A 4/7 @0,0 n4 pins[#PWR01.1,U2.1] drivers[A,B,H,S,S2] w[wa] j[j1] l[ga,lb] p[sym-#PWR01] "
                           "h[hh] s[sp]",
                           "U1-2 0/1 @-5,50 n2 pins[U1.2] drivers[] w[wb] j[] l[] p[] h[] s[]",
                       }));
}

TEST(WireSubgraphs, AUuidListsOncePerSubgraphItLies) {
  Sheet s;
  s.wire("wa", {{0, 0}, {10, 0}});
  s.wire("wb", {{0, 0}, {0, 10}});
  s.wire("wa", {{0, 0}, {0, 10}});  // the same uuid from the same point
  s.wire("wa", {{50, 0}, {60, 0}});  // and from another subgraph
  // A repeat is dropped within a subgraph, not across the sheet: "j" is listed once for the two
  // entries at (10,0) and again for the one at (60,0). The entry with an empty uuid adds nothing.
  s.source.junctions = {{"j", {10, 0}}, {"j", {10, 0}}, {"", {60, 0}}, {"j", {60, 0}}};
  EXPECT_EQ(s.dumps(), (std::vector<std::string>{
                           " 255/0 @0,0 n3 pins[] drivers[] w[wa,wb] j[j] l[] p[] h[] s[]",
                           " 255/0 @50,0 n2 pins[] drivers[] w[wa] j[j] l[] p[] h[] s[]",
                       }));
}

TEST(WireSubgraphs, SubgraphsWithoutCandidateComeFirstBySmallestPoint) {
  Sheet s;
  s.wire("w1", {{5, 5}, {6, 5}});
  s.wire("w2", {{-3, 7}, {-3, 8}});
  s.wire("w3", {{100, 0}, {101, 0}});
  // Label "A" is at y = 100, off wire "w3", and so makes a subgraph of its own point. It comes
  // before "B" although its x is larger, because named subgraphs are ordered by name first.
  s.drivers = {label("B", kLocalLabelDriver, 100, 0), label("A", kLocalLabelDriver, 101, 100)};
  s.attach();
  EXPECT_EQ(s.heads(" n"),
            (std::vector<std::string>{" 255/0 @-3,7", " 255/0 @5,5", "A 3/4 @101,100", "B 3/4 @100,0"}));
}

TEST(WireSubgraphs, OrderedSubgraphsKeepTheirOwnListsAndPoints) {
  // Sorted by name the wires go 1 5 2 0 4 7 6 3: a cycle of five places
  // and three in place.
  const std::string names = "DACHEBGF";
  Sheet s;
  // Every subgraph gets a wire, a junction and a label that carry its own mark, so a list left
  // behind by the reordering would show. For x = 5 the line is "B 3/4 @50,0 n2", with w5, j5 and
  // k-B.
  for (std::int64_t x = 0; x < 8; ++x) {
    const std::string n = std::to_string(x);
    s.wire("w" + n, {{10 * x, 0}, {10 * x, 5}});
    s.source.junctions.push_back({"j" + n, {10 * x, 5}});
    s.drivers.push_back(label(std::string(1, names[x]), kLocalLabelDriver, 10 * x, 0));
  }
  s.attach();
  std::vector<std::string> expected;
  for (const std::int64_t x : {1, 5, 2, 0, 4, 7, 6, 3}) {
    const std::string name(1, names[x]);
    const std::string n = std::to_string(x);
    expected.push_back(name + " 3/4 @" + std::to_string(10 * x) + ",0 n2 pins[] drivers[" + name + "] w[w" + n +
                       "] j[j" + n + "] l[k-" + name + "] p[] h[] s[]");
  }
  EXPECT_EQ(s.dumps(), expected);
}

TEST(WireSubgraphs, SameTextJoinsLabelsAndPowerPinsButNotGlobalLabels) {
  Sheet s;
  // Five labels and no wires, so any subgraph of two points can come only from the join by text.
  // The joined "X" prints 3/4, as the local label outranks the hierarchical one.
  s.drivers = {label("VCC", kLocalLabelDriver, 0, 0), label("X", kHierarchicalLabelDriver, 50, 0),
               label("X", kLocalLabelDriver, 60, 0), label("G", kGlobalLabelDriver, 70, 0),
               label("G", kGlobalLabelDriver, 80, 0)};
  s.pins = {power_pin("#PWR1", "VCC", 30, 30)};
  s.attach();
  // Runs after attach(), since it needs the points in the graph, and before the build, which
  // gathers the subgraphs from the joined roots.
  join_labels_by_name(s.graph, s.drivers, s.pins);
  EXPECT_EQ(s.heads(" pins"),
            (std::vector<std::string>{"G 4/7 @70,0 n1", "G 4/7 @80,0 n1", "VCC 2/6 @0,0 n2", "X 3/4 @50,0 n2"}));
}

TEST(WireSubgraphs, SameTextJoinsAmongManyTextsButNotEmptyOnesOrLabelsOffTheGraph) {
  // 100 texts of three labels each (the second hierarchical), mixed in
  // order, so that texts meet in the lookup; a power pin of one of them; two
  // labels of no text; and a first label of text N5 whose point is not in
  // the graph.
  Sheet s;
  for (std::int64_t round = 0; round < 3; ++round) {
    for (std::int64_t k = 0; k < 100; ++k) {
      // Text k lies at x = 10k, 1000 + 10k and 2000 + 10k: "N7" is at 70, 1070 and 2070.
      s.drivers.push_back(label("N" + std::to_string(k), round == 1 ? kHierarchicalLabelDriver : kLocalLabelDriver,
                                10 * (100 * round + k), 0));
    }
  }
  s.drivers.push_back(label("", kLocalLabelDriver, 0, 50));
  s.drivers.push_back(label("", kLocalLabelDriver, 10, 50));
  s.pins = {power_pin("#PWR1", "N7", 0, 90)};
  s.attach();
  // Added after attach(), so that its point stays out of the graph, and at the front, so that it
  // is the first "N5" met. The other three must still join each other.
  s.drivers.insert(s.drivers.begin(), label("N5", kLocalLabelDriver, 5, 99));
  join_labels_by_name(s.graph, s.drivers, s.pins);

  const auto root = [&](std::int64_t x, std::int64_t y) { return find_wire_root(s.graph, x, y); };
  EXPECT_FALSE(root(5, 99));
  std::set<std::optional<std::uint64_t>> roots;
  for (std::int64_t k = 0; k < 100; ++k) {
    EXPECT_EQ(root(10 * k, 0), root(10 * (100 + k), 0)) << k;
    EXPECT_EQ(root(10 * k, 0), root(10 * (200 + k), 0)) << k;
    roots.insert(root(10 * k, 0));
  }
  // The power pin "N7" at (0,90) shares the root of the first label "N7", at x = 70.
  EXPECT_EQ(root(0, 90), root(70, 0));
  roots.insert(root(0, 50));
  roots.insert(root(10, 50));
  // 100 texts and two unnamed labels that stay apart; joining those two, or any two different
  // texts, would give fewer.
  EXPECT_EQ(roots.size(), 102u);
}

// The hashes a sheet's facts give only find candidates: texts of one length
// whose hashes agree still join only when their bytes do, short ones and
// long ones alike past the bytes compared as they come, with the memo of
// orders and without.
TEST(WireSubgraphs, LabelsWhoseHashesAgreeJoinOnlyByTheirBytes) {
  // With this tail, "A" and "B" differ only in the byte just after the compared ones.
  const std::string tail(LongTextMemo::kComparedBytes, 'L');
  const std::vector<std::string> texts = {"A", "B", "A", tail + "A", tail + "B", tail + "A"};
  for (const bool with_memo : {true, false}) {
    Sheet s;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      s.drivers.push_back(label(texts[i], kLocalLabelDriver, 10 * static_cast<std::int64_t>(i), 0));
    }
    s.attach();
    LabelTextFacts facts;
    // One hash for each driver, all equal, so the hashes can tell no two labels apart. The size is
    // taken after the drivers are in place.
    facts.name_hashes.assign(s.drivers.size(), 7);
    DerivedSheetTexts pin_texts;
    LongTextMemo memo;
    join_labels_by_name(s.graph, s.drivers, s.pins, facts, pin_texts, with_memo ? &memo : nullptr);
    const auto root = [&](std::int64_t i) { return find_wire_root(s.graph, 10 * i, 0); };
    EXPECT_EQ(root(0), root(2)) << with_memo;
    EXPECT_EQ(root(3), root(5)) << with_memo;
    // Four different texts, hence four roots: the short "A" and "B" and the long ones. A join by
    // hash alone would merge texts of equal length.
    const std::set<std::optional<std::uint64_t>> roots = {root(0), root(1), root(3), root(4)};
    EXPECT_EQ(roots.size(), 4u) << with_memo;
  }
}

TEST(WireSubgraphs, BusTapLabelsJoinOnlyMembersOfThatBus) {
  // With a bus of no members beside them, and with every bus having members.
  for (const bool with_empty : {true, false}) {
    Sheet s;
    // Three stubs tapped off one bus at x = 0, 10, 20, and one off another bus.
    for (std::int64_t x : {0, 10, 20, 30}) s.wire("t" + std::to_string(x), {{x, 0}, {x, 5}});
    // The first two labels are one name written in two ways, and their stubs must join. "D/0" at x
    // = 30 has the same name but is tapped off the other bus.
    s.drivers = {label("D{slash}0", kLocalLabelDriver, 0, 5), label("D/0", kLocalLabelDriver, 10, 5),
                 label("E", kLocalLabelDriver, 20, 5), label("D/0", kLocalLabelDriver, 30, 5)};
    s.attach();
    BusMemberTable table;
    BusSubgraph bus;
    // "E1" is no match for label "E": a member has to match as a whole, not by its beginning.
    bus.members = {table.plain_member("D{slash}0"), table.plain_member("E1")};
    // (99,99) is not in the graph; such a tap is passed over.
    bus.taps = {{0, 0}, {10, 0}, {20, 0}, {99, 99}};
    BusSubgraph other;
    other.members = {table.plain_member("D/0")};
    other.taps = {{30, 0}};
    BusSubgraph empty;
    // Taps at both "D/0" stubs, but no members: joining here without looking at the members would
    // merge x = 0 with x = 30.
    empty.taps = {{0, 0}, {30, 0}};
    std::vector<BusSubgraph> buses = {bus, other};
    if (with_empty) buses.push_back(empty);
    join_bus_tap_labels(s.graph, s.drivers, buses, table);
    // "D/0" names the joined subgraph, being the smaller text: '/' sorts before '{'. The two
    // subgraphs named "D/0" are then ordered by first point.
    EXPECT_EQ(s.heads(" j["), (std::vector<std::string>{
                                  "D/0 3/4 @0,0 n4 pins[] drivers[D{slash}0,D/0] w[t0,t10]",
                                  "D/0 3/4 @30,0 n2 pins[] drivers[D/0] w[t30]",
                                  "E 3/4 @20,0 n2 pins[] drivers[E] w[t20]",
                              }))
        << with_empty;
  }
}

TEST(WireSubgraphs, LimitsAndMissingRoots) {
  struct Case {
    const char* name;
    std::uint64_t points, subgraphs, bytes;
    bool stray_pin, stray_driver;
    const char* message;  // null: success
    // Not looked at when the case expects success.
    CoreErrorKind kind;
  };
  // Two subgraphs of two points each; the strings: "w1", "w2", label key "k-N"
  // and the preferred names "N" and "R1-1".
  const Case cases[] = {
      {"points at the limit", 4, 2, 12, false, false, nullptr, CoreErrorKind::ResourceLimit},
      {"one point past", 3, 2, 100, false, false, "retained subgraph points exceed their limit",
       CoreErrorKind::ResourceLimit},
      {"one subgraph past", 4, 1, 100, false, false, "schematic wire subgraph count exceeds its limit",
       CoreErrorKind::ResourceLimit},
      {"one byte past", 4, 2, 11, false, false, "connectivity retained string bytes exceed their limit",
       CoreErrorKind::ResourceLimit},
      {"pin off the graph", 4, 2, 100, true, false, "pin connectivity root is missing", CoreErrorKind::Schematic},
      {"driver off the graph", 4, 2, 100, false, true, "label connectivity root is missing", CoreErrorKind::Schematic},
  };
  for (const Case& c : cases) {
    Sheet s;
    s.wire("w1", {{0, 0}, {1, 0}});
    s.wire("w2", {{0, 9}, {1, 9}});
    s.drivers = {label("N", kLocalLabelDriver, 0, 0)};
    // attach() is not called here: the pin and label "N" lie on wire ends already in the graph,
    // while the stray ones at (50,50) and (60,60) have no root to find.
    s.pins = {pin("R1", "1", 1, 9)};
    if (c.stray_pin) s.pins.push_back(pin("R2", "1", 50, 50));
    if (c.stray_driver) s.drivers.push_back(label("M", kLocalLabelDriver, 60, 60));
    s.limits.max_retained_subgraph_points = c.points;
    s.limits.max_wire_subgraphs = c.subgraphs;
    s.limits.max_connectivity_retained_string_bytes = c.bytes;
    ConnectivityContext context = make_connectivity_context(s.bundle, s.source, 1, s.limits);
    // Makes five points in three subgraphs, past both limits of that case (3 and 2); the expected
    // message shows that the points are reported first.
    if (c.points < 4) s.point(7, 7);
    auto built = s.build(context);
    if (c.message == nullptr) {
      ASSERT_TRUE(built) << c.name << ": " << built.error().message;
      EXPECT_EQ(context.retained_string_bytes, 12u) << c.name;
      // The checks below read error(), which a successful result does not have.
      continue;
    }
    ASSERT_FALSE(built) << c.name;
    EXPECT_EQ(built.error().message, c.message) << c.name;
    EXPECT_EQ(built.error().kind, c.kind) << c.name;
    EXPECT_EQ(built.error().source_path, "sub/a.vodur_sch") << c.name;
  }
}

TEST(WireSubgraphs, RetainingSkipsTextsAlreadyListed) {
  Sheet s;
  ConnectivityContext context = make_connectivity_context(s.bundle, s.source, 1, s.limits);
  std::vector<std::string_view> target{"a"};
  // "a" is already in the target and the second "bc" repeats the first, so only "bc" and "d" are
  // charged: 2 + 1 = 3 bytes.
  ASSERT_TRUE(retain_connectivity_strings(context, target, 0, {"a", "bc", "bc", "d"}));
  EXPECT_EQ(target, (std::vector<std::string_view>{"a", "bc", "d"}));
  EXPECT_EQ(context.retained_string_bytes, 3u);
}

TEST(WireSubgraphs, CandidateTiesKeepTheFirstOffered) {
  std::optional<NameCandidate> preferred;
  keep_preferred_candidate(preferred, {"N", 0, false, kLocalLabelDriver, 4});
  // Same name and rank but another kind: the kind does not break the tie, so the first offer
  // stays.
  keep_preferred_candidate(preferred, {"N", 1, false, kHierarchicalLabelDriver, 4});
  EXPECT_EQ(preferred->ordinal, 0u);
  keep_preferred_candidate(preferred, {"M", 2, true, kLocalPowerPinDriver, 4});
  EXPECT_EQ(preferred->ordinal, 0u);  // implicit power loses at equal rank
  // "Z" is the larger text, yet rank 5 beats 4 before texts are compared.
  keep_preferred_candidate(preferred, {"Z", 3, false, kPlainPinDriver, 5});
  EXPECT_EQ(preferred->ordinal, 3u);
}

// Long names compare through the memo; a name made for its offer, in a
// buffer the next offer fills again, is compared as it is each time.
TEST(WireSubgraphs, MadeCandidateNamesAreComparedAsTheyAre) {
  const std::size_t n = LongTextMemo::kComparedBytes;
  const std::string kept = std::string(n, '1') + "B";
  // A copy with storage of its own, so the two equal names lie at different addresses.
  const std::string kept_too = kept;
  LongTextMemo memo;
  std::optional<NameCandidate> preferred;
  keep_preferred_candidate(preferred, {kept, 0, false, kPlainPinDriver, 1}, &memo);
  keep_preferred_candidate(preferred, {kept_too, 1, false, kPlainPinDriver, 1}, &memo);
  EXPECT_EQ(preferred->ordinal, 0u) << "equal names at two places tie";
  std::string buffer = std::string(n, '1') + "C";
  // The last field marks a name made for this offer. "C" sorts after the kept "B" and loses.
  keep_preferred_candidate(preferred, {buffer, 2, false, kPlainPinDriver, 1, true}, &memo);
  EXPECT_EQ(preferred->ordinal, 0u);
  // Changes the byte past the compared ones in place, so address and length stay as they were. An
  // order remembered for this buffer would still say "C" and lose; comparing the bytes anew finds
  // "A" before "B".
  buffer[n] = 'A';
  keep_preferred_candidate(preferred, {buffer, 3, false, kPlainPinDriver, 1, true}, &memo);
  EXPECT_EQ(preferred->ordinal, 3u);
}

}  // namespace
}  // namespace sarvel
