// One .x mesh loaded for drawing: the mesh in the position + normal + one-UV layout, a material
// and at most one texture per subset, drawn subset by subset with the caller's world matrix.
#pragma once

#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/math.h"
#include "platform/d3dx9/mesh.h"

namespace zelo {

class MeshResource {
 public:
  static constexpr DWORD vertex_layout = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

  MeshResource() = default;
  ~MeshResource();
  MeshResource(const MeshResource&) = delete;
  MeshResource& operator=(const MeshResource&) = delete;

  // E_FAIL when the mesh does not load (the object stays empty); otherwise the result of the
  // last texture load tried, or the loader's success when no subset names a texture.
  HRESULT load(IDirect3DDevice9* device, const std::string& path);
  void draw(IDirect3DDevice9* device, const D3DXMATRIX& world) const;

  DWORD material_count() const { return material_count_; }
  bool has_mesh() const { return mesh_ != nullptr; }
  const D3DMATERIAL9& material(DWORD subset) const { return materials_[subset]; }
  IDirect3DTexture9* texture(DWORD subset) const { return textures_[subset]; }

 private:
  void convert_to_vertex_layout(IDirect3DDevice9* device);

  ID3DXMesh* mesh_ = nullptr;
  std::vector<D3DMATERIAL9> materials_;
  std::vector<IDirect3DTexture9*> textures_;
  DWORD material_count_ = 0;
  ID3DXBuffer* adjacency_ = nullptr;
};

}  // namespace zelo
