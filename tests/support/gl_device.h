// A real OpenGL device on a hidden offscreen window, for tests that read back what was drawn.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d3d9/d3d9.h"
#include "test_window.h"

namespace zelo::test {

using Rgb = std::array<int, 3>;

class GlDeviceTest : public ::testing::Test {
 protected:
  static constexpr UINT width = 64;
  static constexpr UINT height = 48;

  void SetUp() override;
  void TearDown() override;

  // The back buffer, read after the frame's drawing.
  void read_back();
  Rgb pixel(UINT x, UINT y) const;

  TestWindow test_window{"gl_device_test", DefWindowProcA, width, height};
  HWND window = test_window.handle();
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  IDirect3DSurface9* depth = nullptr;
  std::vector<std::uint8_t> rgba;
};

}  // namespace zelo::test
