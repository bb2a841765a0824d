// Triangle meshes for the show's data: a few primitives with texture coordinates and the
// clockwise front faces the device keeps, put together and written as text .x files.
#pragma once

#include <string>
#include <vector>

#include "platform/d3dx9/math.h"

namespace zelo::show_data {

D3DXVECTOR3 cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
float dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
float length(const D3DXVECTOR3& v);
// `v` scaled to length 1; straight up for a zero vector.
D3DXVECTOR3 normalized(const D3DXVECTOR3& v);

// A region of a texture, in texture coordinates (v = 0 is the image's top row).
struct UvRect {
  float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;

  float u(float s) const { return u0 + (u1 - u0) * s; }
  float v(float t) const { return v0 + (v1 - v0) * t; }
};

struct Vertex {
  D3DXVECTOR3 position;
  D3DXVECTOR3 normal;
  float u = 0.0f, v = 0.0f;
};

// Corners in clockwise order as seen from the front: (b - a) x (c - a) points out of the face.
struct Triangle {
  int a, b, c;
  int material;
};

struct Mesh {
  std::vector<Vertex> vertices;
  std::vector<Triangle> triangles;
  std::vector<std::string> textures;  // one material per texture, by material index

  // Adds `piece` with all its faces on the material that shows `texture`.
  void add(const Mesh& piece, const std::string& texture);
  int material_of(const std::string& texture);
};

// One ring of a surface of revolution: its radius and height on the local y axis.
struct ProfilePoint {
  float radius;
  float y;
};

// A surface of revolution about the local y axis, profile from top to bottom; a radius of 0
// closes the surface in a point. Around the axis the texture's s runs from the back (+z) through
// the figure's right (-x), the front (-z, s = 0.5) and its left (+x); t runs down
// the profile in proportion to its length.
// `depth` scales the radius along z (1 = round).
Mesh lathe(const std::vector<ProfilePoint>& profile, int slices, const UvRect& uv,
           float depth = 1.0f);

// An ellipsoid about the origin, as a lathe of `stacks` bands.
Mesh ellipsoid(const D3DXVECTOR3& radii, int slices, int stacks, const UvRect& uv);

// A tube of `slices` sides along the local y axis from y = 0 down to y = -length, rounded at
// both ends, tapering from `top_radius` to `bottom_radius`.
Mesh capsule(float top_radius, float bottom_radius, float length, int slices, const UvRect& uv);

// A flat quad, both sides visible, corners in order around its edge; the texture's (0, 0) lies at
// the first corner, (1, 0) at the second, (1, 1) at the third.
Mesh two_sided_quad(const D3DXVECTOR3& c0, const D3DXVECTOR3& c1, const D3DXVECTOR3& c2,
                    const D3DXVECTOR3& c3, const UvRect& uv);

// The mesh moved by `m` (normals turned with it).
Mesh transformed(const Mesh& mesh, const D3DXMATRIX& m);

// Turns the local -y axis onto `direction` (rolling about z, then pitching about x) and moves
// the origin to `origin`: how a limb hanging from its joint is put in place.
D3DXMATRIX hang_towards(const D3DXVECTOR3& direction, const D3DXVECTOR3& origin);

// Every corner of every face at its own height, for the lowest point of a posed part.
float lowest_y(const Mesh& mesh, const D3DXMATRIX& m);

// Writes the mesh as a text .x file (format 0303, 32-bit floats) with normals, texture
// coordinates and one material per texture; `about` becomes the file's comment line.
bool write_x_file(const std::string& path, const Mesh& mesh, const std::string& about);

}  // namespace zelo::show_data
