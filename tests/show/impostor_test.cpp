// The far field's pictures on the shipped dancer: a picture covers the dancer it stands for,
// building them leaves full-detail frames as they were, and where they cannot be built the
// dancers are drawn from meshes.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "character/detail_level.h"
#include "character/impostor_atlas.h"
#include "shipped_show.h"
#include "show/scenes.h"

namespace zelo::test {
namespace {

constexpr D3DCOLOR backdrop = 0xFF0000FF;
constexpr float degrees = 3.14159265f / 180.0f;

class ImpostorTest : public ShippedShowTest {
 protected:
  // Which pixels one dancer covers, figure and shadow, standing at the origin turned by `yaw`,
  // seen from `azimuth` and `elevation` (in its own frame) so that it stands `height_px` tall.
  std::vector<bool> silhouette(float yaw, float azimuth, float elevation, int motion,
                               unsigned frame, float height_px) {
    const DancerModel& model = show->dancer_model;
    apply_projection(device, width, height);
    D3DXMATRIX projection;
    device->GetTransform(D3DTS_PROJECTION, &projection);
    const float depth = model.standing_height() * projection(1, 1) * height / 2.0f / height_px;
    const float a = azimuth + yaw;
    const D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
    const D3DXVECTOR3 eye(depth * std::sin(a) * std::cos(elevation), depth * std::sin(elevation),
                          depth * std::cos(a) * std::cos(elevation));
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    device->SetTransform(D3DTS_VIEW, &view);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, backdrop, 1.0f, 0);
    EXPECT_EQ(device->BeginScene(), S_OK);
    model.draw_figure(0, 0, 0, 0, yaw, 0, motion, frame);
    model.draw_far_field();
    device->EndScene();
    DrawCounts counts;
    const std::vector<std::uint8_t> rgba = finish_frame(&counts);
    std::vector<bool> covered(rgba.size() / 4);
    for (std::size_t p = 0; p < covered.size(); ++p)
      covered[p] = rgba[4 * p] != 0 || rgba[4 * p + 1] != 0 || rgba[4 * p + 2] != 255;
    return covered;
  }

  // Pixels of `a` with no pixel of `b` within one pixel, across or diagonally.
  static int uncovered(const std::vector<bool>& a, const std::vector<bool>& b) {
    int count = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (!a[y * width + x]) continue;
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy) {
          for (int dx = -1; dx <= 1 && !near; ++dx) {
            const int nx = x + dx, ny = y + dy;
            near = nx >= 0 && ny >= 0 && nx < width && ny < height && b[ny * width + nx];
          }
        }
        count += !near;
      }
    }
    return count;
  }

  static int count(const std::vector<bool>& covered) {
    int n = 0;
    for (bool c : covered) n += c;
    return n;
  }
};

TEST_F(ImpostorTest, APictureCoversTheFullDetailDancerWithinAPixelAtItsThresholdHeight) {
  DancerModel& model = show->dancer_model;
  ASSERT_TRUE(model.build_impostors());
  struct Case {
    float yaw, azimuth, elevation;
    int motion;
    unsigned frame;
  } cases[] = {
      {0, 0, 8 * degrees, 0, 0},
      {0.5f, 22.5f * degrees, 22 * degrees, 1, 17},
      {-2.0f, 135 * degrees, 65 * degrees, 2, 40},
      {3.0f, 270 * degrees, 8 * degrees, 3, 63},
      {1.0f, 90 * degrees, 40 * degrees, 4, 5},
  };
  const float just_under = impostor_below_px - 0.05f;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "motion " << c.motion << " frame " << c.frame);
    model.use_detail_levels(false);
    const std::vector<bool> full =
        silhouette(c.yaw, c.azimuth, c.elevation, c.motion, c.frame, just_under);
    model.use_detail_levels(true);
    const std::vector<bool> picture =
        silhouette(c.yaw, c.azimuth, c.elevation, c.motion, c.frame, just_under);
    EXPECT_GT(count(full), 30);
    // A part thinner than a pixel (the flag's stick, the shadow seen edge-on) shows where it
    // happens to cross a pixel's centre, and the picture's grid is not the screen's: a few
    // such pixels stand apart either way.
    const int stray = count(full) / 25;
    EXPECT_LE(uncovered(full, picture), stray) << count(full) << " " << count(picture);
    EXPECT_LE(uncovered(picture, full), stray) << count(full) << " " << count(picture);
  }
}

// Building the pictures draws into render targets of their own; with levels off the show's
// frames are then what they were, pixel for pixel.
TEST_F(ImpostorTest, WithLevelsOffFramesAreUnchangedByThePictures) {
  const auto frame = [&] {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, backdrop, 1.0f, 0);
    EXPECT_EQ(device->BeginScene(), S_OK);
    draw_scene(0, state, show->scene_objects(), {width, height});
    device->EndScene();
    DrawCounts counts;
    return finish_frame(&counts);
  };
  state.crowd_count = 30;
  state.now_ms = 31500;
  state.eye_to = {40, 6, -60, 0};
  state.look_to = {20, 0, -30, 0};
  state.move_ticks = 0;
  show->dancer_model.use_detail_levels(false);
  const std::vector<std::uint8_t> before = frame();
  ASSERT_TRUE(show->dancer_model.build_impostors());
  EXPECT_EQ(pixels_differing(frame(), before), 0);
  show->dancer_model.use_detail_levels(true);
  EXPECT_GT(pixels_differing(frame(), before), 0) << "levels and pictures do draw";
}

}  // namespace
}  // namespace zelo::test
