// The millisecond clock: real time from process start, and the virtual clock across the wrap.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/mm/clock.h"

namespace zelo {
namespace {

TEST(Clock, RealTimeCountsFromProcessStartAndMovesOn) {
  use_real_time();
  const DWORD first = timeGetTime();
  EXPECT_LT(first, 10u * 60u * 1000u);  // counted from process start, not from boot
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const DWORD second = timeGetTime();
  EXPECT_GE(second - first, 25u);
  EXPECT_LT(second - first, 5000u);
}

TEST(Clock, VirtualTimeStandsStillAndWrapsLikeTheRealOne) {
  set_virtual_time(0xFFFFFFFFu - 5u);
  EXPECT_EQ(timeGetTime(), 0xFFFFFFFFu - 5u);
  EXPECT_EQ(timeGetTime(), 0xFFFFFFFFu - 5u);
  advance_virtual_time(10);
  EXPECT_EQ(timeGetTime(), 4u);
  EXPECT_EQ(timeGetTime() - (0xFFFFFFFFu - 5u), 10u);  // unsigned differences survive the wrap
  use_real_time();
  EXPECT_LT(timeGetTime(), 10u * 60u * 1000u);
}

}  // namespace
}  // namespace zelo
