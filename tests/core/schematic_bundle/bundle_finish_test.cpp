// The steps after the walk: the bundle-wide legacy index, the project
// identity and the project's schematic settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bundle_fixture.h"

namespace sarvel {
namespace {

using testing::build;
using testing::make_sources;
using testing::schematic;

// The identity is worked out from the two paths alone, which is why the bundles here contain no
// files.
TEST(ProjectIdentityTest, Cases) {
  struct Case {
    std::string root;
    std::optional<std::string> project;
    std::string project_name, file_name, directory;
  };
  // With a project path, the file name and directory come from it, and the project name is the
  // file name without its `.vodur_pro` ending, matched in any letter case. A file called just
  // `.vodur_pro` therefore has an empty name. Without a project path, the root schematic supplies
  // file name and directory, and the project name stays empty.
  const std::vector<Case> cases = {
      {"top.vodur_sch", "pro/Demo.VoDur_Pro", "Demo", "Demo.VoDur_Pro", "pro"},
      {"top.vodur_sch", ".vodur_pro", "", ".vodur_pro", ""},
      {"top.vodur_sch", "a/.VODUR_PRO", "", ".VODUR_PRO", "a"},
      {"top.vodur_sch", "x/y/board.vodur_pro", "board", "board.vodur_pro", "x/y"},
      {"top.vodur_sch", "notes.json", "notes.json", "notes.json", ""},  // no ending to strip
      {"a/b/top.vodur_sch", std::nullopt, "", "top.vodur_sch", "a/b"},
      {"top.vodur_sch", std::nullopt, "", "top.vodur_sch", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.project.value_or(c.root));
    const ProjectIdentity identity = derive_project_identity(make_sources(c.root, {}, c.project));
    EXPECT_EQ(identity.project_name, c.project_name);
    EXPECT_EQ(identity.design_file_name, c.file_name);
    EXPECT_EQ(identity.design_directory, c.directory);
  }
}

TEST(LegacyInstanceIndexTest, FirstRecordInBundleOrderWins) {
  // The root sorts last by path but is parsed first, so its record wins.
  const auto sources = make_sources(
      "z.vodur_sch",
      {{"z.vodur_sch", schematic("R", "(symbol_instances (path \"/\" (reference \"X\")) (path \"/A/B\" (reference \"R1\")))"
                                      "(sheet (uuid \"S\") (property \"Sheetname\" \"c\") (property \"Sheetfile\" \"c.vodur_sch\"))")},
       {"a.vodur_sch", schematic("A", "(symbol_instances (path \"/A/B/\" (reference \"R2\")) (path \"/C//\" (reference \"R3\")))")},
       {"b.vodur_sch", schematic("B")},  // no records: its records start where the next one's do
       {"c.vodur_sch", schematic("C", "(symbol_instances (path \"/D\") )(symbol (lib_id \"X\") (uuid \"u\"))")}});
  auto bundle = build(sources);
  ASSERT_TRUE(bundle.has_value()) << bundle.error().display();
  // Confirms the order that the record numbers below rely on: the root z is 0, then by path a is
  // 1, b is 2 and c is 3.
  EXPECT_EQ(bundle->schematics[0].path, "z.vodur_sch");
  // The placed symbol of c, which the root places and which has no instance
  // records, may look for one.
  const LegacyInstanceIndex& index = bundle->legacy_instance_index;
  const std::vector<SchematicSource>& schematics = bundle->schematics;
  using Record = LegacyInstanceIndex::Record;
  // Five records give three keys. The path "/" gets no entry, and "/A/B/" from a loses its
  // trailing slash and falls together with the "/A/B" that the root already holds.
  EXPECT_EQ(index.size(), 3u);
  // A record is a pair of schematic number and position within that schematic's own records, so
  // {0, 1} is the second record of the root.
  EXPECT_EQ(index.find("/A/B", schematics), (Record{0, 1}));
  EXPECT_EQ(index.find("/C", schematics), (Record{1, 1}));
  // b has no records but still takes number 2, so the first record of c is {3, 0}. That record has
  // no reference and is indexed all the same.
  EXPECT_EQ(index.find("/D", schematics), (Record{3, 0}));
  // Trailing slashes are stripped when records are indexed, not when a key is looked up, so the
  // caller must pass the key without them.
  EXPECT_EQ(index.find("/A/B/", schematics), std::nullopt);
  EXPECT_EQ(index.find("", schematics), std::nullopt);
  // A key looked up as a head and a tail, from the head's fingerprint.
  EXPECT_EQ(index.find_joined("/A", key_fingerprint("/A"), "B", schematics), (Record{0, 1}));
  // Head and tail are joined by one slash, so an empty head with "C" finds "/C".
  EXPECT_EQ(index.find_joined("", key_fingerprint(""), "C", schematics), (Record{1, 1}));
  // These pairs join to "/A/C", "/A//B" and "//A/B". The last two differ from the indexed "/A/B"
  // by a doubled slash only, and the join does not tidy that up.
  for (const auto& [head, tail] : {std::pair{"/A", "C"}, std::pair{"/A/", "B"}, std::pair{"/", "A/B"}}) {
    EXPECT_EQ(index.find_joined(head, key_fingerprint(head), tail, schematics), std::nullopt) << head << " " << tail;
  }

  // Without a placed symbol that lacks instance records nothing looks a
  // legacy record up, and the records stay unindexed; nor with one only in
  // a sheet that nothing places.
  auto unplaced = build(make_sources("z.vodur_sch", {{"z.vodur_sch", schematic("R", "(symbol_instances (path \"/A\"))")}}));
  ASSERT_TRUE(unplaced.has_value()) << unplaced.error().display();
  EXPECT_TRUE(unplaced->legacy_instance_index.empty());
  auto apart = build(make_sources("z.vodur_sch", {{"z.vodur_sch", schematic("R", "(symbol_instances (path \"/A\"))")},
                                                  {"c.vodur_sch", schematic("C", "(symbol (lib_id \"X\") (uuid \"u\"))")}}));
  ASSERT_TRUE(apart.has_value()) << apart.error().display();
  EXPECT_TRUE(apart->legacy_instance_index.empty());
}

// Follows the settings from the project file through the whole build into the finished bundle.
TEST(SchematicSettingsTest, ReadFromTheProject) {
  const std::string root = schematic("R");
  auto with_project = [&](const std::string& json) {
    return build(make_sources("top.vodur_sch",
                              {{"top.vodur_sch", root}, {"demo.vodur_pro", json, SourceKind::Project}},
                              "demo.vodur_pro"));
  };

  // A project without a `schematic` member is valid and gives the defaults: no aliases, 65 and 0.
  auto defaults = with_project("{\"meta\": {}}");
  ASSERT_TRUE(defaults.has_value()) << defaults.error().display();
  EXPECT_TRUE(defaults->settings.bus_aliases.empty());
  EXPECT_EQ(defaults->settings.subpart_first_id, 65u);
  EXPECT_EQ(defaults->settings.subpart_id_separator, 0u);

  auto set = with_project(R"({"schematic": {"subpart_first_id": 66, "subpart_id_separator": null,
                             "bus_aliases": {" DATA ": [" D0 ", "", 5, "D1"]}}})");
  ASSERT_TRUE(set.has_value()) << set.error().display();
  EXPECT_EQ(set->settings.subpart_first_id, 66u);
  // An explicit null counts as not set, so the default of 0 applies.
  EXPECT_EQ(set->settings.subpart_id_separator, 0u);
  ASSERT_EQ(set->settings.bus_aliases.size(), 1u);
  EXPECT_EQ(set->settings.bus_aliases[0].name, "DATA");
  EXPECT_EQ(set->settings.bus_aliases[0].members, (std::vector<std::string>{"D0", "D1"}));

  // Without a project path the project file is not read at all.
  auto unlisted = build(make_sources("top.vodur_sch", {{"top.vodur_sch", root},
                                                       {"demo.vodur_pro", "{\"schematic\": 5}", SourceKind::Project}}));
  // This project text would fail the build if it were read, as the first case of the next test
  // shows, so success proves that it was left alone.
  ASSERT_TRUE(unlisted.has_value()) << unlisted.error().display();
  EXPECT_EQ(unlisted->project_name, "");
}

// Failures in the project file must name that file as their source, not the root schematic. An
// exceeded limit keeps its own kind, and the other failures here have the kind `Project`.
TEST(SchematicSettingsTest, Errors) {
  struct Case {
    const char* name;
    std::string json;
    std::uint64_t max_bus_aliases;
    CoreErrorKind kind;
    // An empty message means that only the start of the error text is checked.
    std::string message;
  };
  // Builds 200 nested arrays, deep enough for the parser to refuse the project before any setting
  // is looked at.
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "[";
  for (int i = 0; i < 200; ++i) deep += "]";
  // The bundle is stricter than the single readers in one respect: they treat a `schematic` of 5
  // as absent, while the build reports it. Errors from the alias reader get a prefix saying what
  // was being read, but errors from the integer settings are passed on unchanged.
  const std::vector<Case> cases = {
      {"a container that is no object", "{\"schematic\": 5}", 10, CoreErrorKind::Project,
       "project schematic settings container must be a JSON object"},
      {"too many aliases", R"({"schematic": {"bus_aliases": {"A": ["x"], "B": ["y"]}}})", 1,
       CoreErrorKind::ResourceLimit,
       "project schematic bus aliases are invalid: project bus aliases exceed configured limit"},
      {"a project too deep to read", "{\"a\": " + deep + "}", 10, CoreErrorKind::Project, ""},
      {"a fractional setting", R"({"schematic": {"subpart_first_id": 65.0}})", 10, CoreErrorKind::Project,
       "schematic.subpart_first_id must be an integer"},
      {"a separator out of range", R"({"schematic": {"subpart_id_separator": 4294967296}})", 10,
       CoreErrorKind::Project, "schematic.subpart_id_separator is outside the uint32 range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchematicSourceLimits limits = testing::fixture_limits();
    // Only the alias limit varies; at 10 it has no effect, and at 1 the second alias breaks it.
    limits.max_bus_aliases = c.max_bus_aliases;
    auto bundle = build_schematic_bundle(
        make_sources("top.vodur_sch",
                     {{"top.vodur_sch", schematic("R")}, {"demo.vodur_pro", c.json, SourceKind::Project}},
                     "demo.vodur_pro"),
        limits);
    ASSERT_FALSE(bundle.has_value());
    EXPECT_EQ(bundle.error().kind, c.kind);
    EXPECT_EQ(bundle.error().source_path, "demo.vodur_pro");
    if (c.message.empty()) {
      // `rfind` with position 0 can match only at the start, which makes this a prefix test. The
      // rest is the parser's own wording and is not pinned down here.
      EXPECT_EQ(bundle.error().message.rfind("project schematic settings are invalid: ", 0), 0u)
          << bundle.error().message;
    } else {
      EXPECT_EQ(bundle.error().message, c.message);
    }
  }
}

// The last argument switches the time measurement on. The timed build only has to succeed, since
// its figures differ from run to run, while the untimed one must leave all three at zero.
TEST(SchematicBundleTest, TimingIsOffUnlessAskedFor) {
  const auto sources = make_sources("top.vodur_sch", {{"top.vodur_sch", schematic("R")}});
  auto timed = build_schematic_bundle(sources, testing::fixture_limits(), true);
  ASSERT_TRUE(timed.has_value());
  auto untimed = build_schematic_bundle(sources, testing::fixture_limits(), false);
  ASSERT_TRUE(untimed.has_value());
  EXPECT_EQ(untimed->parse_nanos, 0u);
  EXPECT_EQ(untimed->walk_nanos, 0u);
  EXPECT_EQ(untimed->finish_nanos, 0u);
  // The bundle carries the limits it was built with, so that later steps can read them from there.
  EXPECT_EQ(untimed->limits.max_hierarchy_occurrences, testing::fixture_limits().max_hierarchy_occurrences);
}

}  // namespace
}  // namespace sarvel
