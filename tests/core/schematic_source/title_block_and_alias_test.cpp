// The title block and the bus aliases of a schematic file.
#include <gtest/gtest.h>

#include "schematic_fixture.h"

namespace sarvel {
namespace {

using testing::expect_failure;
using testing::fixture_limits;
using testing::parse;
using testing::sch;
using testing::value_of;

TEST(TitleBlock, FirstValuesWinAndCommentsAreNumbered) {
  // The later title has more scalars than a title may hold, which would fail if it were read. The
  // paper form is a child that the block has no slot for, and it is passed over.
  const std::string body = R"((title_block (title) (title "Main") (title "Later" a b) (date "2026-01-02")
      (rev "B") (company "ACME") (comment 3 "three") (comment 1 "one") (comment +2 "two")
      (comment 1 "uno") (comment -4 "minus") (comment 5) (paper "A4")))";
  const std::string text = sch(body);
  const auto source = value_of(parse(text));
  ASSERT_TRUE(source.title_block.has_value());
  const SchematicTitleBlock& block = *source.title_block;
  // A title without a scalar leaves the slot for the next one; once set, later
  // titles are not read even when malformed.
  EXPECT_EQ(block.title, "Main");
  EXPECT_EQ(block.date, "2026-01-02");
  EXPECT_EQ(block.rev, "B");
  EXPECT_EQ(block.company, "ACME");
  // Comments go the other way from titles: a repeated number takes the later text, so 1 ends as
  // "uno" and not "one". +2 is read as 2, a negative number is kept, and comment 5 adds no entry
  // because it has no text.
  const std::map<std::int64_t, std::string> comments{{-4, "minus"}, {1, "uno"}, {2, "two"}, {3, "three"}};
  EXPECT_EQ(block.comments, comments);
  // The span counts bytes in the whole text, from the opening parenthesis to one past the closing
  // one, so its length equals that of the body.
  EXPECT_EQ(block.span.start, text.find("(title_block"));
  EXPECT_EQ(block.span.end, text.find("(title_block") + body.size());
}

TEST(TitleBlock, AnEmptyBlockStillHasItsSpan) {
  // The text is written out in full so that the offsets are plain: "(vodur_sch " takes 11 bytes
  // and "(title_block)" 13, which puts the end at 24.
  const auto source = value_of(parse("(vodur_sch (title_block))"));
  ASSERT_TRUE(source.title_block.has_value());
  EXPECT_EQ(source.title_block->title, "");
  EXPECT_TRUE(source.title_block->comments.empty());
  EXPECT_EQ(source.title_block->span.start, 11U);
  EXPECT_EQ(source.title_block->span.end, 24U);
}

TEST(TitleBlock, Errors) {
  SchematicSourceLimits two_children = fixture_limits();
  two_children.max_title_block_children = 2;
  SchematicSourceLimits one_comment = fixture_limits();
  one_comment.max_title_block_comments = 1;
  // Malformed content gives the kind Schematic, while too many children, comments or scalars give
  // ResourceLimit. 9223372036854775808 is one above the largest signed 64-bit value, so it is
  // refused instead of wrapping. A comment may hold two scalars, its number and its text, and a
  // company one; each case here has one more.
  const struct {
    std::string body;
    SchematicSourceLimits limits;
    CoreErrorKind kind;
    std::string_view message;
  } cases[] = {
      {"(title_block) (title_block)", fixture_limits(), CoreErrorKind::Schematic,
       "duplicate schematic title_block form"},
      {"(title_block (title a) (rev b) (date c))", two_children, CoreErrorKind::ResourceLimit,
       "title-block child count exceeds its limit"},
      {"(title_block (comment x y))", fixture_limits(), CoreErrorKind::Schematic,
       "title-block comment number is not an integer"},
      {"(title_block (comment 4.0 y))", fixture_limits(), CoreErrorKind::Schematic,
       "title-block comment number is not an integer"},
      {"(title_block (comment 9223372036854775808 y))", fixture_limits(), CoreErrorKind::Schematic,
       "title-block comment number is not an integer"},
      {"(title_block (comment 1 a) (comment 1 b) (comment 2 c))", one_comment, CoreErrorKind::ResourceLimit,
       "title-block comment count exceeds its limit"},
      {"(title_block (comment 1 a b))", fixture_limits(), CoreErrorKind::ResourceLimit,
       "direct scalar count exceeds its limit"},
      {"(title_block (company a b))", fixture_limits(), CoreErrorKind::ResourceLimit,
       "direct scalar count exceeds its limit"},
  };
  for (const auto& c : cases) expect_failure(parse(sch(c.body), c.limits), c.kind, c.message);
  // Two children at a limit of two are accepted: the limit is the largest count allowed.
  EXPECT_TRUE(parse(sch("(title_block (title a) (rev b))"), two_children).has_value());
}

TEST(TitleBlock, ChildCountHoldsOnlyFormsInsideTheBlock) {
  SchematicSourceLimits two_children = fixture_limits();
  two_children.max_title_block_children = 2;
  // Depth-2 title_block forms inside a depth-1 form without a head share the
  // block's head path but are not its children; a child without a head is one.
  const auto source = value_of(
      parse(sch("(title_block (title a) (rev b)) ((title_block x) (title_block y) (title_block z))"), two_children));
  // The block has exactly two children. Counting the three nested forms as well would exceed the
  // limit, and taking them for further blocks would give the duplicate error.
  ASSERT_TRUE(source.title_block.has_value());
  EXPECT_EQ(source.title_block->title, "a");
  EXPECT_EQ(source.title_block->rev, "b");
  expect_failure(parse(sch("(title_block (title a) (rev b) ())"), two_children), CoreErrorKind::ResourceLimit,
                 "title-block child count exceeds its limit");
}

TEST(BusAliases, KeptAsWrittenInSourceOrder) {
  const auto source = value_of(parse(sch(R"(
    (bus_alias "DATA" (members "D0" D1 "D[2..3]"))
    (bus_alias (members A))
    (bus_alias DATA)
    (sheet (property "Sheetfile" "x") (bus_alias NOT_READ (members Z)))
  )")));
  // Aliases are not merged by name, so both DATA entries stay. One without a name or without
  // members is kept with that part empty, and the alias nested in the sheet is not collected.
  ASSERT_EQ(source.bus_aliases.size(), 3U);
  EXPECT_EQ(source.bus_aliases[0].name, "DATA");
  // Quoted and bare members read alike, and the range D[2..3] stays one unexpanded text.
  EXPECT_EQ(source.bus_aliases[0].members, (std::vector<std::string>{"D0", "D1", "D[2..3]"}));
  EXPECT_EQ(source.bus_aliases[1].name, "");
  EXPECT_EQ(source.bus_aliases[1].members, (std::vector<std::string>{"A"}));
  EXPECT_EQ(source.bus_aliases[2].name, "DATA");
  EXPECT_TRUE(source.bus_aliases[2].members.empty());
}

TEST(BusAliases, Limits) {
  SchematicSourceLimits limits = fixture_limits();
  // The member limit is shared by all aliases of the file: 2 + 1 = 3 fits, while 2 + 2 = 4 fails
  // although neither alias exceeds three by itself.
  limits.max_bus_alias_members = 3;
  EXPECT_TRUE(parse(sch("(bus_alias A (members a b)) (bus_alias B (members c))"), limits).has_value());
  expect_failure(parse(sch("(bus_alias A (members a b)) (bus_alias B (members c d))"), limits),
                 CoreErrorKind::ResourceLimit, "direct scalar count exceeds its limit");

  // Reset the limits before each change, so that a failure can come only from the one under test.
  limits = fixture_limits();
  limits.max_bus_aliases = 1;
  expect_failure(parse(sch("(bus_alias A) (bus_alias B)"), limits), CoreErrorKind::ResourceLimit,
                 "schematic bus alias count exceeds its limit");

  limits = fixture_limits();
  // The member abc has three bytes against a limit of two, while the name A fits.
  limits.max_string_bytes = 2;
  expect_failure(parse("(vodur_sch (bus_alias A (members abc)))", limits), CoreErrorKind::ResourceLimit,
                 "decoded string exceeds its limit");

  // An alias may have one members form. The second starts 25 bytes into the body; with the 11
  // bytes of "(vodur_sch " before it, that is byte 36 counted from zero and column 37 counted from
  // one.
  expect_failure(parse(sch("(bus_alias A (members a) (members b))")), CoreErrorKind::Schematic,
                 "Projection selection exceeds max_selected_forms at line 1, column 37 (byte 36)");
  // A quoted head is still selected by its text and then refused, so the form is neither read as
  // an alias nor silently skipped.
  expect_failure(parse(sch("(\"bus_alias\" A)")), CoreErrorKind::Schematic,
                 "selected schematic form has an invalid header");
}

}  // namespace
}  // namespace sarvel
