// The readers of the parsed project: schematic settings and bus aliases, net
// settings and text variables, with their limits.
#include <gtest/gtest.h>

#include "core/project/net_settings.h"
#include "core/project/schematic_settings.h"

namespace sarvel {
namespace {

// Parses `text` and stops at the parser, so a test can hand the result straight to one of the
// readers. The limits stay with the parsed project: the readers take no limits of their own, so
// whatever is passed here is what they enforce later. The default is roomy enough for the tests
// that are not about limits. Each text must be valid JSON, because the result is dereferenced
// after the check.
ParsedProject parse(std::string text, ProjectJsonLimits limits = netlist_project_limits(1 << 20, 1 << 20)) {
  auto r = parse_project_json(std::move(text), limits);
  EXPECT_TRUE(r.has_value()) << r.error().message;
  return std::move(*r);
}

// Sets the three limits that the alias reader enforces. The default of 1000 typed bytes keeps the
// byte limit out of the way when a case is about the number of aliases or members.
ProjectJsonLimits alias_limits(std::uint64_t aliases, std::uint64_t members, std::uint64_t bytes = 1000) {
  return schematic_bundle_project_limits(1 << 20, aliases, members, bytes);
}

using Aliases = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Turns the aliases into plain pairs, which compare with `==` and keep the list order, so a wrong
// position fails a test just as a wrong name does.
Aliases flatten(const std::vector<ProjectBusAlias>& list) {
  Aliases out;
  for (const auto& a : list) out.emplace_back(a.name, a.members);
  return out;
}

// What the reader does with odd but parseable input: it cleans up or skips, and succeeds in each
// of these cases.
TEST(ProjectBusAliases, TrimSkipAndRedefine) {
  struct Case {
    std::string json;
    Aliases expected;
  };
  // Names and members are trimmed, the ideographic space U+3000 included, and members that end up
  // empty or are not strings are dropped. Names are compared after trimming, so " A " replaces "A"
  // and moves behind "B". A blank name or a value that is no array drops the alias, but an empty
  // array keeps it with no members.
  const Case cases[] = {
      {R"({"schematic": {"bus_aliases": {" DATA ": [" D0 ", "", 5, "D1", "\u3000"]}}})", {{"DATA", {"D0", "D1"}}}},
      {R"({"schematic": {"bus_aliases": {"A": ["X"], "B": ["Y"], " A ": ["Z"]}}})", {{"B", {"Y"}}, {"A", {"Z"}}}},
      {R"({"schematic": {"bus_aliases": {"   ": ["X"], "T": "text", "E": []}}})", {{"E", {}}}},
      {R"({"schematic": {"bus_aliases": ["A"]}})", {}},
      {R"({"schematic": {}})", {}},
      {R"({"other": 1})", {}},
  };
  for (const Case& c : cases) {
    auto r = read_project_bus_aliases(parse(c.json, alias_limits(10, 10)));
    ASSERT_TRUE(r.has_value()) << c.json << ": " << r.error().message;
    EXPECT_EQ(flatten(*r), c.expected) << c.json;
  }
}

// Each limit is overrun in turn, and the error must name that limit and have the kind `Limit`.
TEST(ProjectBusAliases, Limits) {
  struct Case {
    std::string json;
    ProjectJsonLimits limits;
    std::string error;
  };
  // Members are counted over the whole project and not per alias: "1" and "2" fill the limit of 2,
  // and "3" in the next alias breaks it. Bytes are counted after trimming, and a name can exhaust
  // them without any member, as the 5 bytes of "ABCDE" do against 4.
  const Case cases[] = {
      {R"({"schematic": {"bus_aliases": {"A": [], "B": []}}})", alias_limits(1, 10),
       "project bus aliases exceed configured limit"},
      // A redefinition counts as one more alias; skipped shapes do not.
      {R"({"schematic": {"bus_aliases": {"A": [], " ": [], "T": "x", " A": []}}})", alias_limits(1, 10),
       "project bus aliases exceed configured limit"},
      {R"({"schematic": {"bus_aliases": {"A": ["1", "2"], "B": ["3"]}}})", alias_limits(10, 2),
       "project bus alias members exceed configured limit"},
      // Typed bytes: "AB" + "xyz" = 5 passes at 5, fails at 4.
      {R"({"schematic": {"bus_aliases": {" AB ": [" xyz "]}}})", alias_limits(10, 10, 4),
       "project typed string bytes exceed configured limit"},
      {R"({"schematic": {"bus_aliases": {"ABCDE": []}}})", alias_limits(10, 10, 4),
       "project typed string bytes exceed configured limit"},
  };
  for (const Case& c : cases) {
    auto r = read_project_bus_aliases(parse(c.json, c.limits));
    ASSERT_FALSE(r.has_value()) << c.json;
    EXPECT_EQ(r.error().message, c.error) << c.json;
    EXPECT_EQ(r.error().kind, ProjectErrorKind::Limit);
  }
  // The limits are inclusive: one alias, one member and 5 bytes exactly meet limits of 1, 1 and 5.
  EXPECT_TRUE(read_project_bus_aliases(parse(R"({"schematic": {"bus_aliases": {" AB ": [" xyz "]}}})",
                                             alias_limits(1, 1, 5)))
                  .has_value());
}

TEST(ProjectBusAliases, ManyRedefinitionsKeepLastOrder) {
  std::string json = R"({"schematic": {"bus_aliases": {)";
  // Writes 200 rounds of N0 to N99. Each name gets one trailing space in even rounds and two in
  // odd ones, so the raw keys differ between neighbouring rounds but trim to the same 100 names.
  for (int i = 0; i < 20000; ++i) json += "\"N" + std::to_string(i % 100) + " " + std::string(i / 100 % 2, ' ') + "\": [],";
  json += "\"N0\": [\"last\"]}}}";
  auto r = read_project_bus_aliases(parse(json, alias_limits(100000, 10, 1000000)));
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->size(), 100u);
  // The last full round leaves the order N0 to N99. The closing "N0" then moves that alias to the
  // back with its new member, which makes N1 the first.
  EXPECT_EQ(r->front().name, "N1");
  EXPECT_EQ(r->back().name, "N0");
  EXPECT_EQ(r->back().members, std::vector<std::string>{"last"});
}

// Reading an integer setting takes two steps: the lookup finds the value by its dotted path and
// may find nothing, and the read then fills in the default. Either step may fail, and the loop
// accepts the error from whichever does.
TEST(ProjectSettings, IntegerSettings) {
  struct Case {
    std::string json;
    std::string outcome;  // the value, or the error display
  };
  // The written form decides what an integer is, so 65.0 and 1e2 are refused although their values
  // are whole. The largest uint32, 4294967295, passes, while one more is out of range.
  // 18446744073709551615 does not fit a signed 64-bit integer and is reported as no integer, not
  // as out of range. A null, a missing member and a `schematic` that is no object all give the
  // default.
  const Case cases[] = {
      {R"({"schematic": {"subpart_first_id": 66}})", "66"},
      {R"({"schematic": {"subpart_first_id": null}})", "65"},
      {R"({"schematic": {}})", "65"},
      {R"({})", "65"},
      {R"({"schematic": 5})", "65"},
      {R"({"schematic": {"subpart_first_id": 4294967295}})", "4294967295"},
      {R"({"schematic": {"subpart_first_id": 65.0}})", "Project in p.vodur_pro: schematic.subpart_first_id must be an integer"},
      {R"({"schematic": {"subpart_first_id": "66"}})", "Project in p.vodur_pro: schematic.subpart_first_id must be an integer"},
      {R"({"schematic": {"subpart_first_id": 1e2}})", "Project in p.vodur_pro: schematic.subpart_first_id must be an integer"},
      {R"({"schematic": {"subpart_first_id": 18446744073709551615}})",
       "Project in p.vodur_pro: schematic.subpart_first_id must be an integer"},
      {R"({"schematic": {"subpart_first_id": -1}})",
       "Project in p.vodur_pro: schematic.subpart_first_id is outside the uint32 range"},
      {R"({"schematic": {"subpart_first_id": 4294967296}})",
       "Project in p.vodur_pro: schematic.subpart_first_id is outside the uint32 range"},
  };
  for (const Case& c : cases) {
    ParsedProject p = parse(c.json);
    std::string got;
    auto v = lookup_integer_setting(p, "schematic.subpart_first_id", "p.vodur_pro");
    if (!v) {
      got = v.error().display();
    } else {
      // The default of 65 is passed only here, so the lookup has to report a missing setting as a
      // success for it to take effect.
      auto n = read_uint32_setting(*v, 65, "p.vodur_pro", "subpart_first_id");
      got = n ? std::to_string(*n) : n.error().display();
    }
    EXPECT_EQ(got, c.outcome) << c.json;
  }
  ParsedProject p = parse(R"({"schematic": {"subpart_first_id": 66}})");
  // The separator is absent from this project: the lookup still succeeds, and the default of 0
  // comes back.
  auto sep = lookup_integer_setting(p, "schematic.subpart_id_separator", "p.vodur_pro");
  ASSERT_TRUE(sep.has_value());
  EXPECT_EQ(read_uint32_setting(*sep, 0, "p.vodur_pro", "subpart_id_separator").value(), 0u);
}

TEST(ProjectSettings, LookupPath) {
  ParsedProject p = parse(R"({"a": {"b": {"c": 3}}, "x": 1})");
  EXPECT_EQ(lookup_project_path(p.root(), "a.b.c")->number_text(), "3");
  EXPECT_TRUE(lookup_project_path(p.root(), "a.b")->is_object());
  // A path ends without a value when a step meets something that is no object, such as the number
  // in `x`, as well as when a member is missing. Neither is an error.
  EXPECT_FALSE(lookup_project_path(p.root(), "x.y").has_value());
  EXPECT_FALSE(lookup_project_path(p.root(), "a.z").has_value());
  EXPECT_FALSE(lookup_project_path(p.root(), "a.b.c.d").has_value());
}

// Values that count as false become empty text: null, false and every spelling of zero here.
// 1e-400 joins them, being too small for a double. Other numbers keep their source spelling, so
// 2.50 does not become 2.5. Arrays and objects are written without spaces, in their source member
// order, with quotes and control characters escaped but the slash left alone.
TEST(ValueText, EveryKind) {
  ParsedProject p = parse(R"({"v": [null, false, true, 0, -0, 0.0, 0e5, 1e-400, 12, 2.50, "B",
      [1, "x\"\n\u0001/"], {"k": {"z": [] , "a": 1}}, -1.5E3]})");
  std::vector<std::string> got;
  for (json::Value e : p.root().find("v")->elements()) got.push_back(value_text(e));
  const std::vector<std::string> expected = {
      "", "", "true", "", "", "", "", "", "12", "2.50", "B",
      "[1,\"x\\\"\\n\\u0001/\"]", "{\"k\":{\"z\":[],\"a\":1}}", "-1.5E3"};
  EXPECT_EQ(got, expected);
}

// A missing or wrongly shaped section is read as empty and not reported as an error, whether it is
// `net_settings` itself or one of its lists.
TEST(NetSettings, AbsentOrWrongShapes) {
  for (std::string json : {R"({})", R"({"net_settings": []})",
                           R"({"net_settings": {"classes": {}, "netclass_assignments": [], "netclass_patterns": 3,
                               "net_colors": "red"}})"}) {
    auto r = read_project_net_settings(parse(json));
    ASSERT_TRUE(r.has_value()) << json;
    EXPECT_TRUE(r->net_classes.empty() && r->netclass_assignments.empty() && r->netclass_patterns.empty() &&
                r->net_colors.empty())
        << json;
  }
}

// Covers how each class member is converted. Numeric members of the wrong type or out of range are
// left unset, while text members take the text form of whatever value they hold.
TEST(NetSettings, NetClassMembers) {
  auto r = read_project_net_settings(parse(R"j({"net_settings": {"classes": [
      1, "text", {},
      {"name": "Power", "track_width": 0.5, "clearance": "0.2", "priority": 3, "line_style": 1.5,
       "via_drill": 1e999, "wire_width": -2, "bus_width": 12, "pcb_color": "rgb(1, 2, 3)", "tuning_profile": true,
       "description": null, "unknown": 1},
      {"name": 0}, {"name": 12}, {"name": true, "priority": -9223372036854775808, "line_style": 9223372036854775808}
  ]}})j"));
  ASSERT_TRUE(r.has_value()) << r.error().message;
  // The number 1 and "text" are dropped, but the empty object is kept as a class, so "Power" is at
  // index 1.
  ASSERT_EQ(r->net_classes.size(), 5u);
  const ProjectNetClass& empty = r->net_classes[0];
  EXPECT_EQ(empty.name, "");
  EXPECT_EQ(empty.details(), NetClassDetails{});
  const NetClassDetails& power = r->net_classes[1].details();
  EXPECT_EQ(r->net_classes[1].name, "Power");
  EXPECT_EQ(power.track_width, 0.5);
  // A number inside a string is not converted, so "0.2" leaves the clearance unset.
  EXPECT_FALSE(power.clearance.has_value());
  EXPECT_EQ(power.priority, 3);
  // The line style must be an integer, so 1.5 leaves it unset; the drill of 1e999 is too large for
  // a double and is unset as well.
  EXPECT_FALSE(power.line_style.has_value());
  EXPECT_FALSE(power.via_drill.has_value());
  // The sign is not checked: a negative width is passed on as it stands.
  EXPECT_EQ(power.wire_width, -2.0);
  EXPECT_EQ(power.bus_width, 12.0);
  EXPECT_FALSE(power.diff_pair_gap || power.diff_pair_width || power.diff_pair_via_gap || power.via_diameter ||
               power.microvia_diameter || power.microvia_drill);
  EXPECT_EQ(power.pcb_color, "rgb(1, 2, 3)");
  EXPECT_EQ(power.schematic_color, "");
  EXPECT_EQ(power.tuning_profile, "true");
  EXPECT_EQ(r->net_classes[1].description, "");
  // The name 0 becomes empty text, as in the value text rules, while 12 and true keep theirs.
  EXPECT_EQ(r->net_classes[2].name, "");
  EXPECT_EQ(r->net_classes[3].name, "12");
  EXPECT_EQ(r->net_classes[4].name, "true");
  // The lowest 64-bit integer is accepted as a priority. The line style 9223372036854775808 is one
  // above the highest and stays unset.
  EXPECT_EQ(r->net_classes[4].details().priority, std::numeric_limits<std::int64_t>::min());
  EXPECT_FALSE(r->net_classes[4].details().line_style.has_value());
}

TEST(NetSettings, AssignmentsPatternsColours) {
  auto r = read_project_net_settings(parse(R"j({"net_settings": {
      "netclass_assignments": {"GND": ["Power", "", null, 0, false, "Analog"], "VCC": "Power", "X": [7]},
      "netclass_patterns": [{"pattern": "D*", "netclass": "Data"}, 5, {"netclass": 1}],
      "net_colors": {"GND": "rgb(0,0,0)", "N": 0}}})j"));
  ASSERT_TRUE(r.has_value()) << r.error().message;
  ASSERT_EQ(r->netclass_assignments.size(), 3u);
  EXPECT_EQ(r->netclass_assignments[0].net, "GND");
  // References are converted to text first and dropped if that is empty, which removes "", null, 0
  // and false and leaves two of six.
  EXPECT_EQ(r->netclass_assignments[0].netclasses, (std::vector<std::string>{"Power", "Analog"}));
  EXPECT_EQ(r->netclass_assignments[1].net, "VCC");
  // A value that is no array still yields an entry for its net, with no classes: the string
  // "Power" is not taken as a single reference.
  EXPECT_TRUE(r->netclass_assignments[1].netclasses.empty());
  EXPECT_EQ(r->netclass_assignments[2].netclasses, std::vector<std::string>{"7"});
  // The number 5 is dropped, while the object without a `pattern` is kept with an empty one.
  ASSERT_EQ(r->netclass_patterns.size(), 2u);
  EXPECT_EQ(r->netclass_patterns[0].pattern, "D*");
  EXPECT_EQ(r->netclass_patterns[0].netclass, "Data");
  EXPECT_EQ(r->netclass_patterns[1].pattern, "");
  EXPECT_EQ(r->netclass_patterns[1].netclass, "1");
  ASSERT_EQ(r->net_colors.size(), 2u);
  EXPECT_EQ(r->net_colors[0].name, "GND");
  EXPECT_EQ(r->net_colors[0].value, "rgb(0,0,0)");
  // Unlike an empty class reference, an empty colour does not remove its entry.
  EXPECT_EQ(r->net_colors[1].value, "");
}

// Starts from the roomy default limits and lets `set` lower one of them, so that only this limit
// can be the cause of a failure. `set` is a plain function pointer, so a lambda passed here must
// not capture anything.
ProjectJsonLimits with(void (*set)(ProjectJsonLimits&)) {
  ProjectJsonLimits l = netlist_project_limits(1 << 20, 1 << 20);
  set(l);
  return l;
}

TEST(NetSettings, Limits) {
  struct Case {
    std::string json;
    ProjectJsonLimits limits;
    std::string error;
  };
  const Case cases[] = {
      // Only object elements count, and the count fails before any class is read.
      {R"({"net_settings": {"classes": [{}, 1, {}]}})", with([](ProjectJsonLimits& l) { l.max_net_classes = 1; }),
       "project net classes exceed configured limit"},
      {R"({"net_settings": {"netclass_assignments": {"A": [], "B": []}}})",
       with([](ProjectJsonLimits& l) { l.max_netclass_assignments = 1; }),
       "project netclass assignments exceed configured limit"},
      // Two kept references pass a limit of 2; the third fails, across assignments.
      {R"({"net_settings": {"netclass_assignments": {"A": ["x", ""], "B": ["y", "z"]}}})",
       with([](ProjectJsonLimits& l) { l.max_netclass_assignment_references = 2; }),
       "project netclass assignment references exceed configured limit"},
      {R"({"net_settings": {"netclass_patterns": [{}, {}]}})",
       with([](ProjectJsonLimits& l) { l.max_netclass_patterns = 1; }),
       "project netclass patterns exceed configured limit"},
      {R"({"net_settings": {"net_colors": {"A": "", "B": ""}}})",
       with([](ProjectJsonLimits& l) { l.max_net_colors = 1; }), "project net colors exceed configured limit"},
      // One typed total across the lists: "Power" (5) + "GND" (3) + "Power" (5) > 12.
      {R"({"net_settings": {"classes": [{"name": "Power"}], "netclass_assignments": {"GND": ["Power"]}}})",
       with([](ProjectJsonLimits& l) { l.max_typed_string_bytes = 12; }),
       "project typed string bytes exceed configured limit"},
  };
  for (const Case& c : cases) {
    auto r = read_project_net_settings(parse(c.json, c.limits));
    ASSERT_FALSE(r.has_value()) << c.json;
    EXPECT_EQ(r.error().message, c.error) << c.json;
    EXPECT_EQ(r.error().kind, ProjectErrorKind::Limit);
  }
  // The typed total may reach its limit: "Power" (5) + "GND" (3) + "Powe" (4) = 12 passes at 12.
  auto ok = read_project_net_settings(
      parse(R"({"net_settings": {"classes": [{"name": "Power"}], "netclass_assignments": {"GND": ["Powe"]}}})",
            with([](ProjectJsonLimits& l) { l.max_typed_string_bytes = 12; })));
  EXPECT_TRUE(ok.has_value());
}

// Variables are converted by the same text rules as above, and one whose text is empty stays in
// the list. The unusable `net_settings` beside them does no harm.
TEST(TextVariables, ValuesAndLimits) {
  const std::string json =
      R"({"net_settings": [], "text_variables": {"A": "B", "Z": 0, "F": false, "N": 2.50, "O": {"k": [1, "v"]}}})";
  auto r = read_project_text_variables(parse(json));
  ASSERT_TRUE(r.has_value());
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& e : *r) got.emplace_back(e.name, e.value);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"A", "B"}, {"Z", ""}, {"F", ""}, {"N", "2.50"}, {"O", "{\"k\":[1,\"v\"]}"}}));

  auto over = read_project_text_variables(parse(R"({"text_variables": {"A": 1, "B": 2, "C": 3}})",
                                                with([](ProjectJsonLimits& l) { l.max_text_variables = 2; })));
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().message, "project text variables exceed configured limit");

  // The text variables keep a typed total of their own, apart from the net settings.
  ProjectJsonLimits tight = with([](ProjectJsonLimits& l) { l.max_typed_string_bytes = 4; });
  // Each section holds 2 + 2 = 4 bytes and just meets the limit of 4; a shared total would reach 8
  // and fail the second read.
  ParsedProject p = parse(R"({"net_settings": {"net_colors": {"AB": "CD"}}, "text_variables": {"AB": "CD"}})", tight);
  EXPECT_TRUE(read_project_net_settings(p).has_value());
  EXPECT_TRUE(read_project_text_variables(p).has_value());
  // One more byte in the value makes 2 + 3 = 5, over the limit of 4.
  auto bytes = read_project_text_variables(parse(R"({"text_variables": {"AB": "CDE"}})", tight));
  ASSERT_FALSE(bytes.has_value());
  EXPECT_EQ(bytes.error().message, "project typed string bytes exceed configured limit");
  EXPECT_TRUE(read_project_text_variables(parse(R"({"text_variables": []})")).value().empty());
}

}  // namespace
}  // namespace sarvel
