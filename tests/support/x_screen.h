// What an X server shows, read back for end-to-end tests: colours counted in an area of a
// window, and waiting for what a program reaches in its own time.
#pragma once

#include <functional>

#include "png_image.h"

struct _XDisplay;  // Xlib's Display: its macros (None, Bool, Status) stay out of the tests' headers

namespace zelo::test {

struct Area {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Area&) const = default;
};

// The area's pixels as the server holds them, counted by colour; 0 when it cannot be read.
int count_colour(_XDisplay* display, unsigned long window, const Area& area, const Rgb& colour);

// Asks `condition` every 200 ms until it holds, for at most `seconds`.
bool eventually(const std::function<bool()>& condition, double seconds);

}  // namespace zelo::test
