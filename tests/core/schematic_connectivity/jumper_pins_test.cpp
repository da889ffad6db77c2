/*
 * Runs union_jumper_pins over small hand-made symbols and checks which pins end up on one wire
 * root, or which error stops the work. For each table row the test builds a source with one
 * library symbol and one placement of it, puts the row's pins on a wire graph, unions them under
 * the row's work limit and turns the roots into a short text. The symbol must be linked before the
 * union, since the jumper rules sit on the library symbol.
 */
#include "core/schematic_connectivity/jumper_pins/jumper_pins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/schematic_bundle_indexes/library_lookup_index.h"

namespace sarvel {
namespace {

// A pin at (x, 0). Two pins with the same x lie on one graph point. With `in_graph` false no point
// is added for the pin, though its record still goes to the union.
struct Pin {
  std::string number;
  std::int64_t x;
  bool in_graph = true;
};

struct Case {
  const char* name;
  bool duplicates_are_jumpers;
  std::vector<std::vector<std::string>> groups;
  std::vector<Pin> pins;
  // A pin found in the graph costs one unit in each pass that takes it up. With jumper duplicates
  // and the group {1, 2} over pins 1, 1, 2, 3, the duplicate pass takes 4 units and the group 3,
  // so 7 passes and 6 fails.
  std::uint64_t work_limit;
  std::string error;   // empty: succeeds
  std::string joined;  // per pin, the first pin in its set ("-" when not in the graph)
};

TEST(JumperPins, Unions) {
  const std::vector<Case> cases = {
      {"no jumpers: no work, no join", false, {}, {{"1", 0}, {"1", 1}}, 0, "", "0 1"},
      {"duplicate numbers join", true, {}, {{"1", 0}, {"1", 1}, {"2", 2}}, 3, "", "0 0 2"},
      {"one unit per root, single numbers too", true, {}, {{"1", 0}, {"1", 1}, {"2", 2}}, 2,
       "schematic jumper union work exceeds its limit", ""},
      {"a group skips absent members", false, {{"1", "2", "3"}}, {{"1", 0}, {"3", 1}, {"4", 2}}, 2, "", "0 0 2"},
      {"group at one unit short", false, {{"1", "2", "3"}}, {{"1", 0}, {"3", 1}}, 1,
       "schematic jumper union work exceeds its limit", ""},
      {"both passes, a pin counted twice", true, {{"1", "2"}}, {{"1", 0}, {"1", 1}, {"2", 2}, {"3", 3}}, 7, "",
       "0 0 0 3"},
      {"both passes one short", true, {{"1", "2"}}, {{"1", 0}, {"1", 1}, {"2", 2}, {"3", 3}}, 6,
       "schematic jumper union work exceeds its limit", ""},
      {"limit zero fails the first unit", true, {}, {{"1", 0}}, 0, "schematic jumper union work exceeds its limit",
       ""},
      {"pins off the graph are left out", true, {}, {{"1", 0}, {"1", 1, false}, {"1", 2}}, 2, "", "0 - 0"},
      {"pins on one root are still charged", true, {}, {{"1", 0}, {"1", 0}}, 1,
       "schematic jumper union work exceeds its limit", ""},
      {"groups join across numbers in order", false, {{"2", "1"}, {"3", "4"}},
       {{"1", 0}, {"2", 1}, {"3", 2}, {"4", 3}, {"3", 4}}, 5, "", "0 0 2 2 2"},
      {"groups whose pins come interleaved", false, {{"1", "2"}, {"3", "4"}},
       {{"1", 0}, {"3", 1}, {"2", 2}, {"4", 3}}, 4, "", "0 1 0 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchematicSource source;
    source.path = "j.vodur_sch";
    LibrarySymbol library;
    library.name = "J:J";
    library.duplicate_pin_numbers_are_jumpers = c.duplicates_are_jumpers;
    library.extras.edit().jumper_pin_groups = c.groups;
    // Must follow the setting of the groups and precede the copy into the source, which takes the
    // library symbol as it stands.
    index_jumper_members(library);
    source.library_symbols = {library};
    PlacedSymbol placed;
    placed.set_lib_name("J:J");
    source.placed_symbols = {placed};
    auto index = build_library_lookup_index(source.library_symbols, source.path, 1000);
    ASSERT_TRUE(index);
    link_library_symbols(source, *index);  // as the reader finds it

    WireGraph graph;
    std::vector<PinRecord> pins;
    for (const Pin& p : c.pins) {
      PinRecord record;
      record.number = p.number;
      record.x = p.x;
      record.sequence = pins.size();
      pins.push_back(record);
      if (p.in_graph) {
        ASSERT_TRUE(intern_wire_point(graph, p.x, 0, 100, source.path));
      }
    }
    auto result = union_jumper_pins(source, c.work_limit, graph, pins);
    if (!c.error.empty()) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().message, c.error);
      EXPECT_EQ(result.error().kind, CoreErrorKind::ResourceLimit);
      EXPECT_EQ(result.error().source_path, "j.vodur_sch");
      continue;
    }
    ASSERT_TRUE(result) << result.error().display();
    std::string joined;
    for (std::size_t i = 0; i < pins.size(); ++i) {
      if (!joined.empty()) joined += " ";
      const auto root = find_wire_root(graph, pins[i].x, 0);
      if (!root) {
        joined += "-";
        continue;
      }
      // The search ends at i itself, so a pin joined to no earlier one gives its own index: the
      // sets {0, 2} and {1, 3} read "0 1 0 1". An off-graph pin j has no root and so can't match.
      for (std::size_t j = 0; j <= i; ++j) {
        if (find_wire_root(graph, pins[j].x, 0) == root) {
          joined += std::to_string(j);
          break;
        }
      }
    }
    EXPECT_EQ(joined, c.joined);
  }
}

}  // namespace
}  // namespace sarvel
