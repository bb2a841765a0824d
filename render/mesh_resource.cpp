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

void MeshResource::build_levels(std::span<const float> shares) {
  levels_.clear();
  levels_.resize(shares.size());
  if (!mesh_ || !adjacency_) return;
  const auto* adjacency = static_cast<const DWORD*>(adjacency_->GetBufferPointer());
  for (std::size_t level = 0; level < shares.size(); ++level) {
    if (shares[level] >= 1.0f) continue;
    const auto faces = static_cast<DWORD>(static_cast<float>(mesh_->GetNumFaces()) * shares[level]);
    D3DXSimplifyMesh(mesh_.get(), adjacency, nullptr, nullptr, faces, D3DXMESHSIMP_FACE,
                     levels_[level].put());
  }
}

ID3DXMesh* MeshResource::level_mesh(int level) const {
  if (level > 0 && static_cast<std::size_t>(level) < levels_.size() && levels_[level])
    return levels_[level].get();
  return mesh_.get();
}

void MeshResource::draw(IDirect3DDevice9* device, const D3DXMATRIX& world, int level) const {
  if (device == nullptr) return;
  device->SetTransform(D3DTS_WORLD, &world);
  ID3DXMesh* mesh = level_mesh(level);
  for (DWORD i = 0; i < material_count_; ++i) {
    device->SetMaterial(&materials_[i]);
    device->SetTexture(0, textures_[i].get());
    if (mesh != nullptr) mesh->DrawSubset(i);
  }
  device->SetTexture(0, nullptr);
}

bool MeshResource::bounds(D3DXVECTOR3* low, D3DXVECTOR3* high, int level) const {
  ID3DXMesh* mesh = level_mesh(level);
  void* vertices = nullptr;
  if (mesh == nullptr || FAILED(mesh->LockVertexBuffer(0, &vertices))) return false;
  const HRESULT result =
      D3DXComputeBoundingBox(static_cast<const D3DXVECTOR3*>(vertices), mesh->GetNumVertices(),
                             D3DXGetFVFVertexSize(vertex_layout), low, high);
  mesh->UnlockVertexBuffer();
  return SUCCEEDED(result);
}

DWORD MeshResource::face_count(int level) const {
  ID3DXMesh* mesh = level_mesh(level);
  return mesh != nullptr ? mesh->GetNumFaces() : 0;
}

}  // namespace zelo
