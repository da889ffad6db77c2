// The netlist build on small bundles with hand-built designs: nets, netclasses,
// components merged from their units, properties, unit pins, library parts,
// sheets and the limits, and the text they give.
#include "core/vodur_netlist/build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/schematic_bundle/bundle_fixture.h"
#include "core/schematic_design/schematic_design.h"
#include "core/vodur_netlist/component_parts.h"
#include "core/vodur_netlist/writer.h"
#include "support/kept_pin_symbol.h"

namespace sarvel {
namespace {

// Schematic texts are put together as strings, testing::build makes a bundle of them, and the
// build functions turn the bundle, a design, net settings and variables into a model or an error.
// Components, sheets and library parts come from the bundle, while nets and nodes come from the
// design, so a design filled by give_pins can name references that the schematics lack. Several
// tests go on to write the model as text. The limit tests start from roomy_limits and lower a
// field to the exact count that passes, then to one less.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Holds a one-unit resistor, a two-unit amplifier and a power symbol. The first number after a
// nested symbol's name is its unit, and pins under unit 0, here 8 and 4, belong to both amplifier
// units. The resistor repeats "Value" and lists pin 2 before pin 1, so that tests can see which
// value wins and how pins are sorted. Pin "[2]" keeps that text in the library part but shows up
// as "2" in a component's unit.
const char* const kLibrary = R"((lib_symbols
    (symbol "Device:R"
      (property "Reference" "R") (property "Value" "R") (property "Value" "R_later")
      (property "Datasheet" "") (property "Description" "Resistor") (property "ki_keywords" "res")
      (property "ki_fp_filters" "")
      (symbol "R_1_1"
        (pin passive line (at 0 -3.81 90) (length 1.27) (name "~") (number "2"))
        (pin passive line (at 0 3.81 270) (length 1.27) (name "~") (number "1"))))
    (symbol "Amp:OPA"
      (property "Reference" "U") (property "Description" "Dual amplifier")
      (symbol "OPA_0_1"
        (pin power_in line (at -2.54 5 270) (length 2.54) (name "V+") (number "8"))
        (pin power_in line (at -2.54 -5 90) (length 2.54) (name "V-") (number "4")))
      (symbol "OPA_1_1"
        (pin input line (at -5 1 0) (length 2.54) (name "+") (number "3"))
        (pin output line (at 5 0 180) (length 2.54) (name "~") (number "1"))
        (pin input line (at -5 -1 0) (length 2.54) (name "-") (number "[2]")))
      (symbol "OPA_2_1"
        (pin input line (at -5 1 0) (length 2.54) (name "+") (number "5"))
        (pin output line (at 5 0 180) (length 2.54) (name "~") (number "7"))
        (pin input line (at -5 -1 0) (length 2.54) (name "-") (number "6"))))
    (symbol "power:GND" (power)
      (property "Reference" "#PWR")
      (symbol "GND_1_1" (pin power_in line (at 0 0 270) (length 0) (name "GND") (number "1")))))
)";

// The arguments go into the text unescaped, so a quote in one of them would break the schematic.
// `extra` lands inside the symbol after its Value and must be complete expressions, such as a
// property or (on_board no).
std::string placed(const std::string& lib_id, const std::string& uuid, const std::string& reference,
                   const std::string& value, int unit, const std::string& extra = "") {
  return "(symbol (lib_id \"" + lib_id + "\") (at 10 10 0) (unit " + std::to_string(unit) + ") (uuid \"" + uuid +
         "\")\n  (property \"Reference\" \"" + reference + "\") (property \"Value\" \"" + value + "\")" + extra +
         ")\n";
}

// The order matters: unit 2 of U1 comes before unit 1, so the merge has to let a later symbol take
// over the component's value. R9 is kept off the board, and the sheet carries a property of its
// own for the symbols below it.
const std::string kRootBody = std::string("(title_block (title \"Demo\") (company \"ACME\"))\n") + kLibrary +
                              placed("Device:R", "r1", "R1", "10k", 1,
                                     " (property \"Footprint\" \"R_1608\") (property \"MPN\" \"${VALUE}-x\")"
                                     " (property \"Datasheet\" \"~\")") +
                              placed("Amp:OPA", "u1b", "U1", "", 2) + placed("Amp:OPA", "u1a", "U1", "OPA2", 1) +
                              placed("power:GND", "g1", "#PWR01", "GND", 1) +
                              placed("Device:R", "r9", "R9", "1k", 1, " (on_board no)") +
                              testing::sheet("S1", "Sub", "sub.vodur_sch", " (property \"Extra\" \"yes\")");

// This sheet has its own "Device:R" with the single pin 9, unlike the root's, so a component's
// pins show which library they came from. The two R5 symbols share uuid and reference and differ
// in value, and the last symbol has no uuid and a reference that equals the root's U1 except for
// case.
const std::string kSubBody =
    std::string("(lib_symbols (symbol \"Device:R\" (property \"Reference\" \"R\")"
                " (symbol \"R_1_1\" (pin passive line (at 0 0 0) (length 1) (name \"A\") (number \"9\")))))\n") +
    placed("Device:R", "r5", "R5", "${VAR}", 1) + placed("Device:R", "r5", "R5", "dup", 1) +
    placed("Device:R", "", "u1", "", 1);

// The sub schematic is reached through sheet S1 in kRootBody, which names its file; the two file
// names must agree.
SourceBundle sample_sources() {
  return testing::make_sources("main.vodur_sch", {{"main.vodur_sch", testing::schematic("R", kRootBody)},
                                                  {"sub.vodur_sch", testing::schematic("S", kSubBody)}});
}

// Tests change their own copy. The third number is the request's total source bytes, which also
// becomes max_variable_expansion_work.
VodurNetlistLimits roomy_limits() {
  VodurNetlistLimits l = build_stage_limits({4096, 67108864, 268435456, 4096, 268435456}, false).netlist;
  return l;
}

// Appends `pins` to the design as `net`'s run: each one a pin record of
// the occurrence record of its path, made on the path's first use.
void give_pins(SchematicDesign& d, DesignNet& net, std::initializer_list<NetPinTexts> pins) {
  // All nets share one endpoint pool and a net holds just its run in it, so the start is noted
  // before anything is appended. A net's pins must therefore come in one call: a second call for
  // the same net would replace its run with the newer pins.
  const std::size_t begin = d.net_pools.pin_endpoints.size();
  for (const NetPinTexts& t : pins) {
    auto path = std::find(d.occurrence_paths.begin(), d.occurrence_paths.end(), t.occurrence_path);
    if (path == d.occurrence_paths.end()) {
      // Paths and records are parallel lists, matched by index, and have to grow together.
      d.occurrence_paths.push_back(t.occurrence_path);
      ConnectivityRecord& record = d.occurrence_records.emplace_back();
      // Read after the record was added, so numbers start at 1 while indexes start at 0.
      record.occurrence_number = d.occurrence_records.size();
      record.source_path = "main.vodur_sch";
      // The push_back above may have moved the paths and left the old iterator invalid, so it is
      // taken anew before the index is worked out from it.
      path = d.occurrence_paths.end() - 1;
    }
    const auto r = static_cast<std::uint32_t>(path - d.occurrence_paths.begin());
    // Fetched again for each pin, because adding a record may move the earlier records and a
    // reference kept from the last round would dangle.
    std::vector<PinRecord>& pool = d.occurrence_records[r].wire_pools.pins;
    PinRecord& p = pool.emplace_back();
    // The reference and the symbol's uuid live in the pin's PinSymbol, not in the pin record
    // itself, so they are set through the helper; the remaining texts go straight into the record.
    testing::change_symbol(p, [&](PinSymbol& s) {
      s.reference = t.reference;
      s.symbol_uuid = t.element_id;
    });
    p.number = t.number;
    p.pin_name = t.pin_name;
    p.electrical_type = t.electrical_type;
    p.pin_uuid = t.pin_uuid;
    // An endpoint is the record's index and the pin's index within that record. The three pins of
    // sample_design share the path "/R" and become {0, 0}, {0, 1} and {0, 2}.
    d.net_pools.pin_endpoints.push_back({r, static_cast<std::uint32_t>(pool.size() - 1)});
  }
  net.pin_endpoints = run_since(d.net_pools.pin_endpoints, begin);
}

// Two nets and three terminals, the counts that the limit test below relies on. The path "/R" is
// no sheet path of the sample bundle, so finding it in a node shows that node paths are taken from
// the design.
SchematicDesign sample_design() {
  SchematicDesign d;
  DesignNet a;
  a.name = "/OUT";
  a.code = 1;
  a.driver_kind = kDriverLocalLabel;
  give_pins(d, a,
            {{"R1", "1", "~", "passive", "/R", "r1-1", "r1"},
             {"U1", "1", "~", "output", "/R", "", "u1a"},
             {"R9", "1", "~", "passive", "/R", "", "r9"}});
  DesignNet b;
  b.name = "GND";
  b.code = 2;
  // A number that maps to no kind name: the model gives this net an empty kind.
  b.driver_kind = 9;
  // The nets are copied, so this has to come after give_pins has set the run of `a`; an earlier
  // copy would have no pins.
  d.nets = {a, b};
  return d;
}

TEST(NetlistBuild, SampleBundleModel) {
  auto bundle = testing::build(sample_sources());
  ASSERT_TRUE(bundle.has_value()) << bundle.error().display();
  NetSettings settings;
  // Two classes of one name must come out as one entry with the later description.
  settings.net_classes.resize(2);
  settings.net_classes[0].name = "Signal";
  settings.net_classes[1].name = "Signal";
  settings.net_classes[1].description = "later";
  settings.netclass_patterns = {{"/*", "Signal"}};
  // The names differ in case alone; R5's ${VAR} must come out as 4k7, not as the value of "var".
  const std::vector<ProjectTextEntry> variables = {{"var", "first"}, {"VAR", "4k7"}};
  auto model = build_vodur_netlist_from_design(*bundle, sample_design(), &settings, variables, roomy_limits());
  ASSERT_TRUE(model.has_value()) << model.error().display();

  ASSERT_EQ(model->nets.size(), 2u);
  EXPECT_EQ(model->nets[0].netclass, "Signal");
  EXPECT_EQ(model->nets[0].kind, "local_label");
  EXPECT_EQ(model->nets[1].netclass, "Default");
  EXPECT_EQ(model->nets[1].kind, "");
  EXPECT_EQ(model->nets[0].nodes[0], (NetlistNode{"R1", "1", "~", "passive", "/R", "r1-1", "r1"}));
  // Classes from the settings come first, and "Default" is added after them because no class has
  // that name.
  EXPECT_EQ(model->netclasses, (std::vector<NetlistNetclass>{{"Signal", "later"}, {"Default", ""}}));

  ASSERT_EQ(model->sheets.size(), 2u);
  EXPECT_EQ(model->sheets[0], (NetlistSheet{1, "/", "/", "Demo", "ACME", "", ""}));
  // The first path is built from sheet names and the second from sheet uuids, hence "/Sub/" beside
  // "/S1/".
  EXPECT_EQ(model->sheets[1], (NetlistSheet{2, "/Sub/", "/S1/", "", "", "", ""}));

  // R1, U1 (two units merged), R5 once, u1 (no uuid), then nothing else:
  // #PWR01 and the power symbol are filtered, R9 is not on the board.
  ASSERT_EQ(model->components.size(), 4u);
  const NetlistComponent& r1 = model->components[0];
  EXPECT_EQ(r1.ref, "R1");
  EXPECT_EQ(r1.value, "10k");
  EXPECT_EQ(r1.footprint, "R_1608");
  EXPECT_EQ(r1.datasheet, "");  // "~" expands to nothing
  // Datasheet, Description and Footprint are present even when empty. The placed symbol has no
  // description of its own, so the field stays empty although the library's "Resistor" appears in
  // libsource.
  EXPECT_EQ(r1.fields, (NetlistTextMap{{"Datasheet", ""}, {"Description", ""}, {"Footprint", "R_1608"},
                                       {"MPN", "10k-x"}}));
  // Holds the user's own property, the sheet's file and name, and the library's keywords. The root
  // sheet is named after its file without the extension, and the empty ki_fp_filters is left out.
  EXPECT_EQ(r1.properties, (NetlistTextMap{{"MPN", "10k-x"},
                                           {"Sheetfile", "main.vodur_sch"},
                                           {"Sheetname", "main"},
                                           {"ki_keywords", "res"}}));
  EXPECT_EQ(r1.libsource, (NetlistLibsource{"Device", "R", "Resistor"}));
  EXPECT_EQ(r1.sheetpath, (NetlistSheetpath{"/", "/"}));
  EXPECT_EQ(r1.tstamps, (std::vector<std::string_view>{"r1"}));
  // Both pins have x = 0, so y decides: pin 1 at 3.81 comes before pin 2 at -3.81.
  EXPECT_EQ(r1.units, (std::vector<NetlistUnit>{{"A", {"1", "2"}}}));

  // Its pins show the order by position. In unit A, pins 3 and 2 lie at x = -5 with y = 1 and -1,
  // the common pins 8 and 4 at x = -2.54 with y = 5 and -5, and pin 1 at x = 5, which gives 3, 2,
  // 8, 4, 1.
  const NetlistComponent& u1 = model->components[1];
  EXPECT_EQ(u1.ref, "U1");
  EXPECT_EQ(u1.value, "OPA2");                                     // unit 1's
  EXPECT_EQ(u1.tstamps, (std::vector<std::string_view>{"u1b", "u1a"}));  // the dethroned unit 2 first
  EXPECT_EQ(u1.libsource.description, "Dual amplifier");
  // Pins by x ascending, then y descending; the common pins in every unit.
  EXPECT_EQ(u1.units, (std::vector<NetlistUnit>{{"A", {"3", "2", "8", "4", "1"}}, {"B", {"5", "6", "8", "4", "7"}}}));

  const NetlistComponent& r5 = model->components[2];
  // Taken from the first of the two R5 symbols; the second, with the value "dup", adds neither a
  // component nor a value.
  EXPECT_EQ(r5.value, "4k7");
  EXPECT_EQ(r5.sheetpath, (NetlistSheetpath{"/Sub/", "/S1/"}));
  // "Extra" is a property of the sheet symbol on the root, passed down to the components of that
  // sheet. There are no ki_keywords, because this sheet's own library symbol has none.
  EXPECT_EQ(r5.properties, (NetlistTextMap{{"Extra", "yes"}, {"Sheetfile", "sub.vodur_sch"}, {"Sheetname", "Sub"}}));
  // Pin 9 exists only in the sub sheet's library, so units follow the library beside the symbol,
  // even though the library part of the same name keeps the root's pins.
  EXPECT_EQ(r5.units, (std::vector<NetlistUnit>{{"A", {"9"}}}));
  EXPECT_EQ(model->components[3].ref, "u1");  // one unit: another sheet's lowered U1 does not drop it
  // An empty uuid is left out, not kept as an empty entry.
  EXPECT_TRUE(model->components[3].tstamps.empty());

  // Libraries of the root; the sub sheet's Device:R is the same part.
  ASSERT_EQ(model->libparts.size(), 3u);
  const NetlistLibpart& r = model->libparts[0];
  EXPECT_EQ(r.lib, "Device");
  EXPECT_EQ(r.part, "R");
  EXPECT_EQ(r.description, "Resistor");
  EXPECT_EQ(r.docs, "");
  // The later of the two Value properties wins. The empty Datasheet and the ki_ properties are not
  // fields here.
  EXPECT_EQ(r.fields, (NetlistTextMap{{"Description", "Resistor"}, {"Reference", "R"}, {"Value", "R_later"}}));
  // Sorted by number, not in library order, where pin 2 comes first.
  EXPECT_EQ(r.pins, (std::vector<NetlistLibpartPin>{{"1", "~", "passive"}, {"2", "~", "passive"}}));
  // Two common pins and three for each of the two units: a common pin counts once for the part,
  // though it appears in both units of the component.
  EXPECT_EQ(model->libparts[1].pins.size(), 8u);
  EXPECT_EQ(model->libparts[1].pins[1].num, "3");  // "[2]" is a name, after every number
  EXPECT_EQ(model->libparts[1].pins.back().num, "[2]");
  // The power symbol stays a library part although its placed symbol gives no component.
  EXPECT_EQ(model->libparts[2].part, "GND");
}

// The model keeps every text it views: built, then left alone by the
// bundle, the design (given up to the build, which releases it once the
// nets are built), the net settings and the variables, it writes what it
// wrote while they lived.
TEST(NetlistBuild, TheModelOutlivesWhatItWasBuiltFrom) {
  // Pairs the model with the text written while its sources were still alive, for comparison after
  // they are gone.
  struct Built {
    std::expected<VodurNetlist, CoreError> model;
    std::string text;
  };
  const auto write = [](const VodurNetlist& model) {
    auto text = write_vodur_netlist(model, "main.vodur_sch", "today", "tool", 1 << 20);
    EXPECT_TRUE(text.has_value()) << text.error().display();
    return text.value_or("");
  };
  // The bundle, design, settings and variables are locals, so they are destroyed when this returns
  // and just the model and its text get out.
  const auto build = [&](bool give_up_design) {
    auto bundle = testing::build(sample_sources());
    EXPECT_TRUE(bundle.has_value()) << bundle.error().display();
    SchematicDesign design = sample_design();
    NetSettings settings;
    settings.net_classes.resize(1);
    settings.net_classes[0].name = "Signal";
    settings.netclass_patterns = {{"/*", "Signal"}};
    const std::vector<ProjectTextEntry> variables = {{"VAR", "4k7"}};
    Built built{give_up_design ? build_vodur_netlist_over_design(*bundle, std::move(design), nullptr, roomy_limits())
                               : build_vodur_netlist_from_design(*bundle, design, &settings, variables, roomy_limits()),
                ""};
    if (give_up_design) {
      // The caller's design is empty after the call, which shows that the build took it over
      // instead of copying it.
      EXPECT_TRUE(design.nets.empty());
    }
    if (built.model) built.text = write(*built.model);
    return built;
  };
  for (bool give_up_design : {true, false}) {
    SCOPED_TRACE(give_up_design ? "design given up" : "design kept");
    Built built = build(give_up_design);
    ASSERT_TRUE(built.model.has_value()) << built.model.error().display();
    EXPECT_NE(built.text.find("(ref \"R1\""), std::string::npos);
    // The sources are gone by now, so a view that still pointed into them would be read here after
    // its text was freed.
    EXPECT_EQ(write(*built.model), built.text);
    // Comes last because the model itself is given up to the writer in this call.
    EXPECT_EQ(write_vodur_netlist(std::move(*built.model), "main.vodur_sch", "today", "tool", 1 << 20), built.text);
  }
}

// A long text that many nodes or nets view is kept once: a node copies no
// reference of its own, a net no class name. The model's copy is its own.
TEST(NetlistBuild, NetsAndNodesKeepOneCopyOfAViewedText) {
  auto bundle = testing::build(sample_sources());
  ASSERT_TRUE(bundle.has_value()) << bundle.error().display();
  const std::string reference(100, 'R');
  const std::string netclass(100, 'C');
  SchematicDesign design;
  design.nets.resize(2);
  for (DesignNet& net : design.nets) {
    // Both nets use one reference under two pin numbers, which makes four nodes that could each
    // have kept a copy.
    give_pins(design, net, {{reference, "1", "", "", "/", "", ""}, {reference, "2", "", "", "/", "", ""}});
  }
  NetSettings settings;
  settings.net_classes.resize(1);
  settings.net_classes[0].name = netclass;
  // "*" matches the empty names of these nets too, so both get the long class.
  settings.netclass_patterns = {{"*", netclass}};
  auto model = build_vodur_netlist_from_design(*bundle, design, &settings, {}, roomy_limits());
  ASSERT_TRUE(model.has_value()) << model.error().display();
  const std::string_view kept_reference = model->nets[0].nodes[0].ref;
  const std::string_view kept_class = model->nets[0].netclass;
  EXPECT_EQ(kept_reference, reference);
  EXPECT_EQ(kept_class, netclass);
  // Equal bytes at another address: the model holds a copy and does not view the caller's string.
  EXPECT_NE(kept_reference.data(), reference.data());
  EXPECT_NE(kept_class.data(), settings.netclass_patterns[0].netclass.data());
  for (const NetlistNet& net : model->nets) {
    // Compares addresses, since equal bytes would also be found if each net had its own copy.
    EXPECT_EQ(net.netclass.data(), kept_class.data());
    for (const NetlistNode& node : net.nodes) EXPECT_EQ(node.ref.data(), kept_reference.data());
  }
}

TEST(NetlistBuild, SampleBundleText) {
  auto bundle = testing::build(sample_sources());
  ASSERT_TRUE(bundle.has_value()) << bundle.error().display();
  auto model = build_vodur_netlist_from_design(*bundle, sample_design(), nullptr, {}, roomy_limits());
  ASSERT_TRUE(model.has_value()) << model.error().display();
  // Without net settings there is no class list at all, not even "Default", and the nets have an
  // empty class.
  EXPECT_TRUE(model->netclasses.empty());
  EXPECT_EQ(model->nets[0].netclass, "");
  auto text = write_vodur_netlist(*model, "main.vodur_sch", "today", "tool", 1 << 20);
  ASSERT_TRUE(text.has_value()) << text.error().display();
  // The nets section: R9 is off the board, so its node is left out.
  const std::string nets = R"(  (nets
    (net
      (code "1"
      )
      (name "/OUT"
      )
      (node
        (ref "R1"
        )
        (pin "1"
        )
        (pinfunction "~"
        )
        (pintype "passive"
        )
      )
      (node
        (ref "U1"
        )
        (pin "1"
        )
        (pinfunction "~"
        )
        (pintype "output"
        )
      )
    )
    (net
      (code "2"
      )
      (name "GND"
      )
    )
  )
)
)";
  // Guards the subtraction below: with a shorter text the unsigned difference would wrap and
  // substr would throw.
  ASSERT_GE(text->size(), nets.size());
  // The nets are the last section, so the end of the text is compared, closing brackets included.
  EXPECT_EQ(text->substr(text->size() - nets.size()), nets);
  // Without a project, ${VAR} stays as written.
  EXPECT_NE(text->find("(value \"${VAR}\"\n"), std::string::npos);
  // Shows how empty texts are written: a field with an empty value has a name and no value text,
  // while the libsource description is written as "". That description is empty because the sub
  // sheet's library symbol has none, whatever the root's says.
  const std::string r5 = R"(    (comp
      (ref "R5"
      )
      (value "${VAR}"
      )
      (fields
        (field
          (name "Datasheet"
          )
        )
        (field
          (name "Description"
          )
        )
        (field
          (name "Footprint"
          )
        )
      )
      (libsource
        (lib "Device"
        )
        (part "R"
        )
        (description ""
        )
      )
      (property
        (name "Extra"
        )
        (value "yes"
        )
      )
      (property
        (name "Sheetfile"
        )
        (value "sub.vodur_sch"
        )
      )
      (property
        (name "Sheetname"
        )
        (value "Sub"
        )
      )
      (sheetpath
        (names "/Sub/"
        )
        (tstamps "/S1/"
        )
      )
      (tstamps "r5"
      )
      (units
        (unit
          (name "A"
          )
          (pins
            (pin
              (num "9"
              )
            )
          )
        )
      )
    )
)";
  EXPECT_NE(text->find(r5), std::string::npos) << *text;
}

// U1 on the root and u1 on two placements of one child: the lowered
// references meet, so only the root's multi-unit U1 stays. R3 has one unit
// and stays on both placements, the second placed by a sheet off the board.
SourceBundle merge_sources() {
  // FLG1 adds no component and is not among the accepted symbols counted by the limit test. The
  // same child file is placed twice, so each of its symbols is met once per placement, under /SA/
  // and under /SB/.
  const std::string root = std::string(kLibrary) + placed("Amp:OPA", "ua", "U1", "OPA2", 1) +
                           placed("power:PWR_FLAG", "f1", "FLG1", "", 1) +
                           testing::sheet("SA", "A", "child.vodur_sch") +
                           testing::sheet("SB", "B", "child.vodur_sch", " (on_board no)");
  const std::string child = std::string(kLibrary) + placed("Amp:OPA", "cu", "u1", "", 1) +
                            placed("Device:R", "r3", "R3", "1k", 1, " (property \"A\" \"1\") (property \"B\" \"2\") (property \"C\" \"3\")");
  return testing::make_sources("main.vodur_sch", {{"main.vodur_sch", testing::schematic("R", root)},
                                                  {"child.vodur_sch", testing::schematic("C", child)}});
}

TEST(NetlistBuild, MultiUnitReferencesMeetAcrossSheetsWithoutCase) {
  auto bundle = testing::build(merge_sources());
  ASSERT_TRUE(bundle.has_value()) << bundle.error().display();
  // An empty design is enough here, as components are made from the bundle alone.
  auto model = build_vodur_netlist_from_design(*bundle, SchematicDesign{}, nullptr, {}, roomy_limits());
  ASSERT_TRUE(model.has_value()) << model.error().display();
  ASSERT_EQ(model->components.size(), 3u);
  EXPECT_EQ(model->components[0].ref, "U1");
  EXPECT_EQ(model->components[1].ref, "R3");
  // Both R3 come from one symbol in one file, so the sheet path is what tells them apart.
  EXPECT_EQ(model->components[1].sheetpath.tstamps, "/SA/");
  EXPECT_TRUE(model->components[1].on_board);
  EXPECT_EQ(model->components[2].ref, "R3");
  EXPECT_EQ(model->components[2].sheetpath.tstamps, "/SB/");
  // The symbol itself does not say (on_board no); the state comes down from the sheet that places
  // it.
  EXPECT_FALSE(model->components[2].on_board);
  EXPECT_TRUE(model->components[2].properties.contains("exclude_from_board"));
  auto text = write_vodur_netlist(*model, "", "", "", 1 << 20);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->find("(names \"/B/\""), std::string::npos);  // off the board: not written
  EXPECT_NE(text->find("(names \"/A/\""), std::string::npos);
}

TEST(NetlistBuild, MergeLimitsAtTheirValueAndOnePast) {
  auto bundle = testing::build(merge_sources());
  ASSERT_TRUE(bundle.has_value()) << bundle.error().display();
  struct Case {
    // A pointer to the member lets one loop lower a different limit for each row.
    std::uint64_t VodurNetlistLimits::*field;
    // The smallest limit that still passes. Candidates and components are both 5, although the
    // finished model has 3 components, because the two u1 are counted before they are dropped. The
    // other rows follow the bundle: 7 properties on the R3 off the board, 2 amplifier units, 3
    // library parts, 8 amplifier pins, and the root with two child sheets.
    std::uint64_t passes;
    std::string error;
  };
  // Five accepted symbols in five groups; R3 has three user fields and
  // properties A, B, C, Sheetname, Sheetfile, ki_keywords and, off the
  // board, exclude_from_board.
  const Case cases[] = {
      {&VodurNetlistLimits::max_netlist_component_candidates, 5,
       "VoDur netlist component candidate count exceeds its limit"},
      {&VodurNetlistLimits::max_netlist_components, 5, "VoDur netlist component count exceeds its limit"},
      {&VodurNetlistLimits::max_netlist_component_fields, 7, "VoDur netlist component field count exceeds its limit"},
      {&VodurNetlistLimits::max_netlist_component_units, 2, "VoDur netlist component unit count"},
      {&VodurNetlistLimits::max_netlist_libparts, 3, "VoDur netlist libpart count"},
      {&VodurNetlistLimits::max_netlist_libpart_pins, 8, "VoDur netlist libpart pin count"},
      {&VodurNetlistLimits::max_netlist_sheets, 3, "VoDur netlist sheet count"},
  };
  for (const Case& c : cases) {
    VodurNetlistLimits limits = roomy_limits();
    limits.*c.field = c.passes;
    auto ok = build_vodur_netlist_from_design(*bundle, SchematicDesign{}, nullptr, {}, limits);
    EXPECT_TRUE(ok.has_value()) << c.error << ": " << ok.error().display();
    limits.*c.field = c.passes - 1;
    auto fails = build_vodur_netlist_from_design(*bundle, SchematicDesign{}, nullptr, {}, limits);
    ASSERT_FALSE(fails.has_value()) << c.error;
    EXPECT_EQ(fails.error().message, c.error);
    EXPECT_EQ(fails.error().kind, CoreErrorKind::ResourceLimit);
    // These counts belong to the whole netlist, so the error names no source file.
    EXPECT_FALSE(fails.error().source_path.has_value());
  }
  VodurNetlistLimits two_fields = roomy_limits();
  // U1 and u1 have just Sheetname and Sheetfile, which fit in 2. R3's three user fields do not,
  // and they are checked before its properties, hence a message other than the one in the table.
  two_fields.max_netlist_component_fields = 2;  // enough for U1's and u1's properties
  auto user_fields = build_vodur_netlist_from_design(*bundle, SchematicDesign{}, nullptr, {}, two_fields);
  ASSERT_FALSE(user_fields.has_value());
  EXPECT_EQ(user_fields.error().message, "VoDur netlist component field count");
}

// A library part is the name split at its first ":": a name without one
// and the same name after a leading ":" are one part, in any sheet; every
// later colon belongs to the part.
TEST(NetlistBuild, LibpartsAreTheirPairOfLibAndPartOnce) {
  // Makes symbols without pins or properties, since the name alone decides which part each one is.
  const auto libs = [](std::initializer_list<const char*> names) {
    std::string out = "(lib_symbols";
    for (const char* name : names) out += std::string(" (symbol \"") + name + "\")";
    return out + ")\n";
  };
  auto bundle = testing::build(testing::make_sources(
      "main.vodur_sch", {{"main.vodur_sch", testing::schematic("R", libs({"R", "Device:R", "::R", ""}) +
                                                                     testing::sheet("S1", "Sub", "sub.vodur_sch"))},
                         {"sub.vodur_sch", testing::schematic("S", libs({":R", "Device:R", "Device::R", "R:", "::R"}))}}));
  ASSERT_TRUE(bundle.has_value()) << bundle.error().display();
  auto model = build_vodur_netlist_from_design(*bundle, SchematicDesign{}, nullptr, {}, roomy_limits());
  ASSERT_TRUE(model.has_value()) << model.error().display();
  // Copied into owned strings so that the whole list can be compared, order included. The root
  // gives "R", "Device:R" and "::R", and its empty name gives nothing. The sub sheet then adds
  // just "Device::R" and "R:", as its ":R", "Device:R" and "::R" are already there.
  std::vector<std::pair<std::string, std::string>> parts;
  for (const NetlistLibpart& part : model->libparts) parts.emplace_back(part.lib, part.part);
  EXPECT_EQ(parts, (std::vector<std::pair<std::string, std::string>>{
                       {"", "R"}, {"Device", "R"}, {"", ":R"}, {"Device", ":R"}, {"R", ""}}));
}

TEST(NetlistBuild, VariableWorkFollowsTheSourceBytesAtItsValueAndOnePast) {
  // The schematic has no body, so folding the variable's name is all the work that counts against
  // the limit.
  auto bundle = testing::build(testing::make_sources("main.vodur_sch", {{"main.vodur_sch", testing::schematic("R")}}));
  ASSERT_TRUE(bundle.has_value()) << bundle.error().display();
  // Folding "AB" costs 2 + 2; the work limit is the request's total source
  // bytes here.
  for (std::uint64_t total_source_bytes : {4u, 3u}) {
    const VodurNetlistLimits limits =
        build_stage_limits({4096, 67108864, total_source_bytes, 4096, 268435456}, false).netlist;
    // Checks that the work limit really follows the third number; without this the step from 4 to
    // 3 below would not test the intended limit.
    ASSERT_EQ(limits.max_variable_expansion_work, total_source_bytes);
    auto model = build_vodur_netlist_from_design(*bundle, SchematicDesign{}, nullptr, {{"AB", "x"}}, limits);
    if (total_source_bytes == 4) {
      EXPECT_TRUE(model.has_value()) << model.error().display();
    } else {
      ASSERT_FALSE(model.has_value());
      EXPECT_EQ(model.error().message, "variable expansion work exceeds its limit");
      EXPECT_EQ(model.error().kind, CoreErrorKind::ResourceLimit);
    }
  }
}

TEST(NetlistBuild, NetclassListWithoutClassesHoldsDefault) {
  // Starts with nothing used, so the amount used below is exactly what the first list charged.
  NetlistBudget budget{0, 100};
  NetSettings none;
  EXPECT_EQ(build_netlist_netclasses(&none, budget).value(), (std::vector<NetlistNetclass>{{"Default", ""}}));
  // "Default" has 7 bytes and its empty description adds none.
  EXPECT_EQ(budget.used, 7u);
  // No settings at all give an empty list, unlike settings that merely hold no classes.
  EXPECT_TRUE(build_netlist_netclasses(nullptr, budget).value().empty());
  NetSettings with_default;
  with_default.net_classes.resize(1);
  with_default.net_classes[0].name = "Default";
  with_default.net_classes[0].description = "d";
  // A class already named "Default" is kept with its description, and no second one is added.
  EXPECT_EQ(build_netlist_netclasses(&with_default, budget).value(), (std::vector<NetlistNetclass>{{"Default", "d"}}));
}

TEST(NetlistBuild, NetsComeFromTheBundlesDesign) {
  auto bundle = testing::build(sample_sources());
  ASSERT_TRUE(bundle.has_value());
  auto model = build_vodur_netlist(*bundle, nullptr, roomy_limits());
  ASSERT_TRUE(model.has_value()) << model.error().display();
  // The design is built once more with the bundle's own subpart settings, to give the nets that
  // the model must match in order, name and code.
  auto design = build_design_for_netlist(*bundle, 1, bundle->settings.subpart_first_id,
                                         bundle->settings.subpart_id_separator, roomy_limits().design);
  ASSERT_TRUE(design.has_value()) << design.error().display();
  // With no nets the loop below would compare nothing and pass.
  ASSERT_FALSE(design->nets.empty());
  ASSERT_EQ(model->nets.size(), design->nets.size());
  for (std::size_t i = 0; i < design->nets.size(); ++i) {
    EXPECT_EQ(model->nets[i].name, design->nets[i].name);
    EXPECT_EQ(model->nets[i].code, design->nets[i].code);
  }
}

TEST(NetlistBuild, TheTextFloorNeverPassesTheWrittenText) {
  // The result is refused on the floor before the netlist is written, so a
  // floor past the text would refuse an answer that fits.
  auto bundle = testing::build(sample_sources());
  ASSERT_TRUE(bundle.has_value()) << bundle.error().display();
  struct Case {
    const char* what;
    std::vector<std::string> names;
    bool pins;
  };
  // The names need escaping, are empty, or belong to nets whose nodes may not be written. In each
  // case a floor that guessed too high would pass the real length.
  const Case cases[] = {
      {"names of escapes", {"\"\"", "a\\b\n", "\r"}, true},
      {"empty names, no nodes", {"", "", ""}, false},
      {"nodes of off-board and unplaced references", {"/OUT", "N"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchematicDesign design;
    design.nets.resize(c.names.size());
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      design.nets[i].name = c.names[i];
      design.nets[i].code = i + 1;
      // R9 is off the board and X7 is placed nowhere, so the floor may not count on their nodes
      // reaching the text.
      if (c.pins) give_pins(design, design.nets[i], {{"R9", "1", "~", "passive", "/", "", "r9"}, {"X7", "2", "", "", "/", "", ""}});
    }
    auto model = build_vodur_netlist_from_design(*bundle, design, nullptr, {}, roomy_limits());
    ASSERT_TRUE(model.has_value()) << model.error().display();
    // With the largest limit, the length measured is that of the whole text.
    auto text = write_vodur_netlist(*model, "", "", "", kMax);
    ASSERT_TRUE(text.has_value()) << text.error().display();
    EXPECT_LE(netlist_text_floor(design), text->size());
    // Without its nets the text is shorter by the floor at least.
    SchematicDesign none;
    auto bare = build_vodur_netlist_from_design(*bundle, none, nullptr, {}, roomy_limits());
    ASSERT_TRUE(bare.has_value()) << bare.error().display();
    auto bare_text = write_vodur_netlist(*bare, "", "", "", kMax);
    ASSERT_TRUE(bare_text.has_value());
    // A closer bound than the one above: it takes away the components, sheets and library parts,
    // so the floor must be covered by what the nets add on their own.
    EXPECT_LE(netlist_text_floor(design), text->size() - bare_text->size());
  }
}

TEST(NetlistBuild, NetAndTerminalCountsAtTheirLimitAndOnePast) {
  auto bundle = testing::build(sample_sources());
  ASSERT_TRUE(bundle.has_value());
  struct Case {
    std::uint64_t max_nets, max_terminals;
    std::string error;
  };
  // sample_design has exactly 2 nets and 3 terminals, R9's among them although it is off the
  // board. The last two rows each lower one count by one.
  const Case cases[] = {
      {2, 3, ""},
      {1, 3, "VoDur netlist net count"},
      {2, 2, "VoDur netlist terminal count"},
  };
  for (const Case& c : cases) {
    VodurNetlistLimits limits = roomy_limits();
    limits.max_netlist_nets = c.max_nets;
    limits.max_netlist_terminals = c.max_terminals;
    auto model = build_vodur_netlist_from_design(*bundle, sample_design(), nullptr, {}, limits);
    if (c.error.empty()) {
      EXPECT_TRUE(model.has_value()) << model.error().display();
    } else {
      ASSERT_FALSE(model.has_value());
      EXPECT_EQ(model.error().message, c.error);
      EXPECT_EQ(model.error().kind, CoreErrorKind::ResourceLimit);
    }
  }
  VodurNetlistLimits limits = roomy_limits();
  limits.max_netlist_nets = 7;
  // The largest value must not raise the design's own terminal limit: the lower of the two
  // applies, just as 7 does for the nets.
  limits.max_netlist_terminals = kMax;
  const DesignLimits lowered = netlist_design_limits(limits);
  EXPECT_EQ(lowered.max_design_nets, 7u);
  EXPECT_EQ(lowered.max_design_terminals, limits.design.max_design_terminals);
}

TEST(NetlistBuild, RetainedStringBudgetAtItsTotalAndOneLess) {
  auto bundle = testing::build(sample_sources());
  ASSERT_TRUE(bundle.has_value());
  VodurNetlistLimits limits = roomy_limits();
  // Find the exact total by search; the limit at that total passes and
  // one less fails.
  std::uint64_t total = 0;
  // Doubling finds the first power of two that passes. If none below 100000 does, total stays 0
  // and the assertion after the loop stops the test.
  for (std::uint64_t limit = 1; limit < 100000; limit *= 2) {
    limits.max_netlist_retained_string_bytes = limit;
    if (build_vodur_netlist_from_design(*bundle, sample_design(), nullptr, {}, limits)) {
      total = limit;
      break;
    }
  }
  ASSERT_NE(total, 0u);
  std::uint64_t low = total / 2, high = total;  // low fails, high passes
  // Halves the gap while low fails and high passes, writing mid to whichever of the two the
  // build's outcome selects. If 1024 was the first to pass, the gap starts as 512 to 1024 and 768
  // is tried first. At a gap of 1, high is the exact total.
  while (high - low > 1) {
    const std::uint64_t mid = low + (high - low) / 2;
    limits.max_netlist_retained_string_bytes = mid;
    (build_vodur_netlist_from_design(*bundle, sample_design(), nullptr, {}, limits) ? high : low) = mid;
  }
  limits.max_netlist_retained_string_bytes = low;
  auto fails = build_vodur_netlist_from_design(*bundle, sample_design(), nullptr, {}, limits);
  ASSERT_FALSE(fails.has_value());
  EXPECT_EQ(fails.error().message, "VoDur netlist retained string bytes exceed their limit");
}


// The design is shared with the graph, which allows more nets and terminals:
// the netlist holds it to its own lower counts (its errors name the root's
// source). A terminal is a distinct (reference, number) pair of a net; power
// references do not count.
TEST(NetlistBuild, ASharedDesignIsHeldToTheNetlistCounts) {
  // Sets the two texts that make up a terminal and leaves the others empty.
  auto pin = [](std::string_view reference, std::string_view number) {
    NetPinTexts p;
    p.reference = reference;
    p.number = number;
    return p;
  };
  SchematicDesign design;
  design.nets.resize(2);
  // Counts 2 terminals: R1/1 once despite the repeat, and R1/2. The power reference and the empty
  // reference add none.
  give_pins(design, design.nets[0], {pin("R1", "1"), pin("R1", "1"), pin("#PWR1", "1"), pin("", "1"), pin("R1", "2")});
  // A pair is its bytes: "R1" elsewhere, and "R1" at the start of "R11",
  // are the pair already counted.
  const std::string r1_elsewhere = "R1";
  const std::string r11 = "R11";
  // Adds 2 more, for 4 in all: R1/1 counts again because this is another net, and R11 with an
  // empty number is a pair of its own, although its two texts joined read the same as "R1" and "1"
  // joined.
  give_pins(design, design.nets[1],
            {pin("R1", "1"), pin(r11, ""), pin(r1_elsewhere, "1"), pin(std::string_view(r11).substr(0, 2), "1")});
  struct Case {
    const char* what;
    std::uint64_t nets, terminals;
    // The last row breaks both limits, which fixes the order of the checks: the net count is
    // reported first.
    std::string error;  // empty: passes
  } cases[] = {
      {"both at their value", 2, 4, ""},
      {"nets one short", 1, 4, "ResourceLimit in main.vodur_sch: design net count exceeds its limit"},
      {"terminals one short", 2, 3, "ResourceLimit in main.vodur_sch: design terminal count exceeds its limit"},
      {"nets before terminals", 1, 3, "ResourceLimit in main.vodur_sch: design net count exceeds its limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VodurNetlistLimits l = roomy_limits();
    l.max_netlist_nets = c.nets;
    l.max_netlist_terminals = c.terminals;
    auto checked = check_netlist_design_counts(design, l);
    EXPECT_EQ(checked ? std::string() : checked.error().display(), c.error);
  }
  // The design's own limits stay in force where they are the lower ones.
  VodurNetlistLimits l = roomy_limits();
  // The netlist's own net limit is still roomy, so the refusal of two nets can come only from the
  // design's limit.
  l.design.max_design_nets = 1;
  EXPECT_FALSE(check_netlist_design_counts(design, l).has_value());
}

}  // namespace
}  // namespace sarvel
