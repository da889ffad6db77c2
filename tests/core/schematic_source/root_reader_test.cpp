// The root reader: root check, header scalars, and what it does with the rest.
#include <gtest/gtest.h>

#include "core/schematic_source/legacy_instance_index.h"
#include "schematic_fixture.h"

namespace sarvel {
namespace {

using testing::expect_failure;
using testing::fixture_limits;
using testing::parse;
using testing::sch;
using testing::value_of;

// Checks how a whole text is accepted or refused at its root, which header values are kept and in
// what order faults are reported. Small texts go through parse, and expect_failure compares the
// error's kind, message and path. Where a text has several faults, the reported one depends on the
// order in which the readers run, not on the order of the text. The legacy index tests build an
// index over a list of parsed sources and pass that same list to each lookup, since a record is a
// pair of positions in it.
TEST(RootReader, RequiresExactlyOneSchematicRoot) {
  // The rows cover a missing root, two roots side by side, and two roots with another form between
  // them. None and two give the same message.
  for (std::string_view text : {"(vodur_symbol_lib (version 1))", "(vodur_sch) (vodur_sch)", "(\"other\")",
                                "(vodur_sch (version 1)) (x)(vodur_sch)"}) {
    expect_failure(parse(text), CoreErrorKind::Schematic, "schematic source must contain exactly one vodur_sch root");
  }
  // A head written as a string is the same head.
  EXPECT_TRUE(parse("(\"vodur_sch\" (version 1))").has_value());
  // Another top-level form beside the root is not selected at all.
  EXPECT_TRUE(parse("(vodur_sch (version 1)) (extra)").has_value());
}

TEST(RootReader, ProjectionDiagnosticsKeepTheirClass) {
  // Faults in the text are of kind Schematic, while the limits below give ResourceLimit. On the
  // first line the column is the byte offset plus one.
  expect_failure(parse(""), CoreErrorKind::Schematic, "No or empty expression at line 1, column 1 (byte 0)");
  // The inner wire form is closed, so the position names the outer parenthesis that is left open,
  // at byte 0.
  expect_failure(parse("(vodur_sch (wire)"), CoreErrorKind::Schematic,
                 "Unbalanced opening parenthesis at line 1, column 1 (byte 0)");

  SchematicSourceLimits limits = fixture_limits();
  // The root does not count as a level: a is 1, b is 2, and c, at byte 17, is the third and too
  // deep.
  limits.max_depth = 2;
  expect_failure(parse("(vodur_sch (a (b (c))))", limits), CoreErrorKind::ResourceLimit,
                 "Projection nesting exceeds max_depth at line 1, column 18 (byte 17)");
  // The limits are reset before each case so that the previous one cannot be what fails.
  limits = fixture_limits();
  // The text has 23 bytes. The position given is its start, not the byte where the limit is
  // passed.
  limits.max_source_bytes = 10;
  expect_failure(parse("(vodur_sch (version 1))", limits), CoreErrorKind::ResourceLimit,
                 "Projection source exceeds max_source_bytes at line 1, column 1 (byte 0)");
  limits = fixture_limits();
  // Forms count when they close: wire and bus use up the two, and the root is the third. That is
  // why the position is byte 23, the root's closing parenthesis.
  limits.max_selected_forms = 2;
  expect_failure(parse("(vodur_sch (wire) (bus))", limits), CoreErrorKind::ResourceLimit,
                 "Projection selection exceeds max_selected_forms at line 1, column 24 (byte 23)");
}

TEST(RootReader, HeaderScalars) {
  const auto source = value_of(parse(R"((vodur_sch (version 40000001) (generator "sarvel_test")
      (generator_version "1") (uuid "a-b-c") (paper "A4")))"));
  // The path is the fixed one that the parse helper passes in; nothing in the text supplies it.
  EXPECT_EQ(source.path, "sheets/main.vodur_sch");
  EXPECT_EQ(source.version, "40000001");
  EXPECT_EQ(source.generator, "sarvel_test");
  EXPECT_EQ(source.generator_version, "1");
  EXPECT_EQ(source.uuid, "a-b-c");
  EXPECT_FALSE(source.title_block.has_value());

  // A bare root is valid. A scalar that is not written is an empty optional, and forms that are
  // not written leave their lists empty.
  const auto bare = value_of(parse("(vodur_sch)"));
  EXPECT_FALSE(bare.version.has_value());
  EXPECT_FALSE(bare.uuid.has_value());
  EXPECT_TRUE(bare.sheets.empty());
  EXPECT_TRUE(bare.sheet_instances.empty());
  EXPECT_TRUE(bare.placed_symbols.empty());
  EXPECT_TRUE(bare.library_symbols.empty());
  EXPECT_TRUE(bare.wires.empty());

  // A repeated form is refused even when both values agree.
  expect_failure(parse("(vodur_sch (version 1) (version 1))"), CoreErrorKind::Schematic, "duplicate version form");
  expect_failure(parse("(vodur_sch (uuid))"), CoreErrorKind::Schematic, "uuid form is missing its value");
  // One value too many counts as a limit fault, unlike a missing value, which is of kind
  // Schematic.
  expect_failure(parse("(vodur_sch (generator a b))"), CoreErrorKind::ResourceLimit,
                 "direct scalar count exceeds its limit");
  SchematicSourceLimits limits = fixture_limits();
  limits.max_string_bytes = 3;
  expect_failure(parse("(vodur_sch (uuid abcd))", limits), CoreErrorKind::ResourceLimit,
                 "decoded string exceeds its limit");
}

TEST(RootReader, IgnoresUnknownFormsAndKnownFormsOutOfPlace) {
  // sch already writes version 40000001, so the nested versions 2 and 3 would raise a duplicate
  // error if they were taken for header values.
  const auto source = value_of(parse(sch(R"(
    (paper "A4") (text "note" (at 1 2))
    (sheet (wire (pts (xy 1 2))) (property "Sheetfile" "a.vodur_sch") (uuid "s"))
    (group (wire (pts (xy 3 4))) (label "L"))
    (title_block (version 2) (title "T" (version 3)))
  )")));
  EXPECT_TRUE(source.wires.empty());
  EXPECT_TRUE(source.labels.empty());
  ASSERT_EQ(source.sheets.size(), 1U);
  EXPECT_EQ(source.sheets[0].file, "a.vodur_sch");
  EXPECT_EQ(source.version, "40000001");
}

TEST(RootReader, SheetWithoutFileFailsOnlyAfterTheConnectivityObjects) {
  const std::string missing_file = sch(R"((sheet (uuid "s") (property "Sheetname" "A")))");
  expect_failure(parse(missing_file), CoreErrorKind::Schematic, "hierarchical sheet is missing Sheetfile");
  // The sheet comes first in the text, yet the wire's error is the one reported: a missing
  // Sheetfile is noticed only once the wires have been read.
  const std::string with_bad_wire = sch(R"((sheet (uuid "s") (property "Sheetname" "A"))
    (wire (pts (xy 1 q))))");
  expect_failure(parse(with_bad_wire), CoreErrorKind::Schematic, "invalid schematic coordinate \"q\"");
}

TEST(RootReader, LegacyInstanceIndexTrimsSlashesAndKeepsTheFirst) {
  const std::vector<SchematicSource> sources = {value_of(parse(sch(R"((symbol_instances
      (path "/a/b" (reference "R1") (value "v") (footprint "f")) (path "/a/b//" (reference "R2")) (path "/") (path "")
      (path "///") (path "/c/" (reference "R3") (unit 4))))")))};
  const std::vector<LegacySymbolInstance>& records = sources[0].legacy_instances;
  ASSERT_EQ(records.size(), 6U);
  // The record keeps the path as written; the slashes are trimmed by the index.
  EXPECT_EQ(records[1].path(), "/a/b//");
  EXPECT_EQ(records[1].reference(), "R2");
  EXPECT_EQ(records[3].path(), "");
  EXPECT_EQ(records[3].reference(), "");
  EXPECT_EQ(records[5].unit(), 4);
  LegacyInstanceIndex index;
  index.build(sources);
  // Six records give two keys. /a/b and /a/b// share one, while /, the empty path and /// have
  // nothing left after trimming and are not indexed.
  EXPECT_EQ(index.size(), 2U);
  EXPECT_EQ(index.find("/a/b", sources), (LegacyInstanceIndex::Record{0, 0}));
  // Positions also count the records left out of the index, so /c is at 5.
  EXPECT_EQ(index.find("/c", sources), (LegacyInstanceIndex::Record{0, 5}));
}

TEST(RootReader, LegacyInstanceIndexAcrossSchematicsByKeyAndByPathWithUuid) {
  // Bundle order decides between schematics; one without records in
  // between must not shift the positions of the next.
  const std::vector<SchematicSource> sources = {
      value_of(parse(sch(R"((symbol_instances (path "/s/U1" (reference "A")) (path "/U7")))"))),
      value_of(parse(sch(""))),
      value_of(parse(sch(R"((symbol_instances (path "/s/U1/" (reference "B")) (path "/t/s/U2//") (path "/s/U")))"))),
  };
  LegacyInstanceIndex index;
  index.build(sources);
  using Record = std::optional<LegacyInstanceIndex::Record>;
  // A match must be whole: /s/U is found as its own record and not as the start of /s/U1, and /t/s
  // with U finds nothing although /t/s/U2 exists. The empty key finds nothing either.
  const struct {
    std::string_view head;  // the occurrence's uuid path key
    std::string_view uuid;  // empty: looked up by the head alone
    Record expected;
  } cases[] = {
      {"/s/U1", "", Record({0, 0})},
      {"/s", "U1", Record({0, 0})},
      {"/t/s", "U2", Record({2, 1})},
      {"/t/s/U2", "", Record({2, 1})},
      {"", "U7", Record({0, 1})},
      {"/s", "U", Record({2, 2})},
      {"/s", "U2", std::nullopt},
      {"/t", "s/U2", Record({2, 1})},
      {"/t/s", "U", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.head) + " " + std::string(c.uuid));
    // Both lookups must reach the same record for the same full path. find_joined takes the
    // fingerprint from the caller, so it has to be computed from the very head that is passed.
    const Record found = c.uuid.empty() ? index.find(c.head, sources)
                                        : index.find_joined(c.head, key_fingerprint(c.head), c.uuid, sources);
    EXPECT_EQ(found, c.expected);
  }
}

TEST(RootReader, ReadersRunInTheirOrder) {
  // The title block's error comes before a placed symbol's, which comes
  // before a library symbol's, the bus aliases', the legacy block's and the
  // wires'.
  const std::string title = R"((title_block (comment x y)))";
  const std::string symbol = R"((symbol (unit x)))";
  // The power form here and the bus alias below carry two scalars where one is allowed, so both
  // give the same limit message.
  const std::string library = R"((lib_symbols (symbol "A" (power a b))))";
  const std::string alias = R"((bus_alias A B))";
  const std::string legacy = R"((symbol_instances (path "/a" (unit z))))";
  const std::string wire = R"((wire (pts (xy q 1))))";
  // The parts are joined in the reverse of the reading order, so text order cannot produce the
  // expected results. Each row drops the part whose fault was reported before, which brings the
  // next one to light.
  const struct {
    std::string body;
    CoreErrorKind kind;
    std::string_view message;
  } cases[] = {
      {wire + legacy + alias + library + symbol + title, CoreErrorKind::Schematic,
       "title-block comment number is not an integer"},
      {wire + legacy + alias + library + symbol, CoreErrorKind::Schematic, "invalid unit integer"},
      {wire + legacy + alias + library, CoreErrorKind::ResourceLimit, "direct scalar count exceeds its limit"},
      {wire + legacy + alias, CoreErrorKind::ResourceLimit, "direct scalar count exceeds its limit"},
      {wire + legacy, CoreErrorKind::Schematic, "invalid unit integer"},
      {wire, CoreErrorKind::Schematic, "invalid schematic coordinate \"q\""},
  };
  for (const auto& c : cases) expect_failure(parse(sch(c.body)), c.kind, c.message);
}

}  // namespace
}  // namespace sarvel
