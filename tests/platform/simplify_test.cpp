// Welding and simplifying a mesh's arrays: a textured sphere of two materials reduced to a
// quarter keeps its size, its seam, its winding and its materials' border.
#include "platform/d3dx9/simplify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace zelo {
namespace {

constexpr DWORD xyz_normal_uv = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr std::size_t floats = 8;

using Vertex = std::array<float, floats>;

Vertex vertex_of(const MeshArrays& mesh, DWORD index) {
  Vertex v;
  std::copy_n(mesh.vertices.begin() + std::ptrdiff_t(index * floats), floats, v.begin());
  return v;
}

// A unit sphere, its texture wrapped around once: the column at u = 0 and u = 1 is one seam of
// twice the vertices. The northern half is subset 0, the southern half subset 1. Every face
// winds the same way seen from outside.
MeshArrays sphere(int slices, int stacks) {
  MeshArrays mesh{xyz_normal_uv, {}, {}, {}};
  const float pi = 3.14159265f;
  for (int stack = 0; stack <= stacks; ++stack) {
    for (int slice = 0; slice <= slices; ++slice) {
      const float u = float(slice) / float(slices), v = float(stack) / float(stacks);
      // Both poles exactly on the axis and the seam's two columns exactly on one another, as
      // a modeller writes them.
      const float ring = stack == 0 || stack == stacks ? 0.0f : std::sin(v * pi);
      const float around = float(slice % slices) / float(slices) * 2 * pi;
      const float x = ring * std::cos(around), y = std::cos(v * pi), z = ring * std::sin(around);
      mesh.vertices.insert(mesh.vertices.end(), {x, y, z, x, y, z, u, v});
    }
  }
  const auto at = [&](int stack, int slice) { return DWORD(stack * (slices + 1) + slice); };
  for (int half = 0; half < 2; ++half) {
    const DWORD first_face = DWORD(mesh.indices.size() / 3);
    for (int stack = half * stacks / 2; stack < (half + 1) * stacks / 2; ++stack) {
      for (int slice = 0; slice < slices; ++slice) {
        const DWORD a = at(stack, slice), b = at(stack, slice + 1), c = at(stack + 1, slice),
                    d = at(stack + 1, slice + 1);
        if (stack > 0) mesh.indices.insert(mesh.indices.end(), {a, b, c});
        if (stack < stacks - 1) mesh.indices.insert(mesh.indices.end(), {b, d, c});
      }
    }
    const DWORD faces = DWORD(mesh.indices.size() / 3) - first_face;
    mesh.table.push_back({DWORD(half), first_face, faces, 0, 0});
  }
  return mesh;
}

// The cosine between the face's normal, as wound, and the way out of the sphere at its centre:
// near 1 for the sphere's own winding, negative for a face turned inside out, 0 for a face of no
// area (which shows nothing).
float outwardness(const MeshArrays& mesh, std::size_t face) {
  const Vertex a = vertex_of(mesh, mesh.indices[face * 3]),
               b = vertex_of(mesh, mesh.indices[face * 3 + 1]),
               c = vertex_of(mesh, mesh.indices[face * 3 + 2]);
  const double e1[] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double e2[] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const double n[] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                      e1[0] * e2[1] - e1[1] * e2[0]};
  const double out[] = {a[0] + b[0] + c[0], a[1] + b[1] + c[1], a[2] + b[2] + c[2]};
  const double area = std::hypot(n[0], n[1], n[2]);
  if (area < 1e-9) return 0;
  return float((n[0] * out[0] + n[1] * out[1] + n[2] * out[2]) /
               (area * std::hypot(out[0], out[1], out[2])));
}

TEST(Simplify, WeldingMergesIdenticalCornersOnly) {
  // A quad as two faces of three corners each; the shared edge's corners agree, except that
  // one copy of the last corner has another normal.
  const Vertex p0{0, 0, 0, 0, 0, -1, 0, 0}, p1{1, 0, 0, 0, 0, -1, 1, 0},
      p2{0, 1, 0, 0, 0, -1, 0, 1}, p3{1, 1, 0, 0, 0, -1, 1, 1}, p2_bent{0, 1, 0, 0, 1, 0, 0, 1};
  MeshArrays mesh{xyz_normal_uv, {}, {0, 1, 2, 3, 4, 5}, {{0, 0, 2, 0, 6}}};
  for (const Vertex& v : {p0, p1, p2, p1, p3, p2_bent})
    mesh.vertices.insert(mesh.vertices.end(), v.begin(), v.end());

  const MeshArrays welded_mesh = welded(mesh);
  EXPECT_EQ(welded_mesh.vertices.size() / floats, 5u);
  ASSERT_EQ(welded_mesh.indices.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_EQ(vertex_of(welded_mesh, welded_mesh.indices[i]), vertex_of(mesh, mesh.indices[i]))
        << i;
  EXPECT_EQ(welded_mesh.table[0].VertexCount, 5u);
}

TEST(Simplify, AQuarterOfTheSphereKeepsItsSizeSeamWindingAndBorder) {
  const MeshArrays mesh = welded(sphere(32, 16));
  const std::size_t faces = mesh.indices.size() / 3;
  for (std::size_t face = 0; face < faces; ++face) ASSERT_GT(outwardness(mesh, face), 0.5f);
  const MeshArrays quarter = simplified(mesh, faces / 4);
  const std::size_t kept = quarter.indices.size() / 3;
  EXPECT_LE(kept, faces / 4 + faces / 20);
  EXPECT_GE(kept, faces / 8);

  std::set<Vertex> originals;
  for (std::size_t v = 0; v < mesh.vertices.size() / floats; ++v)
    originals.insert(vertex_of(mesh, DWORD(v)));
  std::array<float, 3> low{1, 1, 1}, high{-1, -1, -1};
  for (std::size_t v = 0; v < quarter.vertices.size() / floats; ++v) {
    const Vertex vertex = vertex_of(quarter, DWORD(v));
    EXPECT_TRUE(originals.count(vertex)) << "vertex " << v << " is not one of the sphere's";
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], vertex[axis]);
      high[axis] = std::max(high[axis], vertex[axis]);
    }
  }
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_LT(low[axis], -0.95f) << axis;
    EXPECT_GT(high[axis], 0.95f) << axis;
  }
  // The equator's vertices, where the halves meet, as each half uses them: all of them on both
  // sides, or the halves would part.
  const auto equator_of = [](const MeshArrays& m, const D3DXATTRIBUTERANGE& range) {
    std::set<Vertex> equator;
    for (DWORD i = range.FaceStart * 3; i < (range.FaceStart + range.FaceCount) * 3; ++i) {
      const Vertex v = vertex_of(m, m.indices[i]);
      if (std::abs(v[1]) < 1e-5f) equator.insert(v);
    }
    return equator;
  };
  const std::set<Vertex> equator = equator_of(mesh, mesh.table[0]);
  EXPECT_EQ(equator_of(quarter, quarter.table[0]), equator);
  EXPECT_EQ(equator_of(quarter, quarter.table[1]), equator);

  for (const D3DXATTRIBUTERANGE& range : quarter.table) {
    for (DWORD face = range.FaceStart; face < range.FaceStart + range.FaceCount; ++face) {
      // Slivers left along a locked border or a seam stand on edge (near 0); a face turned
      // inside out would point inward (near -1).
      EXPECT_GT(outwardness(quarter, face), -0.25f) << "face " << face << " turned inside out";
      float u_low = 1, u_high = 0;
      for (int corner = 0; corner < 3; ++corner) {
        const Vertex v = vertex_of(quarter, quarter.indices[face * 3 + corner]);
        const float northward = range.AttribId == 0 ? v[1] : -v[1];
        EXPECT_GE(northward, -1e-5f) << "face " << face << " left its half";
        EXPECT_GE(quarter.indices[face * 3 + corner], range.VertexStart);
        EXPECT_LT(quarter.indices[face * 3 + corner], range.VertexStart + range.VertexCount);
        u_low = std::min(u_low, v[6]);
        u_high = std::max(u_high, v[6]);
      }
      EXPECT_LT(u_high - u_low, 0.5f) << "face " << face << " spans the seam";
    }
  }
}

TEST(Simplify, WhatCannotBeReducedStaysWhole) {
  const MeshArrays triangle{
      xyz_normal_uv,
      {0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, -1, 1, 0, 0, 1, 0, 0, 0, -1, 0, 1},
      {0, 2, 1},
      {{0, 0, 1, 0, 3}}};
  const MeshArrays sphere_mesh = welded(sphere(8, 4));
  const struct {
    const char* what;
    const MeshArrays& mesh;
    std::size_t target;
  } cases[] = {
      {"one triangle, asked for none", triangle, 0},
      {"a sphere asked for none", sphere_mesh, 0},
      {"a sphere asked for more than it has", sphere_mesh, 10000},
  };
  for (const auto& c : cases) {
    const MeshArrays out = simplified(c.mesh, c.target);
    ASSERT_EQ(out.table.size(), c.mesh.table.size()) << c.what;
    for (std::size_t s = 0; s < out.table.size(); ++s)
      EXPECT_GE(out.table[s].FaceCount, 1u) << c.what << ": subset " << s << " vanished";
    if (c.target >= c.mesh.indices.size() / 3) {
      EXPECT_EQ(out.indices, c.mesh.indices) << c.what;
    }
  }
  const MeshArrays empty = simplified(MeshArrays{xyz_normal_uv, {}, {}, {}}, 10);
  EXPECT_TRUE(empty.indices.empty() && empty.vertices.empty());
}

// Collapsing cuts a round piece's corners off; a closed piece is grown back to its surface
// area, so a crowd of simplified figures does not read thinner. Normals and texture
// coordinates stay the sphere's own.
TEST(Simplify, AClosedPieceKeepsItsSurfaceArea) {
  MeshArrays whole = welded(sphere(32, 16));
  whole.table = {{0, 0, DWORD(whole.indices.size() / 3), 0, 0}};  // one closed piece
  const auto area = [](const MeshArrays& m) {
    double sum = 0;
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
      const Vertex a = vertex_of(m, m.indices[i]), b = vertex_of(m, m.indices[i + 1]),
                   c = vertex_of(m, m.indices[i + 2]);
      const double u[] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
      const double v[] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      sum += std::hypot(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                        u[0] * v[1] - u[1] * v[0]) / 2;
    }
    return sum;
  };
  const MeshArrays tenth = simplified(whole, whole.indices.size() / 3 / 10);
  EXPECT_LE(tenth.indices.size(), whole.indices.size() / 8);
  EXPECT_NEAR(area(tenth), area(whole), 0.01 * area(whole));

  std::set<std::array<float, 5>> attributes;
  for (std::size_t v = 0; v < whole.vertices.size() / floats; ++v) {
    const Vertex x = vertex_of(whole, DWORD(v));
    attributes.insert({x[3], x[4], x[5], x[6], x[7]});
  }
  for (std::size_t v = 0; v < tenth.vertices.size() / floats; ++v) {
    const Vertex x = vertex_of(tenth, DWORD(v));
    EXPECT_TRUE(attributes.count({x[3], x[4], x[5], x[6], x[7]})) << "vertex " << v;
    EXPECT_LT(std::hypot(x[0], x[1], x[2]), 1.1f) << "vertex " << v << " pushed out too far";
  }
}

}  // namespace
}  // namespace zelo
