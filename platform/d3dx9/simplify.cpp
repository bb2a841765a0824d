// Edge collapse by meshoptimizer, one subset at a time, so that no face moves to another material.
#include "platform/d3dx9/simplify.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>
#include <type_traits>

namespace zelo {
namespace {

static_assert(std::is_same_v<DWORD, unsigned int>, "indices go to meshoptimizer as they are");

std::size_t floats_per_vertex(DWORD fvf) { return D3DXGetFVFVertexSize(fvf) / sizeof(float); }

std::size_t vertex_count(const MeshArrays& mesh) {
  return mesh.vertices.size() / floats_per_vertex(mesh.fvf);
}

// Each subset's vertex range again, from the indices its faces use.
void measure_vertex_ranges(MeshArrays& mesh) {
  for (D3DXATTRIBUTERANGE& range : mesh.table) {
    const auto first = mesh.indices.begin() + std::ptrdiff_t{range.FaceStart} * 3;
    const auto [low, high] =
        std::minmax_element(first, first + std::ptrdiff_t{range.FaceCount} * 3);
    range.VertexStart = range.FaceCount == 0 ? 0 : *low;
    range.VertexCount = range.FaceCount == 0 ? 0 : *high - *low + 1;
  }
}

// Keeps the vertices the faces use, in their order, and renumbers the faces.
void drop_unused_vertices(MeshArrays& mesh) {
  const std::size_t floats = floats_per_vertex(mesh.fvf);
  std::vector<DWORD> renumbered(vertex_count(mesh), 0xFFFFFFFFu);
  for (DWORD index : mesh.indices) renumbered[index] = 0;
  std::vector<float> kept;
  DWORD next = 0;
  for (std::size_t v = 0; v < renumbered.size(); ++v) {
    if (renumbered[v] != 0) continue;
    renumbered[v] = next++;
    kept.insert(kept.end(), mesh.vertices.begin() + std::ptrdiff_t(v * floats),
                mesh.vertices.begin() + std::ptrdiff_t((v + 1) * floats));
  }
  for (DWORD& index : mesh.indices) index = renumbered[index];
  mesh.vertices = std::move(kept);
}

// What the collapse sees as one vertex. Normals do not part vertices (a crease is one surface);
// texture coordinates do along a seam, whose two sides are then borders that stay where they
// are, so no face comes to span the seam. Where a position carries more than two texture
// coordinates (a pole, where a wrapped texture meets in a point) its vertices are one: locked,
// the pole would keep every face round it. Each corner of a reduced face then takes back, of
// the vertices at its position, the one that fits its face's other corners best.
struct PositionTopology {
  std::vector<unsigned> of_vertex;    // topology vertex of each vertex
  std::vector<unsigned> position_of;  // position number of each vertex
  std::vector<float> vertices;        // one vertex per topology vertex, in the mesh's layout
  std::size_t count = 0;
};

// Vertices numbered alike where their position (and texture coordinates, when `with_uv`) are
// equal; -0 and +0 are equal, as a pole written with either sign is one point.
std::vector<unsigned> remap_by(const MeshArrays& mesh, bool with_uv, std::size_t* unique) {
  const std::size_t floats = floats_per_vertex(mesh.fvf), key_floats = with_uv ? 5 : 3;
  std::vector<float> keys(vertex_count(mesh) * key_floats);
  for (std::size_t v = 0; v < vertex_count(mesh); ++v) {
    for (std::size_t i = 0; i < key_floats; ++i) {
      const float value = mesh.vertices[v * floats + (i < 3 ? i : floats - 5 + i)];
      keys[v * key_floats + i] = value == 0.0f ? 0.0f : value;
    }
  }
  std::vector<unsigned> remap(vertex_count(mesh));
  *unique = meshopt_generateVertexRemap(remap.data(), mesh.indices.data(), mesh.indices.size(),
                                        keys.data(), vertex_count(mesh),
                                        key_floats * sizeof(float));
  return remap;
}

PositionTopology position_topology(const MeshArrays& mesh) {
  const std::size_t floats = floats_per_vertex(mesh.fvf);
  std::size_t positions = 0, wedges = 0;
  const std::vector<unsigned> position = remap_by(mesh, false, &positions);
  const std::vector<unsigned> wedge = remap_by(mesh, (mesh.fvf & D3DFVF_TEX1) != 0, &wedges);
  std::vector<std::vector<unsigned>> wedges_at(positions);
  for (std::size_t v = 0; v < position.size(); ++v) {
    if (position[v] == ~0u) continue;  // not used by any face
    std::vector<unsigned>& here = wedges_at[position[v]];
    if (std::find(here.begin(), here.end(), wedge[v]) == here.end()) here.push_back(wedge[v]);
  }
  PositionTopology topology{std::vector<unsigned>(position.size(), ~0u), position, {}, 0};
  std::vector<unsigned> number(positions + wedges, ~0u);
  for (std::size_t v = 0; v < position.size(); ++v) {
    if (position[v] == ~0u) continue;
    const std::size_t key =
        wedges_at[position[v]].size() > 2 ? position[v] : positions + wedge[v];
    if (number[key] == ~0u) {
      number[key] = static_cast<unsigned>(topology.count++);
      topology.vertices.insert(topology.vertices.end(),
                               mesh.vertices.begin() + std::ptrdiff_t(v * floats),
                               mesh.vertices.begin() + std::ptrdiff_t((v + 1) * floats));
    }
    topology.of_vertex[v] = number[key];
  }
  return topology;
}

// How far apart two vertices' normals and texture coordinates lie.
float attribute_distance(const MeshArrays& mesh, DWORD a, DWORD b) {
  const std::size_t floats = floats_per_vertex(mesh.fvf);
  float sum = 0.0f;
  for (std::size_t i = 3; i < floats; ++i) {
    const float d = mesh.vertices[a * floats + i] - mesh.vertices[b * floats + i];
    sum += d * d;
  }
  return std::sqrt(sum);
}

// Of the vertices at each corner's position, the three that lie closest together in normal and
// texture space: the same side of a seam as one another.
std::array<DWORD, 3> fitting_corners(const MeshArrays& mesh,
                                     const std::array<const std::vector<DWORD>*, 3>& choices) {
  std::array<DWORD, 3> best{};
  float best_spread = std::numeric_limits<float>::max();
  for (DWORD a : *choices[0]) {
    for (DWORD b : *choices[1]) {
      for (DWORD c : *choices[2]) {
        const float spread = attribute_distance(mesh, a, b) + attribute_distance(mesh, b, c) +
                             attribute_distance(mesh, c, a);
        if (spread < best_spread) best_spread = spread, best = {a, b, c};
      }
    }
  }
  return best;
}

// A piece's faces (three vertex numbers each) reduced to about `target_faces`, or left whole
// when it would vanish: a closed surface keeps four faces at least.
std::vector<DWORD> simplified_piece(const MeshArrays& mesh, const PositionTopology& topology,
                                    const std::vector<DWORD>& faces, std::size_t target_faces) {
  const std::size_t target = std::max<std::size_t>(target_faces, 4);
  if (target * 3 >= faces.size()) return faces;
  std::vector<DWORD> position_faces(faces.size());
  std::vector<std::vector<DWORD>> at_position(topology.count);
  for (std::size_t i = 0; i < faces.size(); ++i) {
    position_faces[i] = topology.of_vertex[faces[i]];
    std::vector<DWORD>& here = at_position[position_faces[i]];
    if (std::find(here.begin(), here.end(), faces[i]) == here.end()) here.push_back(faces[i]);
  }
  std::vector<DWORD> kept(faces.size());
  // No error bound: the caller chose the face count, and borders are locked either way.
  kept.resize(meshopt_simplify(kept.data(), position_faces.data(), position_faces.size(),
                               topology.vertices.data(), topology.count,
                               floats_per_vertex(mesh.fvf) * sizeof(float), target * 3, FLT_MAX,
                               meshopt_SimplifyLockBorder, nullptr));
  if (kept.size() < 3) return faces;
  for (std::size_t face = 0; face < kept.size(); face += 3) {
    const std::array<DWORD, 3> corners =
        fitting_corners(mesh, {&at_position[kept[face]], &at_position[kept[face + 1]],
                               &at_position[kept[face + 2]]});
    std::copy(corners.begin(), corners.end(), kept.begin() + std::ptrdiff_t(face));
  }
  return kept;
}

// The subset's faces in pieces that share no position (a sleeve and its hand), so that a small
// piece is not collapsed away for a large one's sake.
std::vector<std::vector<DWORD>> pieces_of(const MeshArrays& mesh, const PositionTopology& topology,
                                          const D3DXATTRIBUTERANGE& range) {
  std::vector<unsigned> root(topology.count);
  for (unsigned p = 0; p < root.size(); ++p) root[p] = p;
  const auto find = [&](unsigned p) {
    while (root[p] != p) p = root[p] = root[root[p]];
    return p;
  };
  const auto corner = [&](DWORD face, int k) {
    return topology.of_vertex[mesh.indices[std::size_t{face} * 3 + k]];
  };
  const DWORD end = range.FaceStart + range.FaceCount;
  for (DWORD face = range.FaceStart; face < end; ++face) {
    root[find(corner(face, 1))] = find(corner(face, 0));
    root[find(corner(face, 2))] = find(corner(face, 0));
  }
  std::vector<std::vector<DWORD>> pieces;
  std::vector<std::size_t> piece_of_root(topology.count, SIZE_MAX);
  for (DWORD face = range.FaceStart; face < end; ++face) {
    std::size_t& piece = piece_of_root[find(corner(face, 0))];
    if (piece == SIZE_MAX) piece = pieces.size(), pieces.emplace_back();
    for (int k = 0; k < 3; ++k) pieces[piece].push_back(mesh.indices[std::size_t{face} * 3 + k]);
  }
  return pieces;
}

// True when every edge of the faces, taken by position, has exactly two faces.
bool closed(const PositionTopology& topology, const std::vector<DWORD>& faces) {
  std::map<std::pair<unsigned, unsigned>, int> edges;
  for (std::size_t face = 0; face < faces.size(); face += 3) {
    for (int k = 0; k < 3; ++k) {
      const unsigned a = topology.position_of[faces[face + k]];
      const unsigned b = topology.position_of[faces[face + (k + 1) % 3]];
      ++edges[std::minmax(a, b)];
    }
  }
  return std::all_of(edges.begin(), edges.end(), [](const auto& edge) { return edge.second == 2; });
}

// The faces' surface area.
double surface_area(const std::vector<float>& vertices, std::size_t floats,
                    const std::vector<DWORD>& faces) {
  double twice = 0;
  for (std::size_t face = 0; face < faces.size(); face += 3) {
    const float* a = &vertices[faces[face] * floats];
    const float* b = &vertices[faces[face + 1] * floats];
    const float* c = &vertices[faces[face + 2] * floats];
    const double u[] = {double{b[0]} - a[0], double{b[1]} - a[1], double{b[2]} - a[2]};
    const double v[] = {double{c[0]} - a[0], double{c[1]} - a[1], double{c[2]} - a[2]};
    twice += std::hypot(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                        u[0] * v[1] - u[1] * v[0]);
  }
  return twice / 2;
}

// Collapsing a rounded piece cuts its corners off, so a crowd of simplified dancers reads
// thinner than it is. A closed piece is grown back, about its centre, to its surface area,
// which for a convex piece is four times its silhouette's area seen from all round. Its
// vertices are copied for that; faces keep their corners' other attributes.
void restore_silhouette(const PositionTopology& topology, const std::vector<DWORD>& piece,
                        std::vector<float>& vertices, std::size_t floats,
                        std::vector<DWORD>& faces) {
  if (faces.size() == piece.size() || !closed(topology, piece)) return;
  const double lost = surface_area(vertices, floats, piece) / surface_area(vertices, floats, faces);
  // A piece that lost half its area was flattened, not rounded off: growing it would blow it up.
  if (!(lost > 1.0 && lost < 2.0)) return;
  const auto scale = static_cast<float>(std::sqrt(lost));
  std::vector<DWORD> used(faces);
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  std::array<double, 3> centre{};
  for (DWORD v : used)
    for (int axis = 0; axis < 3; ++axis) centre[axis] += vertices[v * floats + axis];
  for (double& c : centre) c /= static_cast<double>(used.size());
  const auto first_copy = static_cast<DWORD>(vertices.size() / floats);
  for (DWORD v : used) {
    const std::size_t copy = vertices.size();
    vertices.insert(vertices.end(), vertices.begin() + std::ptrdiff_t(v * floats),
                    vertices.begin() + std::ptrdiff_t((v + 1) * floats));
    for (int axis = 0; axis < 3; ++axis) {
      const auto c = static_cast<float>(centre[axis]);
      vertices[copy + axis] = c + (vertices[copy + axis] - c) * scale;
    }
  }
  for (DWORD& index : faces) {
    index = first_copy +
            static_cast<DWORD>(std::lower_bound(used.begin(), used.end(), index) - used.begin());
  }
}

// The subset's faces reduced to about `target_faces`, each piece in proportion; new vertices,
// where a piece is grown back, go to the end of `vertices`.
std::vector<DWORD> simplified_subset(const MeshArrays& mesh, const PositionTopology& topology,
                                     const D3DXATTRIBUTERANGE& range, std::size_t target_faces,
                                     std::vector<float>& vertices) {
  std::vector<DWORD> kept;
  for (const std::vector<DWORD>& piece : pieces_of(mesh, topology, range)) {
    const std::size_t share = (piece.size() / 3 * target_faces + range.FaceCount / 2) /
                              std::max<std::size_t>(range.FaceCount, 1);
    std::vector<DWORD> faces = simplified_piece(mesh, topology, piece, share);
    restore_silhouette(topology, piece, vertices, floats_per_vertex(mesh.fvf), faces);
    kept.insert(kept.end(), faces.begin(), faces.end());
  }
  return kept;
}

}  // namespace

MeshArrays welded(const MeshArrays& mesh) {
  const std::size_t floats = floats_per_vertex(mesh.fvf);
  std::vector<unsigned> remap(vertex_count(mesh));
  const std::size_t unique =
      meshopt_generateVertexRemap(remap.data(), mesh.indices.data(), mesh.indices.size(),
                                  mesh.vertices.data(), vertex_count(mesh), floats * sizeof(float));
  MeshArrays out{mesh.fvf, std::vector<float>(unique * floats), mesh.indices, mesh.table};
  meshopt_remapVertexBuffer(out.vertices.data(), mesh.vertices.data(), vertex_count(mesh),
                            floats * sizeof(float), remap.data());
  meshopt_remapIndexBuffer(out.indices.data(), mesh.indices.data(), mesh.indices.size(),
                           remap.data());
  measure_vertex_ranges(out);
  return out;
}

MeshArrays simplified(const MeshArrays& mesh, std::size_t target_faces) {
  const std::size_t face_count = mesh.indices.size() / 3;
  const PositionTopology topology = position_topology(mesh);
  MeshArrays out{mesh.fvf, mesh.vertices, {}, mesh.table};
  for (D3DXATTRIBUTERANGE& range : out.table) {
    const std::size_t share = (std::size_t{range.FaceCount} * target_faces + face_count / 2) /
                              std::max<std::size_t>(face_count, 1);
    const std::vector<DWORD> faces = simplified_subset(mesh, topology, range, share, out.vertices);
    range.FaceStart = static_cast<DWORD>(out.indices.size() / 3);
    range.FaceCount = static_cast<DWORD>(faces.size() / 3);
    out.indices.insert(out.indices.end(), faces.begin(), faces.end());
  }
  drop_unused_vertices(out);
  measure_vertex_ranges(out);
  return out;
}

}  // namespace zelo
