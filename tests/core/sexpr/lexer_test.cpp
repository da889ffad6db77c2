// Tokens, positions and the unterminated-string diagnostic of the lexer.
#include "core/sexpr/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sarvel::sexpr {
namespace {

using K = SexprTokenKind;

// Runs the lexer over short texts and compares what it yields with hand-counted tokens. lex_all
// drives one SexprLexer to its end or to its first diagnostic and copies the tokens into Tok
// values, which the table tests compare as whole vectors. Offsets count bytes from 0, while lines
// and columns start at 1 and a column is one code point. The last two tests bypass lex_all and set
// the lexer's offset themselves to decode single characters.
struct Tok {
  K kind;
  std::string text;
  std::uint64_t offset;
  std::uint64_t line;
  std::uint64_t column;
  friend bool operator==(const Tok&, const Tok&) = default;
};

// Lets gtest print a readable token when a vector comparison fails; the kind appears as its
// number.
std::ostream& operator<<(std::ostream& os, const Tok& t) {
  return os << "{" << static_cast<int>(t.kind) << " '" << t.text << "' @" << t.offset << " "
            << t.line << ":" << t.column << "}";
}

struct Lexed {
  std::vector<Tok> tokens;
  std::optional<SourceDiagnostic> diagnostic;
};

// Each call to lex_sexpr has three outcomes: an error, an empty optional at the end of the text,
// or a token. After either of the first two, one more call must give the empty optional, so a
// caller that keeps reading sees a plain end and not the diagnostic again. Tokens read before a
// diagnostic are kept. The checks are EXPECT because gtest's ASSERT macros cannot be used in a
// function that returns a value.
Lexed lex_all(std::string_view text) {
  SexprLexer lexer(text);
  Lexed out;
  for (;;) {
    auto next = lex_sexpr(lexer);
    if (!next) {
      out.diagnostic = next.error();
      EXPECT_TRUE(lexer.finished);
      auto after = lex_sexpr(lexer);
      EXPECT_TRUE(after.has_value() && !after->has_value()) << "lexer yields after a diagnostic";
      return out;
    }
    if (!*next) {
      auto again = lex_sexpr(lexer);
      EXPECT_TRUE(again.has_value() && !again->has_value()) << "lexer yields after the end";
      return out;
    }
    // The first dereference opens the result, the second the optional inside it; both were tested
    // above.
    const SexprToken& t = **next;
    out.tokens.push_back({t.kind, std::string(t.text), t.offset, t.line, t.column});
  }
}

struct LexCase {
  const char* name;
  std::string text;
  std::vector<Tok> tokens;
};

TEST(SexprLexer, TokensAndPositions) {
  const std::vector<LexCase> cases = {
      {"form with symbol and string",
       "(a \"b\")",
       {{K::LParen, "(", 0, 1, 1},
        {K::Symbol, "a", 1, 1, 2},
        {K::String, "\"b\"", 3, 1, 4},
        {K::RParen, ")", 6, 1, 7}}},
      {"non-ASCII letter counts one column", "\xC3\xA9 x",
       {{K::Symbol, "\xC3\xA9", 0, 1, 1}, {K::Symbol, "x", 3, 1, 3}}},
      {"tab counts one column", "\tx", {{K::Symbol, "x", 1, 1, 2}}},
      {"CR LF, lone CR and LF each end one line",
       "a\r\nb\rc\nd",
       {{K::Symbol, "a", 0, 1, 1},
        {K::Symbol, "b", 3, 2, 1},
        {K::Symbol, "c", 5, 3, 1},
        {K::Symbol, "d", 7, 4, 1}}},
      {"Unicode separators do not break lines",
       "a\xE3\x80\x80" "b\xE2\x80\xA8" "c\xC2\x85" "d\xC2\xA0" "e",
       {{K::Symbol, "a", 0, 1, 1},
        {K::Symbol, "b", 4, 1, 3},
        {K::Symbol, "c", 8, 1, 5},
        {K::Symbol, "d", 11, 1, 7},
        {K::Symbol, "e", 14, 1, 9}}},
      {"comment lines, also after blanks",
       "# one\n  \xC2\xA0\t# two (x\n(a)",
       {{K::LParen, "(", 20, 3, 1}, {K::Symbol, "a", 21, 3, 2}, {K::RParen, ")", 22, 3, 3}}},
      {"comment ends at a lone CR", "#x\ry", {{K::Symbol, "y", 3, 2, 1}}},
      {"# after a token on its line is an atom",
       "(a #b a#b #)",
       {{K::LParen, "(", 0, 1, 1},
        {K::Symbol, "a", 1, 1, 2},
        {K::Symbol, "#b", 3, 1, 4},
        {K::Symbol, "a#b", 6, 1, 7},
        {K::Symbol, "#", 10, 1, 11},
        {K::RParen, ")", 11, 1, 12}}},
      {"# after a multi-line string's end is an atom",
       "\"a\n\" #b",
       {{K::String, "\"a\n\"", 0, 1, 1}, {K::Symbol, "#b", 5, 2, 3}}},
      {"# right after an opening parenthesis is an atom", "(#b",
       {{K::LParen, "(", 0, 1, 1}, {K::Symbol, "#b", 1, 1, 2}}},
      {"line break inside a string moves later tokens",
       "\"a\nb\" c",
       {{K::String, "\"a\nb\"", 0, 1, 1}, {K::Symbol, "c", 6, 2, 4}}},
      {"escaped CR LF inside a string is one line break",
       "\"a\\\r\nb\" c",
       {{K::String, "\"a\\\r\nb\"", 0, 1, 1}, {K::Symbol, "c", 8, 2, 4}}},
      {"escaped quote and escaped non-ASCII inside a string",
       "\"\\\"\\\xC3\xA9\xC3\xA9\" x",
       {{K::String, "\"\\\"\\\xC3\xA9\xC3\xA9\"", 0, 1, 1}, {K::Symbol, "x", 10, 1, 9}}},
      {"vertical tab separates tokens but not atom characters",
       ")\v(x\vy",
       {{K::RParen, ")", 0, 1, 1}, {K::LParen, "(", 2, 1, 3}, {K::Symbol, "x\vy", 3, 1, 4}}},
      {"quote and controls inside an atom", "abc\"def\" a\x01" "b",
       {{K::Symbol, "abc\"def\"", 0, 1, 1}, {K::Symbol, "a\x01" "b", 9, 1, 10}}},
      {"parentheses end atoms", "a(b)c",
       {{K::Symbol, "a", 0, 1, 1},
        {K::LParen, "(", 1, 1, 2},
        {K::Symbol, "b", 2, 1, 3},
        {K::RParen, ")", 3, 1, 4},
        {K::Symbol, "c", 4, 1, 5}}},
      {"blank and comment-only text", "  \n# only\n", {}},
  };
  for (const LexCase& c : cases) {
    const Lexed lexed = lex_all(c.text);
    EXPECT_FALSE(lexed.diagnostic) << c.name;
    EXPECT_EQ(lexed.tokens, c.tokens) << c.name;
  }
}

TEST(SexprLexer, AtomKinds) {
  // An integer is an optional sign and digits. A float also needs a digit in front of any
  // exponent, and the exponent needs digits of its own, so "1." and ".5" are floats but ".e1" and
  // "1e+" stay symbols.
  const std::vector<std::pair<std::string, K>> cases = {
      {"1", K::Integer},     {"-1", K::Integer},   {"+1", K::Integer},   {"007", K::Integer},
      {"1.", K::Float},      {".5", K::Float},     {"-.5", K::Float},    {"1e3", K::Float},
      {"1E+3", K::Float},    {"1.5e-3", K::Float}, {"+1.e5", K::Float},  {"-", K::Symbol},
      {"+", K::Symbol},      {".", K::Symbol},     {"e3", K::Symbol},    {"1e", K::Symbol},
      {"1e+", K::Symbol},    {"1.2.3", K::Symbol}, {"0x10", K::Symbol},  {"inf", K::Symbol},
      {"yes", K::Symbol},    {"+-1", K::Symbol},   {".e1", K::Symbol},   {"1x", K::Symbol},
      {"#", K::Symbol},
  };
  for (const auto& [atom, kind] : cases) {
    // The parenthesis in front keeps "#" from starting a comment, and puts the atom at index 1.
    const Lexed lexed = lex_all("(" + atom);
    ASSERT_EQ(lexed.tokens.size(), 2u) << atom;
    EXPECT_EQ(lexed.tokens[1].kind, kind) << atom;
    EXPECT_EQ(lexed.tokens[1].text, atom);
  }
}

TEST(SexprLexer, UnterminatedStringStopsAtTheOpeningQuote) {
  const std::vector<std::pair<std::string, SourcePosition>> cases = {
      {"\"abc", {0, 1, 1}},
      {"(a\n  \"abc", {5, 2, 3}},
      {"(x \"ab\\\"", {3, 1, 4}},  // the backslash escapes the last quote
      {"\"a\\", {0, 1, 1}},        // backslash as the last character
  };
  for (const auto& [text, position] : cases) {
    const Lexed lexed = lex_all(text);
    ASSERT_TRUE(lexed.diagnostic) << text;
    EXPECT_EQ(lexed.diagnostic->message, "Unterminated delimited string");
    EXPECT_EQ(lexed.diagnostic->kind, SourceDiagnosticKind::UnterminatedString);
    EXPECT_EQ(lexed.diagnostic->position, position) << text;
    EXPECT_FALSE(lexed.diagnostic->near);
  }
}

TEST(SexprLexer, DecodesTheCharacterAtTheOffset) {
  SexprLexer lexer("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  // The characters take 1, 2, 3 and 4 bytes in UTF-8, so they start at 0, 1, 3 and 6.
  const std::vector<std::pair<std::uint64_t, char32_t>> cases = {
      {0, U'a'}, {1, U'\u00E9'}, {3, U'\u20AC'}, {6, U'\U0001F600'}};
  for (const auto& [offset, expected] : cases) {
    lexer.offset = offset;
    EXPECT_EQ(decode_char_at(lexer), expected);
  }
}

TEST(SexprLexerDeathTest, OffsetOffACharacterBoundaryEndsTheProcess) {
  SexprLexer lexer("\xC3\xA9");
  // Byte 1 is the second byte of a two-byte character, so it is within the source but starts no
  // character.
  lexer.offset = 1;
  EXPECT_DEATH(decode_char_at(lexer), "offset is in bounds and source is valid UTF-8");
}

}  // namespace
}  // namespace sarvel::sexpr
