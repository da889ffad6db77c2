#include "core/page_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace sarvel {
namespace {

TEST(PageBuffer, GrowingKeepsEveryByteWritten) {
  // Appends and in-place writes past many remappings (the first mapping is
  // a page) and past the size that asks for large pages, against a plain
  // string.
  PageBuffer b;
  std::string plain;
  for (std::size_t i = 0; plain.size() < (std::size_t{5} << 20); ++i) {
    const std::string piece(1 + i % 977, static_cast<char>('a' + i % 26));
    if (i % 2 == 0) {
      b.append(piece);
    } else {
      char* out = b.grow_tail(piece.size() + 100);
      piece.copy(out, piece.size());
      b.commit_tail(piece.size());
    }
    plain += piece;
  }
  ASSERT_EQ(b.size(), plain.size());
  EXPECT_TRUE(b == plain);
  EXPECT_GE(b.capacity(), b.size());

  PageBuffer copy = b;
  PageBuffer moved = std::move(b);
  EXPECT_TRUE(copy == plain);
  EXPECT_TRUE(moved == plain);
  EXPECT_TRUE(b.empty());
  moved.truncate(5);
  EXPECT_EQ(std::string(moved), plain.substr(0, 5));
  copy = std::string_view("xyz");
  EXPECT_TRUE(copy == "xyz");
  b.append("");  // an empty buffer takes an empty text without mapping anything
  EXPECT_EQ(b.capacity(), 0u);
}

}  // namespace
}  // namespace sarvel
