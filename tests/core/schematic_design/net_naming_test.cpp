// The pieces of net naming and emission that a whole design hides: the
// seven preference keys, the sheet-pin suffix order, and the endpoint
// records' keys, duplicates and name sets.
#include "core/schematic_design/net_naming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/schematic_design/net_emission.h"
#include "core/schematic_design/sheet_pin_suffixes.h"

namespace sarvel {
namespace {

// Candidates view their names: `full_name` outlives them. Unprefixed, the
// raw name is the full name.
DriverCandidate candidate(std::string_view full_name, std::uint8_t rank) {
  // Both candidates of a row start from these equal values, so only a row's edits can separate
  // them. Depth starts at 1, which leaves room for an edit to go down to 0.
  DriverCandidate c;
  c.prefix = "/";
  c.raw_name = full_name;
  c.rank = rank;
  c.depth = 1;
  return c;
}

// Each row builds two candidates that are equal but for its edits and offers them in order to one
// slot. The survivor is identified by the tag in its sheet-pin reference, not by its name, since
// in several rows both names are the same.
TEST(NetNaming, EachKeyDecidesBeforeTheNext) {
  struct Case {
    const char* what;
    // A plain function pointer suffices because the rows' lambdas capture nothing. The names they
    // assign are string literals, so the views stay valid after the call.
    void (*edit_best)(DriverCandidate&);
    void (*edit_challenger)(DriverCandidate&);
    // False rows matter as much as true ones: they show that a challenger with an equal or worse
    // key doesn't displace the one already held.
    bool challenger_wins;
  } cases[] = {
      {"higher rank beats everything after it", [](DriverCandidate& b) { b.depth = 0; },
       [](DriverCandidate& c) { c.rank = 5; }, true},
      {"smaller depth", [](DriverCandidate&) {}, [](DriverCandidate& c) { c.depth = 0; c.raw_name = "/Z"; }, true},
      {"output shape first", [](DriverCandidate&) {},
       [](DriverCandidate& c) { c.output_rank = 0; c.raw_name = "/Z"; c.sequence = 9; }, true},
      {"explicit power before implicit", [](DriverCandidate& b) { b.implicit_power = 1; },
       [](DriverCandidate& c) { c.raw_name = "/Z"; }, true},
      {"smaller full name; a proper prefix is smaller", [](DriverCandidate& b) { b.raw_name = "/AB"; },
       [](DriverCandidate& c) { c.raw_name = "/A"; }, true},
      {"smaller prefix", [](DriverCandidate& b) { b.prefix = "/b/"; }, [](DriverCandidate& c) { c.prefix = "/a/"; },
       true},
      {"smaller sequence", [](DriverCandidate& b) { b.sequence = 3; }, [](DriverCandidate& c) { c.sequence = 2; },
       true},
      // Each key against the next one: the challenger wins on the earlier
      // key and loses on the later, so a swap of the two turns the row.
      {"smaller depth before output shape", [](DriverCandidate& b) { b.output_rank = 0; },
       [](DriverCandidate& c) { c.depth = 0; }, true},
      {"output shape before explicit power", [](DriverCandidate&) {},
       [](DriverCandidate& c) { c.output_rank = 0; c.implicit_power = 1; }, true},
      {"smaller full name before prefix", [](DriverCandidate& b) { b.raw_name = "/B"; },
       [](DriverCandidate& c) { c.prefix = "/z/"; }, true},
      {"smaller prefix before sequence", [](DriverCandidate& b) { b.prefix = "/b/"; },
       [](DriverCandidate& c) { c.prefix = "/a/"; c.sequence = 9; }, true},
      {"a full tie keeps the first", [](DriverCandidate&) {}, [](DriverCandidate&) {}, false},
      {"lower rank loses whatever follows", [](DriverCandidate& b) { b.depth = 5; b.raw_name = "/Z"; },
       [](DriverCandidate& c) { c.rank = 3; }, false},
  };
  for (const Case& c : cases) {
    // The sheet-pin reference is no key: it tells the two apart.
    DriverCandidate first = candidate("/A", 4);
    c.edit_best(first);
    first.sheet_pin_ref = std::pair(0, 1);
    DriverCandidate second = candidate("/A", 4);
    c.edit_challenger(second);
    second.sheet_pin_ref = std::pair(0, 2);
    // The slot starts empty, so the first call only fills it and the second one makes the
    // comparison under test.
    std::optional<DriverCandidate> best;
    choose_better_driver(best, first);
    choose_better_driver(best, second);
    // The tags are 1 for the first candidate and 2 for the challenger, so the second half of the
    // pair names the winner.
    EXPECT_EQ(best->sheet_pin_ref->second, c.challenger_wins ? 2u : 1u) << c.what;
  }
}

// A full name is the raw name, or the prefix then the raw name, compared as
// one text wherever the two split.
TEST(NetNaming, FullNamesCompareAsOneTextAcrossTheirParts) {
  struct Side {
    std::string_view prefix;
    // Says whether the prefix is part of the full name. When false, the prefix can still decide,
    // but only as the later key once the full names are equal.
    bool prefixed;
    std::string_view raw;
  };
  // In the first row "/a/" then "B" gives "/a/B", which loses to the unprefixed "/a/A" although
  // the challenger's prefix "/b/" is the larger one. In the third, "/a" + "b/C" and "/" + "ab/B"
  // split at different bytes, yet compare as "/ab/C" against "/ab/B". In the last, both read "/q",
  // so the smaller empty prefix keeps the first.
  struct Case {
    Side best;
    Side challenger;
    bool challenger_wins;
  } cases[] = {
      {{"/a/", true, "B"}, {"/b/", false, "/a/A"}, true},
      {{"/a/", true, "A"}, {"/b/", false, "/a/B"}, false},
      {{"/a", true, "b/C"}, {"/", true, "ab/B"}, true},
      {{"/a", true, "b/B"}, {"/", true, "ab/C"}, false},
      // "/a/" then "" is "/a/": a proper prefix of "/a/A", so smaller.
      {{"/z/", false, "/a/A"}, {"/a/", true, ""}, true},
      {{"/a/", true, ""}, {"/z/", false, "/a/A"}, false},
      // Equal full names go on to the prefix.
      {{"/b/", true, "X"}, {"/a/", false, "/b/X"}, true},
      {{"/a/", false, "/b/X"}, {"/b/", true, "X"}, false},
      {{"", true, "/q"}, {"/q", true, ""}, false},
  };
  for (const Case& c : cases) {
    const auto make = [](const Side& side, std::uint64_t tag) {
      DriverCandidate d = candidate(side.raw, 4);
      d.prefix = side.prefix;
      d.prefixed = side.prefixed;
      d.sheet_pin_ref = std::pair(0, tag);
      return d;
    };
    std::optional<DriverCandidate> best;
    choose_better_driver(best, make(c.best, 1));
    choose_better_driver(best, make(c.challenger, 2));
    EXPECT_EQ(best->sheet_pin_ref->second, c.challenger_wins ? 2u : 1u)
        << c.best.prefix << "|" << c.best.raw << " against " << c.challenger.prefix << "|" << c.challenger.raw;
  }
}

// Raw names compare through the memo, but one made for its candidate is
// compared as it is: the place of a made name is another's once it is gone.
TEST(NetNaming, MadeRawNamesAreComparedAsTheyAre) {
  // The names are a slash, n equal digits and one deciding letter at index n + 1. They therefore
  // differ only beyond their first kComparedBytes bytes.
  const std::size_t n = LongTextMemo::kComparedBytes;
  const std::string kept = "/" + std::string(n, '1') + "B";
  LongTextMemo memo;
  // Shared ownership lets a candidate keep its made text alive. The text has the same length as
  // `kept`, so only the last letter orders the two.
  auto buffer = std::make_shared<std::string>("/" + std::string(n, '1') + "C");
  const auto offer = [&](std::optional<DriverCandidate>& best, std::string_view raw, bool made, std::uint64_t tag) {
    DriverCandidate c = candidate(raw, 4);
    // Setting `made_raw` is what marks the name as made for its candidate; `raw` must then view
    // this same buffer.
    if (made) c.made_raw = buffer;
    c.sheet_pin_ref = std::pair(0, tag);
    choose_better_driver(best, std::move(c), &memo);
  };
  std::optional<DriverCandidate> best;
  // First round: "B" is smaller than "C", so the kept name stays.
  offer(best, kept, false, 1);
  offer(best, *buffer, true, 2);
  EXPECT_EQ(best->sheet_pin_ref->second, 1u);
  (*buffer)[n + 1] = 'A';
  // A fresh slot but the same memo. The buffer now ends in "A" at an unchanged address and length,
  // so an answer remembered for that place from the first round would wrongly keep tag 1.
  std::optional<DriverCandidate> again;
  offer(again, kept, false, 1);
  offer(again, *buffer, true, 3);
  EXPECT_EQ(again->sheet_pin_ref->second, 3u);
}

NetDriver sheet_pin(std::string_view name, std::uint64_t sequence) {
  NetDriver d;
  d.name = name;
  d.kind = kSheetPinDriver;
  d.rank = 2;
  d.sequence = sequence;
  return d;
}

// Two occurrences without a parent: both have the sheet path "/".
const SchematicBundle& two_roots() {
  // Static because the inputs hold only a pointer to the bundle, which has to outlive them.
  static const SchematicBundle bundle = [] {
    SchematicBundle b;
    for (std::uint64_t id : {1, 2}) {
      HierarchyOccurrence o;
      o.id = id;
      // One byte is the length of the path "/".
      o.name_path_bytes = 1;
      o.uuid_path_bytes = 1;
      b.occurrences.push_back(o);
    }
    return b;
  }();
  return bundle;
}

// The drivers go into the record's pool first and the subgraph is then set from the pool, since
// the parameter has been moved from by that point. `number` also makes the source path, so 1 gives
// "s1.vodur_sch", which lets a test tell which record an error names.
ConnectivityRecord record_with(std::vector<NetDriver> drivers, std::uint64_t number) {
  ConnectivityRecord r;
  r.source_path = "s" + std::to_string(number) + ".vodur_sch";
  r.sheet_depth = 1;
  r.occurrence_number = number;
  r.wire_pools.drivers = std::move(drivers);
  WireSubgraph s;
  s.set_drivers(r.wire_pools.drivers);
  r.wire_subgraphs.push_back(s);
  return r;
}

// Both records lie at "/", so their two X pins share the full name "/X" and compete for suffix
// orders. The record walked first holds sequence 5 and the second holds 2, so walk order and
// sequence order disagree.
TEST(SheetPinSuffixes, OrderFollowsDriverSequenceBeforeTheWalk) {
  DesignInputs inputs;
  inputs.bundle = &two_roots();
  inputs.limits.max_design_net_name_bytes = 100;
  inputs.limits.max_design_work_string_bytes = 100;
  inputs.records.push_back(record_with({sheet_pin("X", 5), sheet_pin("Y", 6)}, 1));
  inputs.records.push_back(record_with({sheet_pin("X", 2)}, 2));
  auto orders = assign_sheet_pin_suffixes(inputs);
  ASSERT_TRUE(orders) << orders.error().display();
  // Results are keyed by the record's index in `inputs.records` and the driver's sequence.
  EXPECT_EQ(orders->at({1, 2}), 0u) << "the later record's smaller sequence comes first";
  EXPECT_EQ(orders->at({0, 5}), 1u);
  EXPECT_EQ(orders->at({0, 6}), 0u) << "a name of its own still gets order 0";

  // "/X" twice and "/Y": 6 bytes; one less fails on the last driver.
  inputs.limits.max_design_work_string_bytes = 5;
  auto short_budget = assign_sheet_pin_suffixes(inputs);
  ASSERT_FALSE(short_budget);
  EXPECT_EQ(short_budget.error().message, "design work string bytes exceed their limit");
  // Bytes add up in sequence order: 2 after sequence 2, 4 after sequence 5, and 6 after sequence
  // 6, which is over 5. That last driver belongs to the first record; counting in walk order would
  // have failed in s2 instead.
  EXPECT_EQ(short_budget.error().source_path, "s1.vodur_sch");
}

TEST(SheetPinSuffixes, PrefixComesFromTheTargetsOnlyForSheetPins) {
  DesignInputs inputs;
  inputs.bundle = &two_roots();
  inputs.records.push_back(record_with({}, 1));
  // The key is 1, the occurrence number given to the record above, while the lookups below pass 0,
  // its index.
  SheetPinTargetEntry& entry = inputs.sheet_pin_targets[1];
  entry.by_uuid.emplace("u1", "/Child/");
  entry.by_position[{3, 4}].emplace("P", "/Other/");
  NetDriver by_uuid = sheet_pin("P", 0);
  by_uuid.uuid = "u1";
  NetDriver by_position = sheet_pin("P", 1);
  by_position.x = 3;
  by_position.y = 4;
  // Shares the position of the "P" target but not its name, so it shows that a position match
  // alone isn't enough and the record's own path "/" is returned.
  NetDriver unknown = sheet_pin("Q", 2);
  unknown.x = 3;
  unknown.y = 4;
  // Copies the uuid that does have a target, so the kind is the only reason this lookup falls back
  // to "/".
  NetDriver label = by_uuid;
  label.kind = kLocalLabelDriver;
  EXPECT_EQ(lookup_sheet_pin_override_name(inputs, 0, by_uuid), "/Child/");
  EXPECT_EQ(lookup_sheet_pin_override_name(inputs, 0, by_position), "/Other/");
  EXPECT_EQ(lookup_sheet_pin_override_name(inputs, 0, unknown), "/");
  EXPECT_EQ(lookup_sheet_pin_override_name(inputs, 0, label), "/");
}

TEST(NetEmission, PortKeysAndDuplicates) {
  // With a uuid the key is the kind and the uuid; without one, as in the next call, it is built
  // from the kind, name and position.
  EXPECT_EQ(format_design_key("port", "k", "u1", "H", "/", 0, 0).key, "port:u1");
  const NetPortEndpoint clk = format_design_key("sheet_entry", "", "", "CLK", "/", -5, 10);
  EXPECT_EQ(clk.key, "sheet_entry:CLK:-5:10");
  EXPECT_EQ(clk.position, (DesignPoint{-5, 10}));

  // The list and the seen set must go together through the calls, as the set is what carries
  // earlier endpoints forward.
  std::vector<NetPortEndpoint> kept;
  PortEndpointSeen seen;
  insert_design_name_record(kept, seen, format_design_key("port", "a", "u1", "first", "/", 0, 0));
  // Dropped although its name and position differ: key "port:u1" and path "/" are already present.
  // The third survives through its path "/S/", the fourth through its kind, which makes the key
  // "sheet_entry:u1".
  insert_design_name_record(kept, seen, format_design_key("port", "b", "u1", "second", "/", 1, 1));
  insert_design_name_record(kept, seen, format_design_key("port", "c", "u1", "third", "/S/", 0, 0));
  insert_design_name_record(kept, seen, format_design_key("sheet_entry", "d", "u1", "fourth", "/", 0, 0));
  std::vector<std::string> names;
  for (const NetPortEndpoint& e : kept) names.emplace_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"first", "third", "fourth"}));
}

// Both calls share one target and one set, so "a" in the second array is recognised from the first
// and only "c" is appended. The result keeps arrival order, "b" before "a", rather than being
// sorted.
TEST(NetEmission, NameSetsKeepFirstPositionsAndSkipEmptyTexts) {
  std::vector<std::string_view> target;
  NameSet present;
  const std::string_view first[] = {"b", "", "a", "b"};
  const std::string_view second[] = {"c", "a", ""};
  collect_name_set(target, present, first);
  collect_name_set(target, present, second);
  EXPECT_EQ(target, (std::vector<std::string_view>{"b", "a", "c"}));
}

}  // namespace
}  // namespace sarvel
