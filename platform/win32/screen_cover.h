// Private to the platform: a full-screen show on X11 made the way screen savers make theirs.
// A window manager may be missing or may ignore a full-screen request, so the window is kept out
// of its hands (override-redirect), placed by us over the whole X screen, kept on top and given
// the keyboard and pointer.
#pragma once

#include <SDL2/SDL.h>

#include <chrono>
#include <memory>

struct _XDisplay;  // Xlib's Display, kept out of the platform's other files

namespace zelo {

class ScreenCover {
 public:
  // Shows `window`, a hidden window SDL made on X11, over every monitor of its X screen and asks
  // for the keyboard and pointer. Null, with the window untouched, on any other video driver.
  static std::unique_ptr<ScreenCover> open(SDL_Window* window);
  // Lets go of the keyboard and pointer; the window stays SDL's to destroy.
  ~ScreenCover();
  ScreenCover(const ScreenCover&) = delete;
  ScreenCover& operator=(const ScreenCover&) = delete;

  // Without waiting: follows the screen to a new size, rises above windows mapped over it and
  // takes the keyboard back from whoever took the focus (a window manager starting or leaving).
  void poll();

 private:
  using Connection = std::unique_ptr<_XDisplay, int (*)(_XDisplay*)>;
  ScreenCover(SDL_Window* window, Connection watch, unsigned long x_window, unsigned long root);
  void take_events();

  SDL_Window* window_;
  Connection watch_;  // our own: SDL listens for neither the screen's size nor visibility
  unsigned long x_window_, root_;
  bool obscured_ = false;
  std::chrono::steady_clock::time_point last_raise_{}, last_focus_{};
};

}  // namespace zelo
