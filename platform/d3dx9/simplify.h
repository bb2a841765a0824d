// Private to the platform: the steps behind D3DXWeldVertices and D3DXSimplifyMesh, on a mesh's
// plain arrays.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/d3dx9/mesh.h"

namespace zelo {

struct MeshArrays {
  DWORD fvf = 0;                // XYZ, then NORMAL and TEX1 when present
  std::vector<float> vertices;  // in the fvf's layout
  std::vector<DWORD> indices;   // three per face, each subset's faces together
  std::vector<D3DXATTRIBUTERANGE> table;
};

// Identical vertices (every float the same) merged into one; faces and subsets as they were.
MeshArrays welded(const MeshArrays& mesh);

// About `target_faces` faces in all, each subset, and each piece of it that shares no position
// with the rest, reduced in proportion to its share. Edges a subset does not share with itself
// (its borders) and texture seams stay where they are; faces keep their winding; every corner
// keeps the normal and texture coordinates of one of the mesh's own vertices, from the same
// side of a crease as its face's other corners. A closed piece is grown about its centre back
// to its surface area (positions move, by at most the square root of two); other positions are
// the mesh's own. A piece keeps four faces at least, or stays whole. Unused vertices are
// dropped.
MeshArrays simplified(const MeshArrays& mesh, std::size_t target_faces);

}  // namespace zelo
