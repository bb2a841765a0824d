// Windows and messages on SDL2. SDL events become Win32 messages in one queue; the window
// procedure of the window's class receives them through DispatchMessageA.
#include "platform/win32/window.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/gdi_object.h"
#include "platform/win32/resource.h"
#include "platform/win32/screen_cover.h"
#include "platform/win32/sdl_window.h"
#include "platform/win32/x_window.h"

namespace zelo {

struct HWND__ {
  SDL_Window* sdl = nullptr;
  WNDPROC procedure = nullptr;
  std::unique_ptr<XWindowWatch> borrowed;  // set when the X window is someone else's
  std::unique_ptr<ScreenCover> cover;      // set while the window covers the X screen
};

namespace {

struct WindowClass {
  WNDPROC procedure;
  HICON icon;
};

std::map<std::string, WindowClass> window_classes;  // by lower-case name: names ignore case
std::map<Uint32, HWND> windows_by_sdl_id;
std::deque<MSG> message_queue;
int cursor_count = 0;
bool offscreen_requested = false;
std::unique_ptr<XWindowWatch> window_to_borrow;  // taken by the next CreateWindowExA
HWND__ desktop_window;

std::string lower(const char* name) {
  std::string s = name ? name : "";
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool has_display() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

bool start_video() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (window_to_borrow) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // Without it SDL makes no GL context on a window it did not create.
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
  } else if (offscreen_requested || (!(chosen && *chosen) && !has_display())) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // Keep the GL driver loaded for the life of the process: SDL would unload it with the last
  // GL window and load it again for the next, which costs time and loses its symbols.
  SDL_GL_LoadLibrary(nullptr);
  return true;
}

HWND window_of_event(Uint32 sdl_window_id) {
  const auto it = windows_by_sdl_id.find(sdl_window_id);
  return it == windows_by_sdl_id.end() ? nullptr : it->second;
}

// SDL names no window for keys that arrive while it thinks no window of its own has the focus,
// as between a window manager taking the focus and the covering window taking it back. X only
// sends SDL keys for its own windows, so there they belong to the window covering the screen.
HWND window_of_key(Uint32 sdl_window_id) {
  if (sdl_window_id != 0) return window_of_event(sdl_window_id);
  for (const auto& [id, window] : windows_by_sdl_id) {
    if (window->cover) return window;
  }
  return nullptr;
}

LPARAM point_param(int x, int y) {
  return static_cast<LPARAM>((static_cast<DWORD>(y & 0xFFFF) << 16) | static_cast<DWORD>(x & 0xFFFF));
}

void post(HWND window, UINT message, WPARAM w_param = 0, LPARAM l_param = 0) {
  message_queue.push_back(MSG{window, message, w_param, l_param});
}

// One character per WM_CHAR: ASCII as its byte, anything else as its code point.
void post_text(HWND window, const char* utf8) {
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  while (*s) {
    DWORD code = *s++;
    int continuation = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
    if (continuation) code &= 0x3Fu >> continuation;
    for (; continuation > 0 && (*s & 0xC0) == 0x80; --continuation) code = (code << 6) | (*s++ & 0x3F);
    post(window, WM_CHAR, code);
  }
}

void translate(const SDL_Event& event) {
  switch (event.type) {
    case SDL_TEXTINPUT:
      post_text(window_of_key(event.text.windowID), event.text.text);
      break;
    case SDL_KEYDOWN:
      post(window_of_key(event.key.windowID), WM_KEYDOWN, static_cast<WPARAM>(event.key.keysym.sym));
      break;
    case SDL_MOUSEMOTION:
      post(window_of_event(event.motion.windowID), WM_MOUSEMOVE, 0, point_param(event.motion.x, event.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN: {
      const UINT message = event.button.button == SDL_BUTTON_LEFT    ? WM_LBUTTONDOWN
                           : event.button.button == SDL_BUTTON_RIGHT ? WM_RBUTTONDOWN
                           : event.button.button == SDL_BUTTON_MIDDLE ? WM_MBUTTONDOWN
                                                                      : UINT{0};
      if (message) post(window_of_event(event.button.windowID), message, 0, point_param(event.button.x, event.button.y));
      break;
    }
    case SDL_QUIT:  // SIGINT or SIGTERM, as a screen-saver daemon sends to end its module
      post(nullptr, WM_QUIT);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) post(window_of_event(event.window.windowID), WM_CLOSE);
      break;
    default:
      break;
  }
}

// A borrowed window its owner destroyed ends here as any destroyed window does, with WM_DESTROY:
// the show stops drawing before the next frame would draw into nothing.
void end_lost_borrowed_windows() {
  std::vector<HWND> lost;
  for (const auto& [id, window] : windows_by_sdl_id) {
    if (!window->borrowed) continue;
    window->borrowed->poll();
    if (window->borrowed->gone()) lost.push_back(window);
  }
  for (HWND window : lost) DestroyWindow(window);
}

void keep_screens_covered() {
  for (const auto& [id, window] : windows_by_sdl_id) {
    if (window->cover) window->cover->poll();
  }
}

void pump_events() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  end_lost_borrowed_windows();
  keep_screens_covered();
  SDL_Event event;
  while (SDL_PollEvent(&event)) translate(event);
}

bool any_borrowed_window() {
  for (const auto& [id, window] : windows_by_sdl_id) {
    if (window->borrowed) return true;
  }
  return false;
}

// SDL_CreateWindowFrom for the window use_existing_x_window checked, or a new hidden window.
SDL_Window* make_sdl_window(const char* title, int x, int y, int width, int height) {
  if (window_to_borrow) {
    return SDL_CreateWindowFrom(reinterpret_cast<const void*>(window_to_borrow->id()));
  }
  // SDL refuses empty windows; a zero size still gets a drawable pixel.
  return SDL_CreateWindow(title ? title : "", x, y, width > 0 ? width : 1,
                          height > 0 ? height : 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
}

// The class's icon, at the largest size it is drawn in, for the desktop to show.
void set_icon(SDL_Window* sdl, HICON icon) {
  const IconGroup* group = icon_group_of(icon);
  if (group == nullptr || group->images.empty()) return;
  const IconImage& largest = *std::ranges::max_element(group->images, {}, &IconImage::size);
  std::vector<std::uint8_t> rgba = icon_rgba(largest);
  if (rgba.empty()) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      rgba.data(), largest.size, largest.size, 32, largest.size * 4, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(sdl, surface);
  SDL_FreeSurface(surface);
}

// SDL hears nothing of a borrowed window's size changes and keeps its first size.
void borrowed_size(const HWND__& window, int* width, int* height) {
  *width = window.borrowed->width();
  *height = window.borrowed->height();
}

bool alive(HWND window) {
  if (window == nullptr) return false;
  for (const auto& [id, w] : windows_by_sdl_id) {
    if (w == window) return true;
  }
  return false;
}

}  // namespace

SDL_Window* sdl_window_of(HWND window) { return alive(window) ? window->sdl : nullptr; }

void sdl_drawable_size(HWND window, int* width, int* height) {
  *width = *height = 0;
  if (!alive(window)) return;
  if (window->borrowed) borrowed_size(*window, width, height);
  else SDL_GL_GetDrawableSize(window->sdl, width, height);
}

void cover_screen(HWND window) {
  if (!alive(window) || window->borrowed) return;
  window->cover = ScreenCover::open(window->sdl);
  if (!window->cover) {
    SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowWindow(window->sdl);
  }
}

bool sdl_video_ready() { return start_video(); }

void use_offscreen_windows() { offscreen_requested = true; }

bool use_existing_x_window(unsigned long x_window, std::string* error) {
  window_to_borrow = XWindowWatch::open(x_window, error);
  return window_to_borrow != nullptr;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  if (!alive(window) || rect == nullptr) return false;
  int width = 0, height = 0;
  if (window->borrowed) borrowed_size(*window, &width, &height);
  else SDL_GetWindowSize(window->sdl, &width, &height);
  *rect = RECT{0, 0, width, height};
  return true;
}

ATOM RegisterClassExA(const WNDCLASSEXA* window_class) {
  if (window_class == nullptr || window_class->lpszClassName == nullptr ||
      window_class->lpfnWndProc == nullptr) {
    return 0;
  }
  const std::string name = lower(window_class->lpszClassName);
  if (window_classes.count(name)) return 0;
  window_classes[name] = {window_class->lpfnWndProc, window_class->hIcon};
  return static_cast<ATOM>(window_classes.size());
}

BOOL UnregisterClassA(const char* class_name, HINSTANCE) {
  return window_classes.erase(lower(class_name)) > 0;
}

HWND CreateWindowExA(DWORD, const char* class_name, const char* title, DWORD, int x, int y,
                     int width, int height, HWND, HMENU, HINSTANCE, void*) {
  const auto found = window_classes.find(lower(class_name));
  if (found == window_classes.end() || !start_video()) return nullptr;
  SDL_Window* sdl = make_sdl_window(title, x, y, width, height);
  if (sdl == nullptr) return nullptr;
  if (!window_to_borrow) set_icon(sdl, found->second.icon);  // a borrowed window keeps its own
  HWND window = new HWND__{sdl, found->second.procedure, std::move(window_to_borrow), nullptr};
  windows_by_sdl_id[SDL_GetWindowID(sdl)] = window;
  window->procedure(window, WM_CREATE, 0, 0);
  return window;
}

BOOL ShowWindow(HWND window, int command) {
  if (!alive(window)) return false;
  const bool was_visible = (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_SHOWN) != 0;
  // Only the owner of a borrowed window shows or hides it.
  if (command == SW_SHOW && !window->borrowed) SDL_ShowWindow(window->sdl);
  return was_visible;
}

BOOL DestroyWindow(HWND window) {
  if (!alive(window)) return false;
  window->procedure(window, WM_DESTROY, 0, 0);
  windows_by_sdl_id.erase(SDL_GetWindowID(window->sdl));
  window->cover.reset();  // the keyboard and pointer go back before the window goes
  SDL_DestroyWindow(window->sdl);  // leaves a borrowed X window in place
  delete window;
  return true;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM) {
  if (message == WM_CLOSE) DestroyWindow(window);
  return 0;
}

BOOL PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT) {
  pump_events();
  if (message_queue.empty()) return false;
  *msg = message_queue.front();
  return true;
}

BOOL GetMessageA(MSG* msg, HWND, UINT, UINT) {
  pump_events();
  while (message_queue.empty()) {
    SDL_Event event;
    // Without a video subsystem nothing can arrive but what is posted; avoid waiting forever.
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_WaitEvent(&event)) {
      post(nullptr, WM_QUIT);
      break;
    }
    translate(event);
  }
  *msg = message_queue.front();
  message_queue.pop_front();
  return msg->message != WM_QUIT;
}

BOOL TranslateMessage(const MSG*) { return false; }

LRESULT DispatchMessageA(const MSG* msg) {
  if (!alive(msg->hwnd)) return 0;
  return msg->hwnd->procedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exit_code) { post(nullptr, WM_QUIT, static_cast<WPARAM>(exit_code)); }

int ShowCursor(BOOL show) {
  cursor_count += show ? 1 : -1;
  // SDL would set the pointer on every window it knows; over a borrowed window it is the owner's.
  if (SDL_WasInit(SDL_INIT_VIDEO) && !any_borrowed_window()) {
    SDL_ShowCursor(cursor_count >= 0 ? SDL_ENABLE : SDL_DISABLE);
  }
  return cursor_count;
}

int GetSystemMetrics(int index) {
  SDL_DisplayMode mode;
  if (!start_video() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
  if (index == SM_CXSCREEN) return mode.w;
  if (index == SM_CYSCREEN) return mode.h;
  return 0;
}

HWND GetDesktopWindow() { return &desktop_window; }

HGDIOBJ GetStockObject(int object) {
  static HGDIOBJ__ white_brush{HGDIOBJ__::Kind::stock_object, WHITE_BRUSH, {}};
  return object == WHITE_BRUSH ? &white_brush : nullptr;
}

}  // namespace zelo
