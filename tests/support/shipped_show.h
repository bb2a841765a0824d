// The shipped show in the build directory, loaded onto a 640 x 480 OpenGL device as start-up
// loads it, for tests that hold one way of drawing a frame against another.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "render/render_device.h"
#include "show/director.h"
#include "show/show_assets.h"
#include "test_window.h"

namespace zelo::test {

class ShippedShowTest : public ::testing::Test {
 public:
  static constexpr int width = 640, height = 480;

 protected:
  void SetUp() override;
  void TearDown() override;

  // After EndScene: what the frame drew, with the device's draw counts in `counts`.
  std::vector<std::uint8_t> finish_frame(DrawCounts* counts);

  TestWindow window{"shipped_show_test", DefWindowProcA, width, height};
  RenderDevice render_device{window.handle(), width, height, 1};
  IDirect3DDevice9* device = render_device.device();
  const std::filesystem::path data = ZELO_BUILD_DIR;
  const std::filesystem::path before = std::filesystem::current_path();
  std::unique_ptr<ShowAssets> show;
  ShowState state;
};

// Pixels whose colour differs between two frames of the same size.
int pixels_differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

}  // namespace zelo::test
