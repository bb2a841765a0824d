// timeGetTime: unsigned 32-bit milliseconds that wrap after 2^32, from the real monotonic clock
// or from a virtual clock that tests and headless capture drive frame by frame.
#pragma once

#include "platform/win32/types.h"

namespace zelo {

DWORD timeGetTime();

// Switches timeGetTime to a virtual clock standing at `ms`; it moves only when told to.
void set_virtual_time(DWORD ms);
// Moves the virtual clock on by `ms`, wrapping past 2^32 like the real one.
void advance_virtual_time(DWORD ms);
// Back to the monotonic clock counted from process start.
void use_real_time();
// True while the virtual clock stands in for the real one.
bool virtual_time_on();

}  // namespace zelo
