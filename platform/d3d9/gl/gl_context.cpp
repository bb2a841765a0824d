// OpenGL 3.3 core contexts on the SDL window behind an HWND.
#include "platform/d3d9/gl/gl_context.h"

#include <epoxy/gl.h>

#include "platform/win32/sdl_window.h"

namespace zelo {

GlContext::GlContext(HWND window, bool software) : window_(window) {
  SDL_Window* sdl = sdl_window_of(window);
  if (sdl == nullptr) return;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  // The device draws into its own framebuffer object; the window's needs no depth.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, software ? 0 : 1);
  context_ = SDL_GL_CreateContext(sdl);
  if (context_ != nullptr && epoxy_gl_version() < 33) {
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
  }
}

GlContext::~GlContext() {
  if (context_ != nullptr) SDL_GL_DeleteContext(context_);
}

bool GlContext::make_current() {
  SDL_Window* sdl = sdl_window_of(window_);
  return sdl != nullptr && context_ != nullptr && SDL_GL_MakeCurrent(sdl, context_) == 0;
}

void GlContext::swap() {
  if (SDL_Window* sdl = sdl_window_of(window_)) SDL_GL_SwapWindow(sdl);
}

void GlContext::set_swap_interval(int interval) { SDL_GL_SetSwapInterval(interval); }

double GlContext::refresh_rate() const {
  SDL_DisplayMode mode{};
  SDL_Window* sdl = sdl_window_of(window_);
  const int display = sdl != nullptr ? SDL_GetWindowDisplayIndex(sdl) : -1;
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0.0;
  return mode.refresh_rate;
}

void GlContext::cover_desktop() { cover_screen(window_); }

void GlContext::drawable_size(int* width, int* height) {
  sdl_drawable_size(window_, width, height);
}

}  // namespace zelo
