// One-line rendering of source diagnostics and their quoted near text.
#include "core/sexpr/diagnostic.h"

#include <gtest/gtest.h>

#include <vector>

namespace sarvel::sexpr {
namespace {

// Feeds fixed diagnostics and near texts through format_source_diagnostic and quote_near_text and
// compares the rendered strings byte for byte.
TEST(FormatSourceDiagnostic, PositionAndNearText) {
  // Position and near text are optional parts of the line, and the kind does not show in it. An
  // empty near text still counts as present, so the last case ends in a pair of quotes.
  const std::vector<std::pair<SourceDiagnostic, std::string>> cases = {
      {{std::nullopt, "No or empty expression", std::nullopt, SourceDiagnosticKind::EmptyExpression},
       "No or empty expression"},
      {{SourcePosition{0, 1, 1}, "Missing initial opening parenthesis", "abc",
        SourceDiagnosticKind::MissingOpeningParenthesis},
       "Missing initial opening parenthesis at line 1, column 1 (byte 0) near \"abc\""},
      {{SourcePosition{1234567, 89, 10}, "Unbalanced closing parenthesis", std::nullopt,
        SourceDiagnosticKind::UnbalancedClosingParenthesis},
       "Unbalanced closing parenthesis at line 89, column 10 (byte 1234567)"},
      {{std::nullopt, "m", "", SourceDiagnosticKind::Limit}, "m near \"\""},
  };
  for (const auto& [diagnostic, expected] : cases) {
    EXPECT_EQ(format_source_diagnostic(diagnostic), expected);
  }
}

TEST(QuoteNearText, EscapesControlsUnprintablesAndMarks) {
  using namespace std::string_literals;
  // Code points without a short escape come out as lowercase hex without padding: CC 81 decodes to
  // 0xC shifted left by 6, plus 1, which is U+0301. The s suffix keeps the NUL that a plain
  // literal would end at.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\t\r\n\0"s, R"("\t\r\n\0")"},
      {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
      {"e\xCC\x81", R"("e\u{301}")"},                 // combining acute accent
      {"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"\xC2\xA0\xE2\x80\x8B\xE2\x80\xA8", R"("\u{a0}\u{200b}\u{2028}")"},
      {"\xEE\x80\x80\xCD\xB8", R"("\u{e000}\u{378}")"},  // private use, unassigned
      {"\xC2\x85", R"("\u{85}")"},
      {"'", R"("'")"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(quote_near_text(text), expected);
  }
}

}  // namespace
}  // namespace sarvel::sexpr
