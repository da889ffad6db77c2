// Projections over token ranges of one lexed text: the same forms, heads and
// diagnostics as projecting each form's own text, with positions counted
// from the form.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/sexpr/projection.h"
#include "core/sexpr/token_array.h"

namespace sarvel::sexpr {
namespace {

constexpr std::uint64_t kBig = 1u << 20;

// "depth head [start,end)" of each form, "-" for a missing head.
template <class Forms>
std::vector<std::string> summary(const Forms& forms) {
  std::vector<std::string> out;
  for (const auto& f : forms) {
    out.push_back(std::to_string(f.depth) + " " + (f.head ? std::string(*f.head) : "-") + " [" +
                  std::to_string(f.span.start) + "," + std::to_string(f.span.end) + ")");
  }
  return out;
}

// Every depth-1 form of the text, projected from the linked array and from
// its own cut-out text.
TEST(TokenProjection, FormsOfALinkedArrayMatchTheirCutOutTexts) {
  const std::vector<std::string> texts = {
      "(root (a (b x) (c (d (e y)))) (a \"b\" (\"b\" q) (b (b (b)))))",
      "(root (pad (teardrops best_length_ratio 0.5) max_length 1)) (b) (c)) (pad (b (teardrops curve_points 5))) x))",
      "(root (a () (() (b)) (b \"s\\\")\" (c)) #not a comment\n (b\n# a comment (b)\n (b))))",
      "(root (w (pts (xy 1 2) (xy 3 4)) (stroke (width 0) (type default)) (uuid \"w\")))",
  };
  static constexpr std::string_view kHeads[] = {"a", "b", "c", "pad", "teardrops", "xy", "uuid", "w"};
  ProjectionSelector owning;
  owning.match_heads = true;
  owning.heads = {"a", "b", "c", "pad", "teardrops", "xy", "uuid", "w"};
  owning.min_depth = 0;
  owning.max_depth = 2;
  const CompiledSelector compiled(kHeads, 0, 2);
  const ProjectionLimits limits{kBig, kBig, kBig, kProjectionMaxHeadBytes};

  ProjectionSelector top;
  top.min_depth = 1;
  top.max_depth = 1;
  for (const std::string& text : texts) {
    TokenArray array = tokenize(text);
    auto roots = project_and_link(array, CompiledSelector(top), limits);
    ASSERT_TRUE(roots) << text << ": " << format_source_diagnostic(roots.error());
    ASSERT_TRUE(array.linked);
    ASSERT_FALSE(roots->forms.empty()) << text;
    const TokenText whole = whole_text(array);
    for (const TokenForm& root : roots->forms) {
      const TokenText cut{&array, root.open, root.end, root.span.start, root.span.end - root.span.start};
      auto linked = project_tokens(cut, compiled, limits);
      const std::string own(cut.text());
      auto alone = read_projection(own, owning, limits);
      ASSERT_TRUE(linked && alone) << own;
      EXPECT_EQ(summary(linked->forms), summary(*alone)) << own;
      EXPECT_EQ(whole.text().substr(root.span.start, root.span.end - root.span.start), own);
    }
  }
}

// Calls visit(range) for each depth-1 form of the text, over its linked tokens.
template <class Visit>
void for_each_linked_depth_one_form(const std::string& text, const ProjectionLimits& limits, Visit&& visit) {
  ProjectionSelector top;
  top.min_depth = 1;
  top.max_depth = 1;
  TokenArray array = tokenize(text);
  auto roots = project_and_link(array, CompiledSelector(top), limits);
  ASSERT_TRUE(roots && array.linked) << text;
  for (const TokenForm& root : roots->forms) {
    visit(TokenText{&array, root.open, root.end, root.span.start, root.span.end - root.span.start});
  }
}

// The readers also select one level inside a child, or a single depth: a
// linked array steps over forms below the deepest selectable depth.
TEST(TokenProjection, DeeperSelectionsOfALinkedArrayMatchTheirCutOutTexts) {
  // A form of many tokens, whose selection is counted before it is made.
  std::string many_children = "(root (a";
  for (int i = 0; i < 8000; ++i) many_children += " (size 1) (b (size (font 2)))";
  many_children += "))";
  // As long, but selecting a few forms or about as many as a list is let
  // grow unsized, at the start and late: walked once, or counted after all.
  std::string few_children = "(root (a (size 0)";
  std::string some_children = "(root (a";
  for (int i = 0; i < 8000; ++i) {
    few_children += " (x 1) (y (z 2))";
    some_children += i % 40 == 0 ? " (b (size 1))" : " (x 1)";
  }
  few_children += " (b (size (font 2)))))";
  some_children += "))";
  const std::vector<std::string> texts = {
      "(root (pin (name \"~\" (effects (font (size 1.27 1.27)))) (number \"1\" (effects (font (size 0 0))))))",
      "(root (pad (teardrops (size 1) best_length_ratio 0.5) (size 2)) (b (size (size 3)))) (size x))",
      "(root (a (\"size\" (size)) (() (size (size))) (b (c (size 4) (d (size 5))))))",
      many_children,
      few_children,
      some_children,
  };
  static constexpr std::string_view kHeads[] = {"size", "font", "b"};
  const std::pair<std::uint64_t, std::uint64_t> depths[] = {{3, 3}, {1, 1}, {2, 4}, {0, 0}};
  const ProjectionLimits limits{kBig, kBig, kBig, kProjectionMaxHeadBytes};
  for (const std::string& text : texts) {
    for_each_linked_depth_one_form(text, limits, [&](const TokenText& cut) {
      const std::string own(cut.text());
      for (const auto& [min_depth, max_depth] : depths) {
        ProjectionSelector owning;
        owning.match_heads = true;
        owning.heads = {"size", "font", "b"};
        owning.min_depth = min_depth;
        owning.max_depth = max_depth;
        auto linked = project_tokens(cut, CompiledSelector(kHeads, min_depth, max_depth), limits);
        auto alone = read_projection(own, owning, limits);
        ASSERT_TRUE(linked && alone) << own;
        EXPECT_EQ(summary(linked->forms), summary(*alone)) << own << " depths " << min_depth << "-" << max_depth;
      }
    });
  }
}

// Lexing and linking in one pass gives what the two passes give, also where
// the text is longer than one stretch of tokens and fails late in it.
TEST(TokenProjection, LinkingWhileLexingMatchesLinkingAfterwards) {
  std::string long_text = "(root";
  for (int i = 0; i < 6000; ++i) long_text += " (w (xy " + std::to_string(i) + " 1) \"s\")";
  const std::vector<std::string> texts = {
      "(root (a (b x)) (c \"y\"))",
      long_text + ")",
      long_text,                        // unbalanced at its very start
      long_text + ") \"open",           // unterminated after the last stretch
      long_text + " (" + std::string(12, '(') + "x" + std::string(13, ')') + ")",  // too deep, late
      long_text + ")) (late)",          // a close without an open, late
      "",
      // Inside a form whose children cannot be selected: a head past its
      // limit, too deep a form, a "teardrops" head written as a string, and
      // an atom after a headless form's first child, which is no head.
      "(root (w (q (a (hhhhh)))))",
      "(root (w (q (a (b (c (d (e (f (g)))))))))))",
      "(root (w (q (\"teardrops\" best_length_ratio 0.5) max_length 1)) (xy 2)))",
      "(root (w (q ((a) teardrops best_length_ratio 0.5) max_length 1)) (xy 2)))",
  };
  ProjectionSelector selector;
  selector.paths = std::vector<std::vector<std::string>>{{"root"}, {"root", "w"}, {"root", "w", "xy"}};
  selector.min_depth = 0;
  selector.max_depth = 2;
  const CompiledSelector compiled(selector);
  const ProjectionLimits roomy{kBig, 8, kBig, kProjectionMaxHeadBytes};
  // The last four again with heads of at most four bytes.
  const ProjectionLimits short_heads{kBig, 8, kBig, 4};
  std::vector<std::pair<std::string, ProjectionLimits>> runs;
  for (const std::string& text : texts) runs.emplace_back(text, roomy);
  for (std::size_t k = texts.size() - 4; k < texts.size(); ++k) runs.emplace_back(texts[k], short_heads);
  for (const auto& [text, limits] : runs) {
    TokenArray apart = tokenize(text);
    auto expected = project_and_link(apart, compiled, limits);
    TokenArray together;
    auto got = tokenize_and_link(text, together, compiled, limits);
    const std::string shown = text.substr(0, 40) + "... (" + std::to_string(text.size()) + " bytes)";
    ASSERT_EQ(got.has_value(), expected.has_value()) << shown;
    if (expected) {
      EXPECT_EQ(summary(got->forms), summary(expected->forms)) << shown;
      EXPECT_TRUE(together.linked);
      ASSERT_EQ(together.size(), apart.size());
      for (std::size_t i = 0; i < apart.size(); ++i) {
        ASSERT_EQ(together[i].packed, apart[i].packed) << shown << " token " << i;
      }
    } else {
      EXPECT_EQ(got.error(), expected.error()) << shown;
    }
  }
  const ProjectionLimits small{10, 8, kBig, kProjectionMaxHeadBytes};
  TokenArray refused;
  auto too_long = tokenize_and_link(texts[1], refused, compiled, small);
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().message, kSourceBytesLimitMessage);
}

TEST(TokenProjection, DiagnosticsOfARangeCountFromItsForm) {
  const std::string text = "(root\n  (x (a)\n     (a)))";
  TokenArray array = tokenize(text);
  ProjectionSelector top;
  top.min_depth = 1;
  top.max_depth = 1;
  const ProjectionLimits roomy{kBig, kBig, kBig, kProjectionMaxHeadBytes};
  auto roots = project_and_link(array, CompiledSelector(top), roomy);
  ASSERT_TRUE(roots && roots->forms.size() == 1);
  const TokenForm& x = roots->forms.front();
  const TokenText cut{&array, x.open, x.end, x.span.start, x.span.end - x.span.start};

  static constexpr std::string_view kHeads[] = {"a"};
  const ProjectionLimits one{kBig, kBig, 1, kProjectionMaxHeadBytes};
  auto refused = project_tokens(cut, CompiledSelector(kHeads, 0, 2), one);
  ASSERT_FALSE(refused);
  // The second (a) closes on the form's second line, at its eighth column.
  EXPECT_EQ(refused.error().message, kSelectedFormsLimitMessage);
  EXPECT_EQ(refused.error().position, (SourcePosition{14, 2, 8}));
  auto alone = read_projection(cut.text(), [] {
    ProjectionSelector s;
    s.match_heads = true;
    s.heads = {"a"};
    s.min_depth = 0;
    s.max_depth = 2;
    return s;
  }(), one);
  ASSERT_FALSE(alone);
  EXPECT_EQ(alone.error(), refused.error());
}

TEST(TokenProjection, AnUnterminatedStringIsMetWhereLexingStopped) {
  const std::string text = "(a (b) \"open";
  const TokenArray array = tokenize(text);
  ASSERT_EQ(array.unterminated_at, 7u);
  EXPECT_EQ(array.size(), 5u);
  const ProjectionLimits roomy{kBig, kBig, kBig, kProjectionMaxHeadBytes};
  auto result = project_tokens(whole_text(array), CompiledSelector(ProjectionSelector{}), roomy);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, SourceDiagnosticKind::UnterminatedString);
  EXPECT_EQ(result.error().position, (SourcePosition{7, 1, 8}));
}

}  // namespace
}  // namespace sarvel::sexpr
