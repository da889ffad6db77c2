#include "contracts/keyed_hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <unordered_map>

namespace sarvel {
namespace {

TEST(KeyedHashTest, EveryByteAndTheLengthCount) {
  const std::string text = "sch.dwg_scene\x1f" "element-42";
  std::set<std::uint64_t> seen;
  for (std::size_t n = 0; n <= text.size(); ++n) seen.insert(keyed_hash(std::string_view(text).substr(0, n)));
  EXPECT_EQ(seen.size(), text.size() + 1);  // each prefix, the tail bytes included
  std::string flipped = text;
  for (std::size_t i = 0; i < text.size(); ++i) {
    flipped[i] ^= 1;
    EXPECT_NE(keyed_hash(flipped), keyed_hash(text)) << i;
    flipped[i] ^= 1;
  }
  EXPECT_EQ(keyed_hash(std::string(text)), keyed_hash(text));
  EXPECT_NE(keyed_hash(std::string_view("\0", 1)), keyed_hash(""));
}

TEST(KeyedHashTest, TextTablesTakeViews) {
  std::unordered_map<std::string, int, KeyedTextHash, std::equal_to<>> table{{"a", 1}, {"bb", 2}};
  EXPECT_EQ(table.find(std::string_view("bb"))->second, 2);
  EXPECT_EQ(table.find(std::string_view("b")), table.end());
}

TEST(KeyedHashTest, WordsHashAsTheirBytes) {
  const std::uint64_t a = 0x0123456789abcdefull, b = 42;
  char bytes[16];
  std::memcpy(bytes, &a, 8);
  std::memcpy(bytes + 8, &b, 8);
  EXPECT_EQ(keyed_hash_word(a), keyed_hash(std::string_view(bytes, 8)));
  EXPECT_EQ(keyed_hash_words(a, b), keyed_hash(std::string_view(bytes, 16)));
  EXPECT_NE(keyed_hash_words(a, b), keyed_hash_words(b, a));
  EXPECT_EQ(KeyedWordHash{}(-1), KeyedWordHash{}(~std::uint64_t{0}));
}

}  // namespace
}  // namespace sarvel
