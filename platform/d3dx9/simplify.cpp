// Edge collapse by meshoptimizer, one subset at a time, so that no face moves to another material.
#include "platform/d3dx9/simplify.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cfloat>
#include <type_traits>

namespace zelo {
namespace {

static_assert(std::is_same_v<DWORD, unsigned int>, "indices go to meshoptimizer as they are");

std::size_t floats_per_vertex(DWORD fvf) {
  return 3 + ((fvf & D3DFVF_NORMAL) ? 3 : 0) + ((fvf & D3DFVF_TEX1) ? 2 : 0);
}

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

// The subset's faces reduced to about `target_faces`, or left whole when nothing would remain.
std::vector<DWORD> simplified_subset(const MeshArrays& mesh, const D3DXATTRIBUTERANGE& range,
                                     std::size_t target_faces) {
  const auto first = mesh.indices.begin() + std::ptrdiff_t{range.FaceStart} * 3;
  const std::vector<DWORD> faces(first, first + std::ptrdiff_t{range.FaceCount} * 3);
  if (target_faces >= range.FaceCount) return faces;
  std::vector<DWORD> kept(faces.size());
  // No error bound: the caller chose the face count, and borders are locked either way.
  kept.resize(meshopt_simplify(kept.data(), faces.data(), faces.size(), mesh.vertices.data(),
                               vertex_count(mesh), floats_per_vertex(mesh.fvf) * sizeof(float),
                               std::max<std::size_t>(target_faces, 1) * 3, FLT_MAX,
                               meshopt_SimplifyLockBorder, nullptr));
  return kept.size() < 3 ? faces : kept;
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
  MeshArrays out{mesh.fvf, mesh.vertices, {}, mesh.table};
  for (D3DXATTRIBUTERANGE& range : out.table) {
    const std::size_t share = (std::size_t{range.FaceCount} * target_faces + face_count / 2) /
                              std::max<std::size_t>(face_count, 1);
    const std::vector<DWORD> faces = simplified_subset(mesh, range, share);
    range.FaceStart = static_cast<DWORD>(out.indices.size() / 3);
    range.FaceCount = static_cast<DWORD>(faces.size() / 3);
    out.indices.insert(out.indices.end(), faces.begin(), faces.end());
  }
  drop_unused_vertices(out);
  measure_vertex_ranges(out);
  return out;
}

}  // namespace zelo
