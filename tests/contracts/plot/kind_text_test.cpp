// The one-word kind: the literal, the empty text and any other text read
// back as they were given, through copies, moves and assignments (a shallow
// copy of an edited kind shows under ASan).
#include "contracts/plot/kind_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace sarvel::plot {
namespace {

using Kind = KindText<"Circle">;

TEST(KindText, ReadsBackWhatItWasGiven) {
  static_assert(sizeof(Kind) == sizeof(void*));
  const std::string other = "Rect, and long enough to be a text of its own";
  struct Case {
    const char* name;
    std::string_view given;
  };
  for (const Case& c : {Case{"unset", {}}, Case{"literal", "Circle"}, Case{"empty", ""}, Case{"other", other},
                        Case{"prefix of the literal", "Circ"}}) {
    Kind k = c.given;
    EXPECT_EQ(k.view(), c.given) << c.name;
    EXPECT_EQ(k.data() == nullptr, c.given.data() == nullptr) << c.name;
    Kind copy = k;
    EXPECT_EQ(copy, k) << c.name;
    Kind moved = std::move(copy);
    EXPECT_EQ(moved.view(), c.given) << c.name;
    Kind assigned = "Circle";
    assigned = moved;
    EXPECT_EQ(assigned.view(), c.given) << c.name;
    assigned = std::string_view("Circle");
    EXPECT_EQ(assigned, "Circle") << c.name;
    EXPECT_EQ(moved.view(), c.given) << c.name;
  }
  EXPECT_EQ(Kind(), Kind(std::string_view{}));
  EXPECT_NE(Kind("Circle"), Kind("Rect"));
  EXPECT_EQ(std::string_view(Kind("Rect")), "Rect");
}

}  // namespace
}  // namespace sarvel::plot
