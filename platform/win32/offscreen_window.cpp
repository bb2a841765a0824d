// Hidden windows on SDL's offscreen driver.
#include "platform/win32/offscreen_window.h"

namespace zelo {

OffscreenWindow::OffscreenWindow(const std::string& class_name, WNDPROC procedure, int width,
                                 int height)
    : class_name_(class_name) {
  use_offscreen_windows();
  WNDCLASSEXA window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.lpszClassName = class_name_.c_str();
  RegisterClassExA(&window_class);
  window_ = CreateWindowExA(0, class_name_.c_str(), class_name_.c_str(), WS_OVERLAPPED, 0, 0,
                            width, height, GetDesktopWindow(), nullptr, nullptr, nullptr);
}

OffscreenWindow::~OffscreenWindow() {
  if (window_) DestroyWindow(window_);
  // What the destruction posted must not reach whoever reads the queue next.
  MSG msg{};
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) GetMessageA(&msg, nullptr, 0, 0);
  UnregisterClassA(class_name_.c_str(), nullptr);
}

}  // namespace zelo
