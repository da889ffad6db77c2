// Which placed symbols of a sheet may be a component: every symbol left out
// resolves in every occurrence to a "#" reference, without failing, as the
// whole resolution of the occurrence gives it.
#include "core/schematic_bundle_indexes/component_symbols.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/schematic_bundle/bundle_fixture.h"
#include "core/schematic_bundle_indexes/occurrence_definitions.h"

namespace sarvel {
namespace {

using namespace sarvel::testing;

// A placed symbol of uuid `uuid` whose own reference is `reference` (none
// when empty), with `instances` as written.
std::string placed(const std::string& uuid, const std::string& reference, const std::string& instances = "") {
  std::string text = "(symbol (lib_id \"Dev:H\") (at 0 0 0) (unit 1)";
  if (!uuid.empty()) text += " (uuid \"" + uuid + "\")";
  if (!reference.empty()) text += " (property \"Reference\" \"" + reference + "\")";
  if (!instances.empty()) text += " (instances (project \"p\" " + instances + "))";
  return text + ")\n";
}

std::string instance(const std::string& path, const std::string& reference) {
  return "(path \"" + path + "\" (reference \"" + reference + "\") (unit 1))";
}

struct Case {
  const char* what;
  std::string symbol;
  bool kept;
};

TEST(ComponentSymbolsTest, LeavesOutOnlySymbolsOfHashReferencesInEveryOccurrence) {
  const Case cases[] = {
      {"a \"#\" reference without instances", placed("u-a", "#H1"), false},
      {"a component reference", placed("u-b", "R1"), true},
      {"no reference at all", placed("u-c", ""), true},
      {"a legacy record that names it R7 under S1", placed("u-legacy", "#H2"), true},
      {"a legacy record that keeps a \"#\" reference", placed("u-legacy-hash", "#H3"), false},
      {"a legacy record of an empty reference", placed("u-legacy-empty", "#H4"), false},
      {"one instance for a path that is not there", placed("u-d", "#H5", instance("/R/elsewhere", "#H5")), false},
      {"one instance of an empty reference", placed("u-e", "#H6", instance("/R/S0", "")), false},
      // Taken in every occurrence, the path not found.
      {"one instance of a component reference", placed("u-f", "#H7", instance("/R/elsewhere", "U7")), true},
      {"two instances, each \"#\"", placed("u-g", "#H8", instance("/R/S0", "#H8") + " " + instance("/R/S1", "#H9")),
       true},
      {"a \"#\" own reference under a component instance", placed("u-h", "#H10", instance("/R/S1", "U10")), true},
      {"a component own reference under a \"#\" instance", placed("u-i", "U11", instance("/R/S1", "#H11")), true},
  };
  std::string body = "(lib_symbols (symbol \"Dev:H\" (symbol \"H_0_1\" (pin passive line (at 0 0 0) (length 1) "
                     "(name \"~\") (number \"1\")))))\n";
  std::vector<std::uint64_t> kept;
  for (std::uint64_t k = 0; k < std::size(cases); ++k) {
    body += cases[k].symbol;
    if (cases[k].kept) kept.push_back(k);
  }
  const std::string legacy = "(symbol_instances " + instance("/S1/u-legacy", "R7") + " " +
                             instance("/S0/u-legacy-hash", "#H3") + " " + instance("/S1/u-legacy-empty", "") + ")\n";
  const std::vector<FixtureFile> files = {
      {"top.vodur_sch", schematic("R", sheet("S0", "P0", "child.vodur_sch") + sheet("S1", "P1", "child.vodur_sch") +
                                           legacy)},
      {"child.vodur_sch", schematic("C", body)},
  };
  const SourceBundle sources = make_sources("top.vodur_sch", files);
  auto bundle = build(sources);
  ASSERT_TRUE(bundle) << bundle.error().display();
  ComponentSymbols symbols(*bundle);
  const SchematicSource* child = find_schematic_by_path(*bundle, "child.vodur_sch");
  ASSERT_NE(child, nullptr);
  const std::span<const std::uint64_t> of = symbols.of(*child);
  EXPECT_EQ(std::vector<std::uint64_t>(of.begin(), of.end()), kept);
  // Whatever it keeps, what it leaves out is "#" in both placements.
  ASSERT_EQ(bundle->occurrences.size(), 3u);
  for (std::uint64_t occurrence = 2; occurrence <= 3; ++occurrence) {
    auto resolved = find_occurrence_definition(*bundle, occurrence, std::nullopt);
    ASSERT_TRUE(resolved) << resolved.error().display();
    for (std::uint64_t k = 0; k < std::size(cases); ++k) {
      SCOPED_TRACE(std::string(cases[k].what) + " in occurrence " + std::to_string(occurrence));
      if (!cases[k].kept) {
        EXPECT_TRUE((*resolved)[k].reference.starts_with('#')) << (*resolved)[k].reference;
      }
    }
  }
  // Where a kept symbol differs: R7 and U10 under S1 alone.
  auto first = find_occurrence_definition(*bundle, 2, std::nullopt);
  auto second = find_occurrence_definition(*bundle, 3, std::nullopt);
  ASSERT_TRUE(first && second);
  EXPECT_EQ((*first)[3].reference, "#H2");
  EXPECT_EQ((*second)[3].reference, "R7");
  EXPECT_EQ((*first)[10].reference, "U10");  // the project's only instance
  EXPECT_EQ((*first)[8].reference, "U7");

  // The same symbols resolved alone.
  auto alone = find_occurrence_symbols(*bundle, 3, of);
  ASSERT_TRUE(alone) << alone.error().display();
  ASSERT_EQ(alone->size(), of.size());
  for (std::size_t i = 0; i < of.size(); ++i) EXPECT_EQ((*alone)[i], (*second)[of[i]]);
}

// Without a uuid a legacy record is found by the occurrence path alone:
// such a symbol is left out only while no record names a component.
TEST(ComponentSymbolsTest, ASymbolWithoutUuidMeetsEveryLegacyRecord) {
  for (const bool component : {false, true}) {
    SCOPED_TRACE(component ? "a record names a component" : "every record is \"#\"");
    const std::string legacy = "(symbol_instances " + instance("/S0/u-x", component ? "R1" : "#X1") + ")\n";
    const std::vector<FixtureFile> files = {
        {"top.vodur_sch", schematic("R", sheet("S0", "P0", "child.vodur_sch") + legacy)},
        {"child.vodur_sch", schematic("C", placed("", "#H1"))},
    };
    const SourceBundle sources = make_sources("top.vodur_sch", files);
    auto bundle = build(sources);
    ASSERT_TRUE(bundle) << bundle.error().display();
    ComponentSymbols symbols(*bundle);
    EXPECT_EQ(symbols.of(*find_schematic_by_path(*bundle, "child.vodur_sch")).size(), component ? 1u : 0u);
  }
}

}  // namespace
}  // namespace sarvel
