// Error record of the S-expression layer and its one-line rendering.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sarvel::sexpr {

// Where something lies in a text: byte offset from 0, line and column from 1,
// columns counted in characters. Relative to the text that was read, which
// may be one form cut out of a file.
struct SourcePosition {
  std::uint64_t offset = 0;
  std::uint64_t line = 1;
  std::uint64_t column = 1;

  friend bool operator==(const SourcePosition&, const SourcePosition&) = default;
};

// The codes are part of the record; consumers treat Limit as a resource
// limit and every other kind as a syntax error.
enum class SourceDiagnosticKind : std::uint8_t {
  UnterminatedString = 1,
  EmptyExpression = 2,
  MissingOpeningParenthesis = 3,
  UnbalancedOpeningParenthesis = 4,
  UnbalancedClosingParenthesis = 5,
  Limit = 9,
  InvalidSelector = 12,
  InvalidSpan = 13,
};

struct SourceDiagnostic {
  std::optional<SourcePosition> position;
  std::string message;              // a fixed engine text
  std::optional<std::string> near;  // the offending token as written
  SourceDiagnosticKind kind = SourceDiagnosticKind::UnterminatedString;

  friend bool operator==(const SourceDiagnostic&, const SourceDiagnostic&) = default;
};

// The fixed diagnostic texts.
inline constexpr std::string_view kUnterminatedStringMessage = "Unterminated delimited string";
inline constexpr std::string_view kEmptyExpressionMessage = "No or empty expression";
inline constexpr std::string_view kMissingOpeningMessage = "Missing initial opening parenthesis";
inline constexpr std::string_view kUnbalancedOpeningMessage = "Unbalanced opening parenthesis";
inline constexpr std::string_view kUnbalancedClosingMessage = "Unbalanced closing parenthesis";
inline constexpr std::string_view kSourceBytesLimitMessage =
    "Projection source exceeds max_source_bytes";
inline constexpr std::string_view kDepthLimitMessage = "Projection nesting exceeds max_depth";
inline constexpr std::string_view kHeadBytesLimitMessage =
    "Projection form head exceeds max_head_bytes";
inline constexpr std::string_view kSelectedFormsLimitMessage =
    "Projection selection exceeds max_selected_forms";
inline constexpr std::string_view kInvalidSelectorMessage =
    "Selector min_depth cannot exceed max_depth";
inline constexpr std::string_view kInvalidSpanMessage =
    "Form span is not a valid range for this source";

// message, then " at line L, column C (byte O)" when positioned, then
// " near " and the near text as a quoted literal when present.
std::string format_source_diagnostic(const SourceDiagnostic& diagnostic);

// The near text as a double-quoted literal: quote, backslash, tab, CR, LF and
// NUL escaped by backslash; other control, unprintable and combining
// characters as \u{hex}.
std::string quote_near_text(std::string_view text);

}  // namespace sarvel::sexpr
