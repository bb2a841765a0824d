// The view volume's six planes and the test of an instance's bounds against them.
#include "platform/d3d9/view_volume.h"

namespace zelo {

namespace {

bool affine(const D3DMATRIX& m) {
  return m.m[0][3] == 0.0f && m.m[1][3] == 0.0f && m.m[2][3] == 0.0f && m.m[3][3] == 1.0f;
}

}  // namespace

D3DMATRIX product(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}

ViewVolume::ViewVolume(const D3DMATRIX& view, const D3DMATRIX& projection) {
  const D3DMATRIX m = product(view, projection);
  // Clip space is -w <= x, y <= w and 0 <= z <= w; column k of m gives clip coordinate k.
  const auto column = [&](int k, float sign, int plus) {
    Plane p{sign * m.m[0][k], sign * m.m[1][k], sign * m.m[2][k], sign * m.m[3][k]};
    if (plus >= 0) {
      p.a += m.m[0][plus];
      p.b += m.m[1][plus];
      p.c += m.m[2][plus];
      p.d += m.m[3][plus];
    }
    return p;
  };
  planes_ = {column(0, 1, 3),  column(0, -1, 3), column(1, 1, 3),
             column(1, -1, 3), column(2, 1, -1), column(2, -1, 3)};
}

bool ViewVolume::may_show(std::span<const BoundingSphere> bounds, const D3DMATRIX* worlds) const {
  for (std::size_t slot = 0; slot < bounds.size(); ++slot) {
    if (!affine(worlds[slot])) return true;
  }
  for (const Plane& plane : planes_) {
    const float length = std::sqrt(plane.a * plane.a + plane.b * plane.b + plane.c * plane.c);
    if (!(length > 0.0f)) continue;
    bool all_outside = true;
    for (std::size_t slot = 0; slot < bounds.size() && all_outside; ++slot) {
      const BoundingSphere& s = bounds[slot];
      const auto& w = worlds[slot].m;
      const float x = s.x * w[0][0] + s.y * w[1][0] + s.z * w[2][0] + w[3][0];
      const float y = s.x * w[0][1] + s.y * w[1][1] + s.z * w[2][1] + w[3][1];
      const float z = s.x * w[0][2] + s.y * w[1][2] + s.z * w[2][2] + w[3][2];
      float stretch = 0;  // the Frobenius norm bounds how far the matrix moves a point apart
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) stretch += w[i][j] * w[i][j];
      const float radius = s.radius * std::sqrt(stretch);
      const float distance = (plane.a * x + plane.b * y + plane.c * z + plane.d) / length;
      // A margin for the difference between this arithmetic and the vertex shader's.
      all_outside = distance < -(radius * 1.001f + 1e-3f);
    }
    if (all_outside) return false;
  }
  return true;
}

}  // namespace zelo
