// Private to the d3d9 backend: the OpenGL context of one device, shared with the resources made
// on it so they can delete their GL objects whenever they are released.
#pragma once

#include <SDL2/SDL.h>

#include "platform/win32/types.h"

namespace zelo {

class GlContext {
 public:
  // Null context when none could be made (see created()).
  GlContext(HWND window, bool software);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  bool created() const { return context_ != nullptr; }
  // False once the window is gone: its GL objects went with it, nothing is left to delete.
  bool make_current();
  void swap();
  // Vsync on or off; a full-screen device covers the desktop with its window.
  void set_swap_interval(int interval);
  // The refresh rate of the display the window is on, in Hz; 0 when unknown.
  double refresh_rate() const;
  void cover_desktop();
  void drawable_size(int* width, int* height);

 private:
  HWND window_;
  SDL_GLContext context_ = nullptr;
};

}  // namespace zelo
