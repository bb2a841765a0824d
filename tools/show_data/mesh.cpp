// Mesh primitives, transforms and the .x writer. Faces are wound so that (b - a) x (c - a)
// points outwards: clockwise on screen when seen from outside, the side the device draws.
#include "mesh.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace zelo::show_data {

namespace {

constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;

// Smooth normals: each corner gets the area-weighted sum of the faces around it. Corners on a
// texture seam are separate vertices and get half the sum, which only lighting would notice.
void compute_normals(Mesh& mesh) {
  for (Vertex& v : mesh.vertices) v.normal = {};
  for (const Triangle& t : mesh.triangles) {
    const D3DXVECTOR3& a = mesh.vertices[t.a].position;
    const D3DXVECTOR3 n = cross(mesh.vertices[t.b].position - a, mesh.vertices[t.c].position - a);
    for (int corner : {t.a, t.b, t.c})
      mesh.vertices[corner].normal = mesh.vertices[corner].normal + n;
  }
  for (Vertex& v : mesh.vertices) v.normal = normalized(v.normal);
}

D3DXVECTOR3 moved(const D3DXVECTOR3& v, const D3DXMATRIX& m, float w) {
  return {v.x * m(0, 0) + v.y * m(1, 0) + v.z * m(2, 0) + w * m(3, 0),
          v.x * m(0, 1) + v.y * m(1, 1) + v.z * m(2, 1) + w * m(3, 1),
          v.x * m(0, 2) + v.y * m(1, 2) + v.z * m(2, 2) + w * m(3, 2)};
}

void add_quad(Mesh& mesh, int a, int b, int c, int d) {
  mesh.triangles.push_back({a, b, c, 0});
  mesh.triangles.push_back({a, c, d, 0});
}

}  // namespace

D3DXVECTOR3 cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float length(const D3DXVECTOR3& v) { return std::sqrt(dot(v, v)); }

D3DXVECTOR3 normalized(const D3DXVECTOR3& v) {
  const float l = length(v);
  return l > 0.0f ? v * (1.0f / l) : D3DXVECTOR3(0.0f, 1.0f, 0.0f);
}

int Mesh::material_of(const std::string& texture) {
  for (std::size_t i = 0; i < textures.size(); ++i) {
    if (textures[i] == texture) return static_cast<int>(i);
  }
  textures.push_back(texture);
  return static_cast<int>(textures.size()) - 1;
}

void Mesh::add(const Mesh& piece, const std::string& texture) {
  const int material = material_of(texture);
  const int base = static_cast<int>(vertices.size());
  vertices.insert(vertices.end(), piece.vertices.begin(), piece.vertices.end());
  for (const Triangle& t : piece.triangles) {
    triangles.push_back({base + t.a, base + t.b, base + t.c, material});
  }
}

Mesh lathe(const std::vector<ProfilePoint>& profile, int slices, const UvRect& uv, float depth) {
  Mesh mesh;
  const int rings = static_cast<int>(profile.size());
  // t follows the length along the profile, so a painted band keeps its height on the part.
  std::vector<float> along(rings, 0.0f);
  for (int i = 1; i < rings; ++i) {
    along[i] = along[i - 1] + std::hypot(profile[i].radius - profile[i - 1].radius,
                                         profile[i].y - profile[i - 1].y);
  }
  // One column more than slices: the seam at the back needs both s = 0 and s = 1.
  for (int i = 0; i < rings; ++i) {
    const float t = along[i] / along[rings - 1];
    for (int j = 0; j <= slices; ++j) {
      const float s = static_cast<float>(j) / static_cast<float>(slices);
      // The seam's second column lies exactly on its first, leaving no crack between them.
      const float angle = j == slices ? 0.0f : two_pi * s;
      const float r = profile[i].radius;
      Vertex v;
      v.position = {-r * std::sin(angle), profile[i].y, r * depth * std::cos(angle)};
      // A pole's corners sit mid-slice in s, so each pole triangle shows its own column.
      const float pole_s = profile[i].radius == 0.0f ? s + 0.5f / static_cast<float>(slices) : s;
      v.u = uv.u(std::fmin(pole_s, 1.0f));
      v.v = uv.v(t);
      mesh.vertices.push_back(v);
    }
  }
  const int columns = slices + 1;
  for (int i = 0; i + 1 < rings; ++i) {
    for (int j = 0; j < slices; ++j) {
      const int a = i * columns + j, b = a + 1, c = b + columns, d = a + columns;
      if (profile[i].radius == 0.0f) {
        mesh.triangles.push_back({a, c, d, 0});
      } else if (profile[i + 1].radius == 0.0f) {
        mesh.triangles.push_back({a, b, d, 0});
      } else {
        add_quad(mesh, a, b, c, d);
      }
    }
  }
  compute_normals(mesh);
  return mesh;
}

Mesh ellipsoid(const D3DXVECTOR3& radii, int slices, int stacks, const UvRect& uv) {
  std::vector<ProfilePoint> profile;
  for (int i = 0; i <= stacks; ++i) {
    const float polar =
        std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(stacks);
    const float radius = (i == 0 || i == stacks) ? 0.0f : std::sin(polar) * radii.x;
    profile.push_back({radius, std::cos(polar) * radii.y});
  }
  return lathe(profile, slices, uv, radii.z / radii.x);
}

Mesh capsule(float top_radius, float bottom_radius, float length, int slices, const UvRect& uv) {
  // Half-round ends of two bands each keep the tube closed without a flat cap.
  const float c = std::cos(std::numbers::pi_v<float> / 4.0f);
  return lathe({{0.0f, top_radius},
                {top_radius * c, top_radius * c},
                {top_radius, 0.0f},
                {bottom_radius, -length},
                {bottom_radius * c, -length - bottom_radius * c},
                {0.0f, -length - bottom_radius}},
               slices, uv);
}

Mesh two_sided_quad(const D3DXVECTOR3& c0, const D3DXVECTOR3& c1, const D3DXVECTOR3& c2,
                    const D3DXVECTOR3& c3, const UvRect& uv) {
  Mesh mesh;
  const float s[] = {0.0f, 1.0f, 1.0f, 0.0f};
  const float t[] = {0.0f, 0.0f, 1.0f, 1.0f};
  const D3DXVECTOR3 corners[] = {c0, c1, c2, c3};
  for (int side = 0; side < 2; ++side) {
    for (int i = 0; i < 4; ++i) {
      Vertex v;
      v.position = corners[i];
      v.u = uv.u(s[i]);
      v.v = uv.v(t[i]);
      mesh.vertices.push_back(v);
    }
  }
  add_quad(mesh, 0, 1, 2, 3);
  add_quad(mesh, 4, 7, 6, 5);  // the same corners the other way round: the back face
  compute_normals(mesh);
  // The back's corners share positions with the front's; give them the back's normal.
  for (int i = 4; i < 8; ++i) mesh.vertices[i].normal = -mesh.vertices[i - 4].normal;
  return mesh;
}

Mesh transformed(const Mesh& mesh, const D3DXMATRIX& m) {
  Mesh out = mesh;
  for (Vertex& v : out.vertices) {
    v.position = moved(v.position, m, 1.0f);
    v.normal = normalized(moved(v.normal, m, 0.0f));
  }
  return out;
}

D3DXMATRIX hang_towards(const D3DXVECTOR3& direction, const D3DXVECTOR3& origin) {
  const D3DXVECTOR3 d = normalized(direction);
  // (0, -1, 0) rolled by `roll` and pitched by `pitch` is
  // (sin roll, -cos roll cos pitch, -cos roll sin pitch).
  const float pitch = std::atan2(-d.z, -d.y);
  const float roll = std::atan2(d.x, std::sqrt(d.y * d.y + d.z * d.z));
  D3DXMATRIX r, p, t;
  D3DXMatrixRotationZ(&r, roll);
  D3DXMatrixRotationX(&p, pitch);
  D3DXMatrixTranslation(&t, origin.x, origin.y, origin.z);
  return r * p * t;
}

float lowest_y(const Mesh& mesh, const D3DXMATRIX& m) {
  float lowest = INFINITY;
  for (const Vertex& v : mesh.vertices) lowest = std::fmin(lowest, moved(v.position, m, 1.0f).y);
  return lowest;
}

bool write_x_file(const std::string& path, const Mesh& mesh, const std::string& about) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::fprintf(f, "xof 0303txt 0032\n\n// %s\n\nMesh {\n  %zu;\n", about.c_str(),
               mesh.vertices.size());
  auto separator = [](std::size_t i, std::size_t n) { return i + 1 < n ? "," : ";"; };
  const std::size_t nv = mesh.vertices.size(), nt = mesh.triangles.size();
  for (std::size_t i = 0; i < nv; ++i) {
    const D3DXVECTOR3& p = mesh.vertices[i].position;
    std::fprintf(f, "  %.4f;%.4f;%.4f;%s\n", p.x, p.y, p.z, separator(i, nv));
  }
  std::fprintf(f, "  %zu;\n", nt);
  for (std::size_t i = 0; i < nt; ++i) {
    const Triangle& t = mesh.triangles[i];
    std::fprintf(f, "  3;%d,%d,%d;%s\n", t.a, t.b, t.c, separator(i, nt));
  }

  std::fprintf(f, "  MeshNormals {\n    %zu;\n", nv);
  for (std::size_t i = 0; i < nv; ++i) {
    const D3DXVECTOR3& n = mesh.vertices[i].normal;
    std::fprintf(f, "    %.4f;%.4f;%.4f;%s\n", n.x, n.y, n.z, separator(i, nv));
  }
  std::fprintf(f, "    %zu;\n", nt);
  for (std::size_t i = 0; i < nt; ++i) {
    const Triangle& t = mesh.triangles[i];
    std::fprintf(f, "    3;%d,%d,%d;%s\n", t.a, t.b, t.c, separator(i, nt));
  }
  std::fprintf(f, "  }\n");

  std::fprintf(f, "  MeshTextureCoords {\n    %zu;\n", nv);
  for (std::size_t i = 0; i < nv; ++i) {
    std::fprintf(f, "    %.5f;%.5f;%s\n", mesh.vertices[i].u, mesh.vertices[i].v, separator(i, nv));
  }
  std::fprintf(f, "  }\n");

  std::fprintf(f, "  MeshMaterialList {\n    %zu;\n    %zu;\n", mesh.textures.size(), nt);
  for (std::size_t i = 0; i < nt; ++i) {
    std::fprintf(f, "    %d%s\n", mesh.triangles[i].material, i + 1 < nt ? "," : ";;");
  }
  // Lighting is off, so only the texture gives colour; the material stays plain white.
  for (const std::string& texture : mesh.textures) {
    std::fprintf(f,
                 "    Material {\n      1.000;1.000;1.000;1.000;;\n      0.000;\n"
                 "      0.000;0.000;0.000;;\n      0.000;0.000;0.000;;\n"
                 "      TextureFilename { \"%s\"; }\n    }\n",
                 texture.c_str());
  }
  std::fprintf(f, "  }\n}\n");
  return std::fclose(f) == 0;
}

}  // namespace zelo::show_data
