// The level of detail a dancer is drawn at, from its height on screen.
#include "character/detail_level.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zelo {
namespace {

TEST(DetailLevel, ThresholdsAndTheSwitch) {
  const struct {
    float height_px;
    bool lod;
    int level;
  } cases[] = {
      {480, true, 0},      {36.01f, true, 0}, {36, true, 1},  {16.01f, true, 1},
      {16, true, 2},       {6.01f, true, 2},  {6, true, 3},   {0, true, 3},
      {INFINITY, true, 0}, {0, false, 0},     {12, false, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detail_level(c.height_px, c.lod), c.level) << c.height_px << " px, lod " << c.lod;
  }
}

TEST(DetailLevel, ProjectedHeightFollowsDepthAndFieldOfView) {
  const float scale = 1.0f / std::tan(3.14159265f / 8.0f);  // a field of view of pi/4
  // A dancer as tall as the view is half-high at its depth fills half the viewport.
  EXPECT_NEAR(projected_height(1.0f, scale, scale, 480.0f), 240.0f, 1e-3f);
  EXPECT_NEAR(projected_height(1.0f, 2 * scale, scale, 480.0f), 120.0f, 1e-3f);
  EXPECT_TRUE(std::isinf(projected_height(1.0f, 0.0f, scale, 480.0f)));
  EXPECT_TRUE(std::isinf(projected_height(1.0f, -5.0f, scale, 480.0f)));
}

}  // namespace
}  // namespace zelo
