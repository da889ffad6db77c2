// The tokenizer every S-expression reader is built on.
#include "core/sexpr/lexer.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "contracts/text/unicode.h"
#include "core/sexpr/char_classes.h"

namespace sarvel::sexpr {
namespace {

struct DecodedChar {
  char32_t value;
  std::uint64_t length;
};

// Ends the process instead of returning a diagnostic, because the caller has to check the UTF-8
// before lexing.
[[noreturn]] void broken_utf8_invariant() {
  std::fputs("offset is in bounds and source is valid UTF-8\n", stderr);
  std::abort();
}

DecodedChar decode_at(std::string_view text, std::uint64_t offset) {
  // The bounds check has to come first, since the next test reads text[offset].
  if (offset >= text.size()) broken_utf8_invariant();
  if (static_cast<unsigned char>(text[offset]) >= 0x80 && utf8_sequence_length(text, offset) == 0) {
    broken_utf8_invariant();
  }
  std::size_t length = 0;
  const char32_t value = decode_valid_utf8(text, offset, length);
  return {value, length};
}

bool is_ascii_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Byte classes for the tight loops: bit 0 ends an atom (ASCII terminators and
// every non-ASCII byte, which is then decoded), bit 1 interrupts a plain
// string run.
constexpr std::array<std::uint8_t, 256> kByteClass = [] {
  std::array<std::uint8_t, 256> table{};
  // A line break ends up with both bits (value 3), a parenthesis with bit 0 only. A quote lacks
  // bit 0, so a"b stays one atom.
  for (unsigned char c : {' ', '\t', '\n', '\f', '\r', '(', ')'}) table[c] |= 1;
  for (unsigned c = 0x80; c < 0x100; ++c) table[c] |= 1;
  for (unsigned char c : {'"', '\\', '\n', '\r'}) table[c] |= 2;
  return table;
}();


// Counting the bytes for which this is false counts characters: the two bytes C3 A9 add one
// column.
bool is_continuation_byte(unsigned char c) { return (c & 0xC0) == 0x80; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The lexer is at the first byte after a line break.
void start_line(SexprLexer& lexer) {
  ++lexer.line;
  lexer.column = 1;
  lexer.line_start = lexer.offset;
  lexer.blank_line_so_far = true;
}

// At a CR or LF: moves over the break (CR LF is one) and starts the next line.
void consume_line_break(SexprLexer& lexer) {
  // Read before the offset moves. CR LF is one break of two bytes, while LF CR makes two breaks.
  const bool cr = lexer.text[lexer.offset] == '\r';
  ++lexer.offset;
  if (cr && lexer.offset < lexer.text.size() && lexer.text[lexer.offset] == '\n') ++lexer.offset;
  start_line(lexer);
}

// Leaves blank_line_so_far alone, so an indented "#" can still open a comment.
void skip_separators(SexprLexer& lexer) {
  const std::string_view text = lexer.text;
  while (lexer.offset < text.size()) {
    const auto c = static_cast<unsigned char>(text[lexer.offset]);
    if (is_ascii_blank(c)) {
      const std::uint64_t run_start = lexer.offset;
      while (lexer.offset < text.size() &&
             is_ascii_blank(static_cast<unsigned char>(text[lexer.offset]))) {
        ++lexer.offset;
      }
      lexer.column += lexer.offset - run_start;
    } else if (c == '\n' || c == '\r') {
      consume_line_break(lexer);
    } else if (c >= 0x80) {
      const DecodedChar decoded = decode_at(text, lexer.offset);
      // Any other non-ASCII character begins an atom and is left unread for scan_atom. A white
      // space such as U+00A0 moves the offset by two bytes but the column by one.
      if (!is_unicode_white_space(decoded.value)) return;
      lexer.offset += decoded.length;
      ++lexer.column;
    } else {
      return;
    }
  }
}

// A "#" at the start of a blank line: moves to the end of its line.
void skip_comment(SexprLexer& lexer) {
  const std::string_view text = lexer.text;
  std::uint64_t characters = 0;
  while (lexer.offset < text.size()) {
    const auto c = static_cast<unsigned char>(text[lexer.offset]);
    // The break itself stays unread; the next skip_separators in lex_sexpr consumes it and starts
    // the new line.
    if (c == '\n' || c == '\r') break;
    if (!is_continuation_byte(c)) ++characters;
    ++lexer.offset;
  }
  lexer.column += characters;
}

// At the opening quote. Leaves the lexer just past the closing quote, or
// returns false at the end of the text.
bool scan_string(SexprLexer& lexer) {
  const std::string_view text = lexer.text;
  ++lexer.offset;
  ++lexer.column;
  while (lexer.offset < text.size()) {
    const auto c = static_cast<unsigned char>(text[lexer.offset]);
    if (c == '"') {
      ++lexer.offset;
      ++lexer.column;
      return true;
    }
    if (c == '\\') {
      ++lexer.offset;
      ++lexer.column;
      if (lexer.offset >= text.size()) return false;
      const auto escaped = static_cast<unsigned char>(text[lexer.offset]);
      if (escaped == '\n' || escaped == '\r') {
        // An escaped break still has to count as a line, or later positions would be off.
        consume_line_break(lexer);
      } else if (escaped < 0x80) {
        ++lexer.offset;
        ++lexer.column;
      }
      // A non-ASCII escaped character is counted by the plain run below; it
      // can never close the string.
      continue;
    }
    if (c == '\n' || c == '\r') {
      consume_line_break(lexer);
      continue;
    }
    // The byte here is no quote, backslash or break, so the run takes at least one byte and the
    // outer loop moves on.
    std::uint64_t characters = 0;
    while (lexer.offset < text.size()) {
      const auto b = static_cast<unsigned char>(text[lexer.offset]);
      if ((kByteClass[b] & 2) != 0) break;
      if (!is_continuation_byte(b)) ++characters;
      ++lexer.offset;
    }
    lexer.column += characters;
  }
  return false;
}

// lex_sexpr calls this on a byte that is no separator, parenthesis or quote, so the atom is never
// empty. The terminator is left for the next call.
void scan_atom(SexprLexer& lexer) {
  const std::string_view text = lexer.text;
  while (lexer.offset < text.size()) {
    // ASCII run first; only non-ASCII bytes are decoded.
    const std::uint64_t run_start = lexer.offset;
    while (lexer.offset < text.size() &&
           (kByteClass[static_cast<unsigned char>(text[lexer.offset])] & 1) == 0) {
      ++lexer.offset;
    }
    lexer.column += lexer.offset - run_start;
    if (lexer.offset >= text.size()) return;
    if (static_cast<unsigned char>(text[lexer.offset]) < 0x80) return;
    const DecodedChar decoded = decode_at(text, lexer.offset);
    if (is_unicode_white_space(decoded.value)) return;
    lexer.offset += decoded.length;
    ++lexer.column;
  }
}

}  // namespace

// Does not move the lexer. At the end of the text it aborts, so check the offset first.
char32_t decode_char_at(const SexprLexer& lexer) { return decode_at(lexer.text, lexer.offset).value; }

// Accepts an optional sign, digits with an optional point, and an optional exponent. "-12" is an
// Integer; "1.", ".5" and "1e3" are Floats; "+", "." and an empty text are Symbols.
SexprTokenKind classify_atom(std::string_view atom) {
  std::size_t i = 0;
  const std::size_t n = atom.size();
  auto skip_digits = [&] {
    const std::size_t from = i;
    while (i < n && is_digit(atom[i])) ++i;
    return i - from;
  };
  if (i < n && (atom[i] == '+' || atom[i] == '-')) ++i;
  bool fractional = false;
  if (skip_digits() > 0) {
    if (i < n && atom[i] == '.') {
      ++i;
      fractional = true;
      skip_digits();
    }
  } else {
    // Without digits before the point, at least one must follow it.
    if (i >= n || atom[i] != '.') return SexprTokenKind::Symbol;
    ++i;
    fractional = true;
    if (skip_digits() == 0) return SexprTokenKind::Symbol;
  }
  if (i < n && (atom[i] == 'e' || atom[i] == 'E')) {
    ++i;
    fractional = true;
    if (i < n && (atom[i] == '+' || atom[i] == '-')) ++i;
    // An exponent without digits, as in "1e" or "1e+", makes the whole atom a Symbol.
    if (skip_digits() == 0) return SexprTokenKind::Symbol;
  }
  // The number must cover the whole atom: "1.2.3" stops at i = 3 of 5 and is a Symbol.
  if (i != n) return SexprTokenKind::Symbol;
  return fractional ? SexprTokenKind::Float : SexprTokenKind::Integer;
}

std::expected<std::optional<SexprToken>, SourceDiagnostic> lex_sexpr(SexprLexer& lexer) {
  if (lexer.finished) return std::nullopt;
  // Repeats because more white space and further comment lines may follow a comment.
  for (;;) {
    skip_separators(lexer);
    if (lexer.offset >= lexer.text.size()) {
      lexer.finished = true;
      return std::nullopt;
    }
    const char first = lexer.text[lexer.offset];
    // After another token on the same line "#" is an ordinary atom character.
    if (first == '#' && lexer.blank_line_so_far) {
      skip_comment(lexer);
      continue;
    }
    break;
  }

  // The position is taken before scanning moves the lexer, so an unterminated string is reported
  // at its opening quote.
  SexprToken token;
  token.offset = lexer.offset;
  token.line = lexer.line;
  token.column = lexer.column;
  const char first = lexer.text[lexer.offset];
  if (first == '(' || first == ')') {
    token.kind = first == '(' ? SexprTokenKind::LParen : SexprTokenKind::RParen;
    ++lexer.offset;
    ++lexer.column;
  } else if (first == '"') {
    if (!scan_string(lexer)) {
      // A later call then returns std::nullopt and does not report the same string again.
      lexer.finished = true;
      return std::unexpected(SourceDiagnostic{
          .position = token.position(),
          .message = std::string(kUnterminatedStringMessage),
          .near = std::nullopt,
          .kind = SourceDiagnosticKind::UnterminatedString,
      });
    }
    token.kind = SexprTokenKind::String;
  } else {
    scan_atom(lexer);
  }
  // A view into the lexed text, which must outlive the token.
  token.text = lexer.text.substr(token.offset, lexer.offset - token.offset);
  if (first != '(' && first != ')' && first != '"') token.kind = classify_atom(token.text);
  // Cleared after the scan because a line break inside a string sets it again; otherwise a "#"
  // right after the closing quote of a multi-line string would open a comment.
  lexer.blank_line_so_far = false;
  return token;
}

}  // namespace sarvel::sexpr
