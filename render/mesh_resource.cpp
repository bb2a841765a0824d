// Mesh loading and drawing. Texture names come from inside the file and are passed on as written;
// the texture loader finds them as Windows would, relative to the current directory, which
// start-up sets to the program's directory.
#include "render/mesh_resource.h"

#include "platform/d3dx9/texture.h"

namespace zelo {

HRESULT MeshResource::load(IDirect3DDevice9* device, const std::string& path) {
  ComPtr<ID3DXBuffer> material_buffer;
  DWORD count = 0;
  HRESULT result =
      D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_VB_MANAGED, device, adjacency_.put(),
                         material_buffer.put(), nullptr, &count, mesh_.put());
  if (FAILED(result)) return E_FAIL;

  const auto* records = static_cast<const D3DXMATERIAL*>(material_buffer->GetBufferPointer());
  material_count_ = count;
  materials_.resize(count);
  textures_.clear();
  textures_.resize(count);
  for (DWORD i = 0; i < count; ++i) {
    materials_[i] = records[i].MatD3D;
    materials_[i].Ambient = materials_[i].Diffuse;
    const char* name = records[i].pTextureFilename;
    if (name != nullptr && name[0] != '\0') {
      // Each material loads its own texture, even when another names the same file.
      result = D3DXCreateTextureFromFileA(device, name, textures_[i].put());
    }
  }

  if (mesh_->GetFVF() != vertex_layout) convert_to_vertex_layout(device);
  return result;
}

// Drawing needs one vertex layout; a mesh that cannot be brought to it is dropped.
void MeshResource::convert_to_vertex_layout(IDirect3DDevice9* device) {
  ComPtr<ID3DXMesh> converted;
  mesh_->CloneMeshFVF(mesh_->GetOptions(), vertex_layout, device, converted.put());
  mesh_ = std::move(converted);
}

void MeshResource::draw(IDirect3DDevice9* device, const D3DXMATRIX& world) const {
  if (device == nullptr) return;
  device->SetTransform(D3DTS_WORLD, &world);
  for (DWORD i = 0; i < material_count_; ++i) {
    device->SetMaterial(&materials_[i]);
    device->SetTexture(0, textures_[i].get());
    if (mesh_) mesh_->DrawSubset(i);
  }
  device->SetTexture(0, nullptr);
}

}  // namespace zelo
