// What a camera can see: the six planes of the view and projection's clip volume, and the
// question whether a sphere lies wholly outside it, so the show can skip what would draw nothing.
#pragma once

#include <array>

#include "platform/d3dx9/math.h"

namespace zelo {

// A plane as a x + b y + c z + d, (a, b, c) pointing inwards and of length 1, so its value at a
// point is the point's distance inside.
struct FrustumPlane {
  float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
};

// Left, right, bottom, top, near, far.
using ViewFrustum = std::array<FrustumPlane, 6>;

// The planes of Direct3D's clip volume, -w <= x, y <= w and 0 <= z <= w, for points taken
// through `view_projection` (view then projection, row vectors). A plane the matrix leaves
// without a direction cuts nothing away.
ViewFrustum view_frustum(const D3DXMATRIX& view_projection);

// True only when every point of the sphere lies outside one of the planes. Not a number
// anywhere answers false.
bool sphere_outside(const ViewFrustum& frustum, const D3DXVECTOR3& centre, float radius);

}  // namespace zelo
