/*
 * Checks the table that turns texts, qualifiers and whole member names into ids, and that
 * remembers how expressions parse. The first test shows that two members have the same name id
 * when their unescaped full names match, however each was put together. The second asks for the
 * same expression under different limits and then follows an alias to its parsed members.
 */
#include "core/schematic_bus/bus_members.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sarvel {
namespace {

TEST(BusMembers, NamesFollowTheUnescapedText) {
  BusMemberTable table;
  const BusMember escaped = table.plain_member("a{slash}b");
  const BusMember plain = table.plain_member("a/b");
  const BusMember other = table.plain_member("a");
  EXPECT_NE(escaped.text, plain.text);
  EXPECT_EQ(escaped.name, plain.name);
  EXPECT_NE(escaped.name, other.name);
  EXPECT_EQ(table.member_text(escaped), "a{slash}b");
  EXPECT_EQ(table.member_bytes(escaped), 9u);
  EXPECT_EQ(table.name_bytes(escaped.name), 3u);
  EXPECT_EQ(table.find_name("a/b"), escaped.name);
  EXPECT_EQ(table.find_name("a{slash}b"), std::nullopt);
  EXPECT_EQ(table.find_name("b"), std::nullopt);

  // Members made apart but spelled alike share their name: a qualifier
  // "X.Y" and the text "A", the qualifier "X" and the text "Y.A", the
  // plain text "X.Y.A"; a qualifier before an empty text is the name alone.
  const std::uint32_t xy = table.join_qualifier(table.join_qualifier(0, table.expression("X")), table.expression("Y"));
  const std::uint32_t x = table.join_qualifier(0, table.expression("X"));
  // Qualifier id 0 stands for no qualifier, and joining an empty text returns the same id, so no
  // stray dot can appear.
  EXPECT_EQ(table.join_qualifier(x, table.expression("")), x);
  std::vector<BusMember> alike = {{xy, table.expression("A")},
                                  {x, table.expression("Y.A")},
                                  {0, table.expression("X.Y.A")}};
  // The name id is not filled in when a member is built by hand, so name_of must run first. The
  // loop works by reference because later rounds compare with the id stored in the first element.
  for (BusMember& m : alike) {
    m.name = table.name_of(m);
    EXPECT_EQ(table.member_text(m), "X.Y.A");
    EXPECT_EQ(table.member_bytes(m), 5u);
    EXPECT_EQ(m.name, alike[0].name);
  }
  BusMember bare{xy, table.expression("")};
  bare.name = table.name_of(bare);
  EXPECT_EQ(table.member_text(bare), "X.Y");
  EXPECT_EQ(table.member_bytes(bare), 3u);
  EXPECT_EQ(table.qualifier_bytes(xy), 3u);
}

TEST(BusMembers, ParsesAreKeptPerLimits) {
  BusMemberTable table(DesignBusAliases{{"BUS", {"A", "B[0..1]"}}});
  const std::uint32_t group = table.expression("X{A B C}");
  EXPECT_EQ(table.group_of(group, 2, 100), std::unexpected(new_bus_error(kBusMemberCountMessage)));
  // The refusal under a limit of 2 must not stick to the expression: the same id succeeds once 3
  // members are allowed.
  auto parts = table.group_of(group, 3, 100);
  ASSERT_TRUE(parts && *parts);
  EXPECT_EQ(table.text((*parts)->prefix), "X");
  ASSERT_EQ((*parts)->members.texts.size(), 3u);
  EXPECT_EQ(table.text((*parts)->members.texts[2]), "C");
  EXPECT_EQ((*parts)->members.bytes, 3u);
  // Bytes count only when members are kept.
  EXPECT_EQ(table.group_of(group, 3, 2), std::unexpected(new_bus_error(kBusMemberBytesMessage)));

  BusExpansionLimits limits{100, 2, 100, 100, 100, 100, 100, 8};
  EXPECT_EQ(table.names_bus("X{A B C}", limits), std::unexpected(new_bus_error(kBusMemberCountMessage)));
  limits.max_bus_group_members = 3;
  // A, B and C take 3 bytes, yet a limit of 1 does no harm, because names_bus counts members
  // without keeping them.
  limits.max_bus_group_member_bytes = 1;
  EXPECT_EQ(table.names_bus("X{A B C}", limits), true);
  EXPECT_EQ(table.names_bus("BUS", limits), true);
  EXPECT_EQ(table.names_bus("B[0..1]", limits), true);
  EXPECT_EQ(table.names_bus("plain", limits), false);

  const std::uint32_t alias = table.alias_of(table.expression("BUS"));
  ASSERT_NE(alias, kNoBusId);
  const BusMemberTexts& members = table.alias_members(alias);
  // "A" and "B[0..1]" are 1 + 7 = 8 bytes as written. The vector is measured before it is
  // expanded.
  EXPECT_EQ(members.bytes, 8u);
  EXPECT_EQ(members.longest, 7u);
  EXPECT_EQ(table.alias_of(members.texts[0]), kNoBusId);
  ASSERT_NE(table.vector_of(members.texts[1]), nullptr);
  EXPECT_EQ(table.vector_of(members.texts[1])->high, 1u);
}

}  // namespace
}  // namespace sarvel
