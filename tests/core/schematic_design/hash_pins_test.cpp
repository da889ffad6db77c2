// The "#" pins of no power symbol in a subgraph of many pins are read by
// their sums: every net, name, endpoint and refusal comes out as when each
// pin is read in turn, in every placement of a reused sheet, whether it
// views an earlier placement's subgraphs or lays its own references over
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/schematic_design/design_fixture.h"
#include "core/schematic_design/hash_pins.h"

namespace sarvel {
namespace {

using namespace sarvel::testing;

using Files = std::vector<FixtureFile>;

// A "#" part of one drawn pin at its position, and the same with a pin of
// the no_connect type.
const std::string kHashSymbols = R"(
  (symbol "Dev:H" (symbol "H_0_1" (pin passive line (at 0 0 0) (length 1) (name "~") (number "1"))))
  (symbol "Dev:N" (symbol "N_0_1" (pin no_connect line (at 0 0 0) (length 1) (name "~") (number "1")))))";
const std::string kLibrary = design_library_with(kHashSymbols);

// A symbol of `lib_id` at (x, y) whose reference in the placement S<i> is
// references[i], or always `reference` without them.
std::string symbol(const std::string& lib_id, const std::string& uuid, const std::string& reference, int x, int y,
                   const std::vector<std::string>& references = {}) {
  std::string text = "(symbol (lib_id \"" + lib_id + "\") " + at(x, y) + " (unit 1) (uuid \"" + uuid +
                     "\") (property \"Reference\" \"" + reference + "\")";
  if (!references.empty()) {
    text += " (instances (project \"p\"";
    for (std::size_t i = 0; i < references.size(); ++i) {
      text += " (path \"/R/S" + std::to_string(i) + "\" (reference \"" + references[i] + "\") (unit 1))";
    }
    text += "))";
  }
  return text + ")\n";
}

// `count` "#" parts #<prefix><first> up at (0, 0).
std::string hash_parts(const std::string& prefix, int first, int count) {
  std::string text;
  for (int j = first; j < first + count; ++j) {
    text += symbol("Dev:H", "u-" + prefix + std::to_string(j), "#" + prefix + std::to_string(j), 0, 0);
  }
  return text;
}

// The root places `leaf` `count` times as S0, S1, ... named P0, P1, ...;
// `root` adds to the root's own forms, `form` to the library's symbols.
Files placements(const std::string& leaf, std::size_t count, const std::string& root = "",
                 const std::string& form = "") {
  const std::string library = form.empty() ? kLibrary : design_library_with(kHashSymbols + form);
  std::string sheets;
  for (std::size_t i = 0; i < count; ++i) {
    sheets += placed_sheet("S" + std::to_string(i), "P" + std::to_string(i), "leaf.vodur_sch", {});
  }
  return {{"top.vodur_sch", schematic("R", library + sheets + root)},
          {"leaf.vodur_sch", schematic("L", library + leaf)}};
}

// Every net with its pins, then the name each occurrence's subgraphs take
// when their group makes no net; or the error.
std::vector<std::string> answer_of(const Files& files, const DesignLimits& limits, std::size_t many_items) {
  const auto adjust = [many_items](DesignInputs& inputs) { inputs.subgraph_facts = SubgraphFactsTable(many_items); };
  auto design = build_design(files, limits, adjust);
  if (!design) return {"error " + design.error().source_path.value_or("") + ": " + design.error().message};
  std::vector<std::string> out = dump_nets(*design);
  std::string buffer;
  for (std::size_t r = 0; r < design->occurrence_records.size(); ++r) {
    const std::uint64_t occurrence = design->occurrence_records[r].occurrence_number;
    for (std::size_t s = 0; s < design->occurrence_records[r].wire_subgraphs.size(); ++s) {
      const auto name = design->unrouted_net_names.find({occurrence, s}, buffer);
      out.push_back("unrouted " + std::to_string(occurrence) + ":" + std::to_string(s) + " " +
                    std::string(name.value_or("-")));
    }
  }
  return out;
}

// The answer with the sums of subgraphs of 16 pins and more, and of every
// subgraph, each the answer of every pin read in turn.
std::vector<std::string> checked_answer(const Files& files, const DesignLimits& limits) {
  const std::vector<std::string> each_pin = answer_of(files, limits, std::numeric_limits<std::size_t>::max());
  EXPECT_EQ(answer_of(files, limits, SubgraphFactsTable::kManyItems), each_pin) << "sums of subgraphs of many pins";
  EXPECT_EQ(answer_of(files, limits, 0), each_pin) << "sums of every subgraph";
  return each_pin;
}

bool holds(const std::vector<std::string>& answer, const std::string& line) {
  return std::ranges::find(answer, line) != answer.end();
}

TEST(HashPins, NameAndEndpointsAsEachPinReadInTurn) {
  const std::string resistor_per_path = symbol("Dev:R", "u-R", "R1", 0, 0, {"R1", "R2", "R3"});
  // A "#" part whose reference is #H5, #A5 and #H5: #A5 names the
  // second placement's net, sorting before #H1.
  const std::string renamed = symbol("Dev:H", "u-H5", "#H5", 0, 0, {"#H5", "#A5", "#H5"});
  const std::string wire_on_pins = wire(0, 0, 0, 10);
  // Two pins numbered 1, the no_connect one first; and a pin named "Z".
  std::vector<FormPin> twice_one = sixteen_pins();
  twice_one[0].type = "no_connect";
  twice_one[1].number = "1";
  std::vector<FormPin> named_z = sixteen_pins();
  named_z[1].name = "Z";
  const std::string one_part = symbol("Dev:M", "u-M", "#H1", 0, 0) + wire_on_pins;
  struct Case {
    const char* what;
    Files files;
    std::vector<std::string> lines;
  } cases[] = {
      // The "#" pins count: the resistor's pin is not alone on its net.
      {"twenty \"#\" pins on a resistor's pin", placements(resistor("R1", 0, 0) + hash_parts("H", 1, 20), 3),
       {"1 Net-(R1-Pad1) k0 r1 auto | R1/1 | o2", "3 Net-(R1-Pad1) k0 r1 auto | R1/1 | o3"}},
      {"twenty \"#\" pins on a per-path resistor's pin", placements(resistor_per_path + hash_parts("H", 1, 20), 3),
       {"3 Net-(R2-Pad1) k0 r1 auto | R1/1 | o3", "6 unconnected-(R3-Pad2) k0 r1 auto | R1/2 | o4"}},
      // No net: the name the graph would read of the wire's net.
      {"twenty \"#\" pins on a wire", placements(hash_parts("H", 1, 20) + wire_on_pins, 3),
       {"unrouted 2:0 Net-(#H1-Pad1)", "unrouted 4:0 Net-(#H1-Pad1)"}},
      {"a per-path \"#\" reference among them", placements(hash_parts("H", 1, 19) + renamed + wire_on_pins, 3),
       {"unrouted 2:0 Net-(#H1-Pad1)", "unrouted 3:0 Net-(#A5-Pad1)", "unrouted 4:0 Net-(#H1-Pad1)"}},
      // The first placement's preferred pin is another one in the second.
      {"a per-path \"#\" reference preferred in one placement only",
       placements(hash_parts("H", 1, 19) + symbol("Dev:H", "u-A5", "#A5", 0, 0, {"#A5", "#Z5", "#A5"}) + wire_on_pins,
                  3),
       {"unrouted 2:0 Net-(#A5-Pad1)", "unrouted 3:0 Net-(#H1-Pad1)", "unrouted 4:0 Net-(#A5-Pad1)"}},
      // A "#" reference in one placement and a component's in the other.
      {"a \"#\" part that is a component in one placement",
       placements(hash_parts("H", 1, 19) + symbol("Dev:H", "u-X", "#X", 0, 0, {"#X", "X1"}) + wire_on_pins, 2),
       {"unrouted 2:0 Net-(#H1-Pad1)", "1 Net-(X1-Pad1) k0 r1 auto | X1/1 | o3"}},
      {"a per-path \"#\" reference beside a per-path resistor",
       placements(resistor_per_path + hash_parts("H", 1, 19) + renamed, 3), {"3 Net-(R2-Pad1) k0 r1 auto | R1/1 | o3"}},
      // Of two equal candidates the first pin's stays, and with it whether
      // the net reads as unconnected.
      {"equal candidates, the no_connect pin first",
       placements(symbol("Dev:N", "u-T1", "#T1", 0, 0) + symbol("Dev:H", "u-T2", "#T1", 0, 0) + hash_parts("Z", 1, 16),
                  2),
       {"unrouted 2:0 unconnected-(#T1-Pad1)", "unrouted 3:0 unconnected-(#T1-Pad1)"}},
      {"equal candidates, the passive pin first",
       placements(symbol("Dev:H", "u-T2", "#T1", 0, 0) + symbol("Dev:N", "u-T1", "#T1", 0, 0) + hash_parts("Z", 1, 16),
                  2),
       {"unrouted 2:0 Net-(#T1-Pad1)", "unrouted 3:0 Net-(#T1-Pad1)"}},
      // The same within one symbol's pins.
      {"equal candidates of one symbol, the no_connect pin first", placements(one_part, 2, "", pin_form(twice_one)),
       {"unrouted 2:0 unconnected-(#H1-Pad1)", "unrouted 3:0 unconnected-(#H1-Pad1)"}},
      // A no-connect marker: the named pin's candidate takes the pad form
      // and is no more preferred.
      {"a named pin on a no-connect marker",
       placements(one_part + "(no_connect (at 0 10) (uuid \"nc\"))\n", 2, "", pin_form(named_z)),
       {"unrouted 2:0 unconnected-(#H1-Pad1)", "unrouted 3:0 unconnected-(#H1-Pad1)"}},
      {"a named pin on no marker", placements(one_part, 2, "", pin_form(named_z)),
       {"unrouted 2:0 Net-(#H1-Z)", "unrouted 3:0 Net-(#H1-Z)"}},
      // A power pin among them names the net and is its port.
      {"a ground symbol among them",
       placements(resistor("R1", 0, 0) + hash_parts("H", 1, 20) + part("power:GND", "#PWR1", 0, 0, "GND"), 2),
       {"1 GND k2 r6 | R1/1 | o23"}},
      // Two subgraphs of as many pins, each with its own sums.
      {"as many \"#\" pins in the root as in the leaf",
       placements(hash_parts("H", 1, 20) + wire_on_pins, 2, hash_parts("K", 1, 20) + wire_on_pins),
       {"unrouted 1:0 Net-(#K1-Pad1)", "unrouted 2:0 Net-(#H1-Pad1)"}},
      // Alone, read by its sums too, it leaves its net unconnected.
      {"a lone \"#\" pin", placements(symbol("Dev:H", "u-Q", "#Q", 0, 0) + wire_on_pins, 2),
       {"unrouted 2:0 unconnected-(#Q-Pad1)"}},
      {"stray \"#\" pins beside the root's own",
       placements(hash_parts("H", 1, 20), 2, resistor("R9", 0, 0) + hash_parts("K", 1, 20)),
       {"1 Net-(R9-Pad1) k0 r1 auto | R9/1 | o1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> answer = checked_answer(c.files, roomy_design_limits());
    ASSERT_FALSE(answer.empty());
    ASSERT_FALSE(answer.front().starts_with("error")) << answer.front();
    for (const std::string& line : c.lines) {
      EXPECT_TRUE(holds(answer, line)) << line << ::testing::PrintToString(answer);
    }
  }
}

// A "#" pin's name counts against each limit as when it is read alone, and
// the first limit it passes refuses the request with the same message.
TEST(HashPins, RefusedByTheLimitThatEachPinReadInTurnMeets) {
  const std::string a35(35, 'A');
  const std::string z37(37, 'Z');
  // Its reference in the second placement only: the first lays out the
  // subgraph, the second lays its own references over it.
  const auto long_one = [](const std::string& reference) {
    return placements(hash_parts("H", 1, 19) + symbol("Dev:H", "u-L", "#L", 0, 0, {"#L", reference}) +
                          wire(0, 0, 0, 10),
                      2);
  };
  // Pins 2 and 3 take the pad form, as long as their name's escaped bytes
  // and "-Pad2", and are not preferred. #HA in the first placement, #HBB in
  // the second: 3 or 4 bytes, "-", 10,500 and "-Pad2".
  const Files replaced = placements(symbol("Dev:M", "u-M", "#HA", 0, 0, {"#HA", "#HBB"}) + wire(0, 0, 0, 10), 2, "",
                                    shared_name_form(1500, false));
  // Unit 1 of two: the named pins take #HA, 3 bytes, "-", 14,000 and
  // "-Pad2"; the others #H.
  const Files unit = placements(symbol("Dev:M", "u-M", "#H", 0, 0) + wire(0, 0, 0, 10), 1, "",
                                shared_name_form(2000, true));
  struct Case {
    const char* what;
    Files files;
    std::uint64_t name_bytes;
    std::string error;
    std::string file = "top.vodur_sch";  // of the error
  } cases[] = {
      // "#" + 37 then "-1": 40 bytes; under /P1/ 44.
      {"the name itself", long_one("#" + z37), 39, "design net name bytes exceed their limit"},
      {"the name under its sheet path", long_one("#" + z37), 43, "design driver name bytes exceed their limit"},
      {"the name at the limit", long_one("#" + z37), 44, ""},
      // Preferred: Net-(#AAA...-Pad1) is 47 bytes.
      {"the automatic name", long_one("#" + a35), 46, "local net name bytes exceed their limit", "leaf.vodur_sch"},
      {"the automatic name at the limit", long_one("#" + a35), 47, ""},
      // In the root ("/"), the offer's 1 + 40 bytes pass where a pin's
      // candidate, #ZZZ...-Pad1, takes 43; though it is not preferred.
      {"a candidate that is not preferred",
       placements(wire(0, 0, 0, 10), 1, hash_parts("H", 1, 19) + symbol("Dev:H", "u-L", "#" + z37, 0, 0)), 42,
       "local net name bytes exceed their limit"},
      // The first placement's candidate fits, the second's own reference
      // makes it a byte longer.
      {"a candidate under a replaced reference", replaced, 10509, "local net name bytes exceed their limit",
       "leaf.vodur_sch"},
      {"a candidate under a replaced reference at the limit", replaced, 10510, ""},
      // The unit's reference names only the named pins, the longer ones.
      {"a named pin's candidate under its unit's reference", unit, 14008, "local net name bytes exceed their limit",
       "leaf.vodur_sch"},
      {"a named pin's candidate under its unit's reference at the limit", unit, 14009, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DesignLimits limits = roomy_design_limits();
    limits.max_design_net_name_bytes = c.name_bytes;
    const std::vector<std::string> answer = checked_answer(c.files, limits);
    ASSERT_FALSE(answer.empty());
    if (c.error.empty()) {
      EXPECT_FALSE(answer.front().starts_with("error")) << answer.front();
    } else {
      EXPECT_EQ(answer, std::vector<std::string>{"error " + c.file + ": " + c.error});
    }
  }
}

// The merged-driver bytes of a subgraph of "#" pins are its pins' own, with
// the references each placement gives them: the smallest limit each pin
// read in turn passes, the sums pass too, and one byte less is refused.
TEST(HashPins, MergedDriverBytesAsEachPinReadInTurn) {
  const std::string long_one = "#" + std::string(300, 'L');
  // The reference in each placement; #A is the first placement's preferred
  // pin, and no more the second's.
  const std::vector<std::string> cases[] = {{"#L", "#L"}, {"#L", long_one}, {"#A", long_one}};
  for (const std::vector<std::string>& references : cases) {
    SCOPED_TRACE(references.front() + " then " + std::to_string(references.back().size()) + " bytes");
    const Files files = placements(
        resistor("R1", 0, 0) + hash_parts("H", 1, 19) + symbol("Dev:H", "u-L", "#L", 0, 0, references), 2);
    DesignLimits limits = roomy_design_limits();
    const auto passes = [&](std::uint64_t bytes) {
      limits.max_merged_design_driver_bytes = bytes;
      const std::vector<std::string> answer = answer_of(files, limits, std::numeric_limits<std::size_t>::max());
      return !answer.front().starts_with("error");
    };
    std::uint64_t low = 0;
    std::uint64_t high = 1 << 20;
    ASSERT_TRUE(passes(high));
    while (low + 1 < high) {
      const std::uint64_t middle = low + (high - low) / 2;
      (passes(middle) ? high : low) = middle;
    }
    limits.max_merged_design_driver_bytes = high;
    EXPECT_FALSE(checked_answer(files, limits).front().starts_with("error"));
    limits.max_merged_design_driver_bytes = high - 1;
    EXPECT_EQ(checked_answer(files, limits),
              std::vector<std::string>{"error top.vodur_sch: merged design driver bytes exceed their limit"});
  }
}

// A symbol's pins apart in a pool, another symbol's between them, still
// count for their own symbol: here its long number is the one too long for
// the limit, which a shorter reference would have kept within it.
TEST(HashPins, EachPinCountsForItsOwnSymbolWhereverItStands) {
  const std::string long_number(20, '7');
  PinSymbol symbols[3];  // in the order of their addresses
  symbols[0].reference = "#HZZZZZZZZZZ";
  symbols[1].reference = "#HB";
  symbols[2].reference = "#HA";
  const auto pin = [](const PinSymbol& symbol, std::string_view number) {
    PinRecord record;
    record.symbol = &symbol;
    record.number = number;
    record.pin_name = "~";
    record.electrical_type = "passive";
    return record;
  };
  const PinRecord pins[] = {pin(symbols[0], "1"), pin(symbols[1], "1"), pin(symbols[0], long_number),
                            pin(symbols[2], "1")};
  // "#HZZZZZZZZZZ-Pad" and the long number: 36 bytes.
  for (const std::uint64_t limit : {std::uint64_t{35}, std::uint64_t{36}}) {
    auto summary = HashPinSummary::of(pins);
    ASSERT_TRUE(summary.has_value());
    NetNamingContext context;
    context.name_byte_limit = limit;
    const HashPinAutoName name = summary->auto_name(context, pins, PinSymbolOverrides(), false);
    EXPECT_EQ(name.fits, limit == 36) << limit;
    EXPECT_EQ(name.preferred, 3U);  // "#HA-Pad1"
  }
}

// Each pin's candidate is made from its own name, type and sharing, also
// beside a pin of the same number before it: the preferred candidate is
// the one of the pin the other would hide.
TEST(HashPins, EachPinsCandidateTakesItsOwnNameTypeAndSharing) {
  static constexpr std::string_view kOne = "1";
  static constexpr std::string_view kName = "X";
  struct Pin {
    std::string_view reference;
    std::string_view name;
    std::string_view type;
    bool shared;
  };
  const struct {
    std::string label;
    Pin first;
    Pin second;
    std::uint32_t preferred;
  } cases[] = {
      // "#HA-Pad1" before "#HB-X": a name is preferred to a pad.
      {"name", {"#HA", "~", "passive", false}, {"#HB", kName, "passive", false}, 1},
      // "#HZ-X" before "#HA-X-Pad1": an unconnected pin names its pad too.
      {"type", {"#HZ", kName, "passive", false}, {"#HA", kName, "no_connect", false}, 0},
      // The same for a name that another pin of its symbol shares.
      {"sharing", {"#HZ", kName, "passive", false}, {"#HA", kName, "passive", true}, 0},
  };
  for (const auto& c : cases) {
    PinSymbol symbols[2];
    symbols[0].reference = c.first.reference;
    symbols[1].reference = c.second.reference;
    const auto record = [](const PinSymbol& symbol, const Pin& pin) {
      PinRecord out;
      out.symbol = &symbol;
      out.number = kOne;
      out.pin_name = pin.name;
      out.electrical_type = pin.type;
      out.name_shared = pin.shared;
      return out;
    };
    const PinRecord pins[] = {record(symbols[0], c.first), record(symbols[1], c.second)};
    auto summary = HashPinSummary::of(pins);
    ASSERT_TRUE(summary.has_value()) << c.label;
    NetNamingContext context;
    context.name_byte_limit = 1000;
    const HashPinAutoName name = summary->auto_name(context, pins, PinSymbolOverrides(), false);
    EXPECT_TRUE(name.fits) << c.label;
    EXPECT_EQ(name.preferred, c.preferred) << c.label;
  }
}

}  // namespace
}  // namespace sarvel

namespace sarvel {
namespace {

// The pool's own offer and automatic name, summed by pin in one pass, are
// what the sums by symbol give: here the latter are made by replacing each
// symbol with a copy of itself. References and numbers of "-", digits and
// prefixes of each other, so that the joined names compare otherwise than
// their parts; a symbol's pins apart and out of their symbols' order.
TEST(HashPins, ThePoolsSumsByPinAreItsSumsBySymbol) {
  std::uint64_t seed = 7;
  const auto next = [&seed](std::uint64_t n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::size_t>((seed >> 33) % n);
  };
  const std::string_view parts[] = {"", "-", "1", "10", "1-", "-1", "A", "2"};
  const auto text = [&](std::size_t pieces) {
    std::string out;
    for (std::size_t k = 0; k < pieces; ++k) out += parts[next(std::size(parts))];
    return out;
  };
  for (int round = 0; round < 300; ++round) {
    const std::size_t symbol_count = 1 + next(5);
    std::vector<std::string> texts;
    texts.reserve(64);
    std::vector<PinSymbol> symbols(symbol_count);
    for (PinSymbol& symbol : symbols) {
      symbol.reference = texts.emplace_back("#H" + text(next(3)));
      symbol.symbol_uuid = texts.emplace_back(text(1));
    }
    std::vector<PinRecord> pins(1 + next(8));
    for (PinRecord& pin : pins) {
      pin.symbol = &symbols[next(symbol_count)];
      pin.number = texts.emplace_back(text(1 + next(2)));
      pin.pin_name = next(3) == 0 ? texts.emplace_back(text(1)) : std::string_view("~");
      pin.electrical_type = next(4) == 0 ? "no_connect" : "passive";
    }
    if (next(4) == 0) {
      PinRecord& other = pins[next(pins.size())];
      other.symbol = &kNoPinSymbol;
    }
    auto summary = HashPinSummary::of(pins);
    if (!summary) continue;
    PinSymbolOverrides copies;
    std::vector<const PinSymbol*> order;
    for (const PinSymbol& symbol : symbols) order.push_back(&symbol);
    std::sort(order.begin(), order.end(), std::less<const PinSymbol*>());
    for (const PinSymbol* symbol : order) copies.add(symbol, *symbol);
    const std::string label = "round " + std::to_string(round);
    const HashPinOffer pooled = summary->offer(pins, PinSymbolOverrides());
    const HashPinOffer by_symbol = summary->offer(pins, copies);
    EXPECT_EQ(pooled.first_offered, by_symbol.first_offered) << label;
    EXPECT_EQ(pooled.longest_name, by_symbol.longest_name) << label;
    EXPECT_EQ(pooled.bytes, by_symbol.bytes) << label;
    for (const bool unconnected : {false, true}) {
      for (const std::uint64_t limit : {std::uint64_t{12}, std::uint64_t{16}, std::uint64_t{1000}}) {
        NetNamingContext context;
        context.name_byte_limit = limit;
        auto fresh = HashPinSummary::of(pins);
        const HashPinAutoName a = fresh->auto_name(context, pins, PinSymbolOverrides(), unconnected);
        const HashPinAutoName b = fresh->auto_name(context, pins, copies, unconnected);
        EXPECT_EQ(a.fits, b.fits) << label << " limit " << limit;
        if (a.fits) {
          EXPECT_EQ(a.preferred, b.preferred) << label << " limit " << limit;
        }
      }
    }
  }
}

}  // namespace
}  // namespace sarvel
