// The procedure of the show's window: the space bar and mouse buttons end the show, digits
// drive it, everything else goes to the default handling.
#pragma once

#include "platform/win32/window.h"
#include "show/director.h"

namespace zelo {

LRESULT window_proc(HWND window, UINT message, WPARAM w_param, LPARAM l_param);

// What a typed character does to the show; false for characters that do nothing.
bool apply_key(ShowState& state, const Settings& settings, WPARAM character);

}  // namespace zelo
