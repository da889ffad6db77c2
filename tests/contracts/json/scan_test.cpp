// String scanning wherever the byte that stops it falls in a word, and the
// line and column of a failure offset against a byte-at-a-time count.
#include <gtest/gtest.h>

#include <string>

#include "contracts/json/scan.h"

namespace sarvel::json {
namespace {

TextPosition counted(std::string_view text, std::size_t offset) {
  TextPosition p{1, 1};
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++p.line;
      p.column = 1;
    } else {
      ++p.column;
    }
  }
  return p;
}

TEST(ScanString, StopsAtTheFirstSpecialByteWhereverItFalls) {
  enum class Outcome { ClosesHere, ClosesAtTheEnd, Fails };
  struct Case {
    std::string inserted;
    Outcome outcome;
    Syntax error;  // when it fails at the insertion
  } cases[] = {
      {"\"", Outcome::ClosesHere, {}},
      {"\x01", Outcome::Fails, Syntax::ControlCharacterInString},
      {"\x1f", Outcome::Fails, Syntax::ControlCharacterInString},
      {"\x80", Outcome::Fails, Syntax::InvalidUtf8InString},
      {"\xff", Outcome::Fails, Syntax::InvalidUtf8InString},
      {"\\q", Outcome::Fails, Syntax::InvalidEscape},
      {"\xc3\xa9", Outcome::ClosesAtTheEnd, {}},
      {"\\n", Outcome::ClosesAtTheEnd, {}},
      {" ~\x7f", Outcome::ClosesAtTheEnd, {}},
  };
  for (const Case& c : cases) {
    for (std::size_t at = 0; at < 40; ++at) {
      SCOPED_TRACE(testing::Message() << c.inserted.size() << "-byte insertion at " << at);
      const std::string text = "\"" + std::string(at, 'a') + c.inserted + std::string(40, 'b') + "\"";
      auto r = scan_string(text, 0);
      if (c.outcome == Outcome::ClosesHere) {
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->end, 1 + at + 1);
      } else if (c.outcome == Outcome::ClosesAtTheEnd) {
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->end, text.size());
      } else {
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().error, c.error);
        EXPECT_EQ(r.error().offset, 1 + at + (c.error == Syntax::InvalidEscape ? 1 : 0));
      }
    }
  }
}

std::string repeated(std::string_view piece, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// Escaped texts are decoded in the pass that checks them: runs of escapes
// across the 8- and 16-byte blocks of the plain scan, a string that closes
// right after an escape, escapes among UTF-8. What was in `decoded` before
// stays in front.
TEST(ScanString, DecodesEscapedTextsWhereverTheyFall) {
  struct Case {
    std::string written;  // between the quotation marks
    std::string decoded;
  } cases[] = {
      {R"(\")", "\""},
      {repeated(R"(\")", 7), std::string(7, '"')},
      {repeated(R"(\")", 8), std::string(8, '"')},
      {repeated(R"(\")", 9), std::string(9, '"')},
      {repeated(R"(\\)", 17), std::string(17, '\\')},
      {R"(\"\\\/\b\f\n\r\t)", "\"\\/\b\f\n\r\t"},
      {R"(\"\"\ud83d\ude00\"\")", "\"\"\xF0\x9F\x98\x80\"\""},
      {R"(\u00e9\u20AC\u0000\"x)", std::string("\xC3\xA9\xE2\x82\xAC\0\"x", 8)},
      {"\xC3\xA9\\\"\xE2\x82\xAC\\n\xF0\x9F\x98\x80\\t", "\xC3\xA9\"\xE2\x82\xAC\n\xF0\x9F\x98\x80\t"},
      {"x" + repeated(R"(\")", 20) + std::string(30, 'y') + R"(\n)",
       "x" + std::string(20, '"') + std::string(30, 'y') + "\n"},
  };
  struct Ending {
    std::string_view plain;  // before the closing quotation mark
    std::string_view after;  // after it
  } endings[] = {{"", ""}, {"bbbbbbbbbbbbbbbbbbbb", "]"}};
  for (const Case& c : cases) {
    for (const Ending& e : endings) {
      for (std::size_t at = 0; at < 40; ++at) {
        SCOPED_TRACE(testing::Message() << c.written << " after " << at << " bytes, then " << e.plain.size());
        const std::string lead(at, 'a');
        const std::string text = "\"" + lead + c.written + std::string(e.plain) + "\"" + std::string(e.after);
        std::string decoded = "kept";
        auto r = scan_string(text, 0, &decoded);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->end, text.size() - e.after.size());
        EXPECT_TRUE(r->has_escapes);
        EXPECT_EQ(decoded, "kept" + lead + c.decoded + std::string(e.plain));
        auto checked = scan_string(text, 0);
        ASSERT_TRUE(checked.has_value());
        EXPECT_EQ(checked->end, r->end);
      }
    }
  }
}

// A text long enough to outgrow its room several times over and, in the
// room of a whole text, to be given the rest of it; more text follows.
TEST(ScanString, DecodesLongEscapedTextsInEitherRoom) {
  std::string written, expected;
  for (int i = 0; i < 40000; ++i) {
    written += repeated(R"(\")", i % 23) + std::string(i % 37, 'p') + R"(\u00e9\ud83d\ude00)" "\xE2\x82\xAC" R"(\n)";
    expected += std::string(i % 23, '"') + std::string(i % 37, 'p') + "\xC3\xA9\xF0\x9F\x98\x80\xE2\x82\xAC\n";
  }
  ASSERT_GT(expected.size(), std::size_t{1} << 20);
  const std::string text = "\"" + written + "\", \"next\"";
  for (DecodeRoom room : {DecodeRoom::Growing, DecodeRoom::RestOfText}) {
    std::string decoded = "kept";
    auto r = scan_string(text, 0, &decoded, room);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->end, written.size() + 2);
    EXPECT_TRUE(decoded == "kept" + expected) << "room " << static_cast<int>(room);
  }
}

TEST(ScanString, LeavesTextWithoutEscapesWhereItIs) {
  std::string decoded = "kept";
  auto r = scan_string("\"plain \xC3\xA9 text of more than sixteen bytes\"", 0, &decoded);
  ASSERT_TRUE(r.has_value());
  EXPECT_FALSE(r->has_escapes);
  EXPECT_EQ(decoded, "kept");
}

// A failure after a run of escapes stops at the byte where the plain scan
// stops, with the same error, and leaves `decoded` as it was.
TEST(ScanString, FailsAfterARunOfEscapesAtTheExactOffset) {
  struct Case {
    std::string written;  // after the run; the text ends with it when `at` is its size
    Syntax error;
    std::size_t at;  // offset in `written`
  } cases[] = {
      {R"(\q")", Syntax::InvalidEscape, 1},
      {R"(\u12G4")", Syntax::InvalidEscape, 2},
      {R"(\uDC00")", Syntax::InvalidUnicodeCodePoint, 6},
      {R"(\uD800\"")", Syntax::InvalidUnicodeCodePoint, 6},
      {R"(\uD800\u0041")", Syntax::InvalidUnicodeCodePoint, 12},
      {R"(\uD800\uZZZZ")", Syntax::InvalidEscape, 8},
      {"\x01\"", Syntax::ControlCharacterInString, 0},
      {"\xFF\"", Syntax::InvalidUtf8InString, 0},
      {"\xE2\x82\"", Syntax::InvalidUtf8InString, 0},
      {"", Syntax::EofWhileParsingString, 0},
      {"\\", Syntax::EofWhileParsingString, 1},
      {R"(\u00)", Syntax::InvalidEscape, 2},
      {R"(\uD800)", Syntax::InvalidUnicodeCodePoint, 6},
  };
  for (const Case& c : cases) {
    for (std::size_t run : {1, 7, 8, 9}) {
      for (std::size_t at = 0; at < 24; ++at) {
        SCOPED_TRACE(testing::Message() << c.written << " after " << at << " bytes and " << run << " escapes");
        const std::string before = "\"" + std::string(at, 'a') + repeated(R"(\")", run);
        const std::string text = before + c.written;
        std::string decoded = "kept";
        auto r = scan_string(text, 0, &decoded);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().error, c.error);
        EXPECT_EQ(r.error().offset, before.size() + c.at);
        EXPECT_EQ(decoded, "kept");
        auto checked = scan_string(text, 0);
        ASSERT_FALSE(checked.has_value());
        EXPECT_EQ(checked.error().error, c.error);
        EXPECT_EQ(checked.error().offset, r.error().offset);
      }
    }
  }
}

TEST(PositionOf, MatchesACountAtEveryOffset) {
  // Line feeds on and across word boundaries, runs of them, bytes that
  // differ from a line feed in one bit, and non-ASCII bytes.
  const std::string texts[] = {
      "",
      "\n",
      "abcdefg\nhijklmno\n\n\n\npq",
      "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n",
      std::string(40, 'x') + "\n" + std::string(7, '\x0b') + "\x8a\x0a\x0e\x02\xff\n" + std::string(23, '\x8a'),
      "{\"a\": [1,\n 2],\r\n \"b\": \"\xc3\xa9\"}\n",
      // Longer than the 4,080-byte groups the count adds up, with line feeds
      // in the first two groups only.
      std::string(100, 'a') + "\n" + std::string(4000, 'b') + "\n\n" + std::string(5000, 'c'),
  };
  for (const std::string& text : texts) {
    const std::size_t stride = text.size() > 1000 ? 7 : 1;
    for (std::size_t offset = 0; offset <= text.size() + 2; offset += stride) {
      const TextPosition want = counted(text, offset);
      const TextPosition got = position_of(text, offset);
      EXPECT_EQ(got.line, want.line) << offset << " in " << text.size() << " bytes";
      EXPECT_EQ(got.column, want.column) << offset << " in " << text.size() << " bytes";
    }
  }
}

}  // namespace
}  // namespace sarvel::json
