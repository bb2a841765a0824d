// Private to the platform: the SDL window behind an HWND, for the device that draws into it.
#pragma once

#include <SDL2/SDL.h>

#include "platform/win32/types.h"

namespace zelo {

// Null for a null, unknown or destroyed window.
SDL_Window* sdl_window_of(HWND window);

// The window's drawable size in pixels, as it is now (0 x 0 for an unknown window).
void sdl_drawable_size(HWND window, int* width, int* height);

// Shows the window over the whole screen: on X11 as screen savers do (see screen_cover.h),
// elsewhere by asking the compositor for full screen.
void cover_screen(HWND window);

// Starts SDL's video subsystem on the driver windows are made with; false when it cannot start.
bool sdl_video_ready();

}  // namespace zelo
