// Frame pacing for drivers without working swap control.
#include "platform/d3d9/gl/present_pacer.h"

#include <algorithm>
#include <thread>

namespace zelo {

namespace {

// Fast swaps count for pacing, others against it, so an early return now and then (a queued
// buffer) never switches pacing on where swap control works, while uneven frames that are fast
// more often than not do.
constexpr int fast_swaps_to_pace = 4;

}  // namespace

PresentPacer::PresentPacer(double refresh_hz, Now now, SleepUntil sleep_until)
    : period_(std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(1.0 / (refresh_hz > 0.0 ? refresh_hz : 60.0)))),
      now_(std::move(now)),
      sleep_until_(sleep_until ? std::move(sleep_until)
                               : [](Clock::time_point t) { std::this_thread::sleep_until(t); }) {}

// A swap that waits for the display cannot come back sooner than a refresh after the one before.
void PresentPacer::watch_swap_control(Clock::time_point now) {
  const bool fast = seen_a_frame_ && now - last_swap_ < period_ * 3 / 4;
  fast_swap_evidence_ = fast ? fast_swap_evidence_ + 1 : std::max(0, fast_swap_evidence_ - 1);
  seen_a_frame_ = true;
  last_swap_ = now;
  if (fast_swap_evidence_ >= fast_swaps_to_pace) {
    pacing_ = true;
    next_frame_ = now;
  }
}

void PresentPacer::frame_presented() {
  const Clock::time_point now = now_();
  if (!pacing_) {
    watch_swap_control(now);
    if (!pacing_) return;
  }
  // Deadlines a whole period apart keep the rate exact over hours; a frame that ran late starts
  // a new count rather than letting the next frames rush to catch up.
  next_frame_ += period_;
  if (next_frame_ > now) {
    sleep_until_(next_frame_);
  } else if (now - next_frame_ >= period_) {
    next_frame_ = now;
  }
}

}  // namespace zelo
