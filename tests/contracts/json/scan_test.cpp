// Line and column of a failure offset, against a byte-at-a-time count.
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
  };
  for (const std::string& text : texts) {
    for (std::size_t offset = 0; offset <= text.size() + 2; ++offset) {
      const TextPosition want = counted(text, offset);
      const TextPosition got = position_of(text, offset);
      EXPECT_EQ(got.line, want.line) << offset << " in " << text.size() << " bytes";
      EXPECT_EQ(got.column, want.column) << offset << " in " << text.size() << " bytes";
    }
  }
}

}  // namespace
}  // namespace sarvel::json
