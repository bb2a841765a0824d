// A real OpenGL device on a hidden offscreen window, for tests that read back what was drawn.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d3d9/d3d9.h"
#include "platform/win32/window.h"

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

  HWND window = nullptr;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  IDirect3DSurface9* depth = nullptr;
  std::vector<std::uint8_t> rgba;
};

}  // namespace zelo::test
