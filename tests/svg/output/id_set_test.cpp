#include "svg/output/id_set.h"

#include <gtest/gtest.h>

#include <string>

namespace sarvel::svg {
namespace {

TEST(SvgIdSet, EveryIdOnceAcrossGrowing) {
  // Ids that are prefixes of each other and of every length up to 40, past
  // many doublings of the table.
  SvgIdSet ids;
  auto id = [](int i) { return std::string(1 + i % 40, 'r') + std::to_string(i / 40); };
  for (int i = 0; i < 100000; ++i) ASSERT_TRUE(ids.insert(id(i))) << i;
  EXPECT_EQ(ids.size(), 100000u);
  for (int i = 0; i < 100000; i += 7) ASSERT_FALSE(ids.insert(id(i))) << i;
  EXPECT_TRUE(ids.insert("r"));
  EXPECT_FALSE(ids.insert("r"));
  EXPECT_EQ(ids.size(), 100001u);
}

}  // namespace
}  // namespace sarvel::svg
