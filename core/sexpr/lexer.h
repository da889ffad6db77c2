// The tokenizer every S-expression reader is built on.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "core/sexpr/diagnostic.h"

namespace sarvel::sexpr {

enum class SexprTokenKind : std::uint8_t {
  LParen = 0,
  RParen = 1,
  Symbol = 2,
  String = 3,   // quotes included, escapes not decoded
  Integer = 4,
  Float = 5,
};

struct SexprToken {
  std::string_view text;  // a slice of the lexed text, as written
  std::uint64_t offset = 0;
  std::uint64_t line = 1;
  std::uint64_t column = 1;
  SexprTokenKind kind = SexprTokenKind::Symbol;

  SourcePosition position() const { return {offset, line, column}; }
  bool is_atom() const { return kind != SexprTokenKind::LParen && kind != SexprTokenKind::RParen; }
};

// Cursor over one UTF-8 text (checked by the caller). Positions count from
// the first byte of the given text, so a form cut out of a file starts at
// line 1, column 1.
struct SexprLexer {
  std::string_view text;
  std::uint64_t offset = 0;
  std::uint64_t line = 1;
  std::uint64_t column = 1;
  std::uint64_t line_start = 0;
  bool finished = false;
  // Nothing but white space since line_start; decides whether "#" opens a
  // comment without rescanning the line.
  bool blank_line_so_far = true;

  explicit SexprLexer(std::string_view source) : text(source) {}
};

// The next token, std::nullopt when there are no more, or the diagnostic of
// an unterminated string. After no-more or a diagnostic the lexer is finished.
std::expected<std::optional<SexprToken>, SourceDiagnostic> lex_sexpr(SexprLexer& lexer);

// The character at the lexer's offset. A lexer off a character boundary or
// over invalid UTF-8 is a broken caller invariant and ends the process.
char32_t decode_char_at(const SexprLexer& lexer);

// Token kind of an atom's text: Integer, Float or Symbol.
SexprTokenKind classify_atom(std::string_view atom);

}  // namespace sarvel::sexpr
