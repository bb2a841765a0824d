// One .x mesh loaded for drawing: the mesh in the position + normal + one-UV layout, a material
// and at most one texture per subset, drawn subset by subset with the caller's world matrix,
// whole or at a level of less detail.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/math.h"
#include "platform/d3dx9/mesh.h"
#include "platform/win32/com_ptr.h"

namespace zelo {

class MeshResource {
 public:
  static constexpr DWORD vertex_layout = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

  MeshResource() = default;
  MeshResource(const MeshResource&) = delete;
  MeshResource& operator=(const MeshResource&) = delete;

  // E_FAIL when the mesh does not load (the object stays empty); otherwise the result of the
  // last texture load tried, or the loader's success when no subset names a texture.
  HRESULT load(IDirect3DDevice9* device, const std::string& path);
  // One level per share of the faces (a share of 1 or more is the mesh itself), made with
  // D3DXSimplifyMesh. A level that cannot be made is the mesh itself, so it is always drawn.
  void build_levels(std::span<const float> shares);
  // Level 0, or one that was not built, is the mesh as loaded.
  void draw(IDirect3DDevice9* device, const D3DXMATRIX& world, int level = 0) const;
  // The box round the positions of a level; false for an empty object.
  bool bounds(D3DXVECTOR3* low, D3DXVECTOR3* high, int level = 0) const;
  DWORD face_count(int level) const;

  DWORD material_count() const { return material_count_; }
  bool has_mesh() const { return static_cast<bool>(mesh_); }
  const D3DMATERIAL9& material(DWORD subset) const { return materials_[subset]; }
  IDirect3DTexture9* texture(DWORD subset) const { return textures_[subset].get(); }

 private:
  void convert_to_vertex_layout(IDirect3DDevice9* device);
  ID3DXMesh* level_mesh(int level) const;

  // Released in reverse: the levels, the textures, the adjacency, the mesh.
  ComPtr<ID3DXMesh> mesh_;
  ComPtr<ID3DXBuffer> adjacency_;
  std::vector<ComPtr<IDirect3DTexture9>> textures_;
  std::vector<ComPtr<ID3DXMesh>> levels_;  // null where the mesh itself is drawn
  std::vector<D3DMATERIAL9> materials_;
  DWORD material_count_ = 0;
};

}  // namespace zelo
