/*
 * Checks that the keyed hash tells apart inputs that differ in one byte, in length or in order,
 * and that its text and word entry points agree on the same bytes. Hashes are compared with one
 * another, not with fixed literals. The stream test goes further: add_text and add must also mark
 * where one item ends and the next begins.
 */
#include "contracts/keyed_hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <unordered_map>

namespace sarvel {
namespace {

TEST(KeyedHashTest, EveryByteAndTheLengthCount) {
  // The literal is split after \x1f because a hex escape swallows the hex digits that follow, and
  // the e of element is one.
  const std::string text = "sch.dwg_scene\x1f" "element-42";
  std::set<std::uint64_t> seen;
  // The 24-byte text has 25 prefixes, the empty one included, so a single collision leaves the set
  // short.
  for (std::size_t n = 0; n <= text.size(); ++n) seen.insert(keyed_hash(std::string_view(text).substr(0, n)));
  EXPECT_EQ(seen.size(), text.size() + 1);  // each prefix, the tail bytes included
  std::string flipped = text;
  for (std::size_t i = 0; i < text.size(); ++i) {
    flipped[i] ^= 1;
    EXPECT_NE(keyed_hash(flipped), keyed_hash(text)) << i;
    flipped[i] ^= 1;
  }
  EXPECT_EQ(keyed_hash(std::string(text)), keyed_hash(text));
  // The explicit length keeps the NUL byte; built from the pointer alone, the view would be empty.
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
  // Holds only if -1 is sign-extended to 64 bits before hashing.
  EXPECT_EQ(KeyedWordHash{}(-1), KeyedWordHash{}(~std::uint64_t{0}));
}

TEST(KeyedHashTest, AStreamTellsItsWordsAndTextsApart) {
  const auto hash_of = [](std::initializer_list<std::string_view> texts, std::uint64_t word) {
    KeyedHashStream stream;
    for (std::string_view text : texts) stream.add_text(text);
    stream.add(word);
    return stream.finish();
  };
  EXPECT_EQ(hash_of({"pin", "1"}, 7), hash_of({"pin", "1"}, 7));
  std::set<std::uint64_t> seen;
  const std::string long_text = "abcdefghijklmnopqrstuvwxyz";
  for (std::size_t n = 0; n <= long_text.size(); ++n) seen.insert(hash_of({std::string_view(long_text).substr(0, n)}, 0));
  EXPECT_EQ(seen.size(), long_text.size() + 1);
  // Both pairs join to "abc", so only the boundary between the texts differs.
  EXPECT_NE(hash_of({"ab", "c"}, 0), hash_of({"a", "bc"}, 0));
  // Texts of one length told by any byte, the tail's too.
  for (std::string bytes : {"012345678", "0123456789abcdef"}) {
    const std::uint64_t whole = hash_of({bytes}, 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] ^= 0x20;
      EXPECT_NE(hash_of({bytes}, 0), whole) << bytes << " " << i;
      bytes[i] ^= 0x20;
    }
  }
  EXPECT_NE(hash_of({"a"}, 0), hash_of({std::string_view("a\0", 2)}, 0));
  EXPECT_NE(hash_of({"a", ""}, 0), hash_of({"a"}, 0));
  EXPECT_NE(hash_of({}, 1), hash_of({}, 2));
  KeyedHashStream none;
  KeyedHashStream zero;
  zero.add(0);
  EXPECT_NE(none.finish(), zero.finish());
}

}  // namespace
}  // namespace sarvel
