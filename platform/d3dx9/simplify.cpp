// Edge collapse by meshoptimizer, one subset at a time, so that no face moves to another material.
#include "platform/d3dx9/simplify.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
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

// The collapse sees positions alone, so that a seam, a pole or a crease, where one position
// carries several vertices, is one surface to it; each corner then takes back, of the vertices
// at its position, the one that fits its face's other corners best.
struct PositionTopology {
  std::vector<unsigned> of_vertex;  // position number of each vertex
  std::vector<float> vertices;      // one vertex per position, in the mesh's layout
  std::size_t count = 0;
};

PositionTopology position_topology(const MeshArrays& mesh) {
  const std::size_t stride = floats_per_vertex(mesh.fvf) * sizeof(float);
  PositionTopology topology{std::vector<unsigned>(vertex_count(mesh)), {}, 0};
  const meshopt_Stream positions{mesh.vertices.data(), 3 * sizeof(float), stride};
  const std::size_t unique = meshopt_generateVertexRemapMulti(
      topology.of_vertex.data(), mesh.indices.data(), mesh.indices.size(), vertex_count(mesh),
      &positions, 1);
  topology.count = unique;
  topology.vertices.resize(unique * floats_per_vertex(mesh.fvf));
  meshopt_remapVertexBuffer(topology.vertices.data(), mesh.vertices.data(), vertex_count(mesh),
                            stride, topology.of_vertex.data());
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

// The subset's faces reduced to about `target_faces`, each piece in proportion.
std::vector<DWORD> simplified_subset(const MeshArrays& mesh, const PositionTopology& topology,
                                     const D3DXATTRIBUTERANGE& range, std::size_t target_faces) {
  std::vector<DWORD> kept;
  for (const std::vector<DWORD>& piece : pieces_of(mesh, topology, range)) {
    const std::size_t share = (piece.size() / 3 * target_faces + range.FaceCount / 2) /
                              std::max<std::size_t>(range.FaceCount, 1);
    const std::vector<DWORD> faces = simplified_piece(mesh, topology, piece, share);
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
    const std::vector<DWORD> faces = simplified_subset(mesh, topology, range, share);
    range.FaceStart = static_cast<DWORD>(out.indices.size() / 3);
    range.FaceCount = static_cast<DWORD>(faces.size() / 3);
    out.indices.insert(out.indices.end(), faces.begin(), faces.end());
  }
  drop_unused_vertices(out);
  measure_vertex_ranges(out);
  return out;
}

}  // namespace zelo
