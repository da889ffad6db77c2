#include "core/compact_vector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sarvel {
namespace {

// Texts past the short-string room, so that a lost move or a missed
// destruction shows under the sanitizers.
std::string text(int k) { return "a text long enough to live on the heap " + std::to_string(k); }

TEST(CompactVector, IsOnePointerAndKeepsItsItemsThroughGrowthCopiesAndMoves) {
  static_assert(sizeof(CompactVector<std::string>) == sizeof(void*));
  CompactVector<std::string> items;
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(items.begin(), items.end());
  for (int k = 0; k < 100; ++k) items.push_back(text(k));
  ASSERT_EQ(items.size(), 100U);
  for (int k = 0; k < 100; ++k) EXPECT_EQ(items[k], text(k));
  EXPECT_EQ(items.front(), text(0));
  EXPECT_EQ(items.back(), text(99));

  CompactVector<std::string> copy = items;
  copy[0] = "changed";
  EXPECT_EQ(items[0], text(0));  // a copy owns its items
  EXPECT_FALSE(copy == items);
  copy[0] = text(0);
  EXPECT_TRUE(copy == items);

  items.shrink_to_fit();
  EXPECT_EQ(items.capacity(), 100U);
  EXPECT_TRUE(copy == items);

  CompactVector<std::string> moved = std::move(items);
  EXPECT_TRUE(items.empty());  // NOLINT: a moved-from list is empty
  EXPECT_EQ(moved.size(), 100U);
  moved = copy;
  EXPECT_TRUE(moved == copy);
  moved.clear();
  EXPECT_TRUE(moved.empty());
  EXPECT_EQ(moved.capacity(), 0U);
}

TEST(CompactVector, TakesTheItemsOfAVector) {
  std::vector<std::string> from{text(1), text(2), text(3)};
  CompactVector<std::string> items(std::move(from));
  EXPECT_TRUE(from.empty());  // NOLINT: the vector gave its items
  ASSERT_EQ(items.size(), 3U);
  EXPECT_EQ(items[2], text(3));
  items = std::vector<std::string>{text(4)};
  ASSERT_EQ(items.size(), 1U);
  EXPECT_EQ(items[0], text(4));
  items = std::vector<std::string>();
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(items.capacity(), 0U);
}

}  // namespace
}  // namespace sarvel
