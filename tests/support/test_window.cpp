// Test windows on SDL's offscreen driver.
#include "test_window.h"

namespace zelo::test {

HWND TestWindow::another(int width, int height) const {
  return CreateWindowExA(0, class_name().c_str(), "test", WS_OVERLAPPED, 0, 0, width, height,
                         nullptr, nullptr, nullptr, nullptr);
}

}  // namespace zelo::test
