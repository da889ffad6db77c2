// UTF-8 prefix validity, Unicode white space, and the depth-free JSON check.
#include <gtest/gtest.h>

#include "core/source_bundle/json_check.h"
#include "core/source_bundle/text.h"

namespace sarvel {
namespace {

// Runs tables of byte strings through the text helpers and compares lengths, trimmed views and
// messages. The JSON part works in two steps: check_json_well_formed returns either a value or an
// error, and json::describe_failure turns that error's failure, together with the same text, into
// a message with line and column. The last test puts deep nesting through the same check.
TEST(ValidUtf8Prefix, StopsAtTheFirstInvalidSequence) {
  struct Case {
    std::string bytes;
    // Bytes of a broken or cut sequence do not count: "abcdefgh\xE2\x82" gives 8, not 10.
    std::size_t prefix;
  };
  const Case cases[] = {
      {"plain ascii text, longer than eight bytes", 41},
      {"0123456789\xC3\x28", 10},                  // bad continuation
      {"ab\xC3\xA9z", 5},                          // e-acute
      {"ab\xC0\x80", 2},                           // overlong NUL
      {"ab\xED\xA0\x80", 2},                       // surrogate
      {"ab\xF4\x90\x80\x80", 2},                   // above U+10FFFF
      {"ab\xF0\x9F\x98\x80!", 7},                  // four-byte sequence
      {"abcdefgh\xE2\x82", 8},                     // cut short at the end
      {std::string("\xEF\xBB\xBF{}", 5), 5},       // a byte order mark is valid UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(valid_utf8_prefix_length(c.bytes), c.prefix) << c.bytes;
}

TEST(UnicodeWhitespace, PrefixAndTrim) {
  EXPECT_EQ(unicode_whitespace_prefix_length(" \t\n\v\f\r{"), 6u);
  EXPECT_EQ(unicode_whitespace_prefix_length("\xC2\xA0{"), 2u);             // U+00A0
  EXPECT_EQ(unicode_whitespace_prefix_length("\xE3\x80\x80\xE2\x80\xA8x"), 6u);  // U+3000 U+2028
  EXPECT_EQ(unicode_whitespace_prefix_length("\xEF\xBB\xBF{"), 0u);        // BOM is not white space
  EXPECT_EQ(unicode_whitespace_prefix_length("\xE2\x80\x8B"), 0u);         // zero-width space is not either
  // U+0085 and U+200A stand between plain spaces, so the trim must go on through white space of
  // one, two and three bytes at both ends.
  EXPECT_EQ(trim_unicode_whitespace(" \xC2\x85 DATA\xE2\x80\x8A "), "DATA");
  // The last byte A9 also ends U+2029 (E2 80 A9), so trimming from the back has to match whole
  // sequences, not single bytes.
  EXPECT_EQ(trim_unicode_whitespace("\xC3\xA9 x \xC3\xA9"), "\xC3\xA9 x \xC3\xA9");
  EXPECT_EQ(trim_unicode_whitespace("   "), "");
  EXPECT_EQ(trim_unicode_whitespace(""), "");
}

struct JsonCase {
  std::string text;
  std::string error;  // empty when well formed
  // Set when a complete value was read and more than white space follows it; errors inside the
  // value leave it false.
  bool trailing = false;
};

TEST(JsonWellFormed, AcceptsValuesAndNamesTheFirstError) {
  // Columns count from 1, and an error at the end of the text lies one past the last character:
  // "{" fails at column 2.
  const JsonCase cases[] = {
      {"{}", ""},
      {" {\"a\": [1, -2.5e3, true, false, null, \"s\\u00e9\"], \"b\": {}} \r\n", ""},
      {"[[], [[]], {\"x\": [{}]}]", ""},
      {"{\"a\":", "EOF while parsing a value at line 1 column 6"},
      {"{", "EOF while parsing an object at line 1 column 2"},
      {"[1", "EOF while parsing a list at line 1 column 3"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"[tru]", "expected ident at line 1 column 5"},
      {"[01]", "invalid number at line 1 column 3"},
      {"\"a", "EOF while parsing a string at line 1 column 3"},
      {"{\n\"a\": x}", "expected value at line 2 column 6"},
      {"{} x", "trailing characters at line 1 column 4", true},
      {"{}}", "trailing characters at line 1 column 3", true},
      {"", "EOF while parsing a value at line 1 column 1"},
  };
  for (const JsonCase& c : cases) {
    auto r = check_json_well_formed(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(r.has_value()) << c.text;
      continue;
    }
    // Must stop the test here, since error() may not be read from a result that holds a value.
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(json::describe_failure(c.text, r.error().failure), c.error) << c.text;
    EXPECT_EQ(r.error().trailing, c.trailing) << c.text;
  }
}

TEST(JsonWellFormed, AnyDepthWithoutRecursion) {
  // Far deeper than any call stack would take with one frame per level.
  const std::size_t depth = 2000000;
  std::string text(depth, '[');
  text.append(depth, ']');
  EXPECT_TRUE(check_json_well_formed(text).has_value());
  std::string objects;
  for (std::size_t i = 0; i < 200000; ++i) objects.append("{\"a\":");
  objects.append("1");
  objects.append(200000, '}');
  EXPECT_TRUE(check_json_well_formed(objects).has_value());
  // One list is now left open, so acceptance above cannot come from ignoring the depth.
  text.pop_back();
  EXPECT_FALSE(check_json_well_formed(text).has_value());
}

}  // namespace
}  // namespace sarvel
