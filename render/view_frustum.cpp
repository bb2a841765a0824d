// Planes from the columns of the view-projection matrix: a point's clip coordinates are its dot
// products with them, so each clip inequality is a plane in world space.
#include "render/view_frustum.h"

#include <cmath>

namespace zelo {

namespace {

// Column `j` of m times `sign`, plus column 3 when `with_w`.
FrustumPlane column_plane(const D3DXMATRIX& m, int j, float sign, bool with_w) {
  const float w = with_w ? 1.0f : 0.0f;
  return {w * m(0, 3) + sign * m(0, j), w * m(1, 3) + sign * m(1, j),
          w * m(2, 3) + sign * m(2, j), w * m(3, 3) + sign * m(3, j)};
}

FrustumPlane normalised(const FrustumPlane& p) {
  const float length = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
  if (!(length > 0.0f) || !std::isfinite(length)) return {};
  return {p.a / length, p.b / length, p.c / length, p.d / length};
}

}  // namespace

ViewFrustum view_frustum(const D3DXMATRIX& view_projection) {
  const D3DXMATRIX& m = view_projection;
  return {
      normalised(column_plane(m, 0, 1.0f, true)),   // -w <= x
      normalised(column_plane(m, 0, -1.0f, true)),  // x <= w
      normalised(column_plane(m, 1, 1.0f, true)),   // -w <= y
      normalised(column_plane(m, 1, -1.0f, true)),  // y <= w
      normalised(column_plane(m, 2, 1.0f, false)),  // 0 <= z
      normalised(column_plane(m, 2, -1.0f, true)),  // z <= w
  };
}

bool sphere_outside(const ViewFrustum& frustum, const D3DXVECTOR3& centre, float radius) {
  for (const FrustumPlane& p : frustum) {
    if (p.a * centre.x + p.b * centre.y + p.c * centre.z + p.d < -radius) return true;
  }
  return false;
}

}  // namespace zelo
