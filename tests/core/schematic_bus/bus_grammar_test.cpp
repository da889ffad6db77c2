/*
 * Checks how a text is read as a vector bus, a group bus or neither, and which limits apply while
 * it is read. The dump helper turns a parse into one string for the large table of accepted and
 * refused texts. The later tests cover the yes-or-no classification, the budgets for kept members,
 * the conversion of bus errors to core errors, alias lookup and the unescaping of slashes.
 */
#include "core/schematic_bus/bus_grammar.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/schematic_bus/bus_members.h"

namespace sarvel {
namespace {

constexpr std::uint64_t kRoomy = 1'000'000;

// The values are set by position, so they must stay in the field order of BusExpansionLimits.
const BusExpansionLimits kRoomyLimits{kRoomy, kRoomy, kRoomy, kRoomy, kRoomy, kRoomy, kRoomy, 256};

// "vector <prefix>|<suffix>|<low>|<high>", "group <prefix>|<m1>,<m2>...",
// or "none": one string compare per case.
std::string dump(std::string_view text) {
  if (const auto vector = parse_vector_bus(text)) {
    return "vector " + vector->prefix + "|" + vector->suffix + "|" + std::to_string(vector->low) + "|" +
           std::to_string(vector->high);
  }
  auto group = parse_group_bus(text, kRoomy, kRoomy, true);
  // Two layers are unwrapped here: the outer one fails when a budget is passed, and the inner one
  // is empty when the text is simply no group. Mixing them up would report an ordinary net name as
  // an error.
  if (!group) return "error " + group.error().message;
  if (!*group) return "none";
  std::string out = "group " + (*group)->prefix + "|";
  for (std::size_t i = 0; i < (*group)->members.size(); ++i) out += (i ? "," : "") + (*group)->members[i];
  return out;
}

TEST(BusGrammar, AcceptedAndRefusedTexts) {
  // Bounds are sorted and leading zeros dropped, so D[7..0] and D[00..07] both give 0 and 7. Equal
  // bounds are refused, as is a bound above 2147483647. An overbar around a vector is split
  // between prefix and suffix, so each member can be closed again. In groups, runs of spaces and
  // commas count as one separator, and a group with no member left is none.
  struct Case {
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      // Vectors
      {"D[0..7]", "vector D||0|7"},
      {"D[7..0]", "vector D||0|7"},
      {"D[00..07]", "vector D||0|7"},
      {"D[0..2147483647]", "vector D||0|2147483647"},
      {"D[0..7]+", "vector D|+|0|7"},
      {"D[1..2]NP-", "vector D|NP-|1|2"},
      {"~{D[0..3]}", "vector ~{D|}|0|3"},
      {"A_{[0..3]}", "vector A||0|3"},
      {R"("A B"[0..1])", "vector A B||0|1"},
      {R"(A\ B[0..1])", "vector A B||0|1"},
      {"\xC3\xA9[0..1]", "vector \xC3\xA9||0|1"},
      // Not vectors, and no groups either
      {"D[3..3]", "none"},
      {"D[0..2147483648]", "none"},
      {"D[0..99999999999]", "none"},
      {"[0..7]", "none"},
      {"D[0..7", "none"},
      {"D[..7]", "none"},
      {"D[0...7]", "none"},
      {"D [0..7]", "none"},
      {"D[0..7]x", "none"},
      {"D[0..7]}", "none"},
      {"~{[0..3]}", "none"},
      {"D[0.7]", "none"},
      {"D[", "none"},
      {"VCC", "none"},
      // Groups
      {"USB{D+ D-}", "group USB|D+,D-"},
      {"{A,B}", "group |A,B"},
      {"X{A  ,, B}", "group X|A,B"},
      {"X{~{A} B}", "group X|~{A},B"},
      {"~{X}{A}", "group ~{X}|A"},
      {"X{D[0..1] .x}", "group X|D[0..1],.x"},
      {R"(X{"a b"})", R"(group X|a\ b)"},
      {"X{c/d}", "group X|c{slash}d"},
      {R"(X{"Y{A,B}"})", "group X|Y{A,B}"},
      {R"(X{a\ b})", R"(group X|a\ b)"},
      {"X{\"a\nb\"}", "group X|ab"},
      // A quote mark after one backslash is ordinary; after two it toggles.
      {R"(X{a\"b})", R"(group X|a\"b)"},
      {R"(X{a\\"b c"})", R"(group X|a\\b\ c)"},
      {R"(X{"a\"b"})", R"(group X|a"b)"},
      // Not groups
      {"X{}", "none"},
      {"X{ , }", "none"},
      {"X{A}Y", "none"},
      {"X{A{B}}", "none"},
      {"X {A}", "none"},
      {"X[{A}", "none"},
      {"X}{A}", "none"},
      {"X{A", "none"},
      {R"(X{"A})", "none"},
      {"{}", "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(dump(c.text), c.expected) << "text: " << c.text;
}

TEST(BusGrammar, ExpressionClassification) {
  for (std::string_view text : {"D[0..7]", "USB{D+ D-}", "{A}"}) {
    EXPECT_EQ(parse_bus_expression(text, kRoomyLimits), true) << text;
  }
  for (std::string_view text : {"VCC", "D[3..3]", "X{}", "", "a{b"}) {
    EXPECT_EQ(parse_bus_expression(text, kRoomyLimits), false) << text;
  }
}

TEST(BusGrammar, ExpressionLimits) {
  BusExpansionLimits limits = kRoomyLimits;
  // D[0..7] is exactly 7 bytes and passes. The added plus sign makes 8, which is an error and not
  // a plain "no".
  limits.max_bus_expression_bytes = 7;
  EXPECT_EQ(parse_bus_expression("D[0..7]", limits), true);
  EXPECT_EQ(parse_bus_expression("D[0..7]+", limits), std::unexpected(new_bus_error(kBusExpressionBytesMessage)));

  // Counting mode only counts: long members pass within the member count.
  limits = kRoomyLimits;
  limits.max_bus_group_members = 2;
  // A byte limit of zero would refuse the first member if it were applied, so success here proves
  // that this mode ignores member bytes.
  limits.max_bus_group_member_bytes = 0;
  EXPECT_EQ(parse_bus_expression("X{aaaaaaaa bbbbbbbb}", limits), true);
  EXPECT_EQ(parse_bus_expression("X{a b c}", limits), std::unexpected(new_bus_error(kBusMemberCountMessage)));
}

TEST(BusGrammar, KeptMemberBudgets) {
  // Both limits are inclusive: ab and cd are 2 members and 4 bytes, and lowering either limit by
  // one picks the matching message.
  struct Case {
    std::string_view text;
    std::uint64_t member_limit;
    std::uint64_t byte_limit;
    std::string_view error;  // empty: accepted
  } cases[] = {
      {"X{ab cd}", 2, 4, ""},
      {"X{ab cd}", 1, 4, kBusMemberCountMessage},
      {"X{ab cd}", 2, 3, kBusMemberBytesMessage},
      // The escaped form is what counts: "a/b" is nine bytes.
      {"X{a/b}", 1, 9, ""},
      {"X{a/b}", 1, 8, kBusMemberBytesMessage},
  };
  for (const Case& c : cases) {
    auto group = parse_group_bus(c.text, c.member_limit, c.byte_limit, true);
    if (c.error.empty()) {
      EXPECT_TRUE(group && *group) << c.text;
    } else {
      EXPECT_EQ(group, std::unexpected(new_bus_error(c.error))) << c.text;
    }
  }
}

// The kind decides the mapping: an error from new_bus_error with no kind given becomes a resource
// limit, and a malformed one becomes a schematic fault. Path and message pass through unchanged.
TEST(BusGrammar, ErrorConversion) {
  const CoreError limit = core_error_from_bus_error("a.vodur_sch", new_bus_error("x"));
  EXPECT_EQ(limit.kind, CoreErrorKind::ResourceLimit);
  EXPECT_EQ(limit.source_path, "a.vodur_sch");
  EXPECT_EQ(limit.message, "x");
  EXPECT_EQ(core_error_from_bus_error("a", BusError{"y", kBusErrorMalformed}).kind, CoreErrorKind::Schematic);
}

TEST(BusGrammar, AliasLookup) {
  BusMemberTable table(DesignBusAliases{{"BUS", {"A"}}});
  BusContext context{"s.vodur_sch", table, {}};
  context.limits.expansion = kRoomyLimits;
  // The answer is true for an alias name or for a text that is itself a bus expression. Alias
  // names are case-sensitive, so "bus" is neither.
  EXPECT_EQ(lookup_bus_alias_members(context, "BUS"), true);
  EXPECT_EQ(lookup_bus_alias_members(context, "bus"), false);
  EXPECT_EQ(lookup_bus_alias_members(context, "D[0..1]"), true);
  context.limits.expansion.max_bus_expression_bytes = 3;
  // An alias name is found before any size check.
  EXPECT_EQ(lookup_bus_alias_members(context, "BUS"), true);
  auto failed = lookup_bus_alias_members(context, "D[0..1]");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, kBusExpressionBytesMessage);
  EXPECT_EQ(failed.error().source_path, "s.vodur_sch");
}

TEST(BusGrammar, UnescapeSlash) {
  // An unfinished token stays as it is. In "{{slash}slash}" the first brace starts no token and is
  // kept, the inner token becomes a slash, and the tail "slash}" is copied, which gives
  // "{/slash}".
  struct Case {
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      {"a{slash}b{slash}", "a/b/"},
      {"{slash", "{slash"},
      {"{slash}}", "/}"},
      {"{{slash}slash}", "{/slash}"},
      {"", ""},
      {"plain", "plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(unescape_slash(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace sarvel
