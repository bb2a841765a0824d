// Test windows on SDL's offscreen driver.
#include "test_window.h"

namespace zelo::test {

TestWindow::TestWindow(const std::string& class_name, WNDPROC procedure, int width, int height)
    : class_name_(class_name) {
  use_offscreen_windows();
  WNDCLASSEXA window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.lpszClassName = class_name_.c_str();
  RegisterClassExA(&window_class);
  window_ = CreateWindowExA(0, class_name_.c_str(), "test", WS_OVERLAPPED, 0, 0, width, height,
                            GetDesktopWindow(), nullptr, nullptr, nullptr);
}

TestWindow::~TestWindow() {
  if (window_) DestroyWindow(window_);
  // What the destruction posted must not reach the next test.
  MSG msg{};
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) GetMessageA(&msg, nullptr, 0, 0);
  UnregisterClassA(class_name_.c_str(), nullptr);
}

HWND TestWindow::another(int width, int height) const {
  return CreateWindowExA(0, class_name_.c_str(), "test", WS_OVERLAPPED, 0, 0, width, height,
                         nullptr, nullptr, nullptr, nullptr);
}

}  // namespace zelo::test
