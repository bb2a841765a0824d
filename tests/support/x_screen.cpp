// Pixels through XGetImage, in the 24-bit TrueColor visual the tests' Xvfb runs.
#include "x_screen.h"

#include <chrono>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zelo::test {

// One XGetImage for the whole area; the shifts of 16 and 8 fit only the 24-bit TrueColor layout,
// where red sits in bits 16 to 23. Each matching pixel adds 1 to the count.
int count_colour(Display* display, unsigned long window, const Area& area, const Rgb& colour) {
  XImage* image = XGetImage(display, window, area.x, area.y, static_cast<unsigned>(area.width),
                            static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
  if (image == nullptr) return 0;
  int n = 0;
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      n += Rgb{static_cast<int>((p & image->red_mask) >> 16),
               static_cast<int>((p & image->green_mask) >> 8),
               static_cast<int>(p & image->blue_mask)} == colour;
    }
  }
  XDestroyImage(image);
  return n;
}

// The condition is asked before the first sleep, so one that already holds returns at once; with
// `seconds` 0 or less it is never asked and the result is false.
bool eventually(const std::function<bool()>& condition, double seconds) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

}  // namespace zelo::test
