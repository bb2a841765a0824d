// Present's pacing, on a clock the test moves: the swap's own wait is the driver's, the rest is
// the frame's work, and sleeps move the clock to their deadline.
#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d3d9/gl/present_pacer.h"

namespace zelo {
namespace {

using Clock = PresentPacer::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

struct FakeClock {
  Clock::time_point now{};
  Clock::duration slept{};
};

PresentPacer make_pacer(FakeClock& clock, double hz) {
  return PresentPacer(
      hz, [&clock] { return clock.now; },
      [&clock](Clock::time_point until) {
        if (until > clock.now) {
          clock.slept += until - clock.now;
          clock.now = until;
        }
      });
}

// Runs `frames` frames whose work and swap together take the given times, in turn.
Clock::duration run(PresentPacer& pacer, FakeClock& clock, int frames,
                    const std::vector<Clock::duration>& frame_times) {
  const Clock::time_point start = clock.now;
  for (int i = 0; i < frames; ++i) {
    clock.now += frame_times[static_cast<std::size_t>(i) % frame_times.size()];
    pacer.frame_presented();
  }
  return clock.now - start;
}

TEST(PresentPacer, HoldsFastSwapsToTheRefreshAndLeavesSlowOrWaitingOnesAlone) {
  const Clock::duration at_60_hz = PresentPacer(60.0).period();
  struct Case {
    const char* name;
    std::vector<Clock::duration> frame_times;
    bool paces;
    Clock::duration average_frame;  // over 6000 frames after the first 60, within 1 us
  } cases[] = {
      // Software GL: the swap returns at once, the frame takes 11 ms.
      {"swaps that do not wait", {milliseconds(11)}, true, at_60_hz},
      // Uneven work, every frame within the refresh: still exactly 60 a second, no drift.
      {"uneven fast frames", {milliseconds(2), milliseconds(15), milliseconds(9)}, true, at_60_hz},
      // A driver whose swap waits for the display: nothing to add.
      {"swap control that works", {at_60_hz}, false, at_60_hz},
      // Frames slower than the display: the pacer never adds a wait.
      {"slow frames", {milliseconds(40)}, false, milliseconds(40)},
      // One early swap now and then (a queued buffer) does not switch pacing on.
      {"an early swap among waiting ones", {milliseconds(3), at_60_hz, at_60_hz}, false,
       (milliseconds(3) + 2 * at_60_hz) / 3},
  };
  for (const Case& c : cases) {
    FakeClock clock;
    PresentPacer pacer = make_pacer(clock, 60.0);
    run(pacer, clock, 60, c.frame_times);  // time to tell which driver this is
    clock.slept = {};
    const Clock::duration total = run(pacer, clock, 6000, c.frame_times);
    EXPECT_EQ(pacer.pacing(), c.paces) << c.name;
    const double average_us = std::chrono::duration<double, std::micro>(total).count() / 6000;
    const double expected_us = std::chrono::duration<double, std::micro>(c.average_frame).count();
    EXPECT_NEAR(average_us, expected_us, 1.0) << c.name;
    if (!c.paces) {
      EXPECT_EQ(clock.slept, Clock::duration::zero()) << c.name;
    }
  }
}

TEST(PresentPacer, AFrameThatRanLateIsNotMadeUpByRushingTheNextOnes) {
  FakeClock clock;
  PresentPacer pacer = make_pacer(clock, 50.0);
  run(pacer, clock, 10, {milliseconds(1)});
  ASSERT_TRUE(pacer.pacing());
  clock.now += milliseconds(200);  // the process was not scheduled for a while
  pacer.frame_presented();
  // The frames after it are spaced a whole period apart again, counted from the late one.
  std::vector<Clock::time_point> presents;
  for (int i = 0; i < 3; ++i) {
    clock.now += milliseconds(1);
    pacer.frame_presented();
    presents.push_back(clock.now);
  }
  EXPECT_EQ(presents[1] - presents[0], milliseconds(20));
  EXPECT_EQ(presents[2] - presents[1], milliseconds(20));
}

TEST(PresentPacer, AnUnknownRefreshRateCountsAsSixtyHertz) {
  for (double hz : {0.0, -1.0}) {
    FakeClock clock;
    EXPECT_EQ(make_pacer(clock, hz).period(), PresentPacer(60.0).period()) << hz;
  }
  FakeClock clock;
  EXPECT_EQ(make_pacer(clock, 144.0).period(),
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / 144.0)));
}

}  // namespace
}  // namespace zelo
