// Skipping the dancers outside the view: on the shipped show, frames with dancers cut by every
// side of the screen, behind the camera and through the near plane are the same pixel for pixel
// with every dancer drawn, and the skipping did skip.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "shipped_show.h"
#include "show/scenes.h"

namespace zelo::test {
namespace {

class DancerCullingTest : public ShippedShowTest {
 protected:
  // One frame of `scene`; the back buffer, and in `draws` how many draws it made.
  std::vector<std::uint8_t> render(int scene, bool skip_unseen, UINT* draws) {
    SceneObjects objects = show->scene_objects();
    objects.skip_unseen_dancers = skip_unseen;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    EXPECT_EQ(device->BeginScene(), S_OK);
    draw_scene(scene, state, objects, {width, height});
    device->EndScene();
    DrawCounts counts;
    std::vector<std::uint8_t> rgba = finish_frame(&counts);
    *draws = counts.draws;
    return rgba;
  }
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
    EXPECT_EQ(pixels_differing(seen, all), 0);
    EXPECT_LT(seen_draws, all_draws) << "some dancers were skipped";
    EXPECT_GT(seen_draws, 40u) << "some dancers were drawn";
  }
}

}  // namespace
}  // namespace zelo::test
