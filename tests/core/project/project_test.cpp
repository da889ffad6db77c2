// Reading the project file: both limit columns, the byte pre-scan, the
// bounded read and the JSON reader's own nesting limit.
#include <gtest/gtest.h>

#include <limits>

#include "core/project/project.h"

namespace sarvel {
namespace {

// Gives 1 MiB for the source and for typed strings, with the netlist column's other limits, such
// as 250,000 nodes and a depth of 256. A test can then lower one member and know that it is the
// one that fails.
ProjectJsonLimits roomy() { return netlist_project_limits(1 << 20, 1 << 20); }

// Keeps only the message. The error kind is lost here, so tests that care about it read it from
// the result.
std::string outcome(const std::expected<ParsedProject, ProjectError>& r) {
  if (r) return "ok";
  return r.error().message;
}

TEST(ProjectLimits, TheTwoColumns) {
  ProjectJsonLimits s = schematic_bundle_project_limits(1234, 11, 22, 33);
  // The values are matched by member order, so a member added or moved in the struct shifts them.
  // The small distinct arguments 11, 22 and 33 show which place each one lands in; the first
  // argument fills two places.
  ProjectJsonLimits expect_s{1234, 1234, 8000000, 256, 1000000, 1000000, 11, 22,
                             1000000, 1000000, 4000000, 1000000, 1000000, 1000000, 33};
  EXPECT_EQ(s, expect_s);

  ProjectJsonLimits n = netlist_project_limits(5000, 7000);
  ProjectJsonLimits expect_n{5000, 5000, 250000, 256, 250000, 250000, 250000, 250000,
                             250000, 250000, 250000, 250000, 250000, 250000, 7000};
  EXPECT_EQ(n, expect_n);
  // Both byte members are capped at 64 MiB.
  ProjectJsonLimits capped = netlist_project_limits(100000000, 268435456);
  // Both arguments are above 67,108,864. The reserved size follows the capped source limit, not
  // the 100,000,000 passed in.
  EXPECT_EQ(capped.max_source_bytes, 67108864u);
  EXPECT_EQ(capped.reserved_bytes, 67108864u);
  EXPECT_EQ(capped.max_typed_string_bytes, 67108864u);
}

TEST(ProjectPrescan, CountsNodesNotKeys) {
  struct Case {
    std::string text;
    std::uint64_t nodes;  // the least node limit that passes
  };
  // Each object, array and scalar value counts as one node. The first text has the object, 1, the
  // array and true, which makes 4; its keys "a" and "b" add nothing.
  const Case cases[] = {
      {"{\"a\": 1, \"b\": [true]}", 4},
      {"{\"a\" \t\n\f : \"x\"}", 2},       // a key followed by white space and ":"
      {"[\"a\", \"b\"]", 3},               // strings before "," and "]" count
      {"\"end", 1},                        // a string at the end of the text counts
      {"[1e5, -2.5E-3, true, false, null]", 6},
      {"{\"a\": \"{[\\\"\"}", 2},          // brackets and escaped quotes inside strings
      {"", 0},
  };
  for (const Case& c : cases) {
    ProjectJsonLimits l = roomy();
    l.max_json_nodes = c.nodes;
    EXPECT_TRUE(prescan_project_json(c.text, l).has_value()) << c.text;
    // The empty text has no smaller limit to try, and subtracting one from an unsigned zero would
    // wrap to the largest value.
    if (c.nodes == 0) continue;
    // Passing at the count and failing at one less shows that the count is exact.
    l.max_json_nodes = c.nodes - 1;
    auto r = prescan_project_json(c.text, l);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error().message, "project project JSON nodes exceed configured limit");
    EXPECT_EQ(r.error().kind, ProjectErrorKind::Limit);
  }
}

TEST(ProjectPrescan, DepthCeiling) {
  ProjectJsonLimits l = roomy();
  l.max_json_depth = 2;
  EXPECT_TRUE(prescan_project_json("{\"a\": {\"b\": 1}}", l).has_value());
  // The depth falls again at each closer, so sibling objects both reach 2, and braces inside a
  // string are not counted.
  EXPECT_TRUE(prescan_project_json("{\"a\": {}, \"b\": {}, \"c\": \"{{{\"}", l).has_value());
  auto r = prescan_project_json("{\"a\": {\"b\": {}}}", l);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "project project JSON depth exceed configured limit");
  EXPECT_EQ(r.error().kind, ProjectErrorKind::Limit);
  // Unbalanced closers never take the depth below zero.
  EXPECT_TRUE(prescan_project_json("]]]]{{", l).has_value());
  // The four closers leave the depth at zero, so three openers reach 3 and pass the limit of 2.
  // Had it gone negative, they would have fitted.
  EXPECT_FALSE(prescan_project_json("]]]]{{{", l).has_value());

  // A depth limit above 512 behaves as 512.
  l.max_json_depth = 1000;
  // The brackets are never closed: the pre-scan counts depth and leaves syntax to the reader.
  EXPECT_TRUE(prescan_project_json(std::string(512, '['), l).has_value());
  EXPECT_FALSE(prescan_project_json(std::string(513, '['), l).has_value());
}

TEST(ParseProject, BoundedReadAndShape) {
  struct Case {
    std::string text;
    std::uint64_t max_source_bytes;
    std::string outcome;
  };
  // Trailing white space parses but counts towards the size: "{} " is 3 bytes against a limit of
  // 2. The UTF-8 offset counts from zero, so byte 10 is the 0xC3 whose next byte cannot continue
  // it, while JSON lines and columns count from one.
  const Case cases[] = {
      {"{}", 2, "ok"},
      {"{} \n\r\t", 6, "ok"},
      {"{} ", 2, "project source exceeds max_source_bytes"},
      {"{\"name\": \"\xC3\x28\"}", 100, "project source is not UTF-8 at byte 10"},
      {"[]", 100, ".vodur_pro root must be a JSON object"},
      {"\"text\"", 100, ".vodur_pro root must be a JSON object"},
      {"{}x", 100, "trailing characters at line 1 column 3"},
      {"{\n  \"a\": }", 100, "expected value at line 2 column 8"},
      {"", 100, "EOF while parsing a value at line 1 column 1"},
  };
  for (const Case& c : cases) {
    ProjectJsonLimits l = roomy();
    l.max_source_bytes = c.max_source_bytes;
    auto r = parse_project_source(c.text, l);
    EXPECT_EQ(outcome(r), c.outcome) << c.text;
  }
  auto ok = parse_project_source("{\"b\": 1.50, \"a\": [true]}", roomy());
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->text(), "{\"b\": 1.50, \"a\": [true]}");
  // Members stay in the order written and numbers keep their text.
  auto it = ok->root().members().begin();
  EXPECT_EQ((*it).key, "b");
  EXPECT_EQ((*it).value.number_text(), "1.50");
  EXPECT_EQ(ok->limits(), roomy());
}

TEST(ParseProject, ErrorKindsSplitLimitFromTheRest) {
  ProjectJsonLimits l = roomy();
  // The largest 64-bit limit is refused as such, even though the source is only two bytes long.
  l.max_source_bytes = std::numeric_limits<std::uint64_t>::max();
  auto r = parse_project_source("{}", l);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "project source limit overflows");
  EXPECT_EQ(r.error().kind, ProjectErrorKind::Limit);

  EXPECT_EQ(parse_project_source("[]", roomy()).error().kind, ProjectErrorKind::RootShape);
  EXPECT_EQ(parse_project_source("{", roomy()).error().kind, ProjectErrorKind::Json);
  EXPECT_EQ(parse_project_source("\xFF", roomy()).error().kind, ProjectErrorKind::Utf8);
  EXPECT_EQ(parse_project_source("{} ", schematic_bundle_project_limits(2, 1, 1, 1)).error().kind,
            ProjectErrorKind::Limit);
  EXPECT_EQ(project_error_from_io("disk gone").message, "project I/O failed: disk gone");
  EXPECT_EQ(project_error_from_io("disk gone").kind, ProjectErrorKind::Io);
  EXPECT_EQ(project_error_from_json(JsonError{"expected value", 3, 9}).message, "expected value at line 3 column 9");
}

// Wraps the number 1 in the given number of objects; two levels give {"a":{"a":1}}.
std::string nested(std::size_t levels) {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text.append("{\"a\":");
  text.append("1");
  text.append(levels, '}');
  return text;
}

TEST(ParseProject, ReaderNestingLimitBelowThePrescanCeiling) {
  // 127 levels is the deepest that the reader accepts, and 128 fails there with a JSON error, not
  // a limit error.
  EXPECT_EQ(outcome(parse_project_source(nested(127), roomy())), "ok");
  auto r = parse_project_source(nested(128), roomy());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, ProjectErrorKind::Json);
  EXPECT_TRUE(r.error().message.starts_with("recursion limit exceeded at line 1 column ")) << r.error().message;
  // 200 levels pass the pre-scan (ceiling 256) and fail in the reader.
  r = parse_project_source(nested(200), roomy());
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().message.starts_with("recursion limit exceeded")) << r.error().message;
  // 300 levels fail already in the pre-scan.
  EXPECT_EQ(outcome(parse_project_source(nested(300), roomy())), "project project JSON depth exceed configured limit");
}

TEST(LoadProjectForNetlist, ReadsWithTheNetlistColumn) {
  // The text is 8 bytes long, so a limit of 10 accepts it and the limit of 7 below refuses it.
  auto r = load_project_for_netlist(10, 1000, "{\"a\": 1}");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->limits(), netlist_project_limits(10, 1000));
  EXPECT_EQ(outcome(load_project_for_netlist(7, 1000, "{\"a\": 1}")), "project source exceeds max_source_bytes");
  // The netlist column's node limit is 250,000.
  std::string many = "[";
  // With the closing element there are 250,001 numbers, and the array and the outer object bring
  // the count to 250,003. The byte limits of 64 MiB are far above the text's half megabyte, so the
  // node limit is what fails.
  for (int i = 0; i < 250000; ++i) many.append("1,");
  many.append("1]");
  std::string text = "{\"a\":" + many + "}";
  EXPECT_EQ(outcome(load_project_for_netlist(1 << 26, 1 << 26, text)), "project project JSON nodes exceed configured limit");
}

TEST(TypedStringCounter, ChargesEachLengthOnItsOwn) {
  TypedStringCounter c{0, 10};
  // 4 + 6 reaches the limit of 10 exactly, which is allowed; one more byte is not.
  EXPECT_TRUE(charge_typed_string_bytes(c, 4, 6).has_value());
  EXPECT_EQ(c.total, 10u);
  auto r = charge_typed_string_bytes(c, 0, 1);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "project typed string bytes exceed configured limit");
  // The first length brings the total to the largest 64-bit value, still within the limit. The
  // second would wrap it to zero, so it is reported as an overflow and not as an exceeded limit.
  TypedStringCounter big{std::numeric_limits<std::uint64_t>::max() - 1, std::numeric_limits<std::uint64_t>::max()};
  r = charge_typed_string_bytes(big, 1, 1);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "project typed string bytes overflow");
  EXPECT_EQ(r.error().kind, ProjectErrorKind::Limit);
}

}  // namespace
}  // namespace sarvel
