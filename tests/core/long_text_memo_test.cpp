#include "core/long_text_memo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sarvel {
namespace {

int sign(int order) { return (order > 0) - (order < 0); }

// Orders through the memo are those of the bytes, whichever text comes
// first, asked once or again; equal texts at two places are equal, a view
// and a shorter view of one place are a text and its prefix; texts alike
// past the bytes compared as they come, and texts apart before them.
TEST(LongTextMemo, OrdersAreThoseOfTheBytesInEitherOrder) {
  const std::size_t n = LongTextMemo::kComparedBytes;
  const std::string a = std::string(n, '\n') + "A";
  const std::string a_too = a;  // the same bytes elsewhere
  const std::string b = std::string(n, '\n') + "B";
  const std::string longer = a + "x";
  const std::string short_a = "A";
  const std::string early = "@" + a.substr(1);
  const std::vector<std::string_view> texts = {a,
                                               a_too,
                                               b,
                                               longer,
                                               std::string_view(longer).substr(0, a.size()),
                                               std::string_view(longer).substr(0, n),
                                               std::string_view(a).substr(0, n),
                                               std::string_view(longer).substr(0, n + 1),
                                               short_a,
                                               early,
                                               ""};
  LongTextMemo memo;
  for (int round = 0; round < 2; ++round) {
    for (std::string_view x : texts) {
      for (std::string_view y : texts) {
        EXPECT_EQ(sign(memo.compare(x, y)), sign(x.compare(y))) << x.size() << " " << y.size() << " round " << round;
        EXPECT_EQ(memo.equal(x, y), x == y) << x.size() << " " << y.size();
      }
    }
  }
}

// A join is kept for the places of both its texts: another reference of
// the same number, or the same bytes elsewhere, finds nothing.
TEST(LongTextMemo, AJoinIsFoundByThePlacesOfBothTexts) {
  const std::string number(LongTextMemo::kLongBytes, '7');
  const std::string number_too = number;
  const std::string r1 = "R1";
  const std::string r10 = "R10";
  const std::string r1_too = r1;
  LongTextMemo memo;
  memo.keep_joined(r1, number, "kept");
  EXPECT_EQ(memo.joined(r1, number), "kept");
  EXPECT_FALSE(memo.joined(r10, number));
  EXPECT_FALSE(memo.joined(r1_too, number));
  EXPECT_FALSE(memo.joined(r1, number_too));
  memo.keep_joined(r1, number, "again");
  EXPECT_EQ(memo.joined(r1, number), "kept") << "a kept join is not replaced";
}

}  // namespace
}  // namespace sarvel
