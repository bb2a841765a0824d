// D3DPRESENT_INTERVAL_ONE as a promise: at most one frame per display refresh. Where the GL
// driver's swap control holds frames back this costs nothing; where swaps return at once
// (software GL, virtual X servers, offscreen) the pacer waits out the rest of the refresh.
#pragma once

#include <chrono>
#include <functional>

namespace zelo {

class PresentPacer {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;
  using SleepUntil = std::function<void(Clock::time_point)>;

  // `refresh_hz` of 0 or less means unknown, taken as 60.
  explicit PresentPacer(double refresh_hz, Now now = Clock::now, SleepUntil sleep_until = {});

  // Called right after each swap; returns once the next frame may start.
  void frame_presented();
  // True once swaps were seen to come faster than the display refreshes.
  bool pacing() const { return pacing_; }
  Clock::duration period() const { return period_; }

 private:
  void watch_swap_control(Clock::time_point now);

  Clock::duration period_;
  Now now_;
  SleepUntil sleep_until_;
  bool pacing_ = false;
  bool seen_a_frame_ = false;
  int fast_swap_evidence_ = 0;
  Clock::time_point last_swap_{};
  Clock::time_point next_frame_{};
};

}  // namespace zelo
