// The D3DX vector and matrix functions the show uses, single precision, row-vector convention
// (v' = v * M, and A * B applies A first), with the documented D3DX matrices.
#pragma once

#include <cmath>

#include "platform/d3d9/types.h"

namespace zelo {

struct D3DXVECTOR3 : D3DVECTOR {
  D3DXVECTOR3() : D3DVECTOR{0.0f, 0.0f, 0.0f} {}
  D3DXVECTOR3(float x_, float y_, float z_) : D3DVECTOR{x_, y_, z_} {}

  D3DXVECTOR3 operator+(const D3DXVECTOR3& v) const { return {x + v.x, y + v.y, z + v.z}; }
  D3DXVECTOR3 operator-(const D3DXVECTOR3& v) const { return {x - v.x, y - v.y, z - v.z}; }
  D3DXVECTOR3 operator-() const { return {-x, -y, -z}; }
  D3DXVECTOR3 operator*(float s) const { return {x * s, y * s, z * s}; }
  bool operator==(const D3DXVECTOR3& v) const { return x == v.x && y == v.y && z == v.z; }
};

struct D3DXVECTOR4 {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
  bool operator==(const D3DXVECTOR4&) const = default;
};

struct D3DXMATRIX : D3DMATRIX {
  D3DXMATRIX() : D3DMATRIX{} {}
  float& operator()(int row, int col) { return m[row][col]; }
  float operator()(int row, int col) const { return m[row][col]; }
  // Inline: the show forms one product per part draw, and a call costs as much as the sum.
  // Row i of the product is a sum of b's rows scaled by a's row i, formed one row of b at a
  // time so the compiler keeps each row in one vector register. Each element is still summed
  // left to right, ((a0 b0 + a1 b1) + a2 b2) + a3 b3, so the results are those of the plain
  // formula.
  D3DXMATRIX operator*(const D3DXMATRIX& b) const {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i) {
      float row[4];
      for (int j = 0; j < 4; ++j) row[j] = m[i][0] * b.m[0][j];
      for (int k = 1; k < 4; ++k) {
        for (int j = 0; j < 4; ++j) row[j] += m[i][k] * b.m[k][j];
      }
      for (int j = 0; j < 4; ++j) r.m[i][j] = row[j];
    }
    return r;
  }
  bool operator==(const D3DXMATRIX& b) const;
};

// The builders are inline too: the show makes a few for every figure, and built out of line
// each matrix went through memory element by element just before a product read it back as
// whole rows. They take plain numbers, so filling `out` in place aliases nothing.
inline D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
  *out = D3DXMATRIX();
  out->m[0][0] = out->m[1][1] = out->m[2][2] = out->m[3][3] = 1.0f;
  return out;
}
inline D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
  D3DXMatrixIdentity(out);
  out->m[3][0] = x;
  out->m[3][1] = y;
  out->m[3][2] = z;
  return out;
}
inline D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
  D3DXMatrixIdentity(out);
  out->m[0][0] = sx;
  out->m[1][1] = sy;
  out->m[2][2] = sz;
  return out;
}
namespace math_detail {
// A rotation about one axis, from the cosine and sine of its angle: row `a` is (c, s) in
// columns a and b, row `b` is (-s, c).
inline D3DXMATRIX* rotation_in_plane(D3DXMATRIX* out, int a, int b, float c, float s) {
  D3DXMatrixIdentity(out);
  out->m[a][a] = c;
  out->m[a][b] = s;
  out->m[b][a] = -s;
  out->m[b][b] = c;
  return out;
}
}  // namespace math_detail
inline D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
  return math_detail::rotation_in_plane(out, 1, 2, std::cos(angle), std::sin(angle));
}
inline D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
  return math_detail::rotation_in_plane(out, 2, 0, std::cos(angle), std::sin(angle));
}
inline D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
  return math_detail::rotation_in_plane(out, 0, 1, std::cos(angle), std::sin(angle));
}
// Rz(roll) * Rx(pitch) * Ry(yaw): roll first, then pitch, then yaw.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll);
// out = a * b; out may alias a or b.
inline D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
  *out = *a * *b;
  return out;
}
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up);
// Maps view-space z in [zn, zf] to clip-space z/w in [0, 1].
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn,
                                       float zf);
// Maps x in [l, r] and y in [b, t] to clip space's -1 to 1, and z in [zn, zf] to 0 to 1.
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t,
                                       float zn, float zf);
inline float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  return a->x * b->x + a->y * b->y + a->z * b->z;
}
inline float D3DXVec3Length(const D3DXVECTOR3* v) { return std::sqrt(D3DXVec3Dot(v, v)); }
// out may alias a or b.
inline D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  *out = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
  return out;
}
// A zero vector stays zero rather than turning into NaNs.
inline D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
  const float length = D3DXVec3Length(v);
  *out = length > 0.0f ? *v * (1.0f / length) : D3DXVECTOR3();
  return out;
}
// (v.x, v.y, v.z, 1) * m, all four components kept.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);

// The smallest box holding `count` positions, each `stride` bytes after the last. Refuses a
// missing argument and, where D3DX would read a position that is not there, no positions.
HRESULT D3DXComputeBoundingBox(const D3DXVECTOR3* first, DWORD count, DWORD stride,
                               D3DXVECTOR3* low, D3DXVECTOR3* high);

}  // namespace zelo
