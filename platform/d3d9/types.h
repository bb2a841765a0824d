// Direct3D 9 plain data shared by the device and D3DX: vectors, matrices, transform slots.
#pragma once

namespace zelo {

struct D3DVECTOR {
  float x, y, z;
};

// Row-major 4 x 4, row-vector convention: a point p is transformed as p * M.
struct D3DMATRIX {
  float m[4][4];
};

enum D3DTRANSFORMSTATETYPE {
  D3DTS_VIEW = 2,
  D3DTS_PROJECTION = 3,
  D3DTS_WORLD = 256,
};

}  // namespace zelo
