// The compact token array gives back exactly the lexer's tokens, read in
// order, looked up one by one or reached by a jump, and after linking every
// "(" names the ")" that closes it, also where a token or a form is too
// long for the bits kept beside each token.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/sexpr/lexer.h"
#include "core/sexpr/projection.h"
#include "core/sexpr/token_array.h"

namespace sarvel::sexpr {
namespace {

struct Lexed {
  std::vector<SexprToken> tokens;
  std::vector<std::uint64_t> closes;  // for each token: its form's close index when it is "("
};

Lexed lex_all(std::string_view text) {
  Lexed out;
  SexprLexer lexer(text);
  std::vector<std::uint64_t> open;
  for (;;) {
    auto next = lex_sexpr(lexer);
    if (!next || !*next) break;
    const std::uint64_t index = out.tokens.size();
    out.tokens.push_back(**next);
    out.closes.push_back(0);
    if ((*next)->kind == SexprTokenKind::LParen) open.push_back(index);
    if ((*next)->kind == SexprTokenKind::RParen && !open.empty()) {
      out.closes[open.back()] = index;
      open.pop_back();
    }
  }
  return out;
}

void expect_same(const TokenArray& array, const Token& token, const SexprToken& want, std::uint64_t index,
                 const std::string& shown) {
  ASSERT_EQ(token.offset, want.offset) << shown << " token " << index;
  ASSERT_EQ(array.text_of(token), want.text) << shown << " token " << index;
  ASSERT_EQ(array.kind_of(token), want.kind) << shown << " token " << index;
}

TEST(TokenArray, TellsWhetherAnyStringMayStandForOtherBytes) {
  // Only a backslash or a CR inside a string makes one to decode; anywhere
  // else they are an atom's bytes or a line end.
  const std::string words(20, 'w');
  const struct {
    std::string text;
    bool decode;
  } cases[] = {
      {"(a \"plain\" b\\c)", false},
      {"(a \"plain\"\r\n b)\r", false},
      {"(a \"x\\y\")", true},
      {"(a \"x\ry\")", true},
      {"(a \"" + words + "\\n\")", true},
      {"(a \"" + words + "\r\n\")", true},
      {"(a \"" + words + "\" \"\\\")", true},
      {"(a \"" + words + "\" b" + words + "\\)", false},
      {"(a \"open\\", true},
  };
  for (const auto& c : cases) EXPECT_EQ(tokenize(c.text).strings_decode, c.decode) << c.text;
}

TEST(TokenArray, ReadsEveryMixOfBytesAsTheLexerDoes) {
  // Plain text is lexed many bytes at a time, and the rest byte by byte:
  // texts that mix what each reads, in every order and at every distance
  // from the other, give the lexer's tokens all the same.
  const std::string_view pieces[] = {
      " ",      "  ",   "\t",        "\n",        "\r\n",         "\r",        "(",     ")",
      "\"",     "\\",   "#",         "a",         "bc",           "12",        "\x01",  "\v",
      "\f",     "\x7f", "\xc2\xa0",  "\xc3\xa9",  "\"s t\"",      "(at 1 2)",  "#H1",   "\"#H1\"",
      "x\"y",   "\"\"", "(p \"q\")", "\n#c (x\n", "\"a\\\"b\"",   "\"\r\"",    "\"\xc3\xa9\"",
  };
  std::mt19937 random(12345);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const std::size_t length = 40 + random() % 400;
    // Long plain stretches between the rarer bytes, as most texts are.
    const std::size_t plain = random() % 3 == 0 ? 8 : std::size(pieces);
    while (text.size() < length) {
      const std::size_t pick = random() % std::size(pieces);
      text += pieces[random() % 4 == 0 ? pick : pick % plain];
    }
    const Lexed want = lex_all(text);
    SexprLexer lexer(text);
    std::optional<std::uint64_t> unterminated;
    for (;;) {
      auto next = lex_sexpr(lexer);
      if (!next) unterminated = next.error().position->offset;
      if (!next || !*next) break;
    }
    const TokenArray array = tokenize(text);
    ASSERT_EQ(array.size(), want.tokens.size()) << text;
    ASSERT_EQ(array.unterminated_at, unterminated) << text;
    std::uint64_t opens = 0;
    bool decode = false;
    TokenReader reader(array, 0);
    for (std::uint64_t i = 0; i < want.tokens.size(); ++i) {
      const Token token = reader.next();
      expect_same(array, token, want.tokens[i], i, text);
      // Not linked yet, a "(" carries its length as written.
      if (token.is_open()) {
        EXPECT_EQ(token.packed & Token::kLowBits, 1u) << text;
      }
      opens += want.tokens[i].kind == SexprTokenKind::LParen;
      if (want.tokens[i].kind == SexprTokenKind::String) {
        decode = decode || want.tokens[i].text.find_first_of("\\\r") != std::string_view::npos;
      }
    }
    EXPECT_EQ(array.open_count, opens) << text;
    EXPECT_EQ(array.strings_decode, decode || (unterminated && text.find_first_of("\\\r", *unterminated) !=
                                                                       std::string::npos))
        << text;
  }
}

TEST(TokenArray, HoldsTheLexersTokensHoweverTheyAreReached) {
  const std::string far_atom(20000, 'a');
  const std::string far_string = "\"" + std::string(30000, 's') + "\"";
  const std::string many_forms = [] {
    std::string text = "(big";
    for (int i = 0; i < 9000; ++i) text += " (x)";
    return text + ")";
  }();
  // Atoms and strings that end at every byte of an eight-byte word, by
  // every byte that ends them and by some that do not, and texts that end
  // inside an atom or a string.
  const std::string word_ends = [] {
    const std::string after[] = {" ", "\t", "\n", "\f", "\r", "(", ")", "\xc2\xa0", "\v", "\x01", "\x7f",
                                 "\xc3\xa9", "\"", "!", "'"};
    std::string text = "(r";
    for (std::size_t length = 1; length <= 17; ++length) {
      for (const std::string& end : after) {
        text += " a" + std::string(length, 'x') + end + "y ";
        text += "\"" + std::string(length, 's') + "\\\"" + std::string(17 - length, 't') + end + "\" ";
        text += "\"" + std::string(length, 'u') + "\\" + end + "\"";
      }
    }
    return text + ")";
  }();
  struct Case {
    std::string name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"parentheses only", "(()(()))()"},
      {"atoms, strings, comments, line ends",
       "(root\r\n  (a 1 -2.5 \"s\\\"x\")\n# a comment (not a form\n  (b\u00a0c) #atom\n)"},
      {"an atom and a string too long for their 14 bits", "(r " + far_atom + " " + far_string + " (t))"},
      {"a gap of 100 KiB inside one group of tokens", "(r a" + std::string(100000, ' ') + "b c)"},
      {"forms too long for their 14 bits", "(root " + many_forms + " " + many_forms + " (z))"},
      {"atoms and strings ending anywhere in a word", word_ends},
      {"a text starting with a string", "\"a b\"c \"d\""},
      {"a text ending inside an atom", "r abcdefghijklmnopq"},
      {"a text ending inside a string", "r \"abcdefghijklmnopq"},
      {"a text ending after a backslash", "r \"abcdefghijklmno\\"},
      {"nothing", ""},
      {"white space only", " \n\t "},
  };
  ProjectionSelector top;
  top.min_depth = 0;
  top.max_depth = 1;
  const CompiledSelector selector(top);
  const ProjectionLimits limits{1u << 24, 64, 1u << 24, kProjectionMaxHeadBytes};
  for (const Case& c : cases) {
    const Lexed want = lex_all(c.text);
    TokenArray array = tokenize(c.text);
    ASSERT_EQ(array.size(), want.tokens.size()) << c.name;
    if (!want.tokens.empty()) {
      TokenReader reader(array, 0);
      for (std::uint64_t i = 0; i < want.tokens.size(); ++i) {
        ASSERT_EQ(reader.index(), i);
        expect_same(array, reader.next(), want.tokens[i], i, c.name);
        expect_same(array, array[i], want.tokens[i], i, c.name);
      }
    }
    if (c.text.find('(') == std::string::npos) continue;
    ASSERT_TRUE(project_and_link(array, selector, limits)) << c.name;
    for (std::uint64_t i = 0; i < want.tokens.size(); ++i) {
      if (want.tokens[i].kind != SexprTokenKind::LParen) continue;
      ASSERT_EQ(array.close_index(i), want.closes[i]) << c.name << " token " << i;
      ASSERT_EQ(array[i].close_index(), want.closes[i]) << c.name << " token " << i;
      // A jump to the close reads on from there.
      TokenReader reader(array, i);
      reader.next();
      reader.seek(want.closes[i]);
      expect_same(array, reader.next(), want.tokens[want.closes[i]], want.closes[i], c.name);
      if (want.closes[i] + 1 < want.tokens.size()) {
        expect_same(array, reader.peek(), want.tokens[want.closes[i] + 1], want.closes[i] + 1, c.name);
      }
    }
  }
}

}  // namespace
}  // namespace sarvel::sexpr
