// The view frustum's planes against spheres just inside, straddling and just outside each of
// them, seen through a turned and moved camera.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "render/view_frustum.h"

namespace zelo {
namespace {

// A camera at (3, 1, 2) looking along +x, a quarter turn from the view's own axes: a point
// `ahead` in front of it, `right` to its right and `up` above it.
const D3DXVECTOR3 eye(3, 1, 2);
D3DXVECTOR3 seen_at(float right, float up, float ahead) {
  return eye + D3DXVECTOR3(ahead, up, -right);
}

D3DXMATRIX view_projection() {
  const D3DXVECTOR3 at = seen_at(0, 0, 1), up(0, 1, 0);
  D3DXMATRIX view, projection;
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  // 90 degrees high, twice as wide as high: |x| <= 2 z and |y| <= z; depth from 1 to 100.
  D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 2.0f, 2.0f, 1.0f, 100.0f);
  return view * projection;
}

TEST(ViewFrustum, ASphereIsOutsideOnlyWhenWhollyBeyondOnePlane) {
  struct Case {
    const char* what;
    D3DXVECTOR3 centre;  // right, up, ahead
    float radius;
    bool outside;
  } cases[] = {
      {"ahead", {0, 0, 10}, 1, false},
      {"the side further than up: inside", {15, 0, 10}, 1, false},
      {"right, straddling", {20.5f, 0, 10}, 1, false},
      {"right, beyond", {23, 0, 10}, 1, true},
      {"left, straddling", {-20.5f, 0, 10}, 1, false},
      {"left, beyond", {-23, 0, 10}, 1, true},
      {"above, straddling", {0, 11, 10}, 1, false},
      {"above, beyond", {0, 12, 10}, 1, true},
      {"below, straddling", {0, -11, 10}, 1, false},
      {"below, beyond", {0, -12, 10}, 1, true},
      {"at the eye, reaching past the near plane", {0, 0, 0.5f}, 1, false},
      {"behind, short of the near plane", {0, 0, -0.5f}, 1, true},
      {"far behind, reaching back past the sides", {0, 0, -50}, 1, true},
      {"far, straddling", {0, 0, 100.5f}, 1, false},
      {"far, beyond", {0, 0, 101.5f}, 1, true},
      {"a big sphere round the camera", {0, 0, -50}, 60, false},
  };
  const ViewFrustum frustum = view_frustum(view_projection());
  for (const Case& c : cases) {
    const D3DXVECTOR3 centre = seen_at(c.centre.x, c.centre.y, c.centre.z);
    EXPECT_EQ(sphere_outside(frustum, centre, c.radius), c.outside) << c.what;
  }
}

// Nothing is cut away where the planes cannot be known, nor where the sphere cannot be placed.
TEST(ViewFrustum, NoMatrixAndNoNumberCutNothingAway) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  D3DXMATRIX broken = view_projection();
  broken(0, 0) = nan;
  struct Case {
    const char* what;
    D3DXMATRIX view_projection;
    D3DXVECTOR3 centre;
  } cases[] = {
      {"all zero", D3DXMATRIX(), seen_at(0, 0, -50)},
      {"not a number in the sides' planes", broken, seen_at(50, 0, 10)},
      {"not a number in the centre", view_projection(), D3DXVECTOR3(nan, 0, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(sphere_outside(view_frustum(c.view_projection), c.centre, 1)) << c.what;
  }
}

}  // namespace
}  // namespace zelo
