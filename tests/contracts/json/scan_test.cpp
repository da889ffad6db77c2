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
