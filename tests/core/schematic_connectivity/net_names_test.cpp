// Net-name texts: escaping, joined suffixes, sheet-local and automatic names.
#include "core/schematic_connectivity/net_names.h"

#include <gtest/gtest.h>

namespace sarvel {
namespace {

NetNamingContext naming(std::string_view sheet_path = "/", std::uint64_t limit = 1000) {
  return {"sub/a.vodur_sch", sheet_path, limit};
}

TEST(NetNames, EscapingTable) {
  struct Case {
    std::string_view text;
    std::string_view escaped;
  };
  const Case cases[] = {
      {"A/B", "A{slash}B"},
      {"//", "{slash}{slash}"},
      {"VCC\nMAIN\r", "VCCMAIN"},
      {"\r\n\n", ""},
      {"", ""},
      {"{slash}", "{slash}"},
      {"Ω/μ", "Ω{slash}μ"},
  };
  for (const Case& c : cases) {
    auto escaped = escape_net_name(naming(), c.text);
    ASSERT_TRUE(escaped) << c.text;
    EXPECT_EQ(*escaped, c.escaped) << c.text;
    std::string buffer = "x";
    append_escaped_name(buffer, c.text);
    EXPECT_EQ(buffer, "x" + std::string(c.escaped));
  }
}

TEST(NetNames, EscapedSizeIsCheckedAgainstTheLimit) {
  // "a/b\n" escapes to 9 bytes.
  ASSERT_TRUE(escape_net_name(naming("/", 9), "a/b\n"));
  auto over = escape_net_name(naming("/", 8), "a/b\n");
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "local net name bytes exceed their limit");
  EXPECT_EQ(over.error().kind, CoreErrorKind::ResourceLimit);
  EXPECT_EQ(over.error().source_path, "sub/a.vodur_sch");

  auto joined = join_escaped_name(naming("/", 14), "V/A", "-Pad", "1\r");
  ASSERT_TRUE(joined);
  EXPECT_EQ(*joined, "V{slash}A-Pad1");
  EXPECT_FALSE(join_escaped_name(naming("/", 14), "V/A", "-Pad", "12"));
  auto pad = join_escaped_name(naming(), "Pad", "", "3/4");
  ASSERT_TRUE(pad);
  EXPECT_EQ(*pad, "Pad3{slash}4");
}

}  // namespace
}  // namespace sarvel
