// Which instance record a placed symbol takes in each hierarchy occurrence,
// and the reference, unit, fields and flags that follow.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/schematic_bundle/bundle_fixture.h"
#include "core/schematic_bundle_indexes/occurrence_definitions.h"

namespace sarvel {
namespace {

using testing::build;
using testing::make_sources;
using testing::schematic;
using testing::sheet;

// Root R places child.vodur_sch twice (sheets S and T); the child holds
// `symbols`. The project, when given, names the design.
SourceBundle design(const std::string& symbols, const std::string& project = "demo",
                    const std::string& root_extra = "", const std::string& sheet_extra = "") {
  // The extra sheet text goes to S alone, so T stays a plain control for the same child file.
  // root_extra follows both sheets inside the root file, which is where a test puts legacy
  // records.
  std::vector<testing::FixtureFile> files = {
      {"top.vodur_sch", schematic("R", sheet("S", "S", "child.vodur_sch", sheet_extra) +
                                           sheet("T", "T", "child.vodur_sch") + root_extra)},
      {"child.vodur_sch", schematic("C", symbols)},
  };
  // With an empty project no project file exists and no project path is passed. That is a
  // different input from a project whose name matches no instance.
  if (project.empty()) return make_sources("top.vodur_sch", files);
  // The file holds only {}, so the design's name can come from nowhere but the file name.
  files.push_back({project + ".vodur_pro", "{}", SourceKind::Project});
  return make_sources("top.vodur_sch", files, project + ".vodur_pro");
}

// Each symbol made here has the uuid U1 and unit 1. Two of them in one child file cannot be told
// apart by uuid, and a legacy path has to end in /U1 to name one. The body lands inside the symbol
// form, so it can hold properties, flags and an instances form.
std::string placed(const std::string& body) {
  return "(symbol (lib_id \"Device:R\") (at 10 20 0) (unit 1) (uuid \"U1\")\n" + body + ")\n";
}

// Takes pairs of a project name and already rendered path forms, and writes one project form per
// pair in the given order. The order matters because the fallback takes a first instance. A name
// may occur in several pairs and then gets several project forms, as "x" does in one lookup case.
std::string instances(const std::vector<std::pair<std::string, std::string>>& project_paths) {
  std::string text = "(instances";
  for (const auto& [project, path_forms] : project_paths) text += " (project \"" + project + "\" " + path_forms + ")";
  return text + ")";
}

// The unit is fixed at 1, the same as the symbol's own, so a test that must see where the unit
// came from writes its path form by hand. `extra` lands inside the path form, which ties a variant
// to this one instance.
std::string path_form(const std::string& path, const std::string& reference, const std::string& extra = "") {
  return "(path \"" + path + "\" (reference \"" + reference + "\") (unit 1)" + extra + ")";
}

// The symbol occurrences of occurrence `id`. They view their bundle, which
// is kept until the test ends.
std::expected<std::vector<SymbolOccurrence>, CoreError> resolve(const SourceBundle& sources, std::uint64_t id,
                                                                 std::optional<std::string_view> variant = std::nullopt) {
  // Holding each bundle through a pointer keeps its address fixed while the list grows. Stored by
  // value, the bundles would move on growth, and the views in an earlier result, such as via_s
  // while via_t is resolved, could dangle.
  static std::vector<std::unique_ptr<SchematicBundle>> kept;
  auto bundle = build(sources);
  if (!bundle) return std::unexpected(bundle.error());
  // The bundle is stored before the lookup runs, so the occurrences view the kept object and not
  // the local one that ends with this call.
  kept.push_back(std::make_unique<SchematicBundle>(std::move(*bundle)));
  return find_occurrence_definition(*kept.back(), id, variant);
}

// Occurrences of design(): 1 root /R, 2 child via S (/R/S, /S/), 3 child via T (/R/T, /T/).

TEST(SymbolOccurrenceTest, ExactPathThenFallback) {
  // The single record names S. T's paths /R/T and /T/ neither equal /R/S nor match it by suffix,
  // so only the fallback can give T a reference.
  const auto sources = design(placed(instances({{"demo", path_form("/R/S", "R7")}})));
  auto via_s = resolve(sources, 2);
  ASSERT_TRUE(via_s.has_value()) << via_s.error().display();
  ASSERT_EQ(via_s->size(), 1u);
  EXPECT_EQ((*via_s)[0].reference, "R7");
  EXPECT_EQ((*via_s)[0].project, "demo");
  EXPECT_EQ((*via_s)[0].instance_path, "/R/S");
  EXPECT_EQ((*via_s)[0].uuid, "U1");
  EXPECT_EQ((*via_s)[0].lib_id, "Device:R");
  EXPECT_EQ((*via_s)[0].symbol_index, 0u);
  // T matches nothing and falls back to the project's first instance.
  auto via_t = resolve(sources, 3);
  ASSERT_TRUE(via_t.has_value()) << via_t.error().display();
  EXPECT_EQ((*via_t)[0].reference, "R7");
}

TEST(SymbolOccurrenceTest, PerOccurrenceReferencesOfAReusedSheet) {
  // Both symbols carry the uuid U1 and the same two paths, so a lookup that mixed their records
  // would find duplicates or hand one symbol the other's reference.
  const auto sources =
      design(placed(instances({{"demo", path_form("/R/S", "R1") + path_form("/R/T", "R2")}})) +
             placed(instances({{"demo", path_form("/R/S", "C1") + path_form("/R/T", "C2")}})));
  auto via_s = resolve(sources, 2);
  auto via_t = resolve(sources, 3);
  ASSERT_TRUE(via_s.has_value() && via_t.has_value());
  ASSERT_EQ(via_s->size(), 2u);
  EXPECT_EQ((*via_s)[0].reference, "R1");
  EXPECT_EQ((*via_s)[1].reference, "C1");
  EXPECT_EQ((*via_s)[1].symbol_index, 1u);
  EXPECT_EQ((*via_t)[0].reference, "R2");
  EXPECT_EQ((*via_t)[1].reference, "C2");
}

// An exact path is tried before a suffix, and a suffix before the first-instance fallback. A step
// that finds several records ends the lookup with an error: /Q/S and /P/S both end in /S, and the
// fallback that would give Q1 is not reached.
TEST(SymbolOccurrenceTest, LookupOrderAndAmbiguity) {
  struct Case {
    const char* name;
    std::string symbols;
    std::string project;
    std::uint64_t occurrence;
    std::string reference;  // empty when an error is expected
    std::optional<std::string> error_path;
    // An empty error selects the success branch. error_path is compared only on failure, so the
    // cases that succeed leave it at nullopt.
    std::string error;
  };
  // Several cases hold a decoy that a wrong order would pick. Y1 is expected although Z1 is
  // written earlier, because Y1 is the first instance of the design's project. /S/ is recorded
  // under three projects, yet demo decides alone and gives D1. When demo has no records, the
  // suffix search covers the other projects: /Q/S ends in /S and /P/T does not, so Q1 is unique.
  const std::vector<Case> cases = {
      {"the same path in two other projects", placed(instances({{"a", path_form("/R/S", "A1")}, {"b", path_form("/R/S", "B1")}})),
       "c", 2, "", std::nullopt, "symbol instance path /R/S is ambiguous across 2 records"},
      {"the design's project decides first", placed(instances({{"a", path_form("/R/S", "A1")}, {"b", path_form("/R/S", "B1")}})),
       "b", 2, "B1", std::nullopt, ""},
      {"the uuid path, exactly", placed(instances({{"x", path_form("/T", "T1")}, {"x", path_form("/S/", "S1")}})),
       "demo", 2, "S1", std::nullopt, ""},
      {"the uuid path is reported as given",
       placed(instances({{"x", path_form("/S", "S1")}, {"y", path_form("/S//", "S2")}})), "demo", 2, "",
       std::nullopt, "symbol instance path /S/ is ambiguous across 2 records"},
      {"a different root, by suffix", placed(instances({{"demo", path_form("/Q/S", "Q1") + path_form("/Q/T", "Q2")}})),
       "demo", 3, "Q2", std::nullopt, ""},
      {"an ambiguous suffix", placed(instances({{"demo", path_form("/Q/S", "Q1") + path_form("/P/S", "P1")}})),
       "demo", 2, "", "child.vodur_sch", "symbol instance suffix match is ambiguous across 2 records"},
      {"fallback to the first instance of the symbol", placed(instances({{"x", path_form("/Z", "Z1")}, {"y", path_form("/Y", "Y1")}})),
       "demo", 2, "Z1", std::nullopt, ""},
      {"the design's project among several, by the uuid path",
       placed(instances({{"x", path_form("/S/", "X1")}, {"demo", path_form("/T/", "D2") + path_form("/S/", "D1")},
                         {"y", path_form("/S/", "Y1")}})),
       "demo", 2, "D1", std::nullopt, ""},
      {"a suffix within the design's project only",
       placed(instances({{"other", path_form("/P/S", "P1")}, {"demo", path_form("/Q/S", "Q1")}})), "demo", 2, "Q1",
       std::nullopt, ""},
      {"a suffix among projects the design does not name",
       placed(instances({{"a", path_form("/Q/S", "Q1")}, {"b", path_form("/P/T", "P1")}})), "demo", 2, "Q1",
       std::nullopt, ""},
      {"the first instance of the design's project among several",
       placed(instances({{"a", path_form("/Z", "Z1")}, {"demo", path_form("/Y", "Y1") + path_form("/W", "W1")},
                         {"b", path_form("/V", "V1")}})),
       "demo", 2, "Y1", std::nullopt, ""},
      {"no project file: the project named by the empty text",
       placed(instances({{"x", path_form("/Z", "Z1")}, {"", path_form("/Y", "Y1")}})), "", 2, "Y1", std::nullopt,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = resolve(design(c.symbols, c.project), c.occurrence);
    if (c.error.empty()) {
      ASSERT_TRUE(result.has_value()) << result.error().display();
      EXPECT_EQ((*result)[0].reference, c.reference);
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().kind, CoreErrorKind::Schematic);
      // The optional itself is compared, because its absence is part of the contract: an ambiguous
      // exact path carries no source path, while an ambiguous suffix names the child file.
      EXPECT_EQ(result.error().source_path, c.error_path);
      EXPECT_EQ(result.error().message, c.error);
    }
  }
}

TEST(SymbolOccurrenceTest, RootOccurrenceLooksUpTheEmptyKey) {
  // In the root, the uuid path is "/": an instance written as "/" matches it.
  const std::string symbol = placed(instances({{"other", path_form("/Z/S", "Z1") + path_form("/", "ROOT")}}));
  // ROOT is written second, so the first-instance fallback would give Z1 and cannot pass for a
  // match. Without a project file the record is found under "other", a project the design does not
  // name.
  auto bundle = build(make_sources("top.vodur_sch", {{"top.vodur_sch", schematic("R", symbol)}}));
  ASSERT_TRUE(bundle.has_value()) << bundle.error().display();
  auto result = find_occurrence_definition(*bundle, 1, std::nullopt);
  ASSERT_TRUE(result.has_value()) << result.error().display();
  EXPECT_EQ((*result)[0].reference, "ROOT");
  EXPECT_EQ((*result)[0].instance_path, "/");
}

TEST(SymbolOccurrenceTest, LegacyRecordsServeSymbolsWithoutInstances) {
  // The legacy path is the sheet's uuid path followed by the symbol's uuid: /S/ and U1. Unit 2
  // differs from the symbol's own unit 1, which shows that the unit comes from this record too.
  const std::string legacy = "(symbol_instances (path \"/S/U1\" (reference \"L5\") (unit 2)))\n";
  const std::string symbol = placed("(property \"Reference\" \"R?\")");
  auto via_s = resolve(design(symbol, "demo", legacy), 2);
  ASSERT_TRUE(via_s.has_value()) << via_s.error().display();
  EXPECT_EQ((*via_s)[0].reference, "L5");
  EXPECT_EQ((*via_s)[0].unit, 2);
  // Project and instance path describe an instance record, so they stay unset when a legacy record
  // supplies the reference.
  EXPECT_EQ((*via_s)[0].project, std::nullopt);
  EXPECT_EQ((*via_s)[0].instance_path, std::nullopt);
  // Via T no legacy record matches: the property and the symbol's own unit.
  auto via_t = resolve(design(symbol, "demo", legacy), 3);
  ASSERT_TRUE(via_t.has_value());
  EXPECT_EQ((*via_t)[0].reference, "R?");
  EXPECT_EQ((*via_t)[0].unit, 1);

  // An instance with an empty reference takes the property, never the legacy record.
  const std::string empty_reference =
      placed("(property \"Reference\" \"R?\") " + instances({{"demo", "(path \"/R/S\" (unit 3))"}}));
  // The sources are settled field by field: the matched instance still supplies unit 3 though its
  // reference is empty. Had the legacy record been used, the result would be L5 and unit 2.
  auto with_instance = resolve(design(empty_reference, "demo", legacy), 2);
  ASSERT_TRUE(with_instance.has_value());
  EXPECT_EQ((*with_instance)[0].reference, "R?");
  EXPECT_EQ((*with_instance)[0].unit, 3);
}

TEST(SymbolOccurrenceTest, FieldsVariantsAndFlags) {
  // V replaces Value and adds New, a field the symbol does not have. The second V contradicts the
  // first on dnp, so the result tells which one was taken.
  const std::string variants =
      "(variant (name \"V\") (dnp yes) (in_bom yes) (field (name \"Value\") (value \"10k\")) (field (name \"New\") (value \"n\")))"
      "(variant (name \"V\") (dnp no))";
  // Value is written twice and the later text wins, the reverse of the rule for variants of one
  // name.
  const std::string symbol = placed(
      "(in_bom yes) (property \"Value\" \"1k\") (property \"Value\" \"2k\") (property \"Footprint\" \"F\") " +
      instances({{"demo", path_form("/R/S", "R1", variants) + path_form("/R/T", "R2")}}));

  auto plain = resolve(design(symbol), 2);
  ASSERT_TRUE(plain.has_value()) << plain.error().display();
  EXPECT_EQ((*plain)[0].value, "2k");
  // Fields come out in name order with one entry per name, not in the order of the source, where
  // Value precedes Footprint.
  EXPECT_EQ((*plain)[0].fields, (std::vector<SymbolFields::Field>{{"Footprint", "F"}, {"Value", "2k"}}));
  EXPECT_FALSE((*plain)[0].dnp);

  auto with_variant = resolve(design(symbol), 2, "V");
  ASSERT_TRUE(with_variant.has_value());
  EXPECT_EQ((*with_variant)[0].value, "10k");
  EXPECT_EQ((*with_variant)[0].fields,
            (std::vector<SymbolFields::Field>{{"Footprint", "F"}, {"New", "n"}, {"Value", "10k"}}));
  EXPECT_TRUE((*with_variant)[0].dnp);  // the first variant named V
  EXPECT_TRUE((*with_variant)[0].in_bom);

  // The variant belongs to the instance of /R/S only.
  auto other_instance = resolve(design(symbol), 3, "V");
  // A variant name that the chosen instance lacks is no error; the symbol keeps its plain values.
  ASSERT_TRUE(other_instance.has_value());
  EXPECT_EQ((*other_instance)[0].value, "2k");
  EXPECT_FALSE((*other_instance)[0].dnp);

  auto unknown_variant = resolve(design(symbol), 2, "W");
  ASSERT_TRUE(unknown_variant.has_value());
  EXPECT_EQ((*unknown_variant)[0].value, "2k");

  // Sheet flags win over the variant: dnp spreads down, in_bom no holds.
  auto under_sheet = resolve(design(symbol, "demo", "", " (dnp yes) (in_bom no) (exclude_from_sim yes)"), 2, "V");
  ASSERT_TRUE(under_sheet.has_value());
  EXPECT_TRUE((*under_sheet)[0].dnp);
  // Both the symbol and variant V say in_bom yes, so only the sheet's no can make this false.
  EXPECT_FALSE((*under_sheet)[0].in_bom);
  EXPECT_TRUE((*under_sheet)[0].exclude_from_sim);
  // Neither the symbol, the variant nor the extra sheet text sets this flag or in_pos_files, and
  // both come out true.
  EXPECT_TRUE((*under_sheet)[0].on_board);
  EXPECT_TRUE((*under_sheet)[0].in_pos_files);
}

TEST(SymbolOccurrenceTest, OccurrenceIdsAndMissingDefinitions) {
  auto bundle = build(design(placed("")));
  ASSERT_TRUE(bundle.has_value()) << bundle.error().display();
  // Ids count from 1 and the design has three occurrences, so 0 and 4 lie just outside the range
  // at either end.
  for (std::uint64_t id : {std::uint64_t{0}, std::uint64_t{4}}) {
    SCOPED_TRACE(id);
    auto result = find_occurrence_definition(*bundle, id, std::nullopt);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, CoreErrorKind::Schematic);
    EXPECT_EQ(result.error().source_path, std::nullopt);
    EXPECT_EQ(result.error().message, "schematic occurrence index is out of range");
    EXPECT_FALSE(place_symbol_terminals(*bundle, id).has_value());
  }
  SchematicBundle broken = *bundle;
  // Occurrence 2 sits at position 1, and its stored id has to agree with that position. With id 7
  // there, asking for 2 is refused as out of range.
  broken.occurrences[1].id = 7;
  EXPECT_EQ(find_occurrence_definition(broken, 2, std::nullopt).error().message,
            "schematic occurrence index is out of range");
  // Start again from the intact bundle, or the changed id would be reported before the lookup
  // reaches the definition.
  broken = *bundle;
  // The occurrence still names the child file, so the id check passes and the failure can report
  // which source is absent.
  broken.schematic_index.erase("child.vodur_sch");
  auto missing = place_symbol_terminals(broken, 2);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, CoreErrorKind::MissingSource);
  EXPECT_EQ(missing.error().source_path, "child.vodur_sch");
  EXPECT_EQ(missing.error().message, "schematic occurrence definition is missing");
}

}  // namespace
}  // namespace sarvel
