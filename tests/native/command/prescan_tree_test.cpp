// The pre-scan that builds a tree must fail exactly as the plain pre-scan:
// same verdict, message and kind at every node limit, the limits and the
// syntax errors taken in the order the text meets them.
#include <gtest/gtest.h>

#include <string>

#include "contracts/json/value.h"
#include "native/json_prescan.h"

namespace sarvel {
namespace {

std::string nested(int depth, const std::string& inner) {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(PrescanTree, AgreesWithThePlainPrescanAtEveryLimit) {
  const std::string texts[] = {
      "[]", "{\"a\":1}", "{\"a\":1.5}", "[1e3,2]", "[\"x\",true,null]", "18446744073709551616",
      "-9223372036854775809", "-0", "[false,{\"k\":[]}]", "[1,2,x]", "[x,2,3]", "{\"a\":\"\\q\"}",
      "{\"a\" 1}", "{1:2}", "[1,]", "{\"a\":1,}", "[1 2]", "{\"a\":1 \"b\":2}", "tru", "[nul]", "01",
      "[1.]", "\"\\ud800\"", "\"a\x01\"", "[1]x", " ", "", "{\"a\":{\"a\":1,\"a\":2},\"a\":[3]}",
      "[\"\xff\"]", "{\"k\":12345678901234567890123}",
      nested(64, "1"), nested(65, "1"), nested(63, "1.5"), nested(64, "1.5"), nested(64, ""),
      nested(65, "x"), nested(63, "{\"a\":1}"),
  };
  for (const std::string& text : texts) {
    for (std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{3},
                                std::uint64_t{5}, std::uint64_t{64}, std::uint64_t{66}, kSvgNodeLimit}) {
      auto plain = check_json_structure(text, limit, "SVG");
      auto tree = check_json_structure_tree(text, limit, "SVG");
      ASSERT_EQ(plain.has_value(), tree.has_value()) << text << " limit " << limit;
      if (plain) continue;
      EXPECT_EQ(plain.error().message, tree.error().message) << text << " limit " << limit;
      EXPECT_EQ(plain.error().kind, tree.error().kind) << text << " limit " << limit;
    }
  }
}

// A member value taken from the counted tree reads as the same value
// parsed on its own, repeated keys merged alike. Values of fewer than 64
// bytes are not taken: they are parsed again, empty containers too, which
// end where they open.
TEST(PrescanTree, MemberValuesMatchTheirOwnParse) {
  const std::string pad(64, 'p');
  const std::string text = R"({"a":[1,{"k":2,"k":"\u00e9"},-0.5e1,")" + pad + R"("],"f":{},"g":[],"b":"s\"t)" + pad +
                           R"(","c":{"x":[],"y":18446744073709551616,"z":")" + pad + R"("},"d":7)" +
                           std::string(64, '0') + R"(,"e":[1,{"k":2,"k":3}]})";
  auto tree = check_json_structure_tree(text, kSvgNodeLimit, "SVG");
  ASSERT_TRUE(tree);
  auto whole = json::parse_document(text);
  ASSERT_TRUE(whole);
  int seen = 0;
  for (json::Member m : whole->root().members()) {
    const std::size_t at = text.find("\":", text.find("\"" + std::string(m.key) + "\"")) + 2;
    std::size_t end = 0;
    auto taken = json::value_at(*tree, at, end);
    if (m.key == "e" || m.key == "f" || m.key == "g") {
      EXPECT_FALSE(taken);
      continue;
    }
    ASSERT_TRUE(taken) << m.key;
    std::size_t own_end = 0;
    auto own = json::parse_value_at(text, at, own_end);
    ASSERT_TRUE(own);
    EXPECT_EQ(end, own_end) << m.key;
    const auto& a = taken->data()->nodes;
    const auto& b = own->data()->nodes;
    const std::uint32_t first = taken->root().node_index();
    ASSERT_EQ(json::detail::subtree_size(a[first]), b.size()) << m.key;
    for (std::size_t i = 0; i < b.size(); ++i) {
      EXPECT_EQ(a[first + i].head, b[i].head) << m.key << " node " << i;
    }
    EXPECT_EQ(taken->root().holds_wide_integer(), own->root().holds_wide_integer()) << m.key;
    ++seen;
  }
  EXPECT_EQ(seen, 4);
  std::size_t end = 0;
  EXPECT_FALSE(json::value_at(*tree, 0, end));                   // the top-level value itself
  EXPECT_FALSE(json::value_at(*tree, text.find("[1,") + 1, end));  // one level deeper
}

// Merging the top-level object's members moves its nodes, so nothing is
// taken from such a tree and the reader parses the value again.
TEST(PrescanTree, RepeatedTopLevelKeyGivesNoMemberValues) {
  const std::string text = R"({"a":[1],"b":2,"a":[3]})";
  auto tree = check_json_structure_tree(text, kSvgNodeLimit, "SVG");
  ASSERT_TRUE(tree);
  std::size_t end = 0;
  EXPECT_FALSE(json::value_at(*tree, text.find("[3]"), end));
}

}  // namespace
}  // namespace sarvel
