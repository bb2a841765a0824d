// Linux addition: a hidden window of a class of its own on SDL's offscreen driver, for what
// needs a window and a device on it but shows nothing (--check, tests, benchmarks).
#pragma once

#include <string>

#include "platform/win32/window.h"

namespace zelo {

class OffscreenWindow {
 public:
  OffscreenWindow(const std::string& class_name, WNDPROC procedure, int width, int height);
  ~OffscreenWindow();
  OffscreenWindow(const OffscreenWindow&) = delete;
  OffscreenWindow& operator=(const OffscreenWindow&) = delete;

  HWND handle() const { return window_; }
  const std::string& class_name() const { return class_name_; }

 protected:
  // For a caller that destroyed the window itself.
  void forget() { window_ = nullptr; }

 private:
  std::string class_name_;
  HWND window_ = nullptr;
};

}  // namespace zelo
