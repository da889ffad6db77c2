#include "core/text_arena.h"

#include <gtest/gtest.h>

#include <string>

namespace sarvel {
namespace {

TEST(TextArena, AddOnceKeepsOneCopyOfALongTextAndCopiesShortOnes) {
  TextArena arena;
  const std::string long_text(TextArena::kOnceBytes, 'r');
  const std::string other = long_text.substr(1) + "s";
  const std::string_view first = arena.add_once(long_text);
  EXPECT_EQ(first, long_text);
  EXPECT_NE(first.data(), long_text.data());
  EXPECT_EQ(arena.add_once(std::string(long_text)).data(), first.data());
  // A text of the same size and other bytes, and one added by add, are their own copies.
  const std::string_view second = arena.add_once(other);
  EXPECT_EQ(second, other);
  EXPECT_NE(second.data(), first.data());
  EXPECT_NE(arena.add(long_text).data(), first.data());

  const std::string short_text(TextArena::kOnceBytes - 1, 'r');
  const std::string_view a = arena.add_once(short_text);
  const std::string_view b = arena.add_once(short_text);
  EXPECT_EQ(a, short_text);
  EXPECT_EQ(b, short_text);
  EXPECT_NE(a.data(), b.data());
  EXPECT_TRUE(arena.add_once("").empty());
}

}  // namespace
}  // namespace sarvel
