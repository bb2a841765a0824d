// A hidden offscreen window of a class of its own, for tests that need a real window.
#pragma once

#include <string>

#include "platform/win32/offscreen_window.h"

namespace zelo::test {

class TestWindow : public OffscreenWindow {
 public:
  TestWindow(const std::string& class_name, WNDPROC procedure, int width = 64, int height = 48)
      : OffscreenWindow(class_name, procedure, width, height) {}

  // Another window of the same class.
  HWND another(int width = 8, int height = 8) const;
  // For tests that destroyed the window themselves.
  using OffscreenWindow::forget;
};

}  // namespace zelo::test
