// Xlib beside SDL: the window is SDL's, shown and grabbed through SDL so that its own focus
// handling, which releases and retakes grabs, stays in step; our connection only watches.
#include "platform/win32/screen_cover.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace zelo {

namespace {

// Often enough to end a black screen at once; seldom enough not to fight another client that
// wants the top or the focus as much.
constexpr std::chrono::milliseconds patience_between_tries{500};

bool may_act_again(std::chrono::steady_clock::time_point* last) {
  const auto now = std::chrono::steady_clock::now();
  if (now - *last < patience_between_tries) return false;
  *last = now;
  return true;
}

}  // namespace

std::unique_ptr<ScreenCover> ScreenCover::open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  Display* sdl_display = info.info.x11.display;
  const Window x_window = info.info.x11.window;
  Connection watch(XOpenDisplay(DisplayString(sdl_display)), XCloseDisplay);
  XWindowAttributes window_attributes{}, screen{};
  if (!watch || !XGetWindowAttributes(sdl_display, x_window, &window_attributes)) return nullptr;
  const Window root = window_attributes.root;
  // Watched before the window is placed, so no change of the screen's size goes unseen.
  XSelectInput(watch.get(), root, StructureNotifyMask);
  XSelectInput(watch.get(), x_window, VisibilityChangeMask);
  if (!XGetWindowAttributes(watch.get(), root, &screen)) return nullptr;

  XSetWindowAttributes unmanaged{};
  unmanaged.override_redirect = True;
  XChangeWindowAttributes(sdl_display, x_window, CWOverrideRedirect, &unmanaged);
  XMoveResizeWindow(sdl_display, x_window, 0, 0, static_cast<unsigned>(screen.width),
                    static_cast<unsigned>(screen.height));
  SDL_ShowWindow(window);  // mapped on top; SDL reads back the size it now has
  // No window manager hands focus to an unmanaged window; SDL grabs while the window has it.
  SDL_SetWindowInputFocus(window);
  SDL_SetWindowKeyboardGrab(window, SDL_TRUE);
  SDL_SetWindowMouseGrab(window, SDL_TRUE);
  return std::unique_ptr<ScreenCover>(new ScreenCover(window, std::move(watch), x_window, root));
}

ScreenCover::ScreenCover(SDL_Window* window, Connection watch, unsigned long x_window,
                         unsigned long root)
    : window_(window), watch_(std::move(watch)), x_window_(x_window), root_(root) {}

ScreenCover::~ScreenCover() {
  SDL_SetWindowKeyboardGrab(window_, SDL_FALSE);
  SDL_SetWindowMouseGrab(window_, SDL_FALSE);
}

void ScreenCover::poll() {
  take_events();
  if (obscured_ && may_act_again(&last_raise_)) {
    XRaiseWindow(watch_.get(), x_window_);
    XFlush(watch_.get());
    obscured_ = false;  // until the server says otherwise
  }
  if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) && may_act_again(&last_focus_)) {
    SDL_SetWindowInputFocus(window_);
  }
}

void ScreenCover::take_events() {
  Display* display = watch_.get();
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == ConfigureNotify && event.xconfigure.window == root_) {
      // The screen changed size (RandR): SDL hears of its window's new size and the next
      // frame is stretched onto it.
      XMoveResizeWindow(display, x_window_, 0, 0, static_cast<unsigned>(event.xconfigure.width),
                        static_cast<unsigned>(event.xconfigure.height));
      XFlush(display);
    } else if (event.type == VisibilityNotify && event.xvisibility.window == x_window_) {
      obscured_ = event.xvisibility.state != VisibilityUnobscured;
    }
  }
}

}  // namespace zelo
