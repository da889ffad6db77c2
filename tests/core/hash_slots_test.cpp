#include "core/hash_slots.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/keyed_hash.h"

namespace sarvel {
namespace {

// Keys whose hashes agree in the slot bits or in the whole word: a probe
// must tell them apart by the key alone.
struct CollidingHash {
  std::size_t operator()(const std::string& key) const {
    if (key.starts_with("same")) return 0x1234'5678'0000'0001u;
    return std::hash<std::string>{}(key) << 8 | 1;
  }
};

TEST(KeyedValues, KeepsEveryValueThroughGrowthAndCollisions) {
  KeyedValues<std::string, CollidingHash> values;
  std::vector<std::string> keys;
  for (int i = 0; i < 3000; ++i) keys.push_back((i % 3 == 0 ? "same" : "k") + std::to_string(i));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_TRUE(values.try_emplace(keys[i], i));
    // The first value stays; a second add of the key is refused.
    EXPECT_FALSE(values.try_emplace(keys[i], i + 1));
  }
  EXPECT_EQ(values.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(values.find(keys[i]), i) << keys[i];
  EXPECT_EQ(values.find("same-absent"), std::nullopt);
  EXPECT_EQ(values.find("absent"), std::nullopt);

  // A later assignment replaces the value and adds no entry.
  values.insert_or_assign(keys[7], 99);
  values.insert_or_assign("new", 5);
  EXPECT_EQ(values.find(keys[7]), 99u);
  EXPECT_EQ(values.find("new"), 5u);
  EXPECT_EQ(values.size(), keys.size() + 1);
}

// Long text keys are found again by where they are viewed: a view of a
// stored key's place with another length, and an equal text elsewhere, are
// keys of their own or the same key by their bytes, as any other key.
TEST(KeyedValues, ALongKeyViewedInPlaceIsTheKeyOfThoseBytes) {
  const std::string text(200, 'k');
  const std::string copy = text;
  const std::string_view whole(text);
  const std::string_view head = whole.substr(0, 100);
  KeyedValues<std::string_view, KeyedTextHash> values;
  EXPECT_TRUE(values.try_emplace(whole, 1));
  EXPECT_EQ(values.find(whole), 1u);
  EXPECT_EQ(values.find(copy), 1u);
  EXPECT_EQ(values.find(head), std::nullopt);
  EXPECT_FALSE(values.try_emplace(copy, 2));
  EXPECT_TRUE(values.try_emplace(head, 3));
  EXPECT_EQ(values.find(head), 3u);
  EXPECT_EQ(values.find(copy.substr(0, 100)), 3u);
  values.insert_or_assign(whole, 4);
  EXPECT_EQ(values.find(copy), 4u);
  EXPECT_EQ(values.size(), 2u);
}

// Two long keys of one length, each hashed to the other's entry number as
// its slot: a key found at another place is then found there again as its
// own entry, not as the entry whose number is its slot's.
struct SwappedSlotHash {
  std::size_t operator()(std::string_view key) const { return key.back() == 'a' ? 1 : 0; }
};

TEST(KeyedValues, ALongKeyFoundElsewhereIsFoundThereAgainAsItsOwnEntry) {
  const std::string a = std::string(100, 'k') + "a";
  const std::string b = std::string(100, 'k') + "b";
  // Keys stay put while the table lives: the copies outlive it.
  const std::string copies[] = {a, b};
  KeyedValues<std::string_view, SwappedSlotHash> values;
  EXPECT_TRUE(values.try_emplace(a, 10));  // entry 0, slot 1
  EXPECT_TRUE(values.try_emplace(b, 20));  // entry 1, slot 0
  for (const auto& [copy, value] : {std::pair{&copies[0], 10u}, {&copies[1], 20u}}) {
    EXPECT_EQ(values.find(*copy), value) << "by its bytes";
    EXPECT_EQ(values.find(*copy), value) << "by its place";
  }
}

}  // namespace
}  // namespace sarvel
