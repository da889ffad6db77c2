// Pages cannot move here: a mapping that grows must keep what it holds and,
// once it has reserved room, grow in place rather than copy again.
#include "platform/pages.h"

#include <gtest/gtest.h>

#include <cstring>

namespace sarvel::platform {
namespace {

TEST(Pages, AGrownMappingKeepsItsBytesAndThenGrowsInPlace) {
  const std::size_t page = page_size();
  ASSERT_GT(page, 0u);
  auto* data = static_cast<unsigned char*>(map_pages(page));
  ASSERT_NE(data, nullptr);
  for (std::size_t i = 0; i < page; ++i) data[i] = static_cast<unsigned char>(i * 7);

  std::size_t bytes = page;
  auto* grown = static_cast<unsigned char*>(grow_pages(data, bytes, 2 * page));
  ASSERT_NE(grown, nullptr);
  bytes = 2 * page;
  for (std::size_t i = 0; i < page; ++i) ASSERT_EQ(grown[i], static_cast<unsigned char>(i * 7)) << i;
  // The new pages are there, zeroed and writable.
  EXPECT_EQ(grown[bytes - 1], 0);
  grown[bytes - 1] = 1;

  for (std::size_t next = 4 * page; next <= (std::size_t{64} << 20); next *= 4) {
    void* again = grow_pages(grown, bytes, next);
    ASSERT_EQ(again, grown) << "moved at " << next << " bytes";
    bytes = next;
    static_cast<unsigned char*>(again)[bytes - 1] = 2;
  }
  EXPECT_EQ(grown[2 * page - 1], 1);
  EXPECT_EQ(grown[page - 1], static_cast<unsigned char>((page - 1) * 7));
  unmap_pages(grown, bytes);
}

}  // namespace
}  // namespace sarvel::platform
