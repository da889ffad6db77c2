// One lexing pass over a whole text into a compact token array, which the
// projection and every nested reader then walk without lexing again.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "core/sexpr/diagnostic.h"
#include "core/sexpr/lexer.h"

namespace sarvel::sexpr {

// The token's kind follows from its first byte: "(", ")", a quote, or any
// other atom. Eight bytes, so a text costs about twice its size at worst.
struct Token {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

// Texts this long or longer are not tokenized.
inline constexpr std::uint64_t kMaxTokenizedBytes = std::numeric_limits<std::uint32_t>::max();

struct TokenArray {
  std::string_view text;
  std::vector<Token> tokens;
  // Offset of an unterminated string met after the last token; lexing stops
  // there, and a reader that walks past the last token reports it.
  std::optional<std::uint64_t> unterminated_at;

  std::string_view text_of(const Token& token) const { return text.substr(token.offset, token.length); }
  char first_byte(const Token& token) const { return text[token.offset]; }
  bool is_open(const Token& token) const { return first_byte(token) == '('; }
  bool is_close(const Token& token) const { return first_byte(token) == ')'; }
  bool is_string(const Token& token) const { return first_byte(token) == '"'; }
  // Symbol, Integer or Float for an atom (the classification is made here,
  // on demand); LParen, RParen or String otherwise.
  SexprTokenKind kind_of(const Token& token) const;
};

// The tokens of a UTF-8 text (checked by the caller) shorter than
// kMaxTokenizedBytes, as lex_sexpr would return them.
TokenArray tokenize(std::string_view text);

// Line and column of byte offsets met in ascending order, counted from the
// start of `text`; each call scans only the bytes since the previous one.
class PositionCursor {
 public:
  explicit PositionCursor(std::string_view text) : text_(text) {}
  // `offset` must not be below the previous call's, nor between a CR and its LF.
  SourcePosition at(std::uint64_t offset);

 private:
  std::string_view text_;
  SourcePosition position_;
};

// The position of one offset of `text`.
SourcePosition position_in(std::string_view text, std::uint64_t offset);

}  // namespace sarvel::sexpr
