// Private to the platform: the SDL window behind an HWND, for the device that draws into it.
#pragma once

#include <SDL2/SDL.h>

#include "platform/win32/types.h"

namespace zelo {

// Null for a null, unknown or destroyed window.
SDL_Window* sdl_window_of(HWND window);

// Starts SDL's video subsystem on the driver windows are made with; false when it cannot start.
bool sdl_video_ready();

}  // namespace zelo
