/*
 * Checks how the pins of one occurrence are named: first the text helpers for unit suffixes and
 * SVG ids, then whole naming runs on small schematics. The larger tests write a library and
 * placements as schematic text, build a bundle from it, make a context for one occurrence and call
 * name_pins with an empty wire graph, or name_pins_of for chosen symbols. A run returns pin
 * records, and name_pins also adds their positions to the graph. Totals are charged to the
 * context, so a test that repeats a run makes a new context for it.
 */
#include "core/schematic_connectivity/pin_naming/pin_naming.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/schematic_bundle/bundle_fixture.h"
#include "native/stage_limits.h"

namespace sarvel {
namespace {

using testing::make_sources;
using testing::schematic;

// Units are counted in letters as spreadsheet columns are, with no zero digit: 26 is Z, 27 is AA,
// 702 = 26 * 26 + 26 is ZZ and 703 is AAA. Where the first id is a digit, 48 or 49 here, the
// suffix is the unit number in decimal, so unit 3 from 48 gives 3 and not 2. A separator of 0 adds
// nothing; another goes in front, written in UTF-8 like the letters.
TEST(PinNaming, UnitSuffixes) {
  struct Case {
    std::uint64_t unit;
    std::uint32_t first_id;
    std::uint32_t separator;
    std::string_view expected;
  } cases[] = {
      {1, 65, 0, "A"},         {26, 65, 0, "Z"},       {27, 65, 0, "AA"},     {28, 65, 0, "AB"},
      {52, 65, 0, "AZ"},       {53, 65, 0, "BA"},      {702, 65, 0, "ZZ"},    {703, 65, 0, "AAA"},
      {2, 65, 46, ".B"},       {12, 49, 0, "12"},      {12, 49, 95, "_12"},   {3, 48, 0, "3"},
      {2, 97, 0, "b"},         {1, 0x3B1, 0, "\xCE\xB1"},  // Greek small alpha
      {2, 65, 0x263A, "\xE2\x98\xBA" "B"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_unit_suffix(c.unit, c.first_id, c.separator, "s"), c.expected) << c.unit << " " << c.first_id;
  }

  // The letter of unit 2 is the first id plus 1. From 0xFFFFFFFF this leaves the 32-bit range, and
  // from 0xD7FF it gives 0xD800, a surrogate and so no Unicode scalar value; 0x110000 lies just
  // past the last one. A bad separator is refused with a message of its own, although the letter
  // of unit 1 is valid there.
  struct Failure {
    std::uint64_t unit;
    std::uint32_t first_id;
    std::uint32_t separator;
    std::string_view message;
  } failures[] = {
      {1, 65, 0xD800, kSubpartSeparatorMessage},
      {1, 65, 0x110000, kSubpartSeparatorMessage},
      {2, 0xFFFFFFFF, 0, kSubpartLetterOverflowMessage},
      {2, 0xD7FF, 0, kSubpartLetterScalarMessage},
      {1, 0x110000, 0, kSubpartLetterScalarMessage},
  };
  for (const Failure& f : failures) {
    auto suffix = format_unit_suffix(f.unit, f.first_id, f.separator, "s.vodur_sch");
    ASSERT_FALSE(suffix) << f.message;
    EXPECT_EQ(suffix.error().message, f.message);
    // Bad settings count as an error of the schematic, not as a resource limit.
    EXPECT_EQ(suffix.error().kind, CoreErrorKind::Schematic);
    EXPECT_EQ(suffix.error().source_path, "s.vodur_sch");
  }
}

// The id is the symbol's uuid, __pin__ and the cleaned number. Characters such as a space or a
// slash become underscores, and underscores at the ends go, so A 1/2 gives A_1_2 and [1-3] gives
// 1-3. A number with nothing left, such as ##, gives the word pin. An empty uuid gives no id, and
// an empty number gives the uuid alone.
TEST(PinNaming, SvgIdentifiers) {
  struct Case {
    std::string_view symbol_uuid;
    std::string_view number;
    std::string_view expected;
  } cases[] = {
      {"u", "A 1/2", "u__pin__A_1_2"}, {"u", "##", "u__pin__pin"},     {"u", "_x_", "u__pin__x"},
      {"u", "a-b.c:d_e", "u__pin__a-b.c:d_e"}, {"u", "\xC3\xA9" "1", "u__pin__1"}, {"u", "[1-3]", "u__pin__1-3"},
      {"", "1", ""},                    {"u", "", "u"},
  };
  for (const Case& c : cases) EXPECT_EQ(make_pin_svg_id(c.symbol_uuid, c.number, "s"), c.expected) << c.number;
}

// A two-unit part, three power symbols and a chip whose pins cover the power,
// no-connect, stacked and naming rules.
const char* const kLibrary = R"((lib_symbols
  (symbol "Dev:Dual"
    (symbol "Dual_1_1"
      (pin passive line (at 0 0 0) (length 1) (name "A") (number "1"))
      (pin passive line (at 0 1 0) (length 1) (name "GND") (number "2"))
      (pin passive line (at 0 2 0) (length 1) (name "GND") (number "3")))
    (symbol "Dual_2_1" (pin passive line (at 0 3 0) (length 1) (name "B") (number "4"))))
  (symbol "power:VCC" (power)
    (symbol "VCC_0_1" (pin power_in line (at 0 0 0) (length 0) (name "VCC") (number "1") hide)))
  (symbol "power:LOC" (power local)
    (symbol "LOC_0_1" (pin power_in line (at 0 0 0) (length 0) (name "L") (number "1") hide)))
  (symbol "power:PWR_FLAG" (power)
    (symbol "PWR_FLAG_0_1" (pin power_in line (at 0 0 0) (length 1) (name "pwr") (number "1"))))
  (symbol "Dev:Chip"
    (symbol "Chip_0_1"
      (pin power_in line (at 0 0 0) (length 1) (name "GND") (number "7") hide)
      (pin power_in line (at 1 0 0) (length 1) (name "8") (number "8") hide)
      (pin power_in line (at 2 0 0) (length 1) (name "~") (number "9") hide)
      (pin no_connect line (at 3 0 0) (length 1) (name "NC") (number "10") hide)
      (pin no_connect line (at 4 0 0) (length 1) (name "NC") (number "11") hide)
      (pin passive line (at 5 0 0) (length 1) (name "A") (number "[1-3]"))
      (pin passive line (at 6 0 0) (length 1) (name "") (number "[ 05-06 ]"))
      (pin passive line (at 7 0 0) (length 1) (name "T") (number "~"))
      (pin passive line (at 8 0 0) (length 1) (name "A 1/2") (number "A 1/2")))))
)";

// Writes one placement at x = 1000 mm. `extra` goes inside the symbol after its reference, for pin
// uuids or a Value property. Since placements share the position, pins drawn at one place in their
// own symbols share a graph point.
std::string placed(const std::string& lib_id, const std::string& uuid, const std::string& reference, int unit,
                   const std::string& extra = "") {
  return "(symbol (lib_id \"" + lib_id + "\") (at 1000 0 0) (unit " + std::to_string(unit) + ") (uuid \"" + uuid +
         "\") (property \"Reference\" \"" + reference + "\")" + extra + ")\n";
}

// Builds a bundle from a single schematic. A function that returns a value can't use ASSERT, so a
// failure is recorded with EXPECT and an empty bundle is returned.
SchematicBundle make_bundle(const std::string& body) {
  auto bundle = build_schematic_bundle(make_sources("top.vodur_sch", {{"top.vodur_sch", schematic("R", body)}}),
                                       testing::fixture_limits());
  EXPECT_TRUE(bundle.has_value()) << bundle.error().display();
  return bundle ? std::move(*bundle) : SchematicBundle{};
}

// The limits that naming runs start from; the limit tests lower fields of a copy.
DesignLimits request_limits() { return build_design_limits({4096, 67108864, 268435456, 4096, 268435456}); }

// One line per record: every text, the driver role, flags (Hidden, Shared,
// Power, Implicit) and the position.
std::string dump(const PinRecord& r) {
  // The flags stand in the fixed order H, S, P, I, so a hidden pin that drives power by its own
  // name reads HPI.
  std::string flags = std::string(r.hidden ? "H" : "") + (r.name_shared ? "S" : "") + (r.is_power ? "P" : "") +
                      (r.implicit_power ? "I" : "");
  std::string out;
  for (std::string_view text : {r.reference(), r.unit_reference(), r.number, r.pin_name, r.electrical_type,
                                r.driver_name}) {
    out.append(text).append("|");
  }
  // The numbers after k and r are the driver's kind and rank, and n is the symbol's pin count.
  return out + "k" + std::to_string(r.kind) + "r" + std::to_string(r.rank) + "|" + flags + "|" + std::string(r.svg_id) +
         "|" + std::string(r.pin_uuid) + "|n" + std::to_string(r.symbol_pin_count()) + "|" + std::to_string(r.x) + "," +
         std::to_string(r.y);
}

// A power symbol's driver takes the Value property, not the pin's name: +5V with kind 2 and rank
// 6, and LV for the local one with kind 1 and rank 5. The flag symbol, placed without a Value,
// stays a plain pin. A hidden power_in pin of the chip drives by its own name, as GND does, but
// not when that name is ~ or equals the number. Hidden pins get no SVG id; a visible one uses its
// pin uuid if it has one, and otherwise an id made from its number.
TEST(PinNaming, RecordsOfOneOccurrence) {
  // The chip has 9 drawn pins but 12 records: [1-3] gives three, named A_1 to A_3, and [ 05-06 ]
  // gives two, named by the bare number since the pin has no name. The count n stays at the 9
  // drawn ones, and the two units of U1 count their own pins, n3 and n1.
  const SchematicBundle bundle = make_bundle(
      std::string(kLibrary) +
      placed("Dev:Dual", "d1", "U1", 1,
             " (pin \"1\" (uuid \"pin-uuid-1\")) (pin \"2\" (uuid \"z-first\")) (pin \"2\" (uuid \"a-later\"))") +
      placed("Dev:Dual", "d2", "U1", 2) + placed("power:VCC", "v", "#PWR01", 1, " (property \"Value\" \"+5V\")") +
      placed("power:LOC", "l", "#PWR02", 1, " (property \"Value\" \"LV\")") +
      placed("power:PWR_FLAG", "f", "#FLG01", 1) + placed("Dev:Chip", "c", "IC1", 1));
  ConnectivityContext context = make_connectivity_context(bundle, bundle.schematics[0], 1, request_limits());
  WireGraph graph;
  auto records = name_pins(context, graph);
  ASSERT_TRUE(records) << records.error().display();

  // Symbols sit at x = 1000 mm (10,000,000 units); pin (x, y) in mm adds
  // x * 10,000 and flips y. Hidden no-connect pins move 10^12 left, plus one each.
  const std::vector<std::string> expected = {
      "U1|U1A|1|A|passive||k0r1||pin-uuid-1|pin-uuid-1|n3|10000000,0",
      "U1|U1A|2|GND|passive||k0r1|S|a-later|a-later|n3|10000000,-10000",  // the later entry of a number
      "U1|U1A|3|GND|passive||k0r1|S|d1__pin__3||n3|10000000,-20000",
      "U1|U1B|4|B|passive||k0r1||d2__pin__4||n1|10000000,-30000",
      "#PWR01|#PWR01|1|VCC|power_in|+5V|k2r6|HP|||n1|10000000,0",
      "#PWR02|#PWR02|1|L|power_in|LV|k1r5|HP|||n1|10000000,0",
      "#FLG01|#FLG01|1|pwr|power_in||k0r1||f__pin__1||n1|10000000,0",
      "IC1|IC1|7|GND|power_in|GND|k2r6|HPI|||n9|10000000,0",
      "IC1|IC1|8|8|power_in||k0r1|H|||n9|10010000,0",
      "IC1|IC1|9|~|power_in||k0r1|H|||n9|10020000,0",
      "IC1|IC1|10|NC|no_connect||k0r1|HS|||n9|-999989970000,0",
      "IC1|IC1|11|NC|no_connect||k0r1|HS|||n9|-999989960001,0",
      "IC1|IC1|1|A_1|passive||k0r1||c__pin__1-3||n9|10050000,0",
      "IC1|IC1|2|A_2|passive||k0r1||c__pin__1-3||n9|10050000,0",
      "IC1|IC1|3|A_3|passive||k0r1||c__pin__1-3||n9|10050000,0",
      "IC1|IC1|5|5|passive||k0r1||c__pin__05-06||n9|10060000,0",  // the id from the number as written
      "IC1|IC1|6|6|passive||k0r1||c__pin__05-06||n9|10060000,0",
      "IC1|IC1||T|passive||k0r1||c__pin__pin||n9|10070000,0",
      "IC1|IC1|A 1/2|A 1/2|passive||k0r1||c__pin__A_1_2||n9|10080000,0",
  };
  std::vector<std::string> actual;
  for (const PinRecord& r : records->records) actual.push_back(dump(r));
  EXPECT_EQ(actual, expected);

  std::uint64_t retained = 0;
  for (std::size_t i = 0; i < records->records.size(); ++i) {
    const PinRecord& r = records->records[i];
    // The sequence runs on over all symbols of the occurrence and doesn't start again with each
    // one.
    EXPECT_EQ(r.sequence, i);
    // A hidden no-connect pin must be found in the graph at its moved place, not where it is
    // drawn.
    EXPECT_TRUE(find_graph_point(graph, r.x, r.y)) << dump(r);
    // Nine texts are charged for each record, the symbol's uuid and references too, though records
    // of one symbol have them in common.
    retained += r.symbol_uuid().size() + r.reference().size() + r.number.size() + r.pin_name.size() +
                r.electrical_type.size() + r.driver_name.size() + r.unit_reference().size() + r.pin_uuid.size() +
                r.svg_id.size();
  }
  EXPECT_EQ(context.retained_string_bytes, retained);
  EXPECT_EQ(context.expanded_pins, records->records.size());
  // The 19 records stand on 12 points: the three from [1-3] share one, and the power symbols, the
  // flag and the chip's pin 7 share that of U1's pin 1.
  EXPECT_EQ(graph.points.size(), 12u);  // the distinct positions above
}

// A hidden no-connect pin moves left by one more than the last: named for
// some symbols alone, it counts `others` before its symbol too, and where
// those reserve the named symbols' own places as well, only its own
// symbol's pins before it besides.
TEST(PinNaming, HiddenNoConnectPlacesOfSomeSymbolsCountTheOthers) {
  const SchematicBundle bundle = make_bundle(std::string(kLibrary) + placed("Dev:Chip", "c1", "IC1", 1) +
                                             placed("Dev:Chip", "c2", "IC2", 1) + placed("Dev:Chip", "c3", "IC3", 1));
  // Names the first and third symbols and leaves out the second. The result lists the hidden pins
  // with their drawn x and sequence, then the no-connect records with their moved x. The graph is
  // optional here: null is passed and the pins are still named.
  const auto sequences = [&](std::span<const HiddenNoConnects> others, bool reserve) {
    ConnectivityContext context = make_connectivity_context(bundle, bundle.schematics[0], 1, request_limits());
    const std::uint64_t symbols[] = {0, 2};
    auto named = name_pins_of(context, nullptr, symbols, others, reserve);
    EXPECT_TRUE(named) << named.error().display();
    std::vector<std::string> out;
    if (!named) return out;
    for (const HiddenNoConnectPin& pin : named->hidden_pins) {
      out.push_back(std::to_string(pin.x) + "-" + std::to_string(pin.sequence));
    }
    for (const PinRecord& r : named->records) {
      if (r.electrical_type == "no_connect") out.push_back(std::string(r.reference()) + " " + std::to_string(r.x));
    }
    return out;
  };
  // The second symbol is said to have 5 hidden no-connect pins, though it has 2, which shows that
  // the count passed in is the one used. IC3's first pin thus follows IC1's 2 pins and these 5 and
  // gets sequence 7: 10030000 - 10^12 - 7 = -999989970007.
  const HiddenNoConnects between[] = {{1, 5}};
  EXPECT_EQ(sequences(between, false),
            (std::vector<std::string>{"10030000-0", "10040000-1", "10030000-7", "10040000-8", "IC1 -999989970000",
                                      "IC1 -999989960001", "IC3 -999989970007", "IC3 -999989960008"}));
  // With `reserve` the entries of the named symbols count in place of their real pins: IC3 starts
  // after 4 + 5 = 9, although IC1 has 2 such pins and not 4. IC3's own entry of 3 is not added to
  // its start.
  const HiddenNoConnects reserved[] = {{0, 4}, {1, 5}, {2, 3}};
  EXPECT_EQ(sequences(reserved, true),
            (std::vector<std::string>{"10030000-0", "10040000-1", "10030000-9", "10040000-10", "IC1 -999989970000",
                                      "IC1 -999989960001", "IC3 -999989970009", "IC3 -999989960010"}));
}

// The symbol d0 places unit 0, and its library symbol has no pins common to all units, so it gives
// no record and no entry in `units`. A first id of 49 counts in decimal, which turns unit 2 of R1
// into R12, or R1_2 with the separator 95.
TEST(PinNaming, SubpartSettings) {
  const SchematicBundle bundle = make_bundle(std::string(kLibrary) + placed("Dev:Dual", "d1", "R1", 1) +
                                             placed("Dev:Dual", "d2", "R1", 2) + placed("Dev:Dual", "d0", "R1", 0) +
                                             placed("Dev:Chip", "c", "IC1", 3));
  struct Case {
    std::uint32_t first_id;
    std::uint32_t separator;
    std::string_view unit1;
    std::string_view unit2;
  } cases[] = {{65, 0, "R1A", "R1B"}, {65, 46, "R1.A", "R1.B"}, {49, 0, "R11", "R12"}, {49, 95, "R1_1", "R1_2"}};
  for (const Case& c : cases) {
    ConnectivityContext context = make_connectivity_context(bundle, bundle.schematics[0], 1, request_limits());
    // The settings are overwritten in the context, so one bundle serves the four cases.
    context.subpart_first_id = c.first_id;
    context.subpart_id_separator = c.separator;
    WireGraph graph;
    auto records = name_pins(context, graph);
    ASSERT_TRUE(records) << records.error().display();
    std::vector<std::string> units;
    for (const PinRecord& r : records->records) {
      // Notes a reference when it differs from the last one, which turns the three pins of R1's
      // first unit into one entry and also checks that records follow the order of the placements.
      if (units.empty() || units.back() != r.unit_reference()) units.emplace_back(r.unit_reference());
    }
    // Unit 0 places only common pins; a one-unit chip keeps its reference.
    EXPECT_EQ(units, (std::vector<std::string>{std::string(c.unit1), std::string(c.unit2), "IC1"}));
  }
}

// The root places the sheet of `child` twice, as occurrences 2 and 3.
SchematicBundle bundle_placing_twice(const std::string& child) {
  // The child is held in the bundle once although it is placed twice: the root is schematics[0]
  // and the child schematics[1].
  auto bundle = build_schematic_bundle(
      make_sources("top.vodur_sch", {{"top.vodur_sch", schematic("R", testing::sheet("SA", "A", "child.vodur_sch") +
                                                                           testing::sheet("SB", "B", "child.vodur_sch"))},
                                     {"child.vodur_sch", schematic("C", child)}}),
      testing::fixture_limits());
  EXPECT_TRUE(bundle.has_value()) << bundle.error().display();
  return bundle ? std::move(*bundle) : SchematicBundle{};
}

// The ids must have equal texts in both occurrences, and the long one must also lie at the same
// address, since comparing texts alone wouldn't show that it was made once.
TEST(PinNaming, EveryOccurrenceOfASheetViewsTheIdOfALongNumberMadeOnce) {
  // A sheet placed twice; its symbol's first pin has a number as long as
  // the arena keeps once, its second a short one. A second symbol of the
  // library symbol has the same number, with an id of its own.
  const std::string number = "A/" + std::string(TextArena::kOnceBytes, 'x') + "/";
  // The slashes check the cleaning of the id as well: the first becomes an underscore, and the
  // last would leave one at the end, which is dropped. What remains is A_ and the run of x.
  const std::string child =
      "(lib_symbols (symbol \"Dev:Long\" (symbol \"Long_0_1\""
      " (pin passive line (at 0 0 0) (length 1) (name \"~\") (number \"" + number + "\"))"
      " (pin passive line (at 1 0 0) (length 1) (name \"~\") (number \"2\")))))\n" +
      placed("Dev:Long", "u", "U1", 1) + placed("Dev:Long", "v", "U2", 1);
  const SchematicBundle bundle = bundle_placing_twice(child);
  ASSERT_EQ(bundle.schematics.size(), 2u);
  // Each context keeps the texts it makes in an arena of its own.
  std::vector<std::vector<std::string>> ids;
  // Addresses kept past the life of the contexts and records they came from; they are compared and
  // not read.
  std::vector<const char*> long_ids;
  for (const std::uint64_t occurrence : {2, 3}) {
    ConnectivityContext context = make_connectivity_context(bundle, bundle.schematics[1], occurrence, request_limits());
    WireGraph graph;
    auto records = name_pins(context, graph);
    ASSERT_TRUE(records) << records.error().display();
    std::vector<std::string>& own = ids.emplace_back();
    for (const PinRecord& r : records->records) own.emplace_back(r.svg_id);
    // The front record is U1's first pin, the one with the long number.
    long_ids.push_back(records->records.front().svg_id.data());
  }
  const std::vector<std::string> expected = {"u__pin__A_" + std::string(TextArena::kOnceBytes, 'x'), "u__pin__2",
                                             "v__pin__A_" + std::string(TextArena::kOnceBytes, 'x'), "v__pin__2"};
  EXPECT_EQ(ids[0], expected);
  EXPECT_EQ(ids[1], expected);
  EXPECT_EQ(long_ids[0], long_ids[1]);
}

TEST(PinNaming, LongPinNamesAreSharedByTheirTextsInEveryOccurrence) {
  // A sheet placed twice. U1's pins 1 and 2 write one long name apart, pin 3
  // a name one byte off it, pin 4 the name again as a no-connect pin; U2's
  // one pin has the name too, of a symbol of its own; U3's two pins share
  // it, and nothing else does; of U4's 17 pins the first and the last share
  // it, and a no-connect pin 9 has it too.
  const std::string name(TextArena::kOnceBytes, 'n');
  // As long as `name` and different in the last byte alone, so neither the length nor a leading
  // part tells the two apart.
  const std::string off = name.substr(1) + "m";
  // Places a pin at x equal to its number, so that no two pins of a symbol stand at one place and
  // the sharing found can rest on names alone.
  const auto pin = [](std::string_view type, std::string_view pin_name, int number) {
    return " (pin " + std::string(type) + " line (at " + std::to_string(number) + " 0 0) (length 1) (name \"" +
           std::string(pin_name) + "\") (number \"" + std::to_string(number) + "\"))";
  };
  // The two pins that share the name stand as far apart as the list allows, with 14 short names
  // and the no-connect pin between them.
  std::string many;
  for (int k = 1; k <= 17; ++k) {
    many += pin(k == 9 ? "no_connect" : "passive", k == 1 || k == 9 || k == 17 ? name : "p" + std::to_string(k), k);
  }
  const std::string child = "(lib_symbols (symbol \"Dev:Long\" (symbol \"Long_0_1\"" + pin("passive", name, 1) +
                            pin("passive", name, 2) + pin("passive", off, 3) + pin("no_connect", name, 4) +
                            "))\n (symbol \"Dev:One\" (symbol \"One_0_1\"" + pin("passive", name, 1) + "))\n" +
                            " (symbol \"Dev:Two\" (symbol \"Two_0_1\"" + pin("passive", name, 1) +
                            pin("passive", name, 2) + "))\n (symbol \"Dev:Many\" (symbol \"Many_0_1\"" + many +
                            ")))\n" + placed("Dev:Long", "u", "U1", 1) + placed("Dev:One", "w", "U2", 1) +
                            placed("Dev:Two", "t", "U3", 1) + placed("Dev:Many", "m", "U4", 1);
  const SchematicBundle bundle = bundle_placing_twice(child);
  ASSERT_EQ(bundle.schematics.size(), 2u);
  // Both occurrences must give the same flags, each from a context and graph of its own.
  for (const std::uint64_t occurrence : {2, 3}) {
    ConnectivityContext context = make_connectivity_context(bundle, bundle.schematics[1], occurrence, request_limits());
    WireGraph graph;
    auto records = name_pins(context, graph);
    ASSERT_TRUE(records) << records.error().display();
    std::vector<std::string> shared;
    for (const PinRecord& r : records->records) {
      shared.push_back(std::string(r.reference()) + "-" + std::string(r.number) + (r.name_shared ? " shared" : ""));
    }
    // No-connect pins are matched apart from the others: U1-4 has the name of pins 1 and 2 but is
    // the one no-connect pin with it, so it isn't marked. The chip's pins 10 and 11 in the test of
    // records, both no-connect and both named NC, do share.
    std::vector<std::string> expected{"U1-1 shared", "U1-2 shared", "U1-3", "U1-4", "U2-1", "U3-1 shared", "U3-2 shared"};
    for (int k = 1; k <= 17; ++k) expected.push_back("U4-" + std::to_string(k) + (k == 1 || k == 17 ? " shared" : ""));
    EXPECT_EQ(shared, expected)
        << occurrence;
  }
}

// One run under changed limits: `tighten` edits a new copy of the starting limits, so cases don't
// build on each other.
struct LimitCase {
  std::function<void(DesignLimits&)> tighten;
  std::string_view message;  // empty: passes
};

// Names the pins of `bundle` under each case's limits; `passed` sees the
// records and the context of each case that passes.
void check_limits(const SchematicBundle& bundle, const std::vector<LimitCase>& cases,
                  const std::function<void(const NamedPins&, const ConnectivityContext&)>& passed) {
  // A new context for each case starts the counters at zero; otherwise the charges of one case
  // would count against the next. A failed ASSERT leaves this function, so the remaining cases are
  // then skipped.
  for (const LimitCase& c : cases) {
    DesignLimits limits = request_limits();
    c.tighten(limits);
    ConnectivityContext context = make_connectivity_context(bundle, bundle.schematics[0], 1, limits);
    WireGraph graph;
    auto records = name_pins(context, graph);
    if (c.message.empty()) {
      ASSERT_TRUE(records) << records.error().display();
      passed(*records, context);
      continue;
    }
    ASSERT_FALSE(records) << c.message;
    EXPECT_EQ(records.error().message, c.message);
    EXPECT_EQ(records.error().kind, CoreErrorKind::ResourceLimit);
    EXPECT_EQ(records.error().source_path, "top.vodur_sch");
  }
}

// The 27 bytes of a record are 1 for the uuid, 2 + 2 for the reference and unit reference, 1 for
// the number, 3 for the name A_1, 7 for "passive" and 11 for the id; three records make 81.
TEST(PinNaming, Limits) {
  // One drawn pin "[1-3]" named "A" on R1 (uuid "u"): the naming total is
  // "R1" + "u__pin__1-3" = 13 bytes; each record retains 27 bytes.
  const std::string library = R"((lib_symbols (symbol "Dev:S" (symbol "S_0_1"
      (pin passive line (at 0 0 0) (length 1) (name "A") (number "[1-3]"))))))";
  const SchematicBundle bundle = make_bundle(library + placed("Dev:S", "u", "R1", 1));
  // The cases also fix the order of the checks. With both counts lowered to 2, the expanded pin
  // count is the one reported. With 13 string bytes the naming total just fits and the records
  // fail afterwards, while 12 already fails on the naming total. One graph point is enough, since
  // the three pins stand at one place.
  check_limits(bundle,
               {
                   {[](DesignLimits& l) { l.max_pin_drivers = 3; }, ""},
                   {[](DesignLimits& l) { l.max_pin_drivers = 2; }, kPinDriverCountMessage},
                   {[](DesignLimits& l) { l.max_expanded_pins = 3; }, ""},
                   {[](DesignLimits& l) { l.max_expanded_pins = 2; }, kExpandedPinCountMessage},
                   {[](DesignLimits& l) { l.max_pin_drivers = 2, l.max_expanded_pins = 2; }, kExpandedPinCountMessage},
                   {[](DesignLimits& l) { l.max_expanded_pin_bytes = 3; }, ""},
                   {[](DesignLimits& l) { l.max_expanded_pin_bytes = 2; }, "expanded pin bytes exceed their limit"},
                   {[](DesignLimits& l) { l.max_connectivity_retained_string_bytes = 81; }, ""},
                   {[](DesignLimits& l) { l.max_connectivity_retained_string_bytes = 80; },
                    kConnectivityStringBytesLimitMessage},
                   {[](DesignLimits& l) { l.max_connectivity_retained_string_bytes = 13; },
                    kConnectivityStringBytesLimitMessage},
                   {[](DesignLimits& l) { l.max_connectivity_retained_string_bytes = 12; }, kPinNamingBytesMessage},
                   {[](DesignLimits& l) { l.max_wire_graph_points = 1; }, ""},
                   {[](DesignLimits& l) { l.max_wire_graph_points = 0; }, kWireGraphPointLimitMessage},
               },
               [](const NamedPins&, const ConnectivityContext&) {});
}

// A number that is not stacked is one expanded pin of its own bytes, under
// the same limits as a stacked one's items.
TEST(PinNaming, APlainNumberIsOneExpandedPin) {
  // The number has three bytes, so the pin count of 1 and the byte total of 3 can't be taken for
  // each other.
  const std::string library = R"((lib_symbols (symbol "Dev:S" (symbol "S_0_1"
      (pin passive line (at 0 0 0) (length 1) (name "A") (number "123"))))))";
  const SchematicBundle bundle = make_bundle(library + placed("Dev:S", "u", "R1", 1));
  check_limits(bundle,
               {
                   {[](DesignLimits& l) { l.max_pin_drivers = 1; }, ""},
                   {[](DesignLimits& l) { l.max_pin_drivers = 0; }, kPinDriverCountMessage},
                   {[](DesignLimits& l) { l.max_expanded_pins = 1; }, ""},
                   {[](DesignLimits& l) { l.max_expanded_pins = 0; }, kExpandedPinCountMessage},
                   {[](DesignLimits& l) { l.max_expanded_pin_bytes = 3; }, ""},
                   {[](DesignLimits& l) { l.max_expanded_pin_bytes = 2; }, "expanded pin bytes exceed their limit"},
               },
               [](const NamedPins& pins, const ConnectivityContext& context) {
                 // Unlike the items of a stacked number, the pin keeps its name without a suffix:
                 // A, not A_123.
                 ASSERT_EQ(pins.records.size(), 1u);
                 EXPECT_EQ(pins.records[0].number, "123");
                 EXPECT_EQ(pins.records[0].pin_name, "A");
                 EXPECT_EQ(context.expanded_pins, 1u);
                 EXPECT_EQ(context.expanded_pin_bytes, 3u);
               });
}

}  // namespace
}  // namespace sarvel

namespace sarvel {
namespace {

// The root is the one schematic placed, so occurrence 1 exists and 2 is out of range. Making the
// context doesn't refuse the number; the error comes out of name_pins, with the kind Schematic and
// not that of a limit.
TEST(PinNaming, OccurrenceErrorsPassThrough) {
  const SchematicBundle bundle = make_bundle(std::string(kLibrary) + placed("Dev:Chip", "c", "IC1", 1));
  ConnectivityContext context = make_connectivity_context(bundle, bundle.schematics[0], 2, request_limits());
  WireGraph graph;
  auto records = name_pins(context, graph);
  ASSERT_FALSE(records);
  EXPECT_EQ(records.error().message, "schematic occurrence index is out of range");
  EXPECT_EQ(records.error().kind, CoreErrorKind::Schematic);
}

}  // namespace
}  // namespace sarvel
