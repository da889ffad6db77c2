// The one-word list: value semantics over items that own memory of their
// own, so that a shallow copy or a lost destructor shows (under ASan too).
#include "contracts/plot/thin_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace sarvel::plot {
namespace {

using Items = std::vector<std::string>;
using List = ThinList<std::string>;

TEST(ThinList, HoldsItemsInOneWordAndNoneWhenEmpty) {
  static_assert(sizeof(List) == sizeof(void*));
  List empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_EQ(empty.begin(), empty.end());
  EXPECT_TRUE(List(Items{}).empty());

  const Items items = {"a long text that does not fit in place", "b", ""};
  List l(items);
  EXPECT_EQ(l.size(), 3u);
  EXPECT_EQ(l, items);
  EXPECT_EQ(l[0], items[0]);
  EXPECT_EQ(Items(l.begin(), l.end()), items);
}

TEST(ThinList, CopiesAreDeepAndMovesLeaveTheSourceEmpty) {
  List a{"first item, long enough to own its memory", "second"};
  List b = a;
  EXPECT_EQ(a, b);
  EXPECT_NE(a.data(), b.data());
  b = List{"other"};
  EXPECT_EQ(a, (Items{"first item, long enough to own its memory", "second"}));
  EXPECT_NE(a, b);

  List c = std::move(a);
  EXPECT_TRUE(a.empty());  // NOLINT: a moved-from list is empty
  EXPECT_EQ(c.size(), 2u);
  const List& same = c;
  c = same;  // self-assignment keeps the items
  EXPECT_EQ(c.size(), 2u);
  c = List{};
  EXPECT_TRUE(c.empty());

  Items moved_from = {"x", "y"};
  List d(std::move(moved_from));
  EXPECT_EQ(d, (Items{"x", "y"}));
  d.clear();
  EXPECT_TRUE(d.empty());
  EXPECT_EQ(d, List{});
}

}  // namespace
}  // namespace sarvel::plot
