// One lexing pass over a whole text into a compact token array, which the
// projection and every nested reader then walk without lexing again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "core/sexpr/diagnostic.h"
#include "core/sexpr/lexer.h"

namespace sarvel::sexpr {

enum class TokenTag : std::uint8_t { Atom = 0, Open = 1, Close = 2, String = 3 };

// Eight bytes, so the array of a text costs about twice its size at worst.
struct Token {
  static constexpr std::uint32_t kLowBits = (1u << 30) - 1;

  std::uint32_t offset = 0;
  // The tag in the top two bits, so that walking tokens never touches the
  // text; below it the length as written, or for "(" (always one byte),
  // once the array is linked, the index of the token that closes its form.
  std::uint32_t packed = 0;

  TokenTag tag() const { return static_cast<TokenTag>(packed >> 30); }
  bool is_open() const { return tag() == TokenTag::Open; }
  bool is_close() const { return tag() == TokenTag::Close; }
  bool is_string() const { return tag() == TokenTag::String; }
  std::uint32_t length() const { return is_open() ? 1 : packed & kLowBits; }
  std::uint32_t close_index() const { return packed & kLowBits; }
};

// Texts this long or longer are not tokenized.
inline constexpr std::uint64_t kMaxTokenizedBytes = Token::kLowBits + 1;

struct TokenArray {
  std::string_view text;
  std::vector<Token> tokens;
  // Offset of an unterminated string met after the last token; lexing stops
  // there, and a reader that walks past the last token reports it.
  std::optional<std::uint64_t> unterminated_at;
  std::uint64_t open_count = 0;  // of "(" tokens
  // Set by a projection of the whole text that passed: every "(" knows its
  // closing token, and no form is deeper or has a longer head than these.
  bool linked = false;
  std::uint64_t linked_max_depth = 0;
  std::uint64_t linked_max_head_bytes = 0;

  std::string_view text_of(const Token& token) const {
    return std::string_view(text.data() + token.offset, token.length());
  }
  // Symbol, Integer or Float for an atom (the classification is made here,
  // on demand); LParen, RParen or String otherwise.
  SexprTokenKind kind_of(const Token& token) const;
};

// The tokens of a UTF-8 text (checked by the caller) shorter than
// kMaxTokenizedBytes, as lex_sexpr would return them.
TokenArray tokenize(std::string_view text);

// tokenize in steps, so that a walk over each step's tokens finds them still
// in cache.
class TokenLexer {
 public:
  TokenLexer(TokenArray& out, std::string_view text);
  // Adds about `count` more tokens (fewer at the end of the text); false
  // once the text is used up or lexing stopped at an unterminated string.
  bool lex_more(std::size_t count);

 private:
  TokenArray& out_;
  std::size_t offset_ = 0;
  bool blank_line_ = true;
};

// Asks the kernel to back the whole 2 MiB pages inside a large, freshly
// reserved buffer with huge pages: filling it then takes one fault per
// 2 MiB instead of one per 4 KiB. Smaller buffers are left alone.
void advise_huge_pages(const void* data, std::size_t bytes);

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
