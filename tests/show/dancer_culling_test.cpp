// Skipping the dancers outside the view: on the shipped show, frames with dancers cut by every
// side of the screen, behind the camera and through the near plane are the same pixel for pixel
// with every dancer drawn, and the skipping did skip.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "render/render_device.h"
#include "show/scenes.h"
#include "show/show_assets.h"
#include "test_window.h"

namespace zelo::test {
namespace {

namespace fs = std::filesystem;

constexpr int width = 640, height = 480;

class DancerCullingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(render_device.device(), nullptr);
    // Texture names inside the meshes resolve against the current directory.
    fs::current_path(data);
    show = load_drawn_assets(device, data.string() + "/");
  }
  void TearDown() override {
    show.reset();
    fs::current_path(before);
  }

  // One frame of `scene`; the back buffer, and in `draws` how many draws it made.
  std::vector<std::uint8_t> render(int scene, bool skip_unseen, UINT* draws) {
    SceneObjects objects = show->scene_objects();
    objects.skip_unseen_dancers = skip_unseen;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    EXPECT_EQ(device->BeginScene(), S_OK);
    draw_scene(scene, state, objects, {width, height});
    device->EndScene();
    DrawCounts counts;
    EXPECT_EQ(get_draw_counts(device, &counts), S_OK);
    *draws = counts.draws;
    UINT w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    EXPECT_EQ(device->read_back_buffer(&w, &h, &rgba), S_OK);
    return rgba;
  }

  TestWindow window{"dancer_culling_test", DefWindowProcA, width, height};
  RenderDevice render_device{window.handle(), width, height, 1};
  IDirect3DDevice9* device = render_device.device();
  const fs::path data = ZELO_BUILD_DIR;
  const fs::path before = fs::current_path();
  std::unique_ptr<ShowAssets> show;
  ShowState state;
};

TEST_F(DancerCullingTest, SkippingUnseenDancersChangesNoPixel) {
  struct Case {
    const char* what;
    int scene;
    unsigned crowd;
    DWORD now_ms;
    D3DXVECTOR4 eye, look;
  } cases[] = {
      {"rings, low among them", 0, 12, 7260, {0, 1.2f, -14, 0}, {3, 1, 10, 0}},
      {"rings, over the edge of the crowd", 0, 30, 31500, {40, 6, -60, 0}, {20, 0, -30, 0}},
      {"rings, a dancer passing the eye", 0, 4, 2400, {7.4f, 1.0f, 0.3f, 0}, {0, 1, 0, 0}},
      {"rings, from straight above", 0, 30, 15000, {6, 45, -1, 0}, {6, 0, 0, 0}},
      {"square, from above", 2, 30, 8000, {-40, 30, 40, 0}, {-45, 0, 45, 0}},
      {"square, from inside it", 2, 24, 12000, {-30, 2, 30, 0}, {-10, 1, 50, 0}},
      {"square, along its edge", 2, 16, 5000, {2, 1.5f, -4, 0}, {-3, 1, 30, 0}},
      {"four tracks", 3, 10, 9000, {0, 3, 0, 0}, {10, 0, 20, 0}},
      {"seven tracks", 4, 10, 44000, {5, 2, 8, 0}, {-10, 0, 20, 0}},
  };
  state.variation = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state.crowd_count = c.crowd;
    state.now_ms = c.now_ms;
    state.eye_to = c.eye;
    state.look_to = c.look;
    state.move_ticks = 0;
    UINT all_draws = 0, seen_draws = 0;
    const std::vector<std::uint8_t> all = render(c.scene, false, &all_draws);
    const std::vector<std::uint8_t> seen = render(c.scene, true, &seen_draws);
    ASSERT_EQ(seen.size(), all.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < all.size(); ++i) differing += seen[i] != all[i];
    EXPECT_EQ(differing, 0u);
    EXPECT_LT(seen_draws, all_draws) << "some dancers were skipped";
    EXPECT_GT(seen_draws, 40u) << "some dancers were drawn";
  }
}

}  // namespace
}  // namespace zelo::test
