// D3DX matrix and vector functions. Every function builds its result in a local and copies it
// out last, so an output may alias an input as D3DX allows.
#include "platform/d3dx9/math.h"

#include <algorithm>
#include <cmath>

namespace zelo {

namespace {

float dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return D3DXVec3Dot(&a, &b); }

D3DXVECTOR3 cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  D3DXVECTOR3 c;
  return *D3DXVec3Cross(&c, &a, &b);
}

D3DXVECTOR3 normalize(const D3DXVECTOR3& v) {
  D3DXVECTOR3 n;
  return *D3DXVec3Normalize(&n, &v);
}

}  // namespace

// Exact comparison: -0 equals 0, and a matrix holding a NaN never equals even itself.
bool D3DXMATRIX::operator==(const D3DXMATRIX& b) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (m[i][j] != b.m[i][j]) return false;
  return true;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
  D3DXMATRIX ry;
  D3DXMatrixRotationY(&ry, yaw);
  // Most figures turn about y alone. Rz(0) Rx(0) is exactly the identity and the identity
  // times Ry is exactly Ry, so leaving the products out changes no value.
  if (pitch == 0.0f && roll == 0.0f) {
    *out = ry;
    return out;
  }
  D3DXMATRIX rz, rx;
  D3DXMatrixRotationZ(&rz, roll);
  D3DXMatrixRotationX(&rx, pitch);
  *out = rz * rx * ry;
  return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
  const D3DXVECTOR3 zaxis = normalize(*at - *eye);
  // If `up` is parallel to the view direction, or `at` equals `eye`, normalizing yields a zero
  // vector and the axes collapse to zero.
  const D3DXVECTOR3 xaxis = normalize(cross(*up, zaxis));
  const D3DXVECTOR3 yaxis = cross(zaxis, xaxis);
  D3DXMATRIX r;
  D3DXMatrixIdentity(&r);
  const D3DXVECTOR3 axes[3] = {xaxis, yaxis, zaxis};
  for (int col = 0; col < 3; ++col) {
    r(0, col) = axes[col].x;
    r(1, col) = axes[col].y;
    r(2, col) = axes[col].z;
    // Moves the eye to the origin: eye (0, 0, -5) looking at the origin with y up gives 5 in the z
    // column, so the origin ends at view depth 5.
    r(3, col) = -dot(axes[col], *eye);
  }
  *out = r;
  return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn,
                                       float zf) {
  // The cotangent of half the field of view: a quarter turn gives 1.
  const float y_scale = 1.0f / std::tan(fovy / 2.0f);
  D3DXMATRIX r;
  r(0, 0) = y_scale / aspect;
  r(1, 1) = y_scale;
  // w takes view z from r(2, 3), and r(3, 3) stays zero, so z/w is 0 at zn and 1 at zf. With zn =
  // 1 and zf = 101 the two z terms are 1.01 and -1.01.
  r(2, 2) = zf / (zf - zn);
  r(2, 3) = 1.0f;
  r(3, 2) = -zn * zf / (zf - zn);
  *out = r;
  return out;
}

D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t,
                                       float zn, float zf) {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  // With l = 0 and r = 800, x = 0 maps to -1 and x = 800 to 1, since m(3, 0) is 800 / -800.
  m(0, 0) = 2.0f / (r - l);
  m(1, 1) = 2.0f / (t - b);
  m(2, 2) = 1.0f / (zf - zn);
  m(3, 0) = (l + r) / (l - r);
  m(3, 1) = (t + b) / (b - t);
  m(3, 2) = zn / (zn - zf);
  *out = m;
  return out;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  const float in[4] = {v->x, v->y, v->z, 1.0f};
  float r[4];
  for (int j = 0; j < 4; ++j) {
    r[j] = in[0] * m->m[0][j] + in[1] * m->m[1][j] + in[2] * m->m[2][j] + in[3] * m->m[3][j];
  }
  *out = {r[0], r[1], r[2], r[3]};
  return out;
}

HRESULT D3DXComputeBoundingBox(const D3DXVECTOR3* first, DWORD count, DWORD stride,
                               D3DXVECTOR3* low, D3DXVECTOR3* high) {
  if (first == nullptr || count == 0 || low == nullptr || high == nullptr)
    return D3DERR_INVALIDCALL;
  const auto* bytes = reinterpret_cast<const unsigned char*>(first);
  // The first position seeds both corners, so a single position gives a box of zero size.
  D3DXVECTOR3 a = *first, b = *first;
  for (DWORD i = 1; i < count; ++i) {
    // Widened before multiplying so a large index times the stride cannot wrap 32 bits; a stride
    // of 0 reads the first position every time.
    const auto* p = reinterpret_cast<const D3DXVECTOR3*>(bytes + std::size_t{i} * stride);
    a = {std::min(a.x, p->x), std::min(a.y, p->y), std::min(a.z, p->z)};
    b = {std::max(b.x, p->x), std::max(b.y, p->y), std::max(b.z, p->z)};
  }
  *low = a;
  *high = b;
  return S_OK;
}

}  // namespace zelo
