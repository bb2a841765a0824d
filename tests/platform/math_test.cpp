// D3DX matrices in the row-vector, left-handed convention: checked by where they send points.
#include <cmath>

#include <gtest/gtest.h>

#include "platform/d3dx9/math.h"

namespace zelo {
namespace {

constexpr float half_turn = 1.5707963f;

// D3DXVec3Transform treats v as the row vector (x, y, z, 1) multiplied by m and returns all four
// components, so w shows whether the matrix projects.
D3DXVECTOR4 transform(const D3DXMATRIX& m, D3DXVECTOR3 v) {
  D3DXVECTOR4 out;
  D3DXVec3Transform(&out, &v, &m);
  return out;
}

// Positions are checked to within 1e-5, but w must be 1 to within a few float ulps, so only affine
// results pass; the perspective test reads w itself instead of calling this.
void expect_point(const D3DXVECTOR4& got, float x, float y, float z, const char* what) {
  EXPECT_NEAR(got.x, x, 1e-5f) << what;
  EXPECT_NEAR(got.y, y, 1e-5f) << what;
  EXPECT_NEAR(got.z, z, 1e-5f) << what;
  EXPECT_FLOAT_EQ(got.w, 1.0f) << what;
}

TEST(Math, ElementaryMatricesMovePointsAsDocumented) {
  // m is scratch for every case: each initializer copies the matrix out through the returned
  // pointer, and a braced list is evaluated in order, so the next call overwriting m cannot reach
  // a finished case.
  D3DXMATRIX m;
  struct Case {
    const char* what;
    D3DXMATRIX matrix;
    D3DXVECTOR3 in;
    D3DXVECTOR3 out;
  } cases[] = {
      {"identity", *D3DXMatrixIdentity(&m), {1, 2, 3}, {1, 2, 3}},
      {"translation", *D3DXMatrixTranslation(&m, 1, -2, 3), {1, 1, 1}, {2, -1, 4}},
      {"scaling", *D3DXMatrixScaling(&m, 2, 0, -1), {1, 5, 3}, {2, 0, -3}},
      {"rotation x: +y turns to +z", *D3DXMatrixRotationX(&m, half_turn), {0, 1, 0}, {0, 0, 1}},
      {"rotation y: +x turns to -z", *D3DXMatrixRotationY(&m, half_turn), {1, 0, 0}, {0, 0, -1}},
      {"rotation y: -z turns to -x", *D3DXMatrixRotationY(&m, half_turn), {0, 0, -1}, {-1, 0, 0}},
      {"rotation z: +x turns to +y", *D3DXMatrixRotationZ(&m, half_turn), {1, 0, 0}, {0, 1, 0}},
      // Roll first, then pitch: +x rolls to +y, which pitches to +z. The other order gives +y.
      {"yaw pitch roll order", *D3DXMatrixRotationYawPitchRoll(&m, 0, half_turn, half_turn),
       {1, 0, 0}, {0, 0, 1}},
      // Pitch before yaw: +z pitches to -y, which yaw leaves alone.
      {"pitch before yaw", *D3DXMatrixRotationYawPitchRoll(&m, half_turn, half_turn, 0),
       {0, 0, 1}, {0, -1, 0}},
  };
  for (const Case& c : cases) expect_point(transform(c.matrix, c.in), c.out.x, c.out.y, c.out.z, c.what);
}

// Figures that only turn skip the two products; the matrix must be the one the products give,
// value for value, or batched and immediate frames of the same figure could differ.
TEST(Math, YawAloneEqualsTheFullProduct) {
  // The yaws include both zeros, a tiny negative, half_turn and one far past a full turn, so the
  // shortcut must match the product exactly even where sine and cosine keep a sign or need range
  // reduction.
  for (const float yaw : {0.0f, -0.0f, 0.3f, -2.9f, half_turn, 1234.5f, -1e-20f}) {
    D3DXMATRIX rz, rx, ry, fast;
    D3DXMatrixRotationZ(&rz, 0.0f);
    D3DXMatrixRotationX(&rx, 0.0f);
    D3DXMatrixRotationY(&ry, yaw);
    // rz * rx * ry applies roll, then pitch, then yaw in row-vector order, here with roll and
    // pitch zero; EXPECT_EQ needs every element equal, not merely near.
    EXPECT_EQ(*D3DXMatrixRotationYawPitchRoll(&fast, yaw, 0.0f, 0.0f), rz * rx * ry) << yaw;
  }
}

TEST(Math, MultiplyAppliesTheLeftFactorFirstAndMayAlias) {
  D3DXMATRIX t, s, ts, st;
  D3DXMatrixTranslation(&t, 1, 0, 0);
  D3DXMatrixScaling(&s, 2, 2, 2);
  // Point (1,0,0) through ts moves to (2,0,0) and then scales to (4,0,0); through st it scales to
  // (2,0,0) and then moves to (3,0,0).
  D3DXMatrixMultiply(&ts, &t, &s);
  D3DXMatrixMultiply(&st, &s, &t);
  expect_point(transform(ts, {1, 0, 0}), 4, 0, 0, "translate, then scale");
  expect_point(transform(st, {1, 0, 0}), 3, 0, 0, "scale, then translate");

  // The output aliases first the left input, then the right; both results must still equal ts, so
  // every product element has to come from the inputs before any of them is overwritten.
  D3DXMATRIX aliased = t;
  D3DXMatrixMultiply(&aliased, &aliased, &s);
  EXPECT_EQ(aliased, ts);
  aliased = s;
  D3DXMatrixMultiply(&aliased, &t, &aliased);
  EXPECT_EQ(aliased, ts);
}

TEST(Math, LookAtPutsTheTargetOnPositiveZWithXToTheRight) {
  struct Case {
    D3DXVECTOR3 eye, at;
    D3DXVECTOR3 right_of_view;  // a world direction that must come out as view +x
  } cases[] = {
      {{0, 0, -5}, {0, 0, 0}, {1, 0, 0}},
      {{5, 0, 0}, {0, 0, 0}, {0, 0, 1}},
      {{0, 3, 10}, {0, 3, 0}, {-1, 0, 0}},
  };
  const D3DXVECTOR3 up(0, 1, 0);
  for (const Case& c : cases) {
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &c.eye, &c.at, &up);
    // The target must land on the view z axis at its true distance from the eye: 5 in the first
    // case, 10 in the third.
    const float distance = std::sqrt((c.at.x - c.eye.x) * (c.at.x - c.eye.x) +
                                     (c.at.y - c.eye.y) * (c.at.y - c.eye.y) +
                                     (c.at.z - c.eye.z) * (c.at.z - c.eye.z));
    expect_point(transform(view, c.at), 0, 0, distance, "target");
    // The view matrix is rigid, so one world unit to the right or up is one unit along view x or y
    // at the target's depth; in the second case the eye looks along -x, so world +z is to its
    // right.
    expect_point(transform(view, c.at + c.right_of_view), 1, 0, distance, "right");
    expect_point(transform(view, c.at + up), 0, 1, distance, "up");
  }
}

TEST(Math, PerspectiveMapsTheFrustumToClipSpaceWithDepthZeroToOne) {
  const float fov = 3.14159265f / 4.0f, aspect = 4.0f / 3.0f, zn = 0.1f, zf = 5000.0f;
  D3DXMATRIX proj;
  D3DXMatrixPerspectiveFovLH(&proj, fov, aspect, zn, zf);
  // tan(fov / 2) is the frustum's half height at view depth 1, so at depth 10 the bottom edge is
  // at y = -10 * half_height and the right edge at x = aspect times 10 * half_height.
  const float half_height = std::tan(fov / 2.0f);
  struct Case {
    D3DXVECTOR3 view_point;
    int axis;  // 0 x, 1 y, 2 depth: the clip coordinate checked after the divide by w
    float expected;
  } cases[] = {
      {{0, 0, zn}, 2, 0},
      {{0, 0, zf}, 2, 1},
      {{aspect * half_height * 10, 0, 10}, 0, 1},
      {{0, -half_height * 10, 10}, 1, -1},
  };
  for (const Case& c : cases) {
    const D3DXVECTOR4 clip = transform(proj, c.view_point);
    // The left-handed perspective matrix copies view z into w, which the divide below relies on.
    EXPECT_FLOAT_EQ(clip.w, c.view_point.z);
    const float coordinate[3] = {clip.x, clip.y, clip.z};
    // After the divide by w the near plane gives depth 0, the far plane 1, the right edge x = 1
    // and the bottom edge y = -1.
    EXPECT_NEAR(coordinate[c.axis] / clip.w, c.expected, 1e-5f) << "axis " << c.axis;
  }
}

TEST(Math, VectorProductsLengthAndNormalizeAsD3DX) {
  const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), v(3, 4, 12), zero;
  D3DXVECTOR3 out;
  EXPECT_EQ(*D3DXVec3Cross(&out, &x, &y), D3DXVECTOR3(0, 0, 1)) << "left-handed: x by y is z";
  out = x;
  EXPECT_EQ(*D3DXVec3Cross(&out, &out, &y), D3DXVECTOR3(0, 0, 1)) << "out may alias an input";
  // 3*3 + 4*4 + 12*12 = 169, so the length is 13 and the normalized vector is v divided by 13.
  EXPECT_FLOAT_EQ(D3DXVec3Dot(&v, &v), 169.0f);
  EXPECT_FLOAT_EQ(D3DXVec3Length(&v), 13.0f);
  D3DXVec3Normalize(&out, &v);
  expect_point({out.x, out.y, out.z, 1}, 3 / 13.0f, 4 / 13.0f, 12 / 13.0f, "normalized");
  EXPECT_EQ(*D3DXVec3Normalize(&out, &zero), zero) << "zero stays zero, not NaN";
}

TEST(Math, OrthoOffCenterMapsItsBoxCornersToClipSpaceCorners) {
  D3DXMATRIX ortho;
  // The box spans x 10..30, y -4..8 and z -2..6; x and y map onto -1..1 and z onto 0..1, so the
  // centre (20, 2, 2) lands at (0, 0, 0.5).
  D3DXMatrixOrthoOffCenterLH(&ortho, 10, 30, -4, 8, -2, 6);
  const D3DXVECTOR4 low = transform(ortho, {10, -4, -2}), high = transform(ortho, {30, 8, 6});
  const D3DXVECTOR4 middle = transform(ortho, {20, 2, 2});
  expect_point(low, -1, -1, 0, "low corner");
  expect_point(high, 1, 1, 1, "high corner");
  expect_point(middle, 0, 0, 0.5f, "middle");
  EXPECT_FLOAT_EQ(middle.w, 1.0f);
}

}  // namespace
}  // namespace zelo
