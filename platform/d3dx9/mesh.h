// D3DX meshes: D3DXLoadMeshFromXA reads a DirectX .x file (our own reader) into one mesh whose
// subsets are numbered by material, with one D3DXMATERIAL record per subset.
#pragma once

#include "platform/d3d9/d3d9.h"

namespace zelo {

constexpr DWORD D3DXMESH_32BIT = 0x001;
constexpr DWORD D3DXMESH_VB_MANAGED = 0x020;

// What D3DXSimplifyMesh's target counts.
constexpr DWORD D3DXMESHSIMP_VERTEX = 0x1;
constexpr DWORD D3DXMESHSIMP_FACE = 0x2;

struct D3DXMATERIAL {
  D3DMATERIAL9 MatD3D;
  char* pTextureFilename;  // as written in the file; null when the subset has none
};

// Which faces and vertices a subset covers.
struct D3DXATTRIBUTERANGE {
  DWORD AttribId;
  DWORD FaceStart;
  DWORD FaceCount;
  DWORD VertexStart;
  DWORD VertexCount;
};

// Bytes per vertex of a layout made of XYZ, NORMAL and TEX1.
UINT D3DXGetFVFVertexSize(DWORD fvf);

// How much each vertex component counts in a simplification.
struct D3DXATTRIBUTEWEIGHTS {
  float Position;
  float Boundary;
  float Normal;
  float Diffuse;
  float Specular;
  float Texcoord[8];
  float Tangent;
  float Binormal;
};

class ID3DXBuffer {
 public:
  virtual DWORD Release() = 0;
  virtual void* GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;

 protected:
  ~ID3DXBuffer() = default;
};

class ID3DXMesh {
 public:
  virtual DWORD Release() = 0;
  // Draws the faces whose attribute (material index) is `attribute`.
  virtual HRESULT DrawSubset(DWORD attribute) = 0;
  virtual DWORD GetFVF() = 0;
  virtual DWORD GetOptions() = 0;
  virtual DWORD GetNumFaces() = 0;
  virtual DWORD GetNumVertices() = 0;
  // A copy in another vertex layout; fields the source lacks are zero.
  virtual HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device,
                               ID3DXMesh** clone) = 0;
  // The mesh's own copy of its vertices (in its FVF layout) and indices (16 or 32 bits by
  // D3DXMESH_32BIT), readable between Lock and Unlock.
  virtual HRESULT LockVertexBuffer(DWORD flags, void** data) = 0;
  virtual HRESULT UnlockVertexBuffer() = 0;
  virtual HRESULT LockIndexBuffer(DWORD flags, void** data) = 0;
  virtual HRESULT UnlockIndexBuffer() = 0;
  // With a null `table`, only the number of ranges.
  virtual HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) = 0;

 protected:
  ~ID3DXMesh() = default;
};

// A text, binary or MSZIP-compressed .x file, named as on Windows (see windows_file_name), read
// as D3DX reads it: every mesh of the file merged into one, each moved by its frames' matrices;
// positions, winding and texture coordinates as the file stores them; the materials of each mesh
// in file order, and one default material shared by the meshes that have none; triangles grouped
// by material. A vertex whose corners carry different normals is copied once per normal.
// Anything that is not such a file, or holds no triangle, fails with E_FAIL and every output
// empty. `adjacency` and `effect_instances` may be null; the adjacency buffer holds three DWORDs
// per face (0xFFFFFFFF where an edge has no neighbour).
HRESULT D3DXLoadMeshFromXA(const char* path, DWORD options, IDirect3DDevice9* device,
                           ID3DXBuffer** adjacency, ID3DXBuffer** materials,
                           ID3DXBuffer** effect_instances, DWORD* material_count,
                           ID3DXMesh** mesh);

// A new mesh of about `min_value` faces or vertices (by `options`, one of D3DXMESHSIMP_*) made
// by collapsing edges, as close to the source's shape as it can, in the source's layout and
// options. Each subset is reduced on its own in proportion, its borders kept where they are, so
// no face changes material and neighbouring subsets never part; texture seams stay; faces keep
// their winding; a closed piece keeps its surface area. A target the mesh cannot reach is no
// failure: a piece that would vanish stays whole. `adjacency` (three DWORDs per face) is
// required as in D3DX; the weights are accepted and not used, the collapse weighs positions
// alone. D3DERR_INVALIDCALL for a missing mesh, adjacency or output, or options that are not one
// target kind.
HRESULT D3DXSimplifyMesh(ID3DXMesh* mesh, const DWORD* adjacency,
                         const D3DXATTRIBUTEWEIGHTS* attribute_weights,
                         const float* vertex_weights, DWORD min_value, DWORD options,
                         ID3DXMesh** simplified_mesh);

}  // namespace zelo
