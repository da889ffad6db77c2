// Selection, balance, limits and positions of the projection reader.
#include "core/sexpr/projection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sarvel::sexpr {
namespace {

// Runs read_projection over small texts and checks which forms it selects, their depths, head
// paths and spans, and which diagnostic it gives when it refuses. The selection tests build a
// selector with by_heads or by_paths and compare one summary line per form, in the order the forms
// open. Failure tests compare the rendered diagnostic and its kind. Limits start from roomy, so a
// test that is about one limit lowers just that one.
constexpr std::uint64_t kBig = 1u << 30;

// The largest text here is 3,000,000 bytes, far below the 1,073,741,824 of kBig, so these three
// limits do not interfere. The head limit is the library's own constant instead.
ProjectionLimits roomy() { return {kBig, kBig, kBig, kProjectionMaxHeadBytes}; }

// Paths are left unset, so they do not restrict the selection. Both depths are inclusive and count
// from 0 at a top-level form; the defaults therefore cover three levels.
ProjectionSelector by_heads(std::set<std::string, std::less<>> heads,
                            std::optional<std::uint64_t> min_depth = 0,
                            std::optional<std::uint64_t> max_depth = 2) {
  ProjectionSelector s;
  s.match_heads = true;
  s.heads = std::move(heads);
  s.min_depth = min_depth;
  s.max_depth = max_depth;
  return s;
}

// Assigning an empty list is not the same as leaving paths unset: the first selects nothing, the
// second does not filter by path. Passing std::nullopt as a depth leaves that side open.
ProjectionSelector by_paths(std::vector<std::vector<std::string>> paths,
                            std::optional<std::uint64_t> min_depth = 0,
                            std::optional<std::uint64_t> max_depth = 2) {
  ProjectionSelector s;
  s.paths = std::move(paths);
  s.min_depth = min_depth;
  s.max_depth = max_depth;
  return s;
}

// "depth head path [start,end)", "-" for a missing head.
std::string summary(const ProjectedForm& f) {
  std::string path;
  // The slash goes in front of every head but the first, so the path a, c, b becomes a/c/b.
  for (const std::string& h : f.path) path += (path.empty() ? "" : "/") + h;
  if (path.empty()) path = "-";
  return std::to_string(f.depth) + " " + (f.head ? *f.head : "-") + " " + path + " [" +
         std::to_string(f.span.start) + "," + std::to_string(f.span.end) + ")";
}

// A refused text is recorded as a test failure before the empty list is returned, so it cannot
// pass as a case that expects no forms.
std::vector<std::string> project(std::string_view text, const ProjectionSelector& selector,
                                 const ProjectionLimits& limits = roomy()) {
  auto result = read_projection(text, selector, limits);
  if (!result) {
    ADD_FAILURE() << text << ": " << format_source_diagnostic(result.error());
    return {};
  }
  std::vector<std::string> out;
  for (const ProjectedForm& f : *result) out.push_back(summary(f));
  return out;
}

struct SelectCase {
  const char* name;
  std::string text;
  ProjectionSelector selector;
  std::vector<std::string> expected;
};

TEST(ReadProjection, Selection) {
  // Spans are half open: in the first text the first b form opens at byte 3 and its parenthesis
  // closes at byte 7, giving [3,8). A headless form adds a level of depth but no step to the path,
  // which is why sheet in "(vodur_sch ((sheet)))" has depth 2 and a path of two heads. A listed
  // path must match in full: vodur_sch/sheet does not select the sheet inside wire. Results follow
  // the source, not the order of the listed paths.
  const std::vector<SelectCase> cases = {
      {"heads at two depths, in opening order",
       "(a (b 1) (c (b 2)))",
       by_heads({"b"}),
       {"1 b a/b [3,8)", "2 b a/c/b [12,17)"}},
      {"enclosing form comes before the children that closed first",
       "(a (b 1) (c (b 2)))",
       by_heads({"a", "b"}),
       {"0 a a [0,19)", "1 b a/b [3,8)", "2 b a/c/b [12,17)"}},
      {"selector depths bound the selection",
       "(a (a (a (a))))",
       by_heads({"a"}, 1, 2),
       {"1 a a/a [3,14)", "2 a a/a/a [6,13)"}},
      {"paths select the forms whose head path they name",
       "(vodur_sch (sheet (uuid x)) (wire (sheet)))",
       by_paths({{"vodur_sch"}, {"vodur_sch", "sheet"}}),
       {"0 vodur_sch vodur_sch [0,43)", "1 sheet vodur_sch/sheet [11,27)"}},
      {"a headless form keeps its parent's path for its children",
       "(vodur_sch ((sheet)))",
       by_paths({{"vodur_sch", "sheet"}}, std::nullopt, std::nullopt),
       {"2 sheet vodur_sch/sheet [12,19)"}},
      {"selector max_depth stops the look below it",
       "(vodur_sch ((sheet)))",
       by_paths({{"vodur_sch", "sheet"}}, std::nullopt, 1),
       {}},
      {"an empty set of paths selects nothing", "(a (b))", by_paths({}), {}},
      {"two top-level forms", "(a)(b)", ProjectionSelector{}, {"0 a a [0,3)", "0 b b [3,6)"}},
      {"headless forms without match_heads",
       "(() ((b)))",
       ProjectionSelector{},
       {"0 - - [0,10)", "1 - - [1,3)", "1 - - [4,9)", "2 b b [5,8)"}},
      {"headless forms never match heads", "(() (a))", by_heads({"a"}), {"1 a a [4,7)"}},
      {"string head is decoded, number head kept as written",
       "(\"vodur_sch\" (12 x) (\"a\\x41\"))",
       ProjectionSelector{},
       {"0 vodur_sch vodur_sch [0,30)", "1 12 vodur_sch/12 [13,19)",
        "1 aA vodur_sch/aA [20,29)"}},
      {"string head matches a path by its decoded text",
       "(\"vodur_sch\" (version 1))",
       by_paths({{"vodur_sch", "version"}}),
       {"1 version vodur_sch/version [13,24)"}},
      {"heads compare case-sensitively", "(A (a))", by_heads({"a"}), {"1 a A/a [3,6)"}},
      {"a path's step takes the head of its length and bytes, the first of several of one length",
       "(r (ab) (ac) (cd) (abc) (abcd) (x))",
       by_paths({{"r"}, {"r", "cd"}, {"r", "ab"}, {"r", "abc"}, {"r", "x"}}),
       {"0 r r [0,35)", "1 ab r/ab [3,7)", "1 cd r/cd [13,17)", "1 abc r/abc [18,23)", "1 x r/x [31,34)"}},
      {"heads as long as a step looks up by length, and longer",
       "(r (" + std::string(31, 'h') + ") (" + std::string(32, 'h') + ") (" + std::string(40, 'h') + "))",
       by_paths({{"r", std::string(31, 'h')}, {"r", "q"}}),
       {"1 " + std::string(31, 'h') + " r/" + std::string(31, 'h') + " [3,36)"}},
      {"a step among heads longer than it looks them up",
       "(r (" + std::string(40, 'h') + ") (" + std::string(39, 'h') + "))",
       by_paths({{"r", std::string(40, 'h')}, {"r", "q"}}),
       {"1 " + std::string(40, 'h') + " r/" + std::string(40, 'h') + " [3,45)"}},
  };
  for (const SelectCase& c : cases) {
    EXPECT_EQ(project(c.text, c.selector), c.expected) << c.name;
  }
}

TEST(ReadProjection, PositionsOfStartAndEnd) {
  // On the second line the space, parenthesis, two-byte letter, space, b and two closing
  // parentheses stand in columns 1 to 7. The inner form closes in column 6 at byte 9 and the outer
  // in column 7 at byte 10, and each end lies one past that.
  auto result = read_projection("(a\n (\xC3\xA9 b))", ProjectionSelector{}, roomy());
  ASSERT_TRUE(result);
  ASSERT_EQ(result->size(), 2u);
  const ProjectedForm& outer = (*result)[0];
  const ProjectedForm& inner = (*result)[1];
  EXPECT_EQ(outer.start, (SourcePosition{0, 1, 1}));
  EXPECT_EQ(outer.end, (SourcePosition{11, 2, 8}));
  EXPECT_EQ(outer.span, (SourceSpan{0, 11}));
  EXPECT_EQ(inner.start, (SourcePosition{4, 2, 2}));
  EXPECT_EQ(inner.end, (SourcePosition{10, 2, 7}));
  EXPECT_EQ(inner.span, (SourceSpan{4, 10}));
  EXPECT_EQ(inner.head, "\xC3\xA9");
}

TEST(ReadProjection, TeardropParametersCloseTheirOwnImplicitForm) {
  // Inside a form headed teardrops, a bare parameter name followed by a value opens a level that
  // needs its own closing parenthesis. The first text has one written opening and two such names,
  // best_length_ratio and max_length, so its three closing parentheses balance and the form ends
  // at byte 48. A name with no value, a quoted name and the word enabled need no extra one.
  const std::vector<std::pair<std::string, std::vector<std::string>>> balanced = {
      {"(teardrops best_length_ratio 0.5) max_length 1))", {"0 teardrops teardrops [0,48)"}},
      {"(teardrops enabled 1)", {"0 teardrops teardrops [0,21)"}},
      {"(teardrops max_width)", {"0 teardrops teardrops [0,21)"}},
      {"(teardrops \"max_width\" 1)", {"0 teardrops teardrops [0,25)"}},
      {"(pad (teardrops curve_points 5)))",
       {"0 pad pad [0,33)", "1 teardrops pad/teardrops [5,32)"}},
  };
  for (const auto& [text, expected] : balanced) {
    EXPECT_EQ(project(text, ProjectionSelector{}), expected) << text;
  }
  // The extra parenthesis is stray here: enabled is not one of the parameter names, and the head
  // teardrop is not teardrops.
  for (const char* text : {"(teardrops enabled 1))", "(teardrop max_width 1))"}) {
    auto result = read_projection(text, ProjectionSelector{}, roomy());
    ASSERT_FALSE(result) << text;
    EXPECT_EQ(result.error().message, "Unbalanced closing parenthesis") << text;
  }
}

// The kind is compared separately because the rendered text does not show it.
struct FailCase {
  const char* name;
  std::string text;
  ProjectionSelector selector;
  ProjectionLimits limits;
  std::string expected;  // rendered diagnostic
  SourceDiagnosticKind kind;
};

TEST(ReadProjection, Diagnostics) {
  using D = SourceDiagnosticKind;
  // The minimum of 3 exceeds the maximum of 2, so no depth could satisfy both.
  ProjectionSelector inverted = by_heads({"a"}, 3, 2);
  ProjectionLimits tiny_source = roomy();
  // With a limit of 0 even a one-byte source is too large. Pairing it with the inverted selector
  // shows which check comes first.
  tiny_source.max_source_bytes = 0;
  // An unclosed form is reported at the innermost opening still pending: in "(a (b)" the b form
  // has closed, so the position is that of a, byte 0. Near text is quoted from the raw token, so
  // the quotes and backslash of a string token are escaped once more.
  const std::vector<FailCase> cases = {
      {"comment line only", "# nothing here\n", {}, roomy(),
       "No or empty expression at line 1, column 1 (byte 0)", D::EmptyExpression},
      {"empty text", "", {}, roomy(), "No or empty expression at line 1, column 1 (byte 0)",
       D::EmptyExpression},
      {"atom before any form", "a", {}, roomy(),
       "Missing initial opening parenthesis at line 1, column 1 (byte 0) near \"a\"",
       D::MissingOpeningParenthesis},
      {"atom after the last form", "(a)\n  \"b\\n\"", {}, roomy(),
       "Missing initial opening parenthesis at line 2, column 3 (byte 6) near \"\\\"b\\\\n\\\"\"",
       D::MissingOpeningParenthesis},
      {"stray closing parenthesis", "(a))", {}, roomy(),
       "Unbalanced closing parenthesis at line 1, column 4 (byte 3)",
       D::UnbalancedClosingParenthesis},
      {"innermost unclosed form", "(a (b)", {}, roomy(),
       "Unbalanced opening parenthesis at line 1, column 1 (byte 0)",
       D::UnbalancedOpeningParenthesis},
      {"innermost of several unclosed forms", "(a\n (b (c)", {}, roomy(),
       "Unbalanced opening parenthesis at line 2, column 2 (byte 4)",
       D::UnbalancedOpeningParenthesis},
      {"lexer diagnostic passes through", "(a \"x", {}, roomy(),
       "Unterminated delimited string at line 1, column 4 (byte 3)", D::UnterminatedString},
      {"selector depths inverted", "(a)", inverted, roomy(),
       "Selector min_depth cannot exceed max_depth at line 1, column 1 (byte 0)",
       D::InvalidSelector},
      {"selector is checked before the source size", "(a)", inverted, tiny_source,
       "Selector min_depth cannot exceed max_depth at line 1, column 1 (byte 0)",
       D::InvalidSelector},
      {"source size before any token", "a", {}, tiny_source,
       "Projection source exceeds max_source_bytes at line 1, column 1 (byte 0)", D::Limit},
  };
  for (const FailCase& c : cases) {
    auto result = read_projection(c.text, c.selector, c.limits);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(format_source_diagnostic(result.error()), c.expected) << c.name;
    EXPECT_EQ(result.error().kind, c.kind) << c.name;
  }
}

struct LimitCase {
  const char* name;
  std::string text;
  ProjectionLimits at_limit;      // accepted
  ProjectionLimits one_below;     // refused
  std::string expected;           // rendered diagnostic when refused
};

TEST(ReadProjection, LimitsAtTheirValueAndOnePast) {
  // Takes a pointer to a member of ProjectionLimits, so one helper can set whichever field a case
  // is about and leave the others roomy.
  auto with = [](auto member, std::uint64_t value) {
    ProjectionLimits l = roomy();
    l.*member = value;
    return l;
  };
  using L = ProjectionLimits;
  // Limits are inclusive. Depth starts at 0, so a max_depth of 3 admits the four nested forms, and
  // 2 refuses d at its opening, byte 9. A string head is measured as written: "ab" with its quotes
  // is 4 bytes. Selected forms are counted as they close, so in "(a (a) (a))" the outer form is
  // the third and is refused at its closing parenthesis, byte 10, though it opened first.
  const std::vector<LimitCase> cases = {
      {"source bytes", "(a)", with(&L::max_source_bytes, 3), with(&L::max_source_bytes, 2),
       "Projection source exceeds max_source_bytes at line 1, column 1 (byte 0)"},
      {"nesting depth", "(a (b (c (d))))", with(&L::max_depth, 3), with(&L::max_depth, 2),
       "Projection nesting exceeds max_depth at line 1, column 10 (byte 9)"},
      {"head bytes", "(x (abc d))", with(&L::max_head_bytes, 3), with(&L::max_head_bytes, 2),
       "Projection form head exceeds max_head_bytes at line 1, column 5 (byte 4)"},
      {"head bytes count a string head's quotes", "(\"ab\")", with(&L::max_head_bytes, 4),
       with(&L::max_head_bytes, 3),
       "Projection form head exceeds max_head_bytes at line 1, column 2 (byte 1)"},
      {"selected forms, the third to close", "(a)\n(a)\n(a)", with(&L::max_selected_forms, 3),
       with(&L::max_selected_forms, 2),
       "Projection selection exceeds max_selected_forms at line 3, column 3 (byte 10)"},
      {"selected forms count in closing order", "(a (a) (a))", with(&L::max_selected_forms, 3),
       with(&L::max_selected_forms, 2),
       "Projection selection exceeds max_selected_forms at line 1, column 11 (byte 10)"},
  };
  // Names every head in the cases and reaches depth 9, so the selector does not hide a form that
  // should run into a limit.
  const ProjectionSelector selector = by_heads({"a", "b", "c", "d", "x", "abc", "ab"}, 0, 9);
  for (const LimitCase& c : cases) {
    EXPECT_TRUE(read_projection(c.text, selector, c.at_limit)) << c.name;
    auto refused = read_projection(c.text, selector, c.one_below);
    ASSERT_FALSE(refused) << c.name;
    EXPECT_EQ(format_source_diagnostic(refused.error()), c.expected) << c.name;
    EXPECT_EQ(refused.error().kind, SourceDiagnosticKind::Limit) << c.name;
  }
  // Only heads are measured, and unselected forms never count.
  EXPECT_TRUE(read_projection("(a bcdefgh (z) (z))", selector, with(&L::max_head_bytes, 1)));
  EXPECT_TRUE(read_projection("(z (z (a)))", selector, with(&L::max_selected_forms, 1)));
}

TEST(ReadProjection, DeepNestingUsesNoCallStack) {
  constexpr std::size_t kDepth = 1'000'000;
  std::string text;
  // Each level takes two bytes for "(a" and one for its closing parenthesis.
  text.reserve(kDepth * 3);
  for (std::size_t i = 0; i < kDepth; ++i) text += "(a";
  // The copy has to be taken before the closing parentheses are appended.
  std::string unclosed = text;
  text.append(kDepth, ')');

  const ProjectionSelector selector = by_heads({"a"}, 0, 2);
  auto result = read_projection(text, selector, roomy());
  ASSERT_TRUE(result);
  // A million forms are read, but the selector keeps depths 0, 1 and 2.
  ASSERT_EQ(result->size(), 3u);
  EXPECT_EQ((*result)[2].path, (std::vector<std::string>{"a", "a", "a"}));

  // Every form selected: headless, so each keeps an empty path.
  constexpr std::size_t kForms = 100'000;
  const std::string headless = std::string(kForms, '(') + std::string(kForms, ')');
  auto everything = read_projection(headless, ProjectionSelector{}, roomy());
  ASSERT_TRUE(everything);
  ASSERT_EQ(everything->size(), kForms);
  EXPECT_EQ(everything->back().depth, kForms - 1);
  // The innermost form opens last, at byte 99,999, and closes at byte 100,000, so its span ends at
  // 100,001.
  EXPECT_EQ(everything->back().span, (SourceSpan{kForms - 1, kForms + 1}));

  auto open = read_projection(unclosed, selector, roomy());
  ASSERT_FALSE(open);
  // The innermost opening has 999,999 pairs of "(a" before it, so it is at byte 1,999,998, and its
  // column is one more.
  EXPECT_EQ(open.error().position, (SourcePosition{(kDepth - 1) * 2, 1, (kDepth - 1) * 2 + 1}));
}

TEST(ReadProjection, TeardropParameterNames) {
  for (const char* name : {"max_width", "max_length", "curve_points", "filter_ratio",
                           "best_width_ratio", "best_length_ratio"}) {
    EXPECT_TRUE(is_teardrop_parameter(name)) << name;
  }
  // The comparison is exact: case, a trailing space and surrounding quotes all make a name fail.
  for (const char* name : {"enabled", "Max_width", "max_width ", "\"max_width\"", ""}) {
    EXPECT_FALSE(is_teardrop_parameter(name)) << name;
  }
}

}  // namespace
}  // namespace sarvel::sexpr
