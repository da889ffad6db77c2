// Worked designs through both design stages: net names, codes, pins and
// member occurrences, the hierarchy bindings and the unrouted names; then the
// design stages' limits on the same small designs.
#include "core/schematic_design/schematic_design.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/schematic_bundle/occurrence_paths.h"
#include "core/schematic_design/design_fixture.h"

namespace sarvel {
namespace {

using namespace sarvel::testing;

using Files = std::vector<FixtureFile>;

// R1 wired to sheet pin H of sheet S, whose hierarchical label H sits on R2's first pin.
Files hierarchical_design() {
  return {{"top.vodur_sch", sheet_file("R", resistor("R1", 0, 0) + wire(10, 0, 20, 0) +
                                                placed_sheet("S1", "S", "child.vodur_sch", {{"H", {20, 0}}}))},
          {"child.vodur_sch", sheet_file("C", resistor("R2", 0, 0) + label("hierarchical_label", "H", 0, 0, "h1"))}};
}

// Two sub-sheets, each holding one resistor and `a` / `b` on its first pin.
Files two_sheets(const std::string& a, const std::string& b, const std::string& root_body = "") {
  return {{"top.vodur_sch", sheet_file("R", root_body + placed_sheet("SA", "A", "a.vodur_sch", {}) +
                                                placed_sheet("SB", "B", "b.vodur_sch", {}))},
          {"a.vodur_sch", sheet_file("A", resistor("R2", 0, 0) + a)},
          {"b.vodur_sch", sheet_file("B", resistor("R3", 0, 0) + b)}};
}

// One child placed twice, each placement's pin P wired to its own resistor.
Files placed_twice(const std::string& sheet_extra) {
  return {{"top.vodur_sch",
           sheet_file("R", resistor("R1", 0, 0) + resistor("R2", 0, 50) + wire(10, 0, 20, 0) + wire(10, 50, 20, 50) +
                               placed_sheet("SA", "A", "child.vodur_sch", {{"P", {20, 0}}}, sheet_extra) +
                               placed_sheet("SB", "B", "child.vodur_sch", {{"P", {20, 50}}}, sheet_extra))},
          {"child.vodur_sch", sheet_file("C", resistor("R3", 0, 0))}};
}

// A root bus D[0..1] promoted into the child's hierarchical bus label; each
// sheet labels its resistor's pins D0 and D1 away from the bus.
Files promoted_bus() {
  return {{"top.vodur_sch",
           sheet_file("R", bus(0, 0, 50, 0) + label("label", "D[0..1]", 10, 0, "bl") + resistor("R1", 0, 30) +
                               label("label", "D0", 0, 30, "l0") + label("label", "D1", 10, 30, "l1") +
                               placed_sheet("S1", "S", "child.vodur_sch", {{"D[0..1]", {50, 0}}}))},
          {"child.vodur_sch",
           sheet_file("C", bus(0, 0, 50, 0) + label("hierarchical_label", "D[0..1]", 0, 0, "hb") +
                               resistor("R3", 0, 30) + label("label", "D0", 0, 30, "c0") +
                               label("label", "D1", 10, 30, "c1"))}};
}

// A root group bus {A B C} on a sheet pin whose child label bus is {C X}:
// C meets C by name, then A meets X by position; B stays alone.
Files group_bus_promotion() {
  return {{"top.vodur_sch",
           sheet_file("R", bus(0, 0, 50, 0) + label("label", "{A B C}", 10, 0, "bl") + resistor("R1", 0, 30) +
                               resistor("R2", 0, 60) + label("label", "A", 0, 30, "la") +
                               label("label", "B", 10, 30, "lb") + label("label", "C", 0, 60, "lc") +
                               placed_sheet("S1", "S", "child.vodur_sch", {{"{C X}", {50, 0}}}))},
          {"child.vodur_sch",
           sheet_file("C", bus(0, 0, 50, 0) + label("hierarchical_label", "{C X}", 0, 0, "hb") +
                               resistor("R3", 0, 30) + label("label", "C", 0, 30, "cc") +
                               label("label", "X", 10, 30, "cx"))}};
}

const std::string kGnd = part("power:GND", "#PWR9", 0, 0, "GND");

// A symbol of no pins placed first, so that the symbols with pins are not at
// their own positions in the list of those with pins; then parts of one and
// of two input pins, each pin on a net of its own.
Files input_parts_after_a_pinless_one() {
  const std::string library = R"((lib_symbols
  (symbol "Dev:Logo" (symbol "Logo_0_1"))
  (symbol "Dev:In1" (symbol "In1_0_1" (pin input line (at 0 0 0) (length 1) (name "~") (number "1"))))
  (symbol "Dev:In2" (symbol "In2_0_1"
    (pin input line (at 0 0 0) (length 1) (name "~") (number "1"))
    (pin input line (at 10 0 0) (length 1) (name "~") (number "2")))))
)";
  return {{"top.vodur_sch", schematic("R", library + part("Dev:Logo", "LOGO1", 0, 100) + part("Dev:In1", "U1", 0, 0) +
                                                 part("Dev:In2", "U2", 0, 50))}};
}

// Two buses of one sheet that share the member D1, which R1's first pin
// carries: one bus labelled D[0..1] locally, the other D[1..2] globally;
// `global_first` puts the global label on the bus read first.
Files buses_sharing_a_member(bool global_first) {
  const std::string local = label("label", "D[0..1]", 10, global_first ? 100 : 0, "bl");
  const std::string global = label("global_label", "D[1..2]", 10, global_first ? 0 : 100, "bg");
  return {{"top.vodur_sch", sheet_file("R", bus(0, 0, 50, 0) + bus(0, 100, 50, 100) + local + global +
                                                resistor("R1", 0, 30) + label("label", "D1", 0, 30, "l1"))}};
}

// Two sheets of one bus each, its member 0 on the sheet's resistor: A's bus
// is labelled D[0..1] locally and globally, B's E[0..1] globally and
// hierarchically. Each sheet's global label is its bus's label, the second
// of A's labels and the first of B's.
Files sheets_of_one_bus_each() {
  return two_sheets(bus(0, 30, 50, 30) + label("label", "D[0..1]", 10, 30, "al") +
                        label("global_label", "D[0..1]", 20, 30, "ag") + label("label", "D0", 0, 0, "a0"),
                    bus(0, 30, 50, 30) + label("global_label", "E[0..1]", 10, 30, "bg") +
                        label("hierarchical_label", "E[0..1]", 20, 30, "bh") + label("label", "E0", 0, 0, "b0"));
}

// A bus whose group label names X twice, with X labelled on R1's first pin:
// the two members are one group, and both carry that pin's subgraph.
Files bus_naming_a_member_twice() {
  return {{"top.vodur_sch", sheet_file("R", bus(0, 0, 50, 0) + label("label", "{X X}", 10, 0, "bl") +
                                                resistor("R1", 0, 30) + label("label", "X", 0, 30, "lx"))}};
}

TEST(SchematicDesign, WorkedDesignsNameNumberAndJoinTheirNets) {
  struct Case {
    const char* what;
    Files files;
    std::vector<std::string> nets;
  } cases[] = {
      {"hierarchical label bound through a sheet pin: the label outranks the pin",
       hierarchical_design(),
       {"1 /S/H k5 r3 | R1/2 R2/1 | o12", "2 unconnected-(R1-Pad1) k0 r1 auto | R1/1 | o1",
        "3 unconnected-(R2-Pad2) k0 r1 auto | R2/2 | o2"}},
      {"two sheets joined by a global label",
       two_sheets(label("global_label", "SIG", 0, 0, "g1"), label("global_label", "SIG", 0, 0, "g2")),
       {"1 unconnected-(R2-Pad2) k0 r1 auto | R2/2 | o2", "2 SIG k4 r7 | R2/1 R3/1 | o23",
        "3 unconnected-(R3-Pad2) k0 r1 auto | R3/2 | o3"}},
      {"a global power symbol on three sheets is one net",
       two_sheets(kGnd, kGnd, resistor("R1", 0, 0) + kGnd),
       {"1 GND k2 r6 | R1/1 R2/1 R3/1 | o123", "2 unconnected-(R1-Pad2) k0 r1 auto | R1/2 | o1",
        "3 unconnected-(R2-Pad2) k0 r1 auto | R2/2 | o2", "4 unconnected-(R3-Pad2) k0 r1 auto | R3/2 | o3"}},
      {"a local power symbol on two sheets stays two nets of its bare name",
       two_sheets(part("power:LOC", "#PWR2", 0, 0, "LV"), part("power:LOC", "#PWR3", 0, 0, "LV")),
       {"1 LV k1 r5 | R2/1 | o2", "2 unconnected-(R2-Pad2) k0 r1 auto | R2/2 | o2", "3 LV k1 r5 | R3/1 | o3",
        "4 unconnected-(R3-Pad2) k0 r1 auto | R3/2 | o3"}},
      {"a sheet placed twice: its pins share the placing sheet's name and the second gets _1",
       placed_twice(""),
       {"1 /P k6 r2 | R1/2 | o1", "2 /P_1 k6 r2 | R2/2 | o1", "3 unconnected-(R1-Pad1) k0 r1 auto | R1/1 | o1",
        "4 unconnected-(R2-Pad1) k0 r1 auto | R2/1 | o1", "5 unconnected-(R3-Pad1) k0 r1 auto | R3/1 | o2",
        "6 unconnected-(R3-Pad2) k0 r1 auto | R3/2 | o2", "7 unconnected-(R3-Pad1) k0 r1 auto | R3/1 | o3",
        "8 unconnected-(R3-Pad2) k0 r1 auto | R3/2 | o3"}},
      {"the same sheets off the board: each pin is named under the sheet it leads into",
       placed_twice(" (on_board no)"),
       {"1 /A/P k6 r2 | R1/2 | o1", "2 /B/P k6 r2 | R2/2 | o1", "3 unconnected-(R1-Pad1) k0 r1 auto | R1/1 | o1",
        "4 unconnected-(R2-Pad1) k0 r1 auto | R2/1 | o1", "5 unconnected-(R3-Pad1) k0 r1 auto | R3/1 | o2",
        "6 unconnected-(R3-Pad2) k0 r1 auto | R3/2 | o2", "7 unconnected-(R3-Pad1) k0 r1 auto | R3/1 | o3",
        "8 unconnected-(R3-Pad2) k0 r1 auto | R3/2 | o3"}},
      {"a bus promoted through a sheet pin joins each member's nets under the root label's name",
       promoted_bus(),
       {"1 /D0 k3 r5 | R1/1 R3/1 | o12", "2 /D1 k3 r5 | R1/2 R3/2 | o12"}},
      {"a group bus promoted by name first, then by position",
       group_bus_promotion(),
       {"1 /A k3 r5 | R1/1 R3/2 | o12", "2 /B k3 r5 | R1/2 | o1", "3 /C k3 r5 | R2/1 R3/1 | o12",
        "4 unconnected-(R2-Pad2) k0 r1 auto | R2/2 | o1"}},
      {"endpoints sort bytewise by reference, then number",
       {{"top.vodur_sch", sheet_file("R", part("Dev:Q", "R1", 0, 0) + resistor("R10", 0, 0))}},
       {"1 Net-(R1-Pad10) k0 r1 auto | R1/10 R1/2 R10/1 | o1", "2 unconnected-(R10-Pad2) k0 r1 auto | R10/2 | o1"}},
      {"a lone input pin is unconnected when its symbol has one pin, by that symbol's own count",
       input_parts_after_a_pinless_one(),
       {"1 unconnected-(U1-Pad1) k0 r1 auto | U1/1 | o1", "2 Net-(U2-Pad1) k0 r1 auto | U2/1 | o1",
        "3 Net-(U2-Pad2) k0 r1 auto | U2/2 | o1"}},
      {"a power symbol of no value names its net by its own pin",
       {{"top.vodur_sch", sheet_file("R", resistor("R1", 0, 0) + part("power:GND", "#PWR9", 0, 0))}},
       {"1 #PWR9-1 k2 r6 | R1/1 | o1", "2 unconnected-(R1-Pad2) k0 r1 auto | R1/2 | o1"}},
      {"a member two buses of a sheet share is named by the better label, the first bus's",
       buses_sharing_a_member(true),
       {"1 D1 k4 r7 | R1/1 | o1", "2 unconnected-(R1-Pad2) k0 r1 auto | R1/2 | o1"}},
      {"a member two buses of a sheet share is named by the better label, the second bus's",
       buses_sharing_a_member(false),
       {"1 D1 k4 r7 | R1/1 | o1", "2 unconnected-(R1-Pad2) k0 r1 auto | R1/2 | o1"}},
      {"sheets of one bus each name its members by their own bus's label",
       sheets_of_one_bus_each(),
       {"1 D0 k4 r7 | R2/1 | o2", "2 unconnected-(R2-Pad2) k0 r1 auto | R2/2 | o2", "3 E0 k4 r7 | R3/1 | o3",
        "4 unconnected-(R3-Pad2) k0 r1 auto | R3/2 | o3"}},
      {"a member named twice in one bus is one net",
       bus_naming_a_member_twice(),
       {"1 unconnected-(R1-Pad2) k0 r1 auto | R1/2 | o1", "2 /X k3 r5 | R1/1 | o1"}},
  };
  for (const Case& c : cases) {
    auto design = build_design(c.files);
    ASSERT_TRUE(design) << c.what << ": " << design.error().display();
    EXPECT_EQ(dump_nets(*design), c.nets) << c.what;
  }
}

TEST(SchematicDesign, ALongPowerNameJoinsItsLabelsInEveryPlacementOfItsSheet) {
  // A sheet placed twice: a global power symbol whose value V is as long as
  // a text arena keeps once, apart from R3's first pin, where a local label
  // V sits; R4's first pin carries a label one byte off V.
  const std::string name(TextArena::kOnceBytes, 'v');
  const std::string off = name.substr(1) + "w";
  const Files files = {
      {"top.vodur_sch", sheet_file("R", placed_sheet("SA", "A", "a.vodur_sch", {}) +
                                            placed_sheet("SB", "B", "a.vodur_sch", {}))},
      {"a.vodur_sch", sheet_file("A", resistor("R3", 0, 0) + label("label", name, 0, 0, "l1") +
                                          part("power:GND", "#PWR1", 50, 50, name) + resistor("R4", 100, 0) +
                                          label("label", off, 100, 0, "l2"))}};
  auto design = build_design(files);
  ASSERT_TRUE(design) << design.error().display();
  std::vector<std::string> nets = dump_nets(*design);
  for (std::string& net : nets) {
    for (const auto& [text, shown] : {std::pair{off, std::string("OFF")}, {name, std::string("V")}}) {
      for (std::size_t at; (at = net.find(text)) != std::string::npos;) net.replace(at, text.size(), shown);
    }
  }
  EXPECT_EQ(nets, (std::vector<std::string>{
                      "1 unconnected-(R3-Pad2) k0 r1 auto | R3/2 | o2", "2 unconnected-(R4-Pad2) k0 r1 auto | R4/2 | o2",
                      "3 V k2 r6 | R3/1 | o23", "4 /A/OFF k3 r4 | R4/1 | o2",
                      "5 unconnected-(R3-Pad2) k0 r1 auto | R3/2 | o3", "6 unconnected-(R4-Pad2) k0 r1 auto | R4/2 | o3",
                      "7 /B/OFF k3 r4 | R4/1 | o3"}));
}

// Long global labels of one length, distinct texts, on the first pins of
// R1..R16 in sheet A and of S1..S16 in sheet B, placed twice: each text is
// one net of the three occurrences' pins. The second placement looks each
// text up where the first found it, so a wrong entry kept for that place
// joins it to another text's net.
TEST(SchematicDesign, LongGlobalLabelsOfOneLengthJoinByTheirOwnText) {
  const auto text = [](int i) { return "G" + std::string(300, 'g') + (i < 10 ? "0" : "") + std::to_string(i); };
  std::string a;
  std::string b;
  std::vector<std::string> expected;
  for (int i = 1; i <= 16; ++i) {
    const std::string n = std::to_string(i);
    a += resistor("R" + n, 0, 50 * i) + label("global_label", text(i), 0, 50 * i, "ga" + n);
    b += resistor("S" + n, 0, 50 * i) + label("global_label", text(i), 0, 50 * i, "gb" + n);
    expected.push_back("T" + n + " | R" + n + "/1 S" + n + "/1 | o234");
  }
  const Files files = {{"top.vodur_sch", sheet_file("R", placed_sheet("SA", "A", "a.vodur_sch", {}) +
                                                             placed_sheet("SB", "B", "b.vodur_sch", {}) +
                                                             placed_sheet("SC", "C", "b.vodur_sch", {}))},
                       {"a.vodur_sch", sheet_file("A", a)},
                       {"b.vodur_sch", sheet_file("B", b)}};
  auto design = build_design(files);
  ASSERT_TRUE(design) << design.error().display();
  std::vector<std::string> named;
  for (const DesignNet& net : design->nets) {
    if (!net.name.starts_with("G")) continue;
    const std::string shown = dump_net(*design, net);
    const int i = std::stoi(std::string(net.name.substr(301)));
    named.push_back("T" + std::to_string(i) + shown.substr(shown.find(" k4 r7") + 6));
  }
  std::sort(named.begin(), named.end(), [](const std::string& x, const std::string& y) {
    return std::stoi(x.substr(1)) < std::stoi(y.substr(1));
  });
  EXPECT_EQ(named, expected);
}

// A resistor and a local power symbol whose one pin has `number`.
std::string power_library(const std::string& number) {
  return R"((lib_symbols
  (symbol "Dev:R" (symbol "R_0_1"
    (pin passive line (at 0 0 0) (length 1) (name "~") (number "1"))
    (pin passive line (at 10 0 0) (length 1) (name "~") (number "2"))))
  (symbol "power:P" (power local) (symbol "P_0_1"
    (pin power_in line (at 0 0 0) (length 0) (name "P") (number ")" +
         number + R"(") hide))))
)";
}

// Local power symbols of no value, one library symbol whose pin number is
// long, in a sheet placed twice: each net is named by its own symbol's
// reference and the number, in both placements, though the name each
// subgraph made is kept once for all.
TEST(SchematicDesign, PowerPinsOfNoValueAreNamedByTheirOwnReference) {
  const std::string number(300, '7');
  const std::string library = power_library(number);
  const Files files = {
      {"top.vodur_sch", sheet_file("R", placed_sheet("SA", "A", "a.vodur_sch", {}) +
                                            placed_sheet("SB", "B", "a.vodur_sch", {}))},
      {"a.vodur_sch", schematic("A", library + resistor("R1", 0, 0) + part("power:P", "#PWR10", 0, 0) +
                                         resistor("R2", 0, 50) + part("power:P", "#PWR1", 0, 50))}};
  auto design = build_design(files);
  ASSERT_TRUE(design) << design.error().display();
  std::vector<std::string> named;
  for (const std::string& net : dump_nets(*design)) {
    if (net.find(number) != std::string::npos) named.push_back(net.substr(0, net.find(number)) + "N" +
                                                                net.substr(net.find(number) + number.size()));
  }
  EXPECT_EQ(named, (std::vector<std::string>{"1 #PWR1-N k1 r5 | R2/1 | o2", "2 #PWR10-N k1 r5 | R1/1 | o2",
                                             "5 #PWR1-N k1 r5 | R2/1 | o3", "6 #PWR10-N k1 r5 | R1/1 | o3"}));
}

// Power pins of no value named by a long number of line breaks, each on a
// net of its own: a name the design makes, when no earlier stage kept it,
// is escaped by its own bytes, not by what an earlier net's name, gone
// from the same place, escaped to. The nets are named alike either way.
TEST(SchematicDesign, NamesMadeInNamingAreEscapedByTheirOwnBytes) {
  std::string number = "7";
  for (int i = 0; i < 300; ++i) number += "\n7";
  const std::string library = power_library(number);
  const Files files = {{"top.vodur_sch", schematic("R", library + resistor("R1", 0, 0) + part("power:P", "#PWR1", 0, 0) +
                                                         resistor("R2", 0, 50) + part("power:P", "#PWR2", 0, 50) +
                                                         resistor("R3", 0, 100) + part("power:P", "#PWR3", 0, 100))}};
  std::vector<std::string> expected;
  for (const char* reference : {"#PWR1", "#PWR2", "#PWR3"}) {
    expected.push_back(std::string(reference) + "-" + std::string(301, '7'));
  }
  for (const bool kept : {true, false}) {
    auto design = build_design(files, roomy_design_limits(), [&](DesignInputs& inputs) {
      if (!kept) inputs.long_texts = std::make_shared<LongTextMemo>();
    });
    ASSERT_TRUE(design) << design.error().display();
    std::vector<std::string> named;
    for (const DesignNet& net : design->nets) {
      if (net.name.starts_with("#PWR")) named.emplace_back(net.name);
    }
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, expected) << (kept ? "names kept before" : "names made in naming");
  }
}

TEST(SchematicDesign, HierarchyBindingCarriesBothSidesAndTheLabel) {
  auto design = build_design(hierarchical_design());
  ASSERT_TRUE(design) << design.error().display();
  ASSERT_EQ(design->hierarchy_bindings.size(), 1u);
  const HierarchyBinding& b = design->hierarchy_bindings[0];
  EXPECT_EQ(b.pin_name, "H");
  EXPECT_EQ(b.label_uuid, "h1");
  EXPECT_TRUE(b.parent_subgraph && b.child_subgraph);
  EXPECT_EQ(b.parent_occurrence, 1u);
  EXPECT_EQ(b.child_occurrence, 2u);

  // The net's ports: the sheet entry in the root and the port in the child.
  const DesignNet& net = design->nets[0];
  std::vector<std::string> ports;
  for (const NetPortEndpoint& p : design->port_endpoints(net)) ports.push_back(p.key + " " + std::string(p.occurrence_path));
  EXPECT_EQ(ports, (std::vector<std::string>{"sheet_entry:S1-H /", "port:h1 /S1/"}));
  const auto hierarchical_labels = design->elements(net, kNetHierarchicalLabelUuids);
  EXPECT_EQ(std::vector<std::string_view>(hierarchical_labels.begin(), hierarchical_labels.end()),
            std::vector<std::string_view>{"h1"});
  ASSERT_EQ(design->occurrence_records.size(), 2u);
  const Files files = hierarchical_design();
  auto bundle = build(make_sources(files.front().path, files));
  ASSERT_TRUE(bundle);
  EXPECT_EQ(occurrence_name_path(*bundle, bundle->occurrences[design->occurrence_records[1].occurrence_number - 1]),
            "/S/");
}

// Each placement binds its sheet pins to the labels of the sheet it
// places, and to no label another placement's sheet holds: a sheet placed
// twice binds in both placements, a sheet without the label in none,
// however long the name and whichever placement came first.
TEST(SchematicDesign, EachPlacementBindsItsPinsToItsOwnSheetsLabels) {
  for (const std::string& name : {std::string("H"), std::string(300, 'H') + "/x"}) {
    const std::string off = name.substr(0, name.size() - 1) + "y";
    const Files files = {
        {"top.vodur_sch",
         sheet_file("R", resistor("R1", 0, 0) + resistor("R2", 0, 50) + resistor("R5", 0, 100) +
                             wire(10, 0, 20, 0) + wire(10, 50, 20, 50) + wire(10, 100, 20, 100) +
                             placed_sheet("SA", "A", "a.vodur_sch", {{name, {20, 0}}}) +
                             placed_sheet("SC", "C", "b.vodur_sch", {{name, {20, 100}}, {off, {20, 150}}}) +
                             placed_sheet("SB", "B", "a.vodur_sch", {{name, {20, 50}}}) +
                             placed_sheet("SD", "D", "d.vodur_sch", {{name, {20, 200}}}))},
        {"a.vodur_sch", sheet_file("A", resistor("R3", 0, 0) + label("hierarchical_label", name, 0, 0, "h1"))},
        {"b.vodur_sch", sheet_file("B", resistor("R4", 0, 0) + label("hierarchical_label", "other", 0, 0, "h2") +
                                            label("hierarchical_label", off + "z", 10, 0, "h3"))},
        {"d.vodur_sch", sheet_file("D", resistor("R6", 0, 0) + resistor("R7", 0, 50) +
                                            label("hierarchical_label", name, 0, 50, "h4"))}};
    auto design = build_design(files);
    ASSERT_TRUE(design) << design.error().display();
    std::vector<std::string> bound;
    for (const HierarchyBinding& b : design->hierarchy_bindings) {
      bound.push_back(std::to_string(b.child_occurrence) + (b.pin_name == name ? " name" : " off") +
                      (b.child_subgraph ? " to " + std::string(b.label_uuid.value_or("?")) : " unbound"));
    }
    EXPECT_EQ(bound, (std::vector<std::string>{"2 name to h1", "3 name unbound", "3 off unbound", "4 name to h1",
                                               "5 name to h4"}))
        << name.size();
  }
}

// A sheet whose hierarchical label H is placed twice, on R2's and on R3's
// first pin, which the name joins: the sheet pin binds to the first label,
// whether H is keyed by its bytes or, long, by its number.
TEST(SchematicDesign, ASheetPinBindsToTheFirstLabelOfItsName) {
  for (const std::string& name : {std::string("H"), std::string(300, 'H')}) {
    const Files files = {
        {"top.vodur_sch", sheet_file("R", resistor("R1", 0, 0) + wire(10, 0, 20, 0) +
                                              placed_sheet("S1", "S", "child.vodur_sch", {{name, {20, 0}}}))},
        {"child.vodur_sch", sheet_file("C", resistor("R2", 0, 0) + resistor("R3", 0, 50) +
                                                label("hierarchical_label", name, 0, 0, "h1") +
                                                label("hierarchical_label", name, 0, 50, "h2"))}};
    auto design = build_design(files);
    ASSERT_TRUE(design) << design.error().display();
    ASSERT_EQ(design->hierarchy_bindings.size(), 1u);
    const HierarchyBinding& b = design->hierarchy_bindings[0];
    EXPECT_TRUE(b.parent_subgraph && b.child_subgraph) << name.size();
    EXPECT_EQ(b.label_uuid.value_or("none"), "h1") << name.size();
  }
}

// Two sibling sheets joined through their sheet pins, each naming the net
// at one depth: local labels compare by their sheet path and text, global
// labels and local power names by their text alone.
TEST(SchematicDesign, NamesOfEqualRankAndDepthCompareByTheirFullNames) {
  struct Case {
    const char* what;
    std::string a;
    std::string b;
    std::string name;
  } cases[] = {
      {"local labels", label("label", "Z", 0, 0, "la"), label("label", "Y", 0, 0, "lb"), "/A/Z k3 r4"},
      {"local power names", part("power:LOC", "#PWR1", 0, 0, "Z"), part("power:LOC", "#PWR2", 0, 0, "Y"),
       "Y k1 r5"},
      // By sheet path and text "/A/Z" would come before "/B/Y".
      {"global labels", label("global_label", "Z", 0, 0, "ga"), label("global_label", "Y", 0, 0, "gb"),
       "Y k4 r7"},
  };
  for (const Case& c : cases) {
    const Files files = {
        {"top.vodur_sch", sheet_file("R", wire(20, 0, 40, 0) + placed_sheet("SA", "A", "a.vodur_sch", {{"P", {20, 0}}}) +
                                              placed_sheet("SB", "B", "b.vodur_sch", {{"P", {40, 0}}}))},
        {"a.vodur_sch", sheet_file("A", resistor("R2", 0, 0) + label("hierarchical_label", "P", 0, 0, "ha") + c.a)},
        {"b.vodur_sch", sheet_file("B", resistor("R3", 0, 0) + label("hierarchical_label", "P", 0, 0, "hb") + c.b)}};
    auto design = build_design(files);
    ASSERT_TRUE(design) << c.what << ": " << design.error().display();
    const std::vector<std::string> nets = dump_nets(*design);
    EXPECT_TRUE(std::any_of(nets.begin(), nets.end(),
                            [&](const std::string& net) { return net.find(" " + c.name + " | R2/1 R3/1") != std::string::npos; }))
        << c.what << ": " << ::testing::PrintToString(nets);
  }
}

TEST(SchematicDesign, ABindingWithNeitherSideStillCounts) {
  Files files = placed_twice("");
  auto design = build_design(files);
  ASSERT_TRUE(design) << design.error().display();
  ASSERT_EQ(design->hierarchy_bindings.size(), 2u);
  for (const HierarchyBinding& b : design->hierarchy_bindings) {
    EXPECT_TRUE(b.parent_subgraph.has_value());
    EXPECT_FALSE(b.child_subgraph || b.label_uuid) << "the child has no label P";
  }
  EXPECT_EQ(design->hierarchy_bindings[1].child_occurrence, 3u);
}

TEST(SchematicDesign, GroupsWithoutComponentPinsLeaveOnlyTheirNames) {
  auto design = build_design(promoted_bus());
  ASSERT_TRUE(design) << design.error().display();
  // The bus's own wire subgraphs (sheet pin and bus labels) reach no pin.
  std::vector<std::string> unrouted;
  std::string buffer;
  for (const ConnectivityRecord& record : design->occurrence_records) {
    for (std::uint64_t s = 0; s < record.wire_subgraphs.size(); ++s) {
      const auto name = design->unrouted_net_names.find({record.occurrence_number, s}, buffer);
      if (name) unrouted.push_back(std::to_string(record.occurrence_number) + " " + std::string(*name));
    }
  }
  EXPECT_EQ(unrouted, (std::vector<std::string>{"1 /D[0..1]", "2 /D[0..1]"}));

  // A power symbol and a label alone: no net, no code used.
  auto lone = build_design({{"top.vodur_sch", sheet_file("R", kGnd + label("label", "X", 0, 0, "x") +
                                                                     resistor("R1", 40, 0))}});
  ASSERT_TRUE(lone) << lone.error().display();
  EXPECT_EQ(dump_nets(*lone), (std::vector<std::string>{"1 unconnected-(R1-Pad1) k0 r1 auto | R1/1 | o1",
                                                        "2 unconnected-(R1-Pad2) k0 r1 auto | R1/2 | o1"}));
  EXPECT_EQ(lone->unrouted_net_names.size(), 1u);
  EXPECT_EQ(lone->unrouted_net_names.names(), std::vector<std::string>{"GND"});
}

// The labels of a sheet placed twice name a net under each placement's
// sheet path, with the label's text escaped as in every other name; a long
// one's escaped text is kept once for both. Two long labels of one length
// keep their own texts, and each subgraph finds its group's whole name.
TEST(SchematicDesign, UnroutedLabelsOfAReusedSheetNameEachPlacement) {
  const std::string long_text = "X/Y" + std::string(300, 'L');
  const std::string long_name = "X{slash}Y" + std::string(300, 'L');
  const std::string other_text = "W/" + std::string(301, 'M');
  const std::string other_name = "W{slash}" + std::string(301, 'M');
  Files files = placed_twice("");
  files[1].text = sheet_file("C", label("label", "X/Y", 0, 0, "x") + label("hierarchical_label", "H", 10, 0, "h") +
                                      label("label", "Z\nZ", 20, 0, "z") +
                                      label("hierarchical_label", long_text, 30, 0, "l") +
                                      label("label", other_text, 40, 0, "o"));
  auto design = build_design(files);
  ASSERT_TRUE(design) << design.error().display();
  std::vector<std::string> names = design->unrouted_net_names.names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"/A/H", "/A/" + other_name, "/A/X{slash}Y", "/A/" + long_name, "/A/ZZ",
                                             "/B/H", "/B/" + other_name, "/B/X{slash}Y", "/B/" + long_name,
                                             "/B/ZZ"}));
  std::string buffer;
  const std::vector<ConnectivityRecord>& records = design->occurrence_records;
  ASSERT_EQ(records.size(), 3u);
  std::vector<std::string> found;
  for (const auto& [r, prefix] : {std::pair{1, "/A/"}, {2, "/B/"}}) {
    for (std::uint64_t s = 0; s < records[r].wire_subgraphs.size(); ++s) {
      const auto name = design->unrouted_net_names.find({records[r].occurrence_number, s}, buffer);
      ASSERT_TRUE(name);
      EXPECT_TRUE(name->starts_with(prefix)) << *name;
      found.emplace_back(*name);
    }
  }
  // Each group here is one subgraph.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, names);
}

// A net that reaches no component pin charges its name to the work string
// bytes once for each member subgraph, the sheet path with it: a limit equal
// to the sum passes, one byte less fails.
TEST(SchematicDesign, UnroutedNamesChargeTheirWholeNameForEveryMember) {
  const std::string long_text(300, 'L');
  Files bound = hierarchical_design();
  bound[0].text = sheet_file("R", placed_sheet("S1", "S", "child.vodur_sch", {{long_text, {20, 0}}}));
  bound[1].text = sheet_file("C", label("hierarchical_label", long_text, 0, 0, "h1"));
  struct Case {
    const char* what;
    Files files;
    std::vector<std::string> names;
    std::uint64_t need;
  } cases[] = {
      {"a global label on two sheets: SIG for each member",
       two_sheets(label("global_label", "SIG", 50, 50, "g1"), label("global_label", "SIG", 50, 50, "g2")),
       {"SIG"},
       2 * 3},
      {"a long label alone on each of two sheets: its sheet path and text, once each",
       two_sheets(label("label", long_text, 50, 50, "l1"), label("label", long_text, 50, 50, "l2")),
       {"/A/" + long_text, "/B/" + long_text},
       2 * (3 + 300)},
      {"a long hierarchical label bound to its sheet pin: the child's name for both members",
       bound,
       {"/S/" + long_text},
       2 * (3 + 300)},
  };
  for (const Case& c : cases) {
    DesignLimits limits = roomy_design_limits();
    limits.max_design_work_string_bytes = c.need;
    auto design = build_design(c.files, limits);
    ASSERT_TRUE(design) << c.what << ": " << design.error().display();
    EXPECT_EQ(design->unrouted_net_names.names(), c.names) << c.what;
    limits.max_design_work_string_bytes = c.need - 1;
    auto over = build_design(c.files, limits);
    ASSERT_FALSE(over) << c.what;
    EXPECT_EQ(over.error().message, "design work string bytes exceed their limit") << c.what;
  }
}

// Occurrences of one sheet that connect alike keep their subgraphs and pin
// records once; one whose instance data rename a symbol keeps the records
// too, with its own symbol in their place. Either way each net's pins name
// their own occurrence.
TEST(SchematicDesign, OccurrencesThatConnectAlikeShareTheirSubgraphs) {
  const std::string rename = "(symbol_instances (path \"/SB/u-R3\" (reference \"R4\")))\n";
  struct Case {
    const char* what;
    std::string root_extra, child_extra;
    bool shared;
    std::vector<std::string> pins;  // "reference/number path" of each net's pins, net by net
  } cases[] = {
      {"placed twice alike", "", "", true,
       {"R1/2 /", "R2/2 /", "R1/1 /", "R2/1 /", "R3/1 /SA/", "R3/2 /SA/", "R3/1 /SB/", "R3/2 /SB/"}},
      {"the second placement renames its resistor", rename, "", false,
       {"R1/2 /", "R2/2 /", "R1/1 /", "R2/1 /", "R3/1 /SA/", "R3/2 /SA/", "R4/1 /SB/", "R4/2 /SB/"}},
      // Labels name both of the child's nets, so only the pin records tell
      // the two placements apart.
      {"labelled pins, the second placement renames its resistor", rename,
       label("label", "X", 0, 0, "x") + label("label", "Y", 10, 0, "y"), false,
       {"R1/2 /", "R2/2 /", "R1/1 /", "R2/1 /", "R3/1 /SA/", "R3/2 /SA/", "R4/1 /SB/", "R4/2 /SB/"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Files files = placed_twice("");
    files[0].text.insert(files[0].text.rfind(')'), c.root_extra);
    files[1].text.insert(files[1].text.rfind(')'), c.child_extra);
    auto design = build_design(files);
    ASSERT_TRUE(design) << design.error().display();
    const std::vector<ConnectivityRecord>& records = design->occurrence_records;
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].wire_subgraphs.all().data() == records[2].wire_subgraphs.all().data(), c.shared);
    EXPECT_EQ(records[1].wire_pools.pin_pool().data(), records[2].wire_pools.pin_pool().data());
    EXPECT_TRUE(records[2].wire_pools.pins.empty());
    EXPECT_EQ(records[2].pin_symbols.empty(), c.shared);
    std::vector<std::string> pins;
    for (const DesignNet& net : design->nets) {
      for (const NetPinEndpoint& endpoint : design->pin_endpoints(net)) {
        const NetPinTexts texts = design->pin_texts(endpoint);
        pins.push_back(std::string(texts.reference) + "/" + std::string(texts.number) + " " +
                       std::string(texts.occurrence_path));
      }
    }
    EXPECT_EQ(pins, c.pins);
  }
}

// What derives from the child's texts is made once for both placements;
// what derives from their instance data is each one's own. The point
// (10, 0) holds the pins of two resistors, the one whose name wins offered
// first in the first placement and last in the second, which renames it.
TEST(SchematicDesign, PlacementsOfOneSheetNameTheirSubgraphsByTheirOwnPins) {
  Files files = placed_twice("");
  files[0].text.insert(files[0].text.rfind(')'), "(symbol_instances (path \"/SB/u-R3\" (reference \"R9\")))\n");
  files[1].text = sheet_file("C", resistor("R3", 10, 0) + resistor("R5", 0, 0) + bus(0, 30, 50, 30) +
                                      label("label", "D[0..1]", 10, 30, "bl"));
  auto design = build_design(files);
  ASSERT_TRUE(design) << design.error().display();
  const std::vector<ConnectivityRecord>& records = design->occurrence_records;
  ASSERT_EQ(records.size(), 3u);
  const auto names = [&](const ConnectivityRecord& record) {
    std::vector<std::string> out;
    for (const WireSubgraph& subgraph : record.wire_subgraphs) out.emplace_back(subgraph.driver_name);
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(names(records[1]), (std::vector<std::string>{"D[0..1]", "R3-1", "R3-2", "R5-1"}));
  EXPECT_EQ(names(records[2]), (std::vector<std::string>{"D[0..1]", "R5-1", "R5-2", "R9-2"}));
}

TEST(SchematicDesign, NetlistRunGivesTheGraphRunsNetsAndBindings) {
  const Files files = promoted_bus();
  auto bundle = build(make_sources(files.front().path, files));
  ASSERT_TRUE(bundle);
  auto netlist = build_design_for_netlist(*bundle, 1, bundle->settings.subpart_first_id,
                                          bundle->settings.subpart_id_separator, roomy_design_limits());
  auto design = build_design(files);
  ASSERT_TRUE(netlist && design);
  EXPECT_EQ(netlist->nets, design->nets);
  EXPECT_EQ(netlist->net_pools, design->net_pools);
  EXPECT_EQ(netlist->hierarchy_bindings, design->hierarchy_bindings);
}

// Each limit set one below what the design needs, with the message it fails with.
TEST(SchematicDesign, DesignLimitsFailWithTheRootPath) {
  struct Case {
    const char* message;
    Files files;
    void (*lower)(DesignLimits&);
  } cases[] = {
      {"hierarchy binding count exceeds its limit", hierarchical_design(),
       [](DesignLimits& l) { l.max_hierarchy_bindings = 0; }},
      {"design union work exceeds its limit", hierarchical_design(),
       [](DesignLimits& l) { l.max_design_union_work = 0; }},
      {"hierarchy label merge-key count exceeds its limit", hierarchical_design(),
       [](DesignLimits& l) { l.max_merge_keys = 0; }},
      {"design retained string bytes exceed their limit", hierarchical_design(),
       [](DesignLimits& l) { l.max_design_retained_string_bytes = 5; }},
      {"global-label merge-key count exceeds its limit",
       two_sheets(label("global_label", "SIG", 0, 0, "g1"), label("global_label", "SIG", 0, 0, "g2")),
       [](DesignLimits& l) { l.max_merge_keys = 0; }},
      {"global-power merge-key count exceeds its limit", two_sheets(kGnd, kGnd),
       [](DesignLimits& l) { l.max_merge_keys = 0; }},
      {"design union work exceeds its limit", two_sheets(kGnd, kGnd),
       [](DesignLimits& l) { l.max_design_union_work = 0; }},
      {"design net count exceeds its limit", hierarchical_design(), [](DesignLimits& l) { l.max_design_nets = 2; }},
      {"design net member count exceeds its limit", hierarchical_design(),
       [](DesignLimits& l) { l.max_design_net_members = 3; }},
      {"design terminal count exceeds its limit", hierarchical_design(),
       [](DesignLimits& l) { l.max_design_terminals = 3; }},
      {"merged design driver count exceeds its limit", hierarchical_design(),
       [](DesignLimits& l) { l.max_merged_design_drivers = 3; }},
      {"design bus union work exceeds its limit", promoted_bus(),
       [](DesignLimits& l) { l.max_design_bus_union_work = 1; }},
      {"design bus override count exceeds its limit", promoted_bus(),
       [](DesignLimits& l) { l.max_design_bus_overrides = 1; }},
      {"design net name bytes exceed their limit", placed_twice(""),  // pin candidate "R1-2"
       [](DesignLimits& l) { l.max_design_net_name_bytes = 3; }},
      {"design work string bytes exceed their limit", placed_twice(""),
       [](DesignLimits& l) { l.max_design_work_string_bytes = 3; }},
  };
  for (const Case& c : cases) {
    DesignLimits limits = roomy_design_limits();
    c.lower(limits);
    auto design = build_design(c.files, limits);
    ASSERT_FALSE(design) << c.message;
    EXPECT_EQ(design.error().message, c.message);
    EXPECT_EQ(design.error().kind, CoreErrorKind::ResourceLimit) << c.message;
    EXPECT_EQ(design.error().source_path, "top.vodur_sch") << c.message;
  }
}

TEST(SchematicDesign, APinRepeatingAPromotionChargesItsUnionsAgain) {
  // Both ends of the root bus carry a pin D[0..1] of the one placed sheet.
  Files files = promoted_bus();
  const std::string one_pin = placed_sheet("S1", "S", "child.vodur_sch", {{"D[0..1]", {50, 0}}});
  const std::string two_pins =
      placed_sheet("S1", "S", "child.vodur_sch", {{"D[0..1]", {50, 0}}, {"D[0..1]", {0, 0}}});
  std::string& root = files[0].text;
  root.replace(root.find(one_pin), one_pin.size(), two_pins);
  // Two unions by name per pin, then one per override of D0 and D1.
  DesignLimits limits = roomy_design_limits();
  limits.max_design_bus_union_work = 6;
  auto design = build_design(files, limits);
  ASSERT_TRUE(design) << design.error().display();
  EXPECT_EQ(dump_nets(*design), (std::vector<std::string>{"1 /D0 k3 r5 | R1/1 R3/1 | o12", "2 /D1 k3 r5 | R1/2 R3/2 | o12"}));
  limits.max_design_bus_union_work = 5;
  auto over = build_design(files, limits);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "design bus union work exceeds its limit");
}

// Both members X of "{X X}" carry R1's subgraph: the override counts two
// refs, and the union work is one unit for the merge by name and one for the
// override's second ref. A limit equal to the need passes, one less fails.
TEST(SchematicDesign, EveryMemberOfABusMemberGroupCountsItsRef) {
  struct Case {
    const char* message;
    void (*set)(DesignLimits&, std::uint64_t);
    std::uint64_t need;
  } cases[] = {
      {"design bus override refs exceed their limit",
       [](DesignLimits& l, std::uint64_t n) { l.max_design_bus_override_refs = n; }, 2},
      {"design bus union work exceeds its limit",
       [](DesignLimits& l, std::uint64_t n) { l.max_design_bus_union_work = n; }, 2},
  };
  for (const Case& c : cases) {
    DesignLimits limits = roomy_design_limits();
    c.set(limits, c.need);
    auto design = build_design(bus_naming_a_member_twice(), limits);
    EXPECT_TRUE(design) << c.message << ": " << design.error().display();
    c.set(limits, c.need - 1);
    auto over = build_design(bus_naming_a_member_twice(), limits);
    ASSERT_FALSE(over) << c.message;
    EXPECT_EQ(over.error().message, c.message);
  }
}

// A label alone in the root, one group of one driver: the driver's texts
// ("SIG", its uuid "g" as uuid and key) and 128 bytes, then the winner's
// full name, prefix "/" and raw name. A global label's full name is its
// text alone, a local one's carries the sheet path. A limit equal to the
// need passes, one byte less fails.
TEST(SchematicDesign, MergedDriverBytesCountTheWinnersFullName) {
  struct Case {
    const char* what;
    std::string kind;
    std::uint64_t need;
  } cases[] = {
      {"local label: /SIG", "label", 3 + 1 + 1 + 128 + 4 + 1 + 3},
      {"global label: SIG", "global_label", 3 + 1 + 1 + 128 + 3 + 1 + 3},
  };
  for (const Case& c : cases) {
    const Files files = {{"top.vodur_sch", sheet_file("R", label(c.kind, "SIG", 0, 0, "g"))}};
    DesignLimits limits = roomy_design_limits();
    limits.max_merged_design_driver_bytes = c.need;
    auto design = build_design(files, limits);
    EXPECT_TRUE(design) << c.what << ": " << design.error().display();
    limits.max_merged_design_driver_bytes = c.need - 1;
    auto over = build_design(files, limits);
    ASSERT_FALSE(over) << c.what;
    EXPECT_EQ(over.error().message, "merged design driver bytes exceed their limit") << c.what;
  }
}

TEST(SchematicDesign, LimitsEqualToTheNeedPass) {
  DesignLimits limits = roomy_design_limits();
  limits.max_hierarchy_bindings = 1;
  limits.max_design_union_work = 1;
  limits.max_merge_keys = 1;
  limits.max_design_nets = 3;
  limits.max_design_net_members = 4;
  limits.max_design_terminals = 4;
  limits.max_merged_design_drivers = 4;
  EXPECT_TRUE(build_design(hierarchical_design(), limits));
  DesignLimits work = roomy_design_limits();
  work.max_design_work_string_bytes = 4;  // "/P" twice
  EXPECT_TRUE(build_design(placed_twice(""), work));
}

}  // namespace
}  // namespace sarvel

namespace sarvel {
namespace {

using namespace sarvel::testing;
using Files = std::vector<FixtureFile>;

// `count` labels of `kind` at (x, y), texts "<stem>NN" in an order whose
// smallest text is neither first nor last.
std::string labels_at(const std::string& kind, const std::string& stem, int count, int x, int y) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    const int n = (i * 7 + 3) % count;
    out += label(kind, stem + (n < 10 ? "0" : "") + std::to_string(n), x, y, stem + "u" + std::to_string(i));
  }
  return out;
}

// A leaf of many drivers on each pin of its resistor: local labels (the
// longest not preferred) and the hierarchical label P on pin 1, local labels
// and a global label a little longer than that on pin 2, and local labels
// alone on a second resistor; placed by the root and by a middle sheet whose label Y is on the wire to
// the leaf's pin P. The root's wires to the leaves' pins carry a placed
// sheet's 16 pins at one point.
Files many_drivers() {
  const std::string leaf = resistor("R3", 0, 0) + labels_at("label", "M", 18, 0, 0) +
                           label("label", std::string(50, 'Z'), 0, 0, "lz") +
                           label("hierarchical_label", "P", 0, 0, "hp") + labels_at("label", "N", 16, 10, 0) +
                           label("global_label", std::string(53, 'G'), 10, 0, "gg") + resistor("R6", 0, 30) +
                           labels_at("label", "L", 16, 0, 30);
  std::vector<std::pair<std::string, std::pair<int, int>>> pins;
  for (int i = 0; i < 16; ++i) pins.push_back({"Q" + std::to_string(i), {20, 100}});
  return {{"top.vodur_sch",
           sheet_file("R", resistor("R1", 0, 0) + resistor("R2", 0, 100) + wire(10, 0, 20, 0) +
                               wire(10, 100, 20, 100) +
                               placed_sheet("SA", "A", "child.vodur_sch", {{"P", {20, 0}}}) +
                               placed_sheet("SM", "M", "middle.vodur_sch", {}) +
                               placed_sheet("SQ", "Q", "pins.vodur_sch", pins))},
          {"middle.vodur_sch",
           sheet_file("MID", resistor("R4", 0, 0) + wire(10, 0, 20, 0) + label("label", "Y", 15, 0, "ly") +
                                 placed_sheet("SC", "C", "child.vodur_sch", {{"P", {20, 0}}}))},
          {"child.vodur_sch", sheet_file("C", leaf)},
          {"pins.vodur_sch", sheet_file("PS", resistor("R5", 0, 0) + labels_at("hierarchical_label", "Q", 16, 0, 0))}};
}

// Two pins P of one sheet A off the board, each at the end of a wire of 16
// segments from its own resistor, the first beside the pin P of a sheet B
// written before A: each pin is named under the sheet it leads into, so the
// two nets are named by A's pins, "/A/P" and its suffixed twin.
Files sheet_pins_named_alike() {
  std::string root = resistor("R1", 0, 0) + resistor("R2", 0, 50);
  for (int x = 10; x < 26; ++x) root += wire(x, 0, x + 1, 0) + wire(x, 50, x + 1, 50);
  root += placed_sheet("SB", "B", "child.vodur_sch", {{"P", {26, 0}}}, " (on_board no)");
  root += placed_sheet("SA", "A", "child.vodur_sch", {{"P", {26, 0}}, {"P", {26, 50}}}, " (on_board no)");
  return {{"top.vodur_sch", sheet_file("R", root)}, {"child.vodur_sch", sheet_file("C", resistor("R3", 0, 0))}};
}

// Everything the design hands on, or its error.
std::string dump_design(const std::expected<SchematicDesign, CoreError>& design) {
  if (!design) return "error: " + design.error().message;
  std::string out;
  for (const DesignNet& net : design->nets) {
    out += dump_net(*design, net) + "\n ";
    for (std::size_t list = 0; list < kNetElementListCount; ++list) {
      for (std::string_view e : design->elements(net, static_cast<NetElementList>(list))) out.append(e) += ' ';
      out += ";";
    }
    for (const NetPortEndpoint& e : design->port_endpoints(net)) {
      out.append(" ").append(e.key).append("@").append(e.occurrence_path);
    }
    out += "\n";
  }
  for (const HierarchyBinding& b : design->hierarchy_bindings) {
    out += "binding " + b.sheet_pin_key + " " + b.label_uuid.value_or("-") + " " +
           std::to_string(b.child_subgraph.value_or(99)) + "\n";
  }
  std::string buffer;
  for (const ConnectivityRecord& record : design->occurrence_records) {
    for (std::uint64_t s = 0; s < record.wire_subgraphs.size(); ++s) {
      if (const auto name = design->unrouted_net_names.find({record.occurrence_number, s}, buffer)) {
        out += "unrouted " + std::to_string(record.occurrence_number) + " " + std::string(*name) + "\n";
      }
    }
  }
  return out;
}

// The design stages read a subgraph of many drivers or elements through its
// sums: summing every subgraph must give what reading each driver gives, in
// the answer and at each limit the sums charge, to the byte.
TEST(SubgraphFacts, SumsGiveWhatEachDriverGives) {
  const auto built = [](const Files& files, const DesignLimits& limits, std::size_t many) {
    return dump_design(build_design(files, limits, [many](DesignInputs& inputs) {
      inputs.subgraph_facts = SubgraphFactsTable(many);
    }));
  };
  constexpr std::size_t kAll = 0;
  constexpr std::size_t kNone = SIZE_MAX;
  struct Limit {
    const char* name;
    std::uint64_t DesignLimits::*field;
  } limits[] = {
      {"merged driver bytes", &DesignLimits::max_merged_design_driver_bytes},
      {"net name bytes", &DesignLimits::max_design_net_name_bytes},
      {"retained string bytes", &DesignLimits::max_design_retained_string_bytes},
      {"merged drivers", &DesignLimits::max_merged_design_drivers},
      {"merge keys", &DesignLimits::max_merge_keys},
      {"design terminals", &DesignLimits::max_design_terminals},
  };
  const Files designs[] = {many_drivers(), sheet_pins_named_alike(), hierarchical_design(), promoted_bus(), group_bus_promotion(),
                           sheets_of_one_bus_each(), placed_twice("")};
  for (const Files& files : designs) {
    const std::string path = files.front().path + " of " + std::to_string(files.size()) + " files";
    const std::string expected = built(files, roomy_design_limits(), kNone);
    ASSERT_EQ(expected.find("error"), std::string::npos) << path << ": " << expected;
    EXPECT_EQ(built(files, roomy_design_limits(), kAll), expected) << path;
    for (const Limit& limit : limits) {
      // The least limit that reading each driver passes, then that one and
      // one below it under the sums.
      std::uint64_t low = 0;
      std::uint64_t high = roomy_design_limits().*limit.field;
      while (low < high) {
        const std::uint64_t mid = low + (high - low) / 2;
        DesignLimits l = roomy_design_limits();
        l.*limit.field = mid;
        if (built(files, l, kNone).starts_with("error")) {
          low = mid + 1;
        } else {
          high = mid;
        }
      }
      for (const std::uint64_t value : {low, low == 0 ? 0 : low - 1}) {
        DesignLimits l = roomy_design_limits();
        l.*limit.field = value;
        EXPECT_EQ(built(files, l, kAll), built(files, l, kNone)) << path << ": " << limit.name << " " << value;
      }
    }
  }
}

// The second placement of the leaf, two sheets deep, views the subgraphs of
// the first, one deep: its labels still rank at its own depth, so the
// middle sheet's label Y, one level up, names the net they share.
TEST(SubgraphFacts, AViewedOccurrenceKeepsItsOwnDepth) {
  auto design = build_design(many_drivers());
  ASSERT_TRUE(design) << design.error().display();
  ASSERT_EQ(design->occurrence_records.size(), 5u);
  const std::vector<ConnectivityRecord>& records = design->occurrence_records;
  const auto leaf = std::find_if(records.begin() + 2, records.end(),
                                 [](const ConnectivityRecord& r) { return r.source_path == "child.vodur_sch"; });
  ASSERT_NE(leaf, records.end());
  ASSERT_EQ(records[1].source_path, "child.vodur_sch");
  EXPECT_EQ(leaf->wire_subgraphs.all().data(), records[1].wire_subgraphs.all().data()) << "the leaf is viewed";
  const std::vector<std::string> nets = dump_nets(*design);
  EXPECT_TRUE(std::any_of(nets.begin(), nets.end(), [](const std::string& net) {
    return net.find(" /M/Y k3 r4 | R3/1 R4/2 | ") != std::string::npos;
  })) << ::testing::PrintToString(nets);

  // Its subgraphs count in the design's totals as its own.
  std::uint64_t subgraphs = 0;
  for (const ConnectivityRecord& record : records) subgraphs += record.wire_subgraphs.size();
  for (const std::uint64_t limit : {subgraphs, subgraphs - 1}) {
    DesignLimits limits = roomy_design_limits();
    limits.max_design_subgraphs = limit;
    auto counted = build_design(many_drivers(), limits);
    EXPECT_EQ(counted ? std::string("ok") : counted.error().message,
              limit == subgraphs ? "ok" : "design subgraph count exceeds its limit");
  }
}

// A net lists each element of its subgraphs once, list by list: a net of
// one subgraph its subgraph's lists, in each placement of the leaf; a net of
// the root's and the leaf's subgraphs theirs in turn; a net of the leaf's
// subgraph in both placements each text once.
TEST(SubgraphFacts, NetsListEachElementOnce) {
  auto design = build_design(many_drivers());
  ASSERT_TRUE(design) << design.error().display();
  const auto lists = [&](std::string_view name) {
    std::string out;
    for (const DesignNet& net : design->nets) {
      if (net.name != name) continue;
      for (std::size_t list = 0; list < kNetElementListCount; ++list) {
        for (std::string_view e : design->elements(net, static_cast<NetElementList>(list))) out.append(e) += ' ';
        out += ';';
      }
    }
    return out;
  };
  const auto uuids = [](const std::string& stem, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += stem + "u" + std::to_string(i) + " ";
    return out;
  };
  EXPECT_EQ(lists("/A/L00"), ";;" + uuids("L", 16) + ";;;;");
  EXPECT_EQ(lists("/M/C/L00"), ";;" + uuids("L", 16) + ";;;;");
  EXPECT_EQ(lists("/A/M00"), "w10_0_20_0 ;;" + uuids("M", 18) + "lz ;;hp ;SA-P ;");
  EXPECT_EQ(lists(std::string(53, 'G')), ";;" + uuids("N", 16) + "gg ;;;;");
}

// Six resistors of unconnected pins (twelve nets of a terminal each) among
// lone power symbols, whose groups hold no terminal and are no nets, and
// whose names sort them after the resistors' nets, past the terminal limit:
// the counts checked before the terminals refuse first, however early the
// terminals pass their limit.
TEST(SchematicDesign, TerminalsPastTheirLimitLeaveTheEarlierCountsToRefuse) {
  std::string body;
  for (int i = 0; i < 6; ++i) {
    body += resistor("R" + std::to_string(i + 1), 0, 30 * i);
    body += "(symbol (lib_id \"power:GND\") " + at(100, 30 * i) + " (unit 1) (uuid \"u-P" + std::to_string(i) +
            "\") (property \"Reference\" \"#PWR0" + std::to_string(i) + "\") (property \"Value\" \"z" +
            std::to_string(i) + "\"))\n";
  }
  const std::vector<FixtureFile> files = {{"top.vodur_sch", sheet_file("T", body)}};
  auto whole = build_design(files);
  ASSERT_TRUE(whole) << whole.error().display();
  ASSERT_EQ(whole->nets.size(), 12u);
  struct Case {
    const char* what;
    std::uint64_t nets;
    std::uint64_t members;
    const char* message;
  } cases[] = {
      {"nets at their limit", 12, 12, "design terminal count exceeds its limit"},
      {"a net too many", 11, 12, "design net count exceeds its limit"},
      {"a member too many", 12, 11, "design net member count exceeds its limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DesignLimits limits = roomy_design_limits();
    limits.max_design_terminals = 1;
    limits.max_design_nets = c.nets;
    limits.max_design_net_members = c.members;
    auto design = build_design(files, limits);
    ASSERT_FALSE(design);
    EXPECT_EQ(design.error().message, c.message);
  }
}

}  // namespace
}  // namespace sarvel
