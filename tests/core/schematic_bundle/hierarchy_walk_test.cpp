// The hierarchy walk: occurrence order, paths, flags, sheet file resolution
// and the walk's errors, on parsed fixture schematics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bundle_fixture.h"
#include "core/schematic_bundle/occurrence_paths.h"

namespace sarvel {
namespace {

using testing::build;
using testing::fixture_limits;
using testing::make_sources;
using testing::schematic;
using testing::sheet;

// Compares the kind, the source path and the whole message, so a change to any wording in the walk
// fails here. ASSERT_FALSE leaves this helper before error() is read, because reading the error of
// a result that holds a value is undefined behaviour. It leaves only the helper, though, and the
// calling test goes on to its next statement.
void expect_error(const std::expected<SchematicBundle, CoreError>& result, CoreErrorKind kind,
                  const std::optional<std::string>& path, const std::string& message) {
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, kind);
  EXPECT_EQ(result.error().source_path, path);
  EXPECT_EQ(result.error().message, message);
}

// Each row fixes one rule of the join. The result starts with exactly one slash, slashes at the
// seam collapse ("//A//" and "//B" give "/A/B"), and slashes inside a step stay ("x/y"). Two empty
// sides give "/" whether or not a trailing slash is asked for, so the root path never becomes "//"
// or an empty text.
TEST(JoinSheetPathTest, Cases) {
  struct Case {
    std::string left, right;
    bool trailing;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", "A", false, "/A"},       {"/A", "B", false, "/A/B"},  {"/", "B", true, "/B/"},
      {"/B/", "C", true, "/B/C/"},  {"", "", true, "/"},         {"", "", false, "/"},
      {"//A//", "//B", false, "/A/B"}, {"/A", "", true, "/A/"},  {"/a", "x/y", true, "/a/x/y/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left + " + " + c.right);
    EXPECT_EQ(join_sheet_path(c.left, c.right, c.trailing), c.expected);
  }
}

TEST(JoinSheetPathTest, LengthsMatchTheJoinedTexts) {
  // The walk checks lengths without forming the texts; every length must be
  // that of the text the join would give.
  const std::string steps[] = {"", "/", "//", "x", "/x/", "a/b", "//a//b//"};
  for (bool trailing : {false, true}) {
    // joined_path_bytes gets only the size of the left side and cannot see stray slashes in it.
    // The left sides are therefore the empty text and results of the join itself, made with the
    // same trailing setting. A raw left such as "//A//" would break the equality, since the join
    // trims it but its size still counts the extra slashes.
    std::vector<std::string> lefts = {"", join_sheet_path("", "", trailing)};
    for (const std::string& step : steps) lefts.push_back(join_sheet_path("/P", step, trailing));
    for (const std::string& left : lefts) {
      for (const std::string& step : steps) {
        SCOPED_TRACE(left + " + " + step + (trailing ? " with /" : ""));
        EXPECT_EQ(joined_path_bytes(left.size(), step, trailing), join_sheet_path(left, step, trailing).size());
      }
    }
  }
}

// Rebuilds each path with join_sheet_path and compares it with what the bundle returns, so the
// stored lengths and fingerprints are checked against real texts at every depth of a four-file
// chain.
TEST(HierarchyWalkTest, BuiltPathsEqualTheJoinsAlongTheChain) {
  // Steps with outer and inner slashes, and a uuid of slashes only, which
  // adds nothing to the uuid paths.
  const auto sources = make_sources(
      "top.vodur_sch",
      {{"top.vodur_sch", schematic("/R/", sheet("/a/", "n//1", "one.vodur_sch"))},
       {"one.vodur_sch", schematic("O", sheet("//", "/", "two.vodur_sch"))},
       {"two.vodur_sch", schematic("T", sheet("b/c", "", "three.vodur_sch"))},
       {"three.vodur_sch", schematic("E")}});
  auto bundle = build(sources);
  ASSERT_TRUE(bundle.has_value()) << bundle.error().display();
  ASSERT_EQ(bundle->occurrences.size(), 4u);
  // Each pair holds the uuid step and the name step of one sheet. The last sheet has an empty
  // name, so its file name is the step expected in the name path.
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"/a/", "n//1"}, {"//", "/"}, {"b/c", "three.vodur_sch"}};
  // Only the instance path begins with the root's uuid, here "/R/" joined to "/R". The uuid and
  // name paths begin at "/" and leave the root out.
  OccurrencePaths want{join_sheet_path("", "/R/", false), "/", "/"};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const HierarchyOccurrence& o = bundle->occurrences[i];
    EXPECT_EQ(occurrence_paths(*bundle, o), want);
    // The occurrence stores the byte counts of its paths, and they must equal the sizes of the
    // texts built on demand.
    EXPECT_EQ(o.instance_path_bytes, want.instance_path.size());
    EXPECT_EQ(o.uuid_path_bytes, want.uuid_path.size());
    EXPECT_EQ(o.name_path_bytes, want.name_path.size());
    // The keys' fingerprints, carried down a step at a time, are those of the built texts.
    EXPECT_EQ(occurrence_instance_key(o), key_fingerprint(trim_trailing_slashes(want.instance_path)));
    // Keys are taken without trailing slashes, so the uuid path "/a/" has the key of "/a". Leaving
    // out the trim here would compare fingerprints of different texts.
    EXPECT_EQ(occurrence_uuid_key(o), key_fingerprint(trim_trailing_slashes(want.uuid_path)));
    // There are four occurrences but only three steps between them, so the loop must stop before
    // it reads steps[3].
    if (i == 3) break;
    // The instance path is joined without a trailing slash, the other two with one. It runs "/R",
    // "/R/a", "/R/a", "/R/a/b/c": the sheet with the uuid "//" repeats its parent's path, so two
    // occurrences can share an instance path and its key.
    want.instance_path = join_sheet_path(want.instance_path, steps[i].first, false);
    want.uuid_path = join_sheet_path(want.uuid_path, steps[i].first, true);
    want.name_path = join_sheet_path(want.name_path, steps[i].second, true);
  }
}

// Pins the values an occurrence has when no sheet placed it: no parent, no sheet index, no uuid,
// an empty file and the fixed name "root". The second and third builds vary only the root's uuid,
// which shows in the instance path.
TEST(HierarchyWalkTest, RootAloneIsOneOccurrence) {
  auto bundle = build(make_sources("top.vodur_sch", {{"top.vodur_sch", schematic("R")}}));
  ASSERT_TRUE(bundle.has_value()) << bundle.error().display();
  ASSERT_EQ(bundle->occurrences.size(), 1u);
  const HierarchyOccurrence& root = bundle->occurrences[0];
  EXPECT_EQ(root.id, 1u);
  EXPECT_EQ(root.parent, std::nullopt);
  EXPECT_EQ(root.sheet_index, std::nullopt);
  EXPECT_EQ(occurrence_definition_path(*bundle, root), "top.vodur_sch");
  EXPECT_EQ(occurrence_name(*bundle, root), "root");
  EXPECT_EQ(occurrence_file(*bundle, root), "");
  EXPECT_EQ(occurrence_uuid(*bundle, root), std::nullopt);
  // The root's uuid R appears in the instance path only; the uuid path and the name path are both
  // "/".
  EXPECT_EQ(occurrence_paths(*bundle, root), (OccurrencePaths{"/R", "/", "/"}));
  EXPECT_TRUE(root.in_bom);
  EXPECT_TRUE(root.on_board);
  EXPECT_FALSE(root.dnp);
  EXPECT_FALSE(root.exclude_from_sim);

  // Without a uuid in the root schematic the text "root" takes its place, which gives the instance
  // path "/root" and not "/".
  auto anonymous = build(make_sources("top.vodur_sch", {{"top.vodur_sch", schematic(std::nullopt)}}));
  ASSERT_TRUE(anonymous.has_value()) << anonymous.error().display();
  EXPECT_EQ(occurrence_instance_path(*anonymous, anonymous->occurrences[0]), "/root");
  EXPECT_EQ(occurrence_instance_key(anonymous->occurrences[0]), key_fingerprint("/root"));

  // A root uuid of slashes only leaves the instance path "/", whose key is empty.
  auto slashes = build(make_sources("top.vodur_sch", {{"top.vodur_sch", schematic("//", sheet("S", "S", "s.vodur_sch"))},
                                                      {"s.vodur_sch", schematic("C")}}));
  ASSERT_TRUE(slashes.has_value()) << slashes.error().display();
  EXPECT_EQ(occurrence_instance_path(*slashes, slashes->occurrences[0]), "/");
  EXPECT_EQ(occurrence_instance_key(slashes->occurrences[0]), key_fingerprint(""));
  // The child of a root at "/" gets "/S" and not "//S", as the join puts a single slash at the
  // seam.
  EXPECT_EQ(occurrence_instance_path(*slashes, slashes->occurrences[1]), "/S");
  EXPECT_EQ(occurrence_instance_key(slashes->occurrences[1]), key_fingerprint("/S"));
}

// The order is depth first with a parent ahead of its children: Reg, placed inside Power, gets id
// 3 before the root's second sheet gets id 4.
TEST(HierarchyWalkTest, PathsNamesAndOrderOfNestedAndReusedSheets) {
  // root places Power (which places Reg) and the same io file twice; the
  // second io sheet has neither uuid nor name, so its file stands in.
  const auto sources = make_sources(
      "top.vodur_sch",
      {{"top.vodur_sch", schematic("R", sheet("U1", "Power", "power.vodur_sch") + sheet("U2", "IO", "io.vodur_sch") +
                                            sheet("", "", "io.vodur_sch"))},
       {"power.vodur_sch", schematic("P", sheet("U4", "Reg", "reg.vodur_sch"))},
       {"reg.vodur_sch", schematic("G")},
       {"io.vodur_sch", schematic("I")}});
  auto bundle = build(sources);
  ASSERT_TRUE(bundle.has_value()) << bundle.error().display();

  struct Row {
    std::uint64_t id;
    std::optional<std::uint64_t> parent, sheet_index;
    std::string definition, name, file;
    std::optional<std::string> uuid;
    std::string instance_path, uuid_path, name_path;
  };
  const std::vector<Row> expected = {
      {1, std::nullopt, std::nullopt, "top.vodur_sch", "root", "", std::nullopt, "/R", "/", "/"},
      {2, 1, 0, "power.vodur_sch", "Power", "power.vodur_sch", "U1", "/R/U1", "/U1/", "/Power/"},
      {3, 2, 0, "reg.vodur_sch", "Reg", "reg.vodur_sch", "U4", "/R/U1/U4", "/U1/U4/", "/Power/Reg/"},
      {4, 1, 1, "io.vodur_sch", "IO", "io.vodur_sch", "U2", "/R/U2", "/U2/", "/IO/"},
      {5, 1, 2, "io.vodur_sch", "io.vodur_sch", "io.vodur_sch", std::nullopt, "/R/io.vodur_sch",
       "/io.vodur_sch/", "/io.vodur_sch/"},
  };
  ASSERT_EQ(bundle->occurrences.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const HierarchyOccurrence& o = bundle->occurrences[i];
    const Row& e = expected[i];
    EXPECT_EQ(o.id, e.id);
    EXPECT_EQ(o.parent, e.parent);
    EXPECT_EQ(o.sheet_index, e.sheet_index);
    EXPECT_EQ(occurrence_definition_path(*bundle, o), e.definition);
    EXPECT_EQ(occurrence_name(*bundle, o), e.name);
    EXPECT_EQ(occurrence_file(*bundle, o), e.file);
    EXPECT_EQ(occurrence_uuid(*bundle, o), e.uuid);
    EXPECT_EQ(occurrence_instance_path(*bundle, o), e.instance_path);
    EXPECT_EQ(occurrence_uuid_path(*bundle, o), e.uuid_path);
    EXPECT_EQ(occurrence_name_path(*bundle, o), e.name_path);
    // The combined call must agree with the three single-path calls above, since callers may use
    // either way to get a path.
    EXPECT_EQ(occurrence_paths(*bundle, o), (OccurrencePaths{e.instance_path, e.uuid_path, e.name_path}));
    // These instance paths have no trailing slash and can be fingerprinted as they stand; the uuid
    // paths end in one and need the trim first.
    EXPECT_EQ(occurrence_instance_key(o), key_fingerprint(e.instance_path));
    EXPECT_EQ(occurrence_uuid_key(o), key_fingerprint(trim_trailing_slashes(e.uuid_path)));
  }
  // Parsed once each, root first, then the others in path order.
  ASSERT_EQ(bundle->schematics.size(), 4u);
  EXPECT_EQ(bundle->schematics[0].path, "top.vodur_sch");
  EXPECT_EQ(bundle->schematics[1].path, "io.vodur_sch");
  EXPECT_EQ(bundle->schematics[2].path, "power.vodur_sch");
  EXPECT_EQ(bundle->schematics[3].path, "reg.vodur_sch");
  ASSERT_NE(find_schematic_by_path(*bundle, "reg.vodur_sch"), nullptr);
  EXPECT_EQ(find_schematic_by_path(*bundle, "reg.vodur_sch")->uuid, "G");
  EXPECT_EQ(find_schematic_by_path(*bundle, "./reg.vodur_sch"), nullptr);  // not normalised
}

// In each step down the chain one sheet changes one or two flags, and the rest must come from the
// parent. The schematics themselves state none.
TEST(HierarchyWalkTest, FlagsAreInherited) {
  const auto sources = make_sources(
      "top.vodur_sch",
      {{"top.vodur_sch", schematic("R", sheet("A", "A", "a.vodur_sch", " (in_bom no) (exclude_from_sim yes)"))},
       {"a.vodur_sch", schematic("X", sheet("B", "B", "b.vodur_sch", " (dnp yes)"))},
       {"b.vodur_sch", schematic("Y", sheet("C", "C", "c.vodur_sch", " (on_board no)"))},
       {"c.vodur_sch", schematic("Z")}});
  auto bundle = build(sources);
  ASSERT_TRUE(bundle.has_value()) << bundle.error().display();
  ASSERT_EQ(bundle->occurrences.size(), 4u);
  struct Flags {
    bool in_bom, on_board, dnp, exclude_from_sim;
  };
  // The columns follow the field order of Flags. Sheet A clears in_bom and sets exclude_from_sim,
  // which gives row 1; B adds dnp in row 2 and C clears on_board in row 3. No row falls back to
  // the root's values, so a flag reset at any depth would fail.
  const Flags expected[] = {
      {true, true, false, false}, {false, true, false, true}, {false, true, true, true}, {false, false, true, true}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const HierarchyOccurrence& o = bundle->occurrences[i];
    EXPECT_EQ(o.in_bom, expected[i].in_bom);
    EXPECT_EQ(o.on_board, expected[i].on_board);
    EXPECT_EQ(o.dnp, expected[i].dnp);
    EXPECT_EQ(o.exclude_from_sim, expected[i].exclude_from_sim);
  }
}

TEST(HierarchyWalkTest, SheetFilesResolveAgainstTheParentDirectory) {
  struct Case {
    std::string parent, file, child;
  };
  // The file is joined to the directory of the parent and then normalised: "a" and
  // "./c/../d.vodur_sch" give "a/d.vodur_sch". The leading slash of "/x.vodur_sch" vanishes at the
  // seam with "sub"; the same file under a parent without a directory is an error, as the Errors
  // test shows.
  const std::vector<Case> cases = {
      {"boards/main.vodur_sch", "sub/child.vodur_sch", "boards/sub/child.vodur_sch"},
      {"main.vodur_sch", "child.vodur_sch", "child.vodur_sch"},
      {"a/b.vodur_sch", "../x.vodur_sch", "x.vodur_sch"},
      {"sub/main.vodur_sch", "/x.vodur_sch", "sub/x.vodur_sch"},
      {"main.vodur_sch", "sub\\\\x.vodur_sch", "sub/x.vodur_sch"},  // one backslash once decoded
      {"a/b.vodur_sch", "./c/../d.vodur_sch", "a/d.vodur_sch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parent + " + " + c.file);
    // The child exists only under the expected path. If the sheet resolved to anything else, the
    // build would fail with a missing source before the path is compared.
    auto bundle = build(make_sources(c.parent, {{c.parent, schematic("R", sheet("S", "S", c.file))},
                                                {c.child, schematic("C")}}));
    ASSERT_TRUE(bundle.has_value()) << bundle.error().display();
    ASSERT_EQ(bundle->occurrences.size(), 2u);
    EXPECT_EQ(occurrence_definition_path(*bundle, bundle->occurrences[1]), c.child);
  }
}

TEST(HierarchyWalkTest, Errors) {
  struct Case {
    const char* name;
    SourceBundle sources;
    CoreErrorKind kind;
    // The path names the source at fault, not the schematic that holds the sheet. For a path that
    // cannot be normalised it is the joined text as it stands, such as "a/../../x.vodur_sch".
    std::optional<std::string> path;
    std::string message;
  };
  // Cycles are found on resolved paths: "../top.vodur_sch" seen from "sub" is the root again. In
  // the last case "(vodur_sch " takes 11 bytes, so the bad byte is at offset 11 counted from 0.
  // The hex escape there ends at the parenthesis; a hex digit placed right after it would become
  // part of the escape.
  const std::vector<Case> cases = {
      {"a child path that escapes the root",
       make_sources("a/b.vodur_sch", {{"a/b.vodur_sch", schematic("R", sheet("S", "S", "../../x.vodur_sch"))}}),
       CoreErrorKind::Path, "a/../../x.vodur_sch", "source path escapes the bundle root"},
      {"an absolute file under a parent without directory",
       make_sources("main.vodur_sch", {{"main.vodur_sch", schematic("R", sheet("S", "S", "/x.vodur_sch"))}}),
       CoreErrorKind::Path, "/x.vodur_sch", "source paths must be relative portable paths"},
      {"a schematic placing itself",
       make_sources("top.vodur_sch", {{"top.vodur_sch", schematic("R", sheet("S", "S", "top.vodur_sch"))}}),
       CoreErrorKind::HierarchyCycle, "top.vodur_sch", "schematic hierarchy contains a source cycle"},
      {"a child placing its parent",
       make_sources("top.vodur_sch", {{"top.vodur_sch", schematic("R", sheet("S", "S", "sub/child.vodur_sch"))},
                                      {"sub/child.vodur_sch", schematic("C", sheet("T", "T", "../top.vodur_sch"))}}),
       CoreErrorKind::HierarchyCycle, "top.vodur_sch", "schematic hierarchy contains a source cycle"},
      {"a sheet naming a symbol library",
       make_sources("top.vodur_sch", {{"top.vodur_sch", schematic("R", sheet("S", "S", "lib.vodur_sym"))},
                                      {"lib.vodur_sym", "(vodur_symbol_lib)", SourceKind::SymbolLibrary}}),
       CoreErrorKind::Kind, "lib.vodur_sym", "referenced sheet source is not classified as schematic"},
      {"two missing files report the later sheet",
       make_sources("top.vodur_sch", {{"top.vodur_sch", schematic("R", sheet("S", "S", "one.vodur_sch") +
                                                                          sheet("T", "T", "two.vodur_sch"))}}),
       CoreErrorKind::MissingSource, "two.vodur_sch", "referenced schematic is absent from the source bundle"},
      {"an unreachable schematic still has to parse",
       make_sources("top.vodur_sch", {{"top.vodur_sch", schematic("R")}, {"zz.vodur_sch", "(symbol_lib)"}}),
       CoreErrorKind::Schematic, "zz.vodur_sch", "schematic source must contain exactly one vodur_sch root"},
      {"a schematic that is not UTF-8",
       make_sources("top.vodur_sch", {{"top.vodur_sch", schematic("R")}, {"bad.vodur_sch", "(vodur_sch \xff)"}}),
       CoreErrorKind::Utf8, "bad.vodur_sch", "source is not UTF-8 at byte 11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_error(build(c.sources), c.kind, c.path, c.message);
  }
}

// The counterpart to the unreachable file in the Errors test: every schematic in the bundle is
// parsed, yet only those reached from the root get an occurrence.
TEST(HierarchyWalkTest, UnreachableSchematicIsParsedWithoutOccurrence) {
  auto bundle = build(make_sources("top.vodur_sch", {{"top.vodur_sch", schematic("R")},
                                                     {"alone.vodur_sch", schematic("A")}}));
  ASSERT_TRUE(bundle.has_value()) << bundle.error().display();
  EXPECT_EQ(bundle->schematics.size(), 2u);
  EXPECT_EQ(bundle->occurrences.size(), 1u);
}

// The root counts towards the limit, so a limit of 1 leaves no room for a child. The error names
// the child's source, the one that no longer fits.
TEST(HierarchyWalkTest, OccurrenceLimitAndCycleOrder) {
  SchematicSourceLimits limits = fixture_limits();
  limits.max_hierarchy_occurrences = 1;
  const auto one_child = make_sources(
      "top.vodur_sch", {{"top.vodur_sch", schematic("R", sheet("S", "S", "c.vodur_sch"))}, {"c.vodur_sch", schematic("C")}});
  expect_error(build_schematic_bundle(one_child, limits), CoreErrorKind::ResourceLimit, "c.vodur_sch",
               "hierarchy occurrence count exceeds its limit");
  // The limit is inclusive: two occurrences pass with a limit of 2.
  limits.max_hierarchy_occurrences = 2;
  EXPECT_TRUE(build_schematic_bundle(one_child, limits).has_value());

  // A cycle is reported before the occurrence limit.
  limits.max_hierarchy_occurrences = 1;
  // With a limit of 1 this schematic breaks both rules at its first sheet, so the error kind shows
  // which check runs first.
  const auto self = make_sources("top.vodur_sch", {{"top.vodur_sch", schematic("R", sheet("S", "S", "top.vodur_sch"))}});
  expect_error(build_schematic_bundle(self, limits), CoreErrorKind::HierarchyCycle, "top.vodur_sch",
               "schematic hierarchy contains a source cycle");
}

TEST(HierarchyWalkTest, OccurrencePathLengthLimit) {
  // The longest path is the instance path "/R/" + the sheet uuid.
  const std::string uuid(40, 'u');
  const auto sources = make_sources(
      "t.vodur_sch", {{"t.vodur_sch", schematic("R", sheet(uuid, "N", "c.vodur_sch"))}, {"c.vodur_sch", schematic("C")}});
  SchematicSourceLimits limits = fixture_limits();
  // "/R/" and the 40 letters make 43 bytes. The uuid path, "/" + uuid + "/", has 42 and the name
  // path "/N/" has 3, so the instance path alone sits at the limit.
  limits.max_path_bytes = 3 + uuid.size();
  auto passes = build_schematic_bundle(sources, limits);
  ASSERT_TRUE(passes.has_value()) << passes.error().display();
  EXPECT_EQ(occurrence_instance_path(*passes, passes->occurrences[1]).size(), limits.max_path_bytes);
  // At 42 bytes the uuid path still fits, so the error can come only from the instance path.
  limits.max_path_bytes -= 1;
  expect_error(build_schematic_bundle(sources, limits), CoreErrorKind::ResourceLimit, "c.vodur_sch",
               "schematic occurrence path exceeds max_path_bytes");
}

// A chain of 2000 files, each placing the next, would need 2000 nested calls in a walk that
// recurses per level. The test passes when the whole chain is walked.
TEST(HierarchyWalkTest, DeepChainDoesNotUseTheCallStack) {
  // One-letter steps keep the paths (and the test's memory) small.
  constexpr int kDepth = 2000;
  std::vector<testing::FixtureFile> files;
  for (int i = 0; i < kDepth; ++i) {
    // The last file places nothing; otherwise it would name a file that is not in the bundle.
    const std::string next = i + 1 < kDepth ? sheet("s", "n", std::to_string(i + 1) + ".vodur_sch") : std::string();
    files.push_back({std::to_string(i) + ".vodur_sch", schematic("u" + std::to_string(i), next)});
  }
  SchematicSourceLimits limits = fixture_limits();
  // The deepest instance path is "/u0" followed by 1999 times "/s", 4001 bytes in all, so a limit
  // of 1048576 keeps the length check out of this test.
  limits.max_path_bytes = 1 << 20;
  auto bundle = build_schematic_bundle(make_sources("0.vodur_sch", files), limits);
  ASSERT_TRUE(bundle.has_value()) << bundle.error().display();
  ASSERT_EQ(bundle->occurrences.size(), static_cast<std::size_t>(kDepth));
  // Ids count from 1, so the last occurrence is 2000 and its parent is 1999.
  EXPECT_EQ(bundle->occurrences.back().parent, kDepth - 1);
}

}  // namespace
}  // namespace sarvel
