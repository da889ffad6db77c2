// Escapes, line breaks and the byte limit of the quoted-string decoder.
#include "core/sexpr/string_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace sarvel::sexpr {
namespace {

// Decodes the text of quoted tokens under a byte limit and compares the result with a table. Each
// case stores the text between the quotes; the loop adds them back before calling
// decode_quoted_string, and std::nullopt stands for a result over the limit.
struct DecodeCase {
  std::string inner;  // token text without its quotes
  std::uint64_t limit;
  std::optional<std::string> expected;
};

TEST(DecodeQuotedString, Table) {
  using namespace std::string_literals;
  const std::uint64_t no = kNoDecodedByteLimit;
  // A hex escape takes at most two digits and an octal one three, so \x4142 gives A42 and \1234
  // gives S4. Values name code points: \xe9 becomes two UTF-8 bytes, and "ab" before it makes 4,
  // over a limit of 3. An octal value above 255 yields nothing, so \777 fits a limit of 0.
  const std::vector<DecodeCase> cases = {
      {"", 0, ""},
      {"", no, ""},
      {"plain text", no, "plain text"},
      {"\\n", no, "\n"},
      {"\\q", no, "\\q"},
      {"\\\"\\\\", no, "\"\\"},
      {"\\a\\b\\f\\n\\r\\t\\v", no, "\a\b\f\n\r\t\v"},
      {"\\x4142", no, "A42"},
      {"\\xg", no, "xg"},
      {"\\x", no, "x"},
      {"\\xe9", no, "\xC3\xA9"},
      {"\\xE9", no, "\xC3\xA9"},
      {"\\x7f\\x80", no, "\x7f\xC2\x80"},
      {"\\x4\\n", no, "\x04\n"},
      {"\\101", no, "A"},
      {"\\08", no, "\0" "8"s},
      {"\\0", no, "\0"s},
      {"\\777", no, ""},
      {"a\\400b", no, "ab"},
      {"\\377", no, "\xC3\xBF"},
      {"\\1234", no, "S4"},
      {"\\8", no, "\\8"},
      {"\\1\\2", no, "\x01\x02"},
      {"a\r\nb", no, "a\nb"},
      {"a\rb", no, "a\nb"},
      {"a\r\r\nb", no, "a\n\nb"},
      {"\\r\\n", no, "\r\n"},
      {"\\\r\nx", no, "\\\nx"},
      {"\\\rx", no, "\\\nx"},
      {"\\\nx", no, "\\\nx"},
      {"\\\xC3\xA9", no, "\\\xC3\xA9"},
      {"\\", no, "\\"},
      {"abc", 3, "abc"},
      {"abcd", 3, std::nullopt},
      {"\xC3\xA9" "ab", 3, std::nullopt},
      {"\xC3\xA9" "a", 3, "\xC3\xA9" "a"},
      {"\\x41\\x42\\x43", 3, "ABC"},
      {"\\x41\\x42\\x43\\x44", 3, std::nullopt},
      {"ab\\xe9", 3, std::nullopt},
      {"a", 0, std::nullopt},
      {"\\777", 0, ""},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(decode_quoted_string("\"" + c.inner + "\"", c.limit), c.expected)
        << "inner '" << c.inner << "' limit " << c.limit;
  }
}

}  // namespace
}  // namespace sarvel::sexpr
