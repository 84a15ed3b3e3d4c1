// A window of record buffers stays within its capacity and drops the least recently
// used record first.
#include "record_window.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordWindow, HoldsAtMostItsCapacityDroppingTheLeastRecentlyUsed) {
  RecordWindow window(3);
  for (std::uint32_t recno = 1; recno <= 3; ++recno) {
    std::string content = "r";
    content += std::to_string(recno);
    window.Store(recno, content);
  }
  ASSERT_NE(window.Find(1), nullptr);  // 1 is now the most recently used; 2 the least
  window.Store(4, "r4");
  EXPECT_EQ(window.Size(), 3u);
  EXPECT_EQ(window.Find(2), nullptr);
  EXPECT_EQ(*window.Find(1), "r1");
  window.Store(3, "r3 again");  // storing again replaces, and takes no more room
  EXPECT_EQ(window.Size(), 3u);
  EXPECT_EQ(*window.Find(3), "r3 again");
  for (std::uint32_t recno = 10; recno < 1000; ++recno) window.Store(recno, "x");
  EXPECT_EQ(window.Size(), 3u);
  EXPECT_NE(window.Find(999), nullptr);
  EXPECT_EQ(window.Find(996), nullptr);
  window.Clear();
  EXPECT_EQ(window.Size(), 0u);
}

}  // namespace
