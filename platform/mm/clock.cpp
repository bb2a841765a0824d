// The millisecond clock. Real time counts from process start on the monotonic clock, so it never
// jumps with the wall clock; the 32-bit result wraps exactly as the show expects.
#include "platform/mm/clock.h"

#include <chrono>

namespace zelo {

namespace {

const std::chrono::steady_clock::time_point process_start = std::chrono::steady_clock::now();

bool virtual_clock_on = false;
DWORD virtual_now = 0;

}  // namespace

DWORD timeGetTime() {
  if (virtual_clock_on) return virtual_now;
  const auto elapsed = std::chrono::steady_clock::now() - process_start;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  return static_cast<DWORD>(static_cast<std::uint64_t>(ms));
}

void set_virtual_time(DWORD ms) {
  virtual_clock_on = true;
  virtual_now = ms;
}

void advance_virtual_time(DWORD ms) { virtual_now += ms; }

void use_real_time() { virtual_clock_on = false; }

bool virtual_time_on() { return virtual_clock_on; }

}  // namespace zelo
