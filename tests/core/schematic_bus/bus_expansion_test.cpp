/*
 * Checks how bus labels turn into member names, and which error comes back when a label loops or a
 * limit is passed. Most cases go through Fixture::expand, which puts one local label on one
 * subgraph, runs expand_bus_labels and flattens the outcome to a string. Tests that need the error
 * kind, a choice between drivers or the totals kept in BusContext build those objects themselves.
 * Limits start roomy and are lowered to the edge a case needs.
 */
#include "core/schematic_bus/bus_expansion.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/schematic_bus/roomy_bus_limits.h"

namespace sarvel {
namespace {

using testing::roomy_bus_limits;

BusDriver driver(std::string name, std::uint8_t kind, std::uint8_t rank, std::uint64_t sequence = 0) {
  BusDriver d;
  d.name = std::move(name);
  d.kind = kind;
  d.rank = rank;
  d.sequence = sequence;
  return d;
}

BusDriver local(std::string name) { return driver(std::move(name), 0, kBusLocalLabelRank); }

std::vector<std::string> member_texts(const BusMemberTable& table, const std::vector<BusMember>& members) {
  std::vector<std::string> texts;
  for (const BusMember& m : members) texts.push_back(table.member_text(m));
  return texts;
}

struct Fixture {
  std::string source_path = "sub/s.vodur_sch";
  DesignBusAliases aliases;
  BusLimits limits = roomy_bus_limits();

  // The members of one bus named by `label`, joined by spaces, or the error.
  std::string expand(std::string_view label) {
    // Subgraphs, table and context are new on each call, so a test may change aliases or limits
    // between calls, and no total carries over from the call before.
    std::vector<BusSubgraph> subgraphs(1);
    subgraphs[0].drivers.push_back(local(std::string(label)));
    BusMemberTable table(aliases);
    BusContext context{source_path, table, limits};
    auto result = expand_bus_labels(context, subgraphs);
    // Errors become ordinary text, so a table can list them beside member lists. A label that
    // names no bus succeeds and gives an empty string, as an empty alias does.
    if (!result) return "error " + result.error().message;
    std::string out;
    for (const std::string& m : member_texts(table, subgraphs[0].members)) out += (out.empty() ? "" : " ") + m;
    return out;
  }
};

TEST(BusExpansion, MemberNames) {
  Fixture f;
  f.aliases = {{"BUS", {"A", "D[0..1]"}}, {"EMPTY", {}}, {"OUTER", {"BUS", "Z"}}};
  // Ranges come out ascending however they are written. A group's prefix and a dot go before each
  // member, and nested groups chain them, as in P.Q.R0, while an alias used by itself adds no
  // prefix. Repeats are kept, so X{BUS BUS} lists three members twice. A quoted space is escaped,
  // so it does not split the inner group Y{A B} either.
  struct Case {
    std::string_view label;
    std::string_view members;
  } cases[] = {
      {"D[0..3]", "D0 D1 D2 D3"},
      {"D[3..0]", "D0 D1 D2 D3"},
      {"~{D[0..1]}", "~{D0} ~{D1}"},
      {"USB{D+ D-}", "USB.D+ USB.D-"},
      {"{A B}", "A B"},
      {"X{BUS C}", "X.A X.D0 X.D1 X.C"},
      {"BUS", "A D0 D1"},
      {"X{BUS BUS}", "X.A X.D0 X.D1 X.A X.D0 X.D1"},
      {"OUTER", "A D0 D1 Z"},
      {"EMPTY", ""},
      {"X{EMPTY Q}", "X.Q"},
      {R"(X{"a b"})", R"(X.a\ b)"},
      {"X{c/d}", "X.c{slash}d"},
      {R"(X{"Y{A,B}"})", "X.Y.A X.Y.B"},
      {R"(X{"Y{A B}"})", R"(X.Y.A\ B)"},
      // An unquoted inner brace that opens no markup makes no group at all.
      {"X{Y{A} B}", ""},
      {R"(P{"Q{R[0..1]}"})", "P.Q.R0 P.Q.R1"},
  };
  for (const Case& c : cases) EXPECT_EQ(f.expand(c.label), c.members) << c.label;
}

TEST(BusExpansion, AliasCycles) {
  Fixture f;
  // SELF closes its loop directly, while P and Q close theirs through the group X{P}, so the cycle
  // check has to follow aliases through group members too.
  f.aliases = {{"SELF", {"A", "SELF"}}, {"P", {"Q"}}, {"Q", {"X{P}"}}};
  EXPECT_EQ(f.expand("SELF"), "error bus alias cycle includes SELF");
  EXPECT_EQ(f.expand("P"), "error bus alias cycle includes P");
  EXPECT_EQ(f.expand("Q"), "error bus alias cycle includes Q");

  // Expanded by hand because Fixture::expand keeps just the message. A cycle counts as a fault of
  // the schematic, not as a resource limit.
  std::vector<BusSubgraph> subgraphs(1);
  subgraphs[0].drivers.push_back(local("SELF"));
  BusMemberTable table(f.aliases);
  BusContext context{f.source_path, table, f.limits};
  auto failed = expand_bus_labels(context, subgraphs);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, CoreErrorKind::Schematic);
  EXPECT_EQ(failed.error().source_path, "sub/s.vodur_sch");
}

TEST(BusExpansion, LongAliasChainRunsWithoutRecursion) {
  Fixture f;
  constexpr int kLevels = 100'000;
  for (int i = 0; i < kLevels; ++i) f.aliases["L" + std::to_string(i)] = {"L" + std::to_string(i + 1)};
  // Each open alias takes one nesting level. L0 to L99999 make 100000 of them, and L100000 has no
  // alias entry and ends the chain as a plain member, so this limit fits exactly and one less must
  // fail.
  f.limits.expansion.max_bus_expansion_nesting = kLevels;
  EXPECT_EQ(f.expand("L0"), "L100000");
  f.limits.expansion.max_bus_expansion_nesting = kLevels - 1;
  EXPECT_EQ(f.expand("L0"), "error bus expansion nesting exceeds its limit");
}

TEST(BusExpansion, AnAliasMetAgainIsNotWalkedAgain) {
  // Each level lists the next twice: 2^40 uses of the last, walked once.
  Fixture f;
  constexpr int kLevels = 40;
  for (int i = 0; i < kLevels; ++i) {
    const std::string next = "L" + std::to_string(i + 1);
    // The middle entry leads to the same next alias under the qualifier X and one level deeper, so
    // a repeat differs from the first use in both qualifier and depth.
    f.aliases["L" + std::to_string(i)] = {next, "X{" + next + "}", next};
  }
  f.limits.expansion.max_bus_expansion_nesting = 2 * kLevels;
  f.aliases["L" + std::to_string(kLevels)] = {};
  EXPECT_EQ(f.expand("L0"), "");
  f.aliases["L" + std::to_string(kLevels)] = {"Z"};
  // Counts triple with each level going up: L39 has 3 members, L38 has 9 and L34 has 729, which
  // fits in 1000, but L33 would have 2187. Repeated members must therefore be counted like new
  // ones.
  f.limits.expansion.max_bus_members = 1000;
  EXPECT_EQ(f.expand("L0"), "error bus member count exceeds its limit");
  // The plain path from L0 to L40 opens 41 aliases and just fits. A path through one X group needs
  // 42, so the limit must also hold where an alias is met again at a greater depth.
  f.limits.expansion.max_bus_expansion_nesting = kLevels + 1;
  EXPECT_EQ(f.expand("L0"), "error bus expansion nesting exceeds its limit");
}

TEST(BusExpansion, Budgets) {
  // Paired cases show that the limits are inclusive: the exact need passes and one less fails.
  // X.D8, X.D9 and X.D10 take 4 + 4 + 5 = 13 bytes, dots included. D[0..1] retains 7 bytes, the
  // length of the chosen name alone, since its members are not charged to that total.
  struct Case {
    std::string_view label;
    void (*tighten)(BusLimits&);
    std::string_view expected;
  } cases[] = {
      {"D[0..3]", [](BusLimits& l) { l.expansion.max_bus_members = 4; }, "D0 D1 D2 D3"},
      {"D[0..4]", [](BusLimits& l) { l.expansion.max_bus_members = 4; }, "error bus member count exceeds its limit"},
      {"{A B}", [](BusLimits& l) { l.max_bus_member_total = 1; }, "error bus member count exceeds its limit"},
      // Member bytes: "D0" .. "D3" are eight bytes.
      {"D[0..3]", [](BusLimits& l) { l.expansion.max_bus_member_bytes = 8; }, "D0 D1 D2 D3"},
      {"D[0..3]", [](BusLimits& l) { l.expansion.max_bus_member_bytes = 7; },
       "error bus member bytes exceed their limit"},
      {"X{D[8..10]}", [](BusLimits& l) { l.max_bus_member_bytes_total = 13; }, "X.D8 X.D9 X.D10"},
      {"X{D[8..10]}", [](BusLimits& l) { l.max_bus_member_bytes_total = 12; },
       "error bus member bytes exceed their limit"},
      {"X{A B}", [](BusLimits& l) { l.expansion.max_bus_member_bytes = 6; }, "X.A X.B"},
      {"X{A B}", [](BusLimits& l) { l.expansion.max_bus_member_bytes = 5; },
       "error bus member bytes exceed their limit"},
      // Work items: the group's two members need two places on the stack.
      {"X{A B}", [](BusLimits& l) { l.expansion.max_bus_expansion_work_items = 2; }, "X.A X.B"},
      {"X{A B C}", [](BusLimits& l) { l.expansion.max_bus_expansion_work_items = 2; },
       "error bus expansion work items exceed their limit"},
      {"{A}", [](BusLimits& l) { l.expansion.max_bus_expansion_work_items = 0; },
       "error bus expansion work items exceed their limit"},
      // Work bytes: each member carries its qualifier "X" (1 + 1 each).
      {"X{A B}", [](BusLimits& l) { l.expansion.max_bus_expansion_work_bytes = 6; }, "X.A X.B"},
      {"X{A B}", [](BusLimits& l) { l.expansion.max_bus_expansion_work_bytes = 5; },
       "error bus expansion work bytes exceed their limit"},
      {R"(X{"Y{A}"})", [](BusLimits& l) { l.expansion.max_bus_expansion_nesting = 1; },
       "error bus expansion nesting exceeds its limit"},
      {R"(X{"Y{A}"})", [](BusLimits& l) { l.expansion.max_bus_expansion_nesting = 2; }, "X.Y.A"},
      {"D[0..1]", [](BusLimits& l) { l.max_bus_retained_string_bytes = 7; }, "D0 D1"},
      {"D[0..1]", [](BusLimits& l) { l.max_bus_retained_string_bytes = 6; },
       "error schematic bus retained string bytes exceed their limit"},
      {"D[0..1]", [](BusLimits& l) { l.expansion.max_bus_expression_bytes = 6; },
       "error bus expression bytes exceed their limit"},
      {"X{A B C}", [](BusLimits& l) { l.expansion.max_bus_group_members = 2; },
       "error bus member count exceeds its limit"},
      // An alias's batch: LONG's members are 8 and 1 bytes, pushed with an
      // exit marker, so three items.
      {"LONG", [](BusLimits& l) { l.expansion.max_bus_expansion_work_items = 3; }, "ABCDEFGH B"},
      {"LONG", [](BusLimits& l) { l.expansion.max_bus_expansion_work_items = 2; },
       "error bus expansion work items exceed their limit"},
      {"LONG", [](BusLimits& l) { l.expansion.max_bus_expansion_work_bytes = 9; }, "ABCDEFGH B"},
      {"LONG", [](BusLimits& l) { l.expansion.max_bus_expansion_work_bytes = 8; },
       "error bus expansion work bytes exceed their limit"},
      // Each member carries the qualifier "Q": (8 + 1) + (1 + 1).
      {"Q{LONG}", [](BusLimits& l) { l.expansion.max_bus_expansion_work_bytes = 11; }, "Q.ABCDEFGH Q.B"},
      {"Q{LONG}", [](BusLimits& l) { l.expansion.max_bus_expansion_work_bytes = 10; },
       "error bus expansion work bytes exceed their limit"},
      // An over-long member is found before the byte total is weighed.
      {"LONG",
       [](BusLimits& l) {
         // LONG breaks both limits, with an 8-byte member against 7 and 9 bytes of work against 5,
         // so the message shows which check comes first.
         l.expansion.max_bus_expression_bytes = 7;
         l.expansion.max_bus_expansion_work_bytes = 5;
       },
       "error bus expression bytes exceed their limit"},
      // An alias met again repeats its first expansion's members only where
      // that expansion's reach still fits: V's second use, under C, starts
      // one level deeper; V2's, under W2, on a stack four items higher.
      {"T", [](BusLimits& l) { l.expansion.max_bus_expansion_nesting = 4; }, "x x"},
      {"T", [](BusLimits& l) { l.expansion.max_bus_expansion_nesting = 3; },
       "error bus expansion nesting exceeds its limit"},
      {"T2", [](BusLimits& l) { l.expansion.max_bus_expansion_work_items = 10; },
       "Z.a Z.b Z.c Z.a Z.b Z.c q q q"},
      {"T2", [](BusLimits& l) { l.expansion.max_bus_expansion_work_items = 9; },
       "error bus expansion work items exceed their limit"},
      {"T2", [](BusLimits& l) { l.expansion.max_bus_members = 8; }, "error bus member count exceeds its limit"},
  };
  for (const Case& c : cases) {
    Fixture f;
    // T reaches V directly and again through C, so its deepest path T, C, V, W takes four levels
    // where the first use of V needs three. T2 does the same with V2 and W2 and yields 3 + 3 + 3 =
    // 9 members, one too many for a limit of 8.
    f.aliases = {{"LONG", {"ABCDEFGH", "B"}}, {"T", {"V", "C"}},          {"C", {"V"}},
                 {"V", {"W"}},                 {"W", {"x"}},               {"T2", {"V2", "W2"}},
                 {"W2", {"V2", "q", "q", "q"}}, {"V2", {"U2"}},            {"U2", {"Z{a b c}"}}};
    c.tighten(f.limits);
    EXPECT_EQ(f.expand(c.label), c.expected) << c.label;
  }
}

TEST(BusExpansion, ChoiceOfLabelAndRunTotals) {
  DesignBusAliases aliases;
  BusLimits limits = roomy_bus_limits();
  limits.max_bus_member_total = 6;

  std::vector<BusSubgraph> subgraphs(4);
  // A plain name, even of a higher rank, cannot name a bus.
  subgraphs[0].drivers = {driver("GND", 1, kBusGlobalLabelRank, 0), local("L[0..1]"),
                          driver("H[0..1]", 2, kBusHierarchicalLabelRank, 2)};
  // Equal ranks: the smaller text.
  subgraphs[1].drivers = {driver("B{x}", 1, kBusGlobalLabelRank, 3), driver("A{y}", 1, kBusGlobalLabelRank, 4)};
  subgraphs[2].drivers = {driver("VCC", 0, kBusLocalLabelRank, 5)};
  subgraphs[3].drivers = {driver("S[0..1]", 3, kBusSheetPinRank, 6)};

  BusMemberTable table(aliases);
  BusContext context{"s.vodur_sch", table, limits};
  ASSERT_TRUE(expand_bus_labels(context, subgraphs));
  EXPECT_EQ(subgraphs[0].name, "L[0..1]");
  EXPECT_EQ(member_texts(table, subgraphs[0].members), (std::vector<std::string>{"L0", "L1"}));
  EXPECT_EQ(subgraphs[0].driver_kind, 0);
  EXPECT_EQ(subgraphs[0].driver_rank, kBusLocalLabelRank);
  EXPECT_EQ(subgraphs[1].name, "A{y}");
  EXPECT_EQ(member_texts(table, subgraphs[1].members), (std::vector<std::string>{"A.y"}));
  EXPECT_EQ(subgraphs[2].name, "");
  EXPECT_EQ(subgraphs[2].driver_kind, kNoBusDriverKind);
  EXPECT_EQ(subgraphs[2].driver_rank, 0);
  EXPECT_EQ(member_texts(table, subgraphs[3].members), (std::vector<std::string>{"S0", "S1"}));
  // Two, one, none and two members make 5. Their bytes are 4 for L0 and L1, 3 for A.y and 4 for S0
  // and S1, or 11 in all. Retained bytes cover the three chosen names and not the losing drivers.
  EXPECT_EQ(context.member_total, 5);
  EXPECT_EQ(context.member_bytes_total, 11);
  EXPECT_EQ(context.retained_string_bytes, 7 + 4 + 7);

  // The run total is spent: one member more than what is left fails.
  std::vector<BusSubgraph> more(1);
  // The same context is passed again, so its total of 5 still stands, and two more members would
  // make 7 against a limit of 6.
  more[0].drivers = {local("T[0..1]")};
  auto failed = expand_bus_labels(context, more);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, kBusMemberCountMessage);
  EXPECT_EQ(failed.error().kind, CoreErrorKind::ResourceLimit);
}

// A dot is counted and written only between two non-empty parts: lengths 3 and 2 give 3 + 1 + 2 =
// 6. A sum beyond 64 bits is an error, since a wrapped small number would slip under a limit.
TEST(BusExpansion, QualifierHelpers) {
  EXPECT_EQ(add_qualifier_bytes(0, 3), 3u);
  EXPECT_EQ(add_qualifier_bytes(3, 0), 3u);
  EXPECT_EQ(add_qualifier_bytes(3, 2), 6u);
  EXPECT_EQ(add_qualifier_bytes(UINT64_MAX, 1), std::unexpected(new_bus_error(kBusQualifierBytesOverflowedMessage)));
  EXPECT_EQ(join_bus_member_name("X", "Y"), "X.Y");
  EXPECT_EQ(join_bus_member_name("", "Y"), "Y");
  EXPECT_EQ(join_bus_member_name("X", ""), "X");
}

}  // namespace
}  // namespace sarvel
