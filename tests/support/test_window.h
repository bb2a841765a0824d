// A hidden offscreen window of a class of its own, for tests that need a real window.
#pragma once

#include <string>

#include "platform/win32/window.h"

namespace zelo::test {

class TestWindow {
 public:
  TestWindow(const std::string& class_name, WNDPROC procedure, int width = 64, int height = 48);
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND handle() const { return window_; }
  // Another window of the same class.
  HWND another(int width = 8, int height = 8) const;
  // For tests that destroyed the window themselves.
  void forget() { window_ = nullptr; }

 private:
  std::string class_name_;
  HWND window_ = nullptr;
};

}  // namespace zelo::test
