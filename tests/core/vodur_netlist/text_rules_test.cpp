// Natural order, glob patterns with their work charge, netclass resolution,
// case folding and text-variable expansion, and the retained-string budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/vodur_netlist/glob.h"
#include "core/vodur_netlist/libparts.h"
#include "core/vodur_netlist/limits.h"
#include "core/vodur_netlist/variables.h"

namespace sarvel {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

ProjectNetClass net_class(std::string name) {
  ProjectNetClass c;
  c.name = std::move(name);
  return c;
}

TEST(NaturalOrder, WholeIntegersFirstByValueThenBytes) {
  const std::string big(40, '1');                     // above 2^127
  const std::string seven = std::string(39, '0') + "7";
  struct Case {
    std::string a, b;
    bool less;
  };
  const Case cases[] = {
      {"2", "10", true},        {"10", "2", false},      {"-1", "1", true},     {"+3", "03", false},
      {"03", "+3", false},      {"1", "A1", true},       {"A1", "1", false},    {"A10", "A9", true},
      {"", "1", false},         {"1", "", true},         {"", "", false},       {"-", "0", false},
      {"+", "-", true},         {"1 ", "2", false},      {"1.5", "2", false},   {"--1", "-2", false},
      {big, "5", false},        {"5", big, true},        {seven, "8", true},    {"6", seven, true},
      {"170141183460469231731687303715884105727", "170141183460469231731687303715884105726", false},
      {"-170141183460469231731687303715884105728", "-170141183460469231731687303715884105727", true},
      // 2^127 is out of range, so it is a name and sorts after every number.
      {"170141183460469231731687303715884105728", "0", false},
      {"0", "170141183460469231731687303715884105728", true},
      {"\xC3\xA9", "z", false},  // bytes compare unsigned
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_natural(c.a, c.b), c.less) << "'" << c.a << "' < '" << c.b << "'";
  }
}

TEST(NaturalOrder, StableSortKeepsDiscoveryForEqualNumbers) {
  std::vector<std::string> pins = {"10", "2", "1", "A1", "-1", "+3", "03"};
  std::stable_sort(pins.begin(), pins.end(), [](const auto& a, const auto& b) { return compare_natural(a, b); });
  EXPECT_EQ(pins, (std::vector<std::string>{"-1", "1", "2", "+3", "03", "10", "A1"}));
}

TEST(GlobPattern, MatchesByTheTable) {
  struct Case {
    std::string pattern, name;
    bool match;
  };
  const Case cases[] = {
      {"*", "", true},          {"*", "anything", true}, {"?", "", false},       {"?", "\xCE\xA9", true},
      {"?", "ab", false},       {"[a-c]x", "bx", true},  {"[a-c]x", "dx", false}, {"[!a-c]x", "dx", true},
      {"[!a-c]x", "ax", false}, {"[c-a]x", "ax", false}, {"[c-a]x", "cx", false}, {"[]]", "]", true},
      {"[!]]", "]", false},     {"[!]]", "q", true},     {"[abc", "[abc", true}, {"[abc", "a", false},
      {"[!a", "[!a", true},     {"a[", "a[", true},      {"[a-]", "-", true},    {"[a-]", "a", true},
      {"[-a]", "-", true},      {"[-a]", "b", false},    {"vcc", "VCC", false},  {"V*", "VCC", true},
      {"*CC", "VCC", true},     {"a*b*c", "axxbyyc", true}, {"a*b*c", "axxbyy", false},
      {"[", "[", true},         {"[!", "[!", true},      {"[]", "[]", true},     {"?\xCE\xA9", "x\xCE\xA9", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(match_glob(compile_glob(c.pattern, "C"), c.name), c.match) << c.pattern << " ~ " << c.name;
  }
}

TEST(GlobPattern, CountsAreTheCompiledOnes) {
  for (std::string_view pattern : {"", "**", "a**?", "[ab-d][!x]", "[c-a]x", "[abc", "[!]]*[]]", "x[!", "?\xCE\xA9*"}) {
    const CompiledGlob glob = compile_glob(pattern, "C");
    const GlobCounts counts = count_glob(pattern);
    EXPECT_EQ(counts.tokens, glob.tokens.size()) << pattern;
    EXPECT_EQ(counts.class_members, glob.class_members) << pattern;
  }
}

TEST(GlobPattern, BracketsNoCloseReachesStayLiterals) {
  // A "[" is a class only when a "]" past the one right after "[" or "[!"
  // follows; every other "[" is a literal, however many come before the
  // "]" or after the last one.
  const auto times = [](std::string_view unit, std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += unit;
    return text;
  };
  struct Case {
    std::string pattern;
    std::uint64_t tokens, members;
    std::string hit, miss;
  };
  const Case cases[] = {
      {"[a[b", 4, 0, "[a[b", "a"},
      {"[][", 3, 0, "[][", "["},
      {"[!]", 3, 0, "[!]", "a"},
      {"[][]]", 2, 2, "[]", "a]"},       // the class "][" then "]"
      {"[!][!]]", 2, 3, "a]", "!]"},     // the negated class "][!" then "]"
      {"[[[x][[[", 4, 3, "x[[[", "x[["},  // one class, then three literals
      {times("[", 1000) + "]", 1, 999, "[", "]"},
      {times("[!", 500) + "]", 1, 998, "a", "!"},
      {"[]" + times("[", 1000), 1002, 0, "[]" + times("[", 1000), "[]"},
      // Long ones are only read: a whole match would cost tokens times code points.
      {times("[", 100000), 100000, 0, "", "]"},
      {times("[!", 50000), 100000, 0, "", "!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern.substr(0, 16));
    const CompiledGlob glob = compile_glob(c.pattern, "C");
    const GlobCounts counts = count_glob(c.pattern);
    EXPECT_EQ(glob.tokens.size(), c.tokens);
    EXPECT_EQ(glob.class_members, c.members);
    EXPECT_EQ(counts.tokens, c.tokens);
    EXPECT_EQ(counts.class_members, c.members);
    EXPECT_TRUE(c.hit.empty() || match_glob(glob, c.hit));
    EXPECT_FALSE(match_glob(glob, c.miss));
  }
}

TEST(GlobPattern, CompiledTokensAndWork) {
  EXPECT_EQ(compile_glob("**", "C").tokens.size(), 1u);
  EXPECT_EQ(compile_glob("a**?", "C").tokens.size(), 3u);
  const CompiledGlob classes = compile_glob("[ab-d][!x]", "C");
  ASSERT_EQ(classes.tokens.size(), 2u);
  EXPECT_EQ(classes.class_members, 3u);  // a, b-d, x
  // 5 tokens, no classes, 20 code points: (5 + 0 + 1) * 20 + 2 * 5.
  EXPECT_EQ(glob_match_work(compile_glob("a*b?c", "C"), 20), 130u);
  EXPECT_EQ(glob_match_work(classes, 4), (2u + 3u + 1u) * 4u + 4u);
  EXPECT_EQ(glob_match_work(compile_glob("ab", "C"), kMax / 3 + 1), std::nullopt);
}

TEST(GlobPattern, ManyRunsAgainstALongTextStayWithinTheirCharge) {
  const CompiledGlob glob = compile_glob("*a*a*a*b", "C");
  const std::string text(200000, 'a');
  EXPECT_FALSE(match_glob(glob, text));
  EXPECT_TRUE(match_glob(glob, text + "b"));
  EXPECT_EQ(glob_match_work(glob, text.size()), (8u + 1u) * 200000u + 16u);

  NetSettings settings;
  settings.net_classes = {net_class("C")};
  settings.netclass_patterns = {{"*a*a*a*b", "C"}};
  NetclassInputs inputs = prepare_netclass_inputs(settings, 9 * 200000 + 16);
  auto matched = resolve_net_netclass(text, inputs);
  ASSERT_TRUE(matched.has_value());
  EXPECT_EQ(*matched, "Default");
  EXPECT_EQ(inputs.work, 9u * 200000u + 16u);
}

NetSettings netclass_settings() {
  NetSettings s;
  s.net_classes = {net_class("Power"), net_class("Signal"), net_class("")};
  s.netclass_assignments = {{"VCC", {"Nope", "Power"}}, {"GND", {"Nope"}}, {"X", {}}};
  s.netclass_patterns = {{"G*", "Signal"}, {"", "Power"}, {"*", "Ghost"}, {"*N*", "Power"}, {"*", "Signal"}};
  return s;
}

TEST(NetclassResolution, AssignmentsThenPatternsThenDefault) {
  struct Case {
    std::string net, netclass;
    std::uint64_t work_after;  // running total
  };
  // Patterns kept: G* (2 tokens), * for Ghost (skipped, no cost), *N* (3), * (1).
  const Case cases[] = {
      {"VCC", "Power", 0},                              // assignment, the known class wins
      {"GND", "Signal", 3 * 3 + 4},                     // unknown assignment; G* matches
      {"NET", "Power", 13 + (3 * 3 + 4) + (4 * 3 + 6)}, // G* fails, *N* matches
      {"", "Signal", 44 + 4 + 6 + 2},                   // the empty name: G*, *N*, then * matches
  };
  const NetSettings settings = netclass_settings();
  NetclassInputs inputs = prepare_netclass_inputs(settings, kMax);
  for (const Case& c : cases) {
    auto netclass = resolve_net_netclass(c.net, inputs);
    ASSERT_TRUE(netclass.has_value()) << c.net;
    EXPECT_EQ(*netclass, c.netclass) << c.net;
    EXPECT_EQ(inputs.work, c.work_after) << c.net;
  }
  NetSettings empty;
  NetclassInputs none = prepare_netclass_inputs(empty, 0);
  EXPECT_EQ(resolve_net_netclass("A", none).value(), "Default");
  EXPECT_EQ(collect_netclass_names(empty.net_classes), NetclassNameSet{"Default"});
}

// What can be decided before the nets is: a later assignment of a net
// replaces an earlier one even when it knows no class, and a pattern of an
// undeclared class is not kept. The class is the settings' text, not a copy.
TEST(NetclassResolution, AssignmentsAndPatternsDecidedOnce) {
  NetSettings s;
  s.net_classes = {net_class("C")};
  s.netclass_assignments = {{"N", {"C"}}, {"M", {"Nope", "C"}}, {"N", {"Nope"}}};
  s.netclass_patterns = {{"*", "Ghost"}, {"N", "C"}};
  NetclassInputs inputs = prepare_netclass_inputs(s, kMax);
  ASSERT_EQ(inputs.patterns.size(), 1u);
  struct Case {
    std::string net;
    std::string_view netclass;
    std::uint64_t work_after;
  } cases[] = {
      {"N", "C", 4},  // the later assignment falls through; N costs (1 + 1) * 1 + 2
      {"M", "C", 4},  // assigned: no pattern is tried
      {"N", "C", 8},  // the same net again, charged again
      {"X", "Default", 12},
  };
  for (const Case& c : cases) {
    auto netclass = resolve_net_netclass(c.net, inputs);
    ASSERT_TRUE(netclass.has_value()) << c.net;
    EXPECT_EQ(*netclass, c.netclass) << c.net;
    EXPECT_EQ(inputs.work, c.work_after) << c.net;
  }
  EXPECT_EQ(resolve_net_netclass("N", inputs)->data(), s.netclass_patterns[1].netclass.data());
  EXPECT_EQ(resolve_net_netclass("M", inputs)->data(), s.netclass_assignments[1].netclasses[1].data());
}

TEST(NetclassResolution, WorkIsChargedBeforeTheMatch) {
  NetSettings s;
  s.net_classes = {net_class("C")};
  s.netclass_patterns = {{"A*", "C"}};
  // "AB" against A*: (2 + 1) * 2 + 4 = 10.
  for (std::uint64_t limit : {10u, 9u}) {
    NetclassInputs inputs = prepare_netclass_inputs(s, limit);
    auto r = resolve_net_netclass("AB", inputs);
    ASSERT_EQ(inputs.patterns.size(), 1u);
    EXPECT_EQ(inputs.patterns[0].counts.tokens, 2u);
    if (limit == 10) {
      EXPECT_EQ(r.value(), "C");
      EXPECT_NE(inputs.patterns[0].compiled, nullptr);
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().message, "VoDur netlist wildcard match work exceeds its limit");
      EXPECT_EQ(r.error().kind, CoreErrorKind::ResourceLimit);
      EXPECT_EQ(inputs.patterns[0].compiled, nullptr);  // refused before it was built
    }
  }
  NetclassInputs inputs = prepare_netclass_inputs(s, kMax);
  inputs.work = kMax - 9;
  auto overflow = resolve_net_netclass("AB", inputs);
  ASSERT_FALSE(overflow.has_value());
  EXPECT_EQ(overflow.error().message, "VoDur netlist wildcard match work overflows");
}

TEST(CaseFolding, LowersByTheDefaultMappingAndChargesBothSides) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"VALUE", "value"},
      {"\xC3\x80\xC3\x9F", "\xC3\xA0\xC3\x9F"},       // À to à; ß has no lower case of its own
      {"\xC4\xB0", "i\xCC\x87"},                     // İ becomes two characters
      {"\xCE\xA3\xCE\xA3", "\xCF\x83\xCF\x83"},       // no final-sigma rule
      {"@[`{", "@[`{"},
  };
  for (const Case& c : cases) {
    NetlistBudget work{0, kMax};
    auto folded = fold_case(c.in, work);
    ASSERT_TRUE(folded.has_value());
    EXPECT_EQ(*folded, c.out);
    EXPECT_EQ(work.used, c.in.size() + c.out.size());
  }
  NetlistBudget tight{5, 5 + 6};  // "ABC" costs 6
  EXPECT_TRUE(fold_case("ABC", tight).has_value());
  auto over = fold_case("ABC", tight);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().message, "variable expansion work exceeds its limit");
  EXPECT_EQ(tight.used, 11u);  // a failed charge is not counted
}

struct Expansion {
  std::string text;
  std::string self;
  std::string expected;
};

TEST(NetlistTextVariables, EdgeCases) {
  const VariableMap fields = {{"value", "10k"}, {"tilde", "~"}, {"shared", "field"}, {"footprint", "${VALUE}"}};
  const VariableMap project = {{"ptilde", "~"}, {"shared", "project"}, {"a", "${B}"}, {"b", "bee"},
                               {"ping", "${PONG}"}, {"pong", "${PING}"}, {"empty", ""}};
  const Expansion cases[] = {
      {"~", "Datasheet", ""},
      {"~~", "Datasheet", "~~"},
      {" ~", "Datasheet", " ~"},
      {"${VALUE}", "Datasheet", "10k"},
      {"${ value }", "Datasheet", "10k"},
      {"R=${VALUE}!", "Datasheet", "R=10k!"},
      {"${VALUE}", "Value", "${VALUE}"},
      {"${ Value }", "Value", "${ Value }"},
      {"${TILDE}", "Datasheet", ""},
      {"${PTILDE}", "Datasheet", "~"},
      {"${SHARED}", "Datasheet", "field"},
      {"${A}", "Datasheet", "bee"},
      {"${FOOTPRINT}", "Datasheet", "10k"},
      {"${FOOTPRINT}", "Value", "${VALUE}"},  // the self name is kept in later passes too
      {"${PING}", "Datasheet", "${PING}"},    // ten passes alternate back to the start
      {"x${PING}", "Datasheet", "x${PING}"},
      {"${", "Datasheet", "${"},
      {"${VALUE", "Datasheet", "${VALUE"},
      {"${}", "Datasheet", "${}"},
      {"${ }", "Datasheet", "${ }"},
      {"${UNKNOWN}", "Datasheet", "${UNKNOWN}"},
      {"${A${B}}", "Datasheet", "${A${B}}"},
      {"${EMPTY}|", "Datasheet", "|"},
      {"${VALUE}${VALUE}", "Datasheet", "10k10k"},
  };
  for (const Expansion& c : cases) {
    NetlistBudget work{0, kMax};
    const VariableContext context{fields, project, work, 1000};
    auto out = expand_text_variables(context, c.text, c.self);
    ASSERT_TRUE(out.has_value()) << c.text;
    EXPECT_EQ(*out, c.expected) << c.text << " as " << c.self;
  }
}

TEST(NetlistTextVariables, NineteenPassesWorthOfChainStopsAtTheTenth) {
  std::vector<std::string> texts;
  for (int i = 0; i < 20; ++i) texts.push_back("${V" + std::to_string(i + 1) + "}");
  VariableMap project;
  for (int i = 0; i < 20; ++i) project["v" + std::to_string(i)] = texts[i];
  NetlistBudget work{0, kMax};
  const VariableMap fields;
  auto out = expand_text_variables({fields, project, work, 1000}, "${V0}", "Value");
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, "${V10}");
}

TEST(NetlistTextVariables, ByteLimitAtItsValueAndOnePast) {
  const VariableMap fields = {{"x", "abcdefgh"}};
  const VariableMap project;
  auto run = [&](std::string_view text, std::uint64_t limit) {
    NetlistBudget work{0, kMax};
    return expand_text_variables({fields, project, work, limit}, text, "Value");
  };
  EXPECT_EQ(run("12345", 5).value(), "12345");
  EXPECT_EQ(run("123456", 5).error().message, "expanded string exceeds its byte limit");
  // A pass that grows the text: 8 bytes fit a limit of 8, 9 do not.
  EXPECT_EQ(run("${X}", 8).value(), "abcdefgh");
  EXPECT_EQ(run("${X}.", 8).error().message, "expanded string exceeds its byte limit");
}

TEST(NetlistTextVariables, WorkIsChargedForEveryByteFoldedAndProduced) {
  const VariableMap fields = {{"value", "10k"}};
  const VariableMap project;
  // Text 8; self name "Datasheet" folded 9 + 9; name "VALUE" 5 + 5; pass
  // one appends "10k" (3) and pass two checks it again (3).
  const std::uint64_t cost = 8 + 18 + 10 + 3 + 3;
  for (std::uint64_t limit : {cost, cost - 1}) {
    NetlistBudget work{0, limit};
    auto out = expand_text_variables({fields, project, work, 100}, "${VALUE}", "Datasheet");
    if (limit == cost) {
      ASSERT_TRUE(out.has_value());
      EXPECT_EQ(work.used, cost);
    } else {
      ASSERT_FALSE(out.has_value());
      EXPECT_EQ(out.error().message, "variable expansion work exceeds its limit");
    }
  }
  NetlistBudget almost{95, 100};
  auto early = expand_text_variables({fields, project, almost, 100}, "123456", "Value");
  ASSERT_FALSE(early.has_value());
  EXPECT_EQ(early.error().message, "variable expansion work exceeds its limit");
  EXPECT_EQ(almost.used, 95u);
}

TEST(NetlistTextVariables, NamesLongerThanAnyKeyArePaidForAndStayAsWritten) {
  const VariableMap fields = {{"ab", "x"}};
  const VariableMap project;
  struct Case {
    std::string text, self, expected;
    std::uint64_t work;
  };
  // The text, the self name folded (both sides), each name folded, then
  // what the passes append.
  const Case cases[] = {
      {"${AB}", "Datasheet", "x", 5 + 18 + 4 + 1 + 1},
      {"${ABC}", "Datasheet", "${ABC}", 6 + 18 + 6 + 6},
      // As long as the self name: compared with it, and kept as the self.
      {"${VALUE}", "Value", "${VALUE}", 8 + 10 + 10 + 8},
      {"${VALUX}", "Value", "${VALUX}", 8 + 10 + 10 + 8},
  };
  for (const Case& c : cases) {
    NetlistBudget work{0, kMax};
    auto out = expand_text_variables({fields, project, work, 100, longest_variable_name(fields)}, c.text, c.self);
    ASSERT_TRUE(out.has_value()) << c.text;
    EXPECT_EQ(*out, c.expected) << c.text;
    EXPECT_EQ(work.used, c.work) << c.text;
  }
}

TEST(NetlistTextVariables, AnUnchangedTextIsViewedAndABuiltOneKeptWithoutACopy) {
  const std::string big(100000, 'b');
  const VariableMap fields = {{"big", big}};
  const VariableMap project;
  NetlistBudget work{0, kMax};
  const VariableContext context{fields, project, work, 1 << 20};
  const std::string plain = "no references here";
  auto unchanged = expand_text(context, plain, "Value");
  ASSERT_TRUE(unchanged.has_value());
  EXPECT_EQ(unchanged->text().data(), plain.data());

  auto built = expand_text(context, "<${BIG}>", "Value");
  ASSERT_TRUE(built.has_value());
  const std::string_view text = built->text();
  EXPECT_EQ(text, "<" + big + ">");
  TextArena texts;
  const std::string_view kept = std::move(*built).keep_in(texts);
  EXPECT_EQ(kept.data(), text.data());
  EXPECT_EQ(kept.size(), text.size());
  // Texts kept after it share the arena's blocks as before.
  EXPECT_EQ(texts.add("small"), "small");
  EXPECT_EQ(kept, "<" + big + ">");
}

TEST(NetlistTextVariables, LateChangesToALongTextAreMadeWhereItLies) {
  // A long field, then a reference whose chain ends a pass or two later:
  // those passes change only what follows the long start, shrinking the
  // text, growing it within its room or past it.
  const std::string big(100000, 'b');
  const std::string bigger(1200000, 'B');
  const std::string ells(200000, 'l');
  const VariableMap fields = {{"big", big}, {"bigger", bigger}};
  const VariableMap project = {{"x0", "${X1}"}, {"x1", "x"},        {"g0", "${G1}"}, {"g1", "xxxxxxxx"},
                               {"e0", "${E1}"}, {"e1", ""},         {"q0", "${Q1}"}, {"q1", "${Q2}"},
                               {"q2", "z"},     {"l0", "${L1}"},    {"l1", ells}};
  const Expansion cases[] = {
      {"${BIG}${X0}", "Value", big + "x"},
      {"${BIGGER}${G0}", "Value", bigger + "xxxxxxxx"},
      {"${BIG}${G0}", "Value", big + "xxxxxxxx"},
      {"${BIG}${E0}", "Value", big},
      {"${BIG}${Q0}!", "Value", big + "z!"},  // "${Q2}" shares "${Q" with "${Q1}"
      {"${BIG}${L0}", "Value", big + ells},
      {"${X0}${BIG}", "Value", "x" + big},
  };
  for (const Expansion& c : cases) {
    NetlistBudget work{0, kMax};
    auto out = expand_text_variables({fields, project, work, 1 << 22}, c.text, c.self);
    ASSERT_TRUE(out.has_value()) << c.text;
    EXPECT_EQ(out->size(), c.expected.size()) << c.text;
    EXPECT_TRUE(*out == c.expected) << c.text;
  }
}

TEST(RetainedStringBudget, LimitOverflowAndZero) {
  NetlistBudget b{0, 10};
  EXPECT_TRUE(check_netlist_string_budget(b, {4, 6}).has_value());
  EXPECT_TRUE(check_netlist_string_budget(b, {0}).has_value());
  auto past = check_netlist_string_budget(b, {1});
  ASSERT_FALSE(past.has_value());
  EXPECT_EQ(past.error().message, "VoDur netlist retained string bytes exceed their limit");
  EXPECT_EQ(b.used, 11u);  // a charge past the limit stays counted

  NetlistBudget full{kMax - 1, kMax};
  auto overflow = check_netlist_string_budget(full, {1, 1});
  ASSERT_FALSE(overflow.has_value());
  EXPECT_EQ(overflow.error().message, "VoDur netlist retained string bytes overflow");
  EXPECT_EQ(full.used, kMax);  // the first count went in, the overflowing one did not
}

}  // namespace
}  // namespace sarvel
