// D3DX meshes on Assimp: a .x file becomes one indexed triangle list with one subset per material.
#include "platform/d3dx9/mesh.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "platform/d3dx9/x_file_check.h"

namespace zelo {
namespace {

constexpr DWORD kSupportedFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr DWORD kNoNeighbour = 0xFFFFFFFFu;

// Floats per vertex of a layout made of XYZ, NORMAL and TEX1, in that order.
std::size_t floats_per_vertex(DWORD fvf) {
  return 3 + ((fvf & D3DFVF_NORMAL) ? 3 : 0) + ((fvf & D3DFVF_TEX1) ? 2 : 0);
}

class Buffer final : public ID3DXBuffer {
 public:
  explicit Buffer(std::size_t size) : bytes_(size) {}
  DWORD Release() override {
    delete this;
    return 0;
  }
  void* GetBufferPointer() override { return bytes_.data(); }
  DWORD GetBufferSize() override { return static_cast<DWORD>(bytes_.size()); }

 private:
  ~Buffer() = default;
  std::vector<std::byte> bytes_;
};

template <typename T>
void release(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

// Copies `bytes` into a whole device buffer.
template <typename GpuBuffer>
HRESULT upload(GpuBuffer* buffer, const void* bytes, std::size_t size) {
  void* target = nullptr;
  HRESULT hr = buffer->Lock(0, 0, &target, 0);
  if (FAILED(hr)) return hr;
  if (target == nullptr) {
    buffer->Unlock();
    return E_FAIL;
  }
  std::memcpy(target, bytes, size);
  return buffer->Unlock();
}

class Mesh final : public ID3DXMesh {
 public:
  // Takes the vertices in `fvf` layout and three indices per face; creates the device buffers.
  static HRESULT create(IDirect3DDevice9* device, DWORD options, DWORD fvf,
                        std::vector<float> vertices, const std::vector<DWORD>& indices,
                        std::vector<D3DXATTRIBUTERANGE> table, ID3DXMesh** out) {
    std::unique_ptr<Mesh, void (*)(Mesh*)> mesh(new Mesh, [](Mesh* m) { m->Release(); });
    mesh->device_ = device;
    mesh->fvf_ = fvf;
    mesh->vertices_ = std::move(vertices);
    mesh->table_ = std::move(table);
    mesh->face_count_ = static_cast<DWORD>(indices.size() / 3);
    // 16-bit indices reach vertex 65534 only: 0xFFFF is kept out of index buffers.
    if (mesh->vertex_count() > 0xFFFF) options |= D3DXMESH_32BIT;
    mesh->options_ = options;
    if (options & D3DXMESH_32BIT) {
      mesh->indices_.resize(indices.size() * 4);
      std::memcpy(mesh->indices_.data(), indices.data(), mesh->indices_.size());
    } else {
      mesh->indices_.resize(indices.size() * 2);
      for (std::size_t i = 0; i < indices.size(); ++i) {
        const auto index = static_cast<std::uint16_t>(indices[i]);
        std::memcpy(mesh->indices_.data() + i * 2, &index, 2);
      }
    }

    HRESULT hr = device->CreateVertexBuffer(static_cast<UINT>(mesh->vertices_.size() * 4), 0, fvf,
                                            D3DPOOL_MANAGED, &mesh->vb_, nullptr);
    if (SUCCEEDED(hr) && mesh->vb_ == nullptr) hr = E_FAIL;
    if (SUCCEEDED(hr))
      hr = device->CreateIndexBuffer(static_cast<UINT>(mesh->indices_.size()), 0,
                                     (options & D3DXMESH_32BIT) ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                     D3DPOOL_MANAGED, &mesh->ib_, nullptr);
    if (SUCCEEDED(hr) && mesh->ib_ == nullptr) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = mesh->UnlockVertexBuffer();
    if (SUCCEEDED(hr)) hr = mesh->UnlockIndexBuffer();
    if (FAILED(hr)) return hr;
    *out = mesh.release();
    return S_OK;
  }

  DWORD Release() override {
    release(vb_);
    release(ib_);
    delete this;
    return 0;
  }

  HRESULT DrawSubset(DWORD attribute) override {
    const auto range = std::find_if(table_.begin(), table_.end(), [&](const D3DXATTRIBUTERANGE& r) {
      return r.AttribId == attribute;
    });
    if (range == table_.end()) return S_OK;  // no faces of that material: nothing to draw
    HRESULT hr = device_->SetFVF(fvf_);
    if (SUCCEEDED(hr)) hr = device_->SetStreamSource(0, vb_, 0, stride());
    if (SUCCEEDED(hr)) hr = device_->SetIndices(ib_);
    if (SUCCEEDED(hr))
      hr = device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, range->VertexStart,
                                         range->VertexCount, range->FaceStart * 3,
                                         range->FaceCount);
    return hr;
  }

  DWORD GetFVF() override { return fvf_; }
  DWORD GetOptions() override { return options_; }
  DWORD GetNumFaces() override { return face_count_; }
  DWORD GetNumVertices() override { return vertex_count(); }

  HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device,
                       ID3DXMesh** clone) override {
    if (clone != nullptr) *clone = nullptr;
    if (clone == nullptr || device == nullptr || (fvf & ~kSupportedFvf) != 0 ||
        (fvf & D3DFVF_XYZ) == 0)
      return D3DERR_INVALIDCALL;
    try {
      const std::size_t from = floats_per_vertex(fvf_), to = floats_per_vertex(fvf);
      std::vector<float> vertices(std::size_t{vertex_count()} * to, 0.0f);
      for (std::size_t v = 0; v < vertex_count(); ++v) {
        const float* in = &vertices_[v * from];
        float* out = &vertices[v * to];
        std::copy_n(in, 3, out);
        const float* in_uv = in + 3 + ((fvf_ & D3DFVF_NORMAL) ? 3 : 0);
        float* out_uv = out + 3 + ((fvf & D3DFVF_NORMAL) ? 3 : 0);
        if ((fvf_ & fvf & D3DFVF_NORMAL) != 0) std::copy_n(in + 3, 3, out + 3);
        if ((fvf_ & fvf & D3DFVF_TEX1) != 0) std::copy_n(in_uv, 2, out_uv);
      }
      std::vector<DWORD> indices(std::size_t{face_count_} * 3);
      for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = index(i);
      return create(device, options, fvf, std::move(vertices), indices, table_, clone);
    } catch (const std::bad_alloc&) {
      return E_FAIL;
    }
  }

  HRESULT LockVertexBuffer(DWORD, void** data) override {
    if (data == nullptr) return D3DERR_INVALIDCALL;
    *data = vertices_.data();
    return S_OK;
  }
  // What was written through the lock reaches the device's buffer.
  HRESULT UnlockVertexBuffer() override {
    return upload(vb_, vertices_.data(), vertices_.size() * sizeof(float));
  }
  HRESULT LockIndexBuffer(DWORD, void** data) override {
    if (data == nullptr) return D3DERR_INVALIDCALL;
    *data = indices_.data();
    return S_OK;
  }
  HRESULT UnlockIndexBuffer() override { return upload(ib_, indices_.data(), indices_.size()); }

  HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) override {
    if (size == nullptr) return D3DERR_INVALIDCALL;
    if (table != nullptr) std::copy(table_.begin(), table_.end(), table);
    *size = static_cast<DWORD>(table_.size());
    return S_OK;
  }

 private:
  Mesh() = default;
  ~Mesh() = default;

  UINT stride() const { return static_cast<UINT>(floats_per_vertex(fvf_) * sizeof(float)); }
  DWORD vertex_count() const {
    return static_cast<DWORD>(vertices_.size() / floats_per_vertex(fvf_));
  }
  DWORD index(std::size_t i) const {
    if (options_ & D3DXMESH_32BIT) {
      DWORD value;
      std::memcpy(&value, indices_.data() + i * 4, 4);
      return value;
    }
    std::uint16_t value;
    std::memcpy(&value, indices_.data() + i * 2, 2);
    return value;
  }

  IDirect3DDevice9* device_ = nullptr;
  IDirect3DVertexBuffer9* vb_ = nullptr;
  IDirect3DIndexBuffer9* ib_ = nullptr;
  DWORD fvf_ = 0;
  DWORD options_ = 0;
  DWORD face_count_ = 0;
  std::vector<float> vertices_;
  std::vector<std::byte> indices_;  // 16 or 32 bits each, as the device buffer holds them
  std::vector<D3DXATTRIBUTERANGE> table_;
};

// The whole file, or nothing when it cannot be read.
std::optional<std::string> file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

D3DCOLORVALUE color(const aiMaterial& material, const char* key, unsigned type, unsigned index,
                    float missing_alpha) {
  aiColor4D c(0.0f, 0.0f, 0.0f, missing_alpha);
  material.Get(key, type, index, c);  // three-component colours read with alpha 1
  return {c.r, c.g, c.b, c.a};
}

D3DMATERIAL9 to_d3d(const aiMaterial& material) {
  D3DMATERIAL9 out{};
  out.Diffuse = color(material, AI_MATKEY_COLOR_DIFFUSE, 1.0f);
  float opacity = 1.0f;
  if (material.Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS) out.Diffuse.a = opacity;
  out.Ambient = color(material, AI_MATKEY_COLOR_AMBIENT, 0.0f);
  out.Specular = color(material, AI_MATKEY_COLOR_SPECULAR, 1.0f);
  out.Emissive = color(material, AI_MATKEY_COLOR_EMISSIVE, 1.0f);
  material.Get(AI_MATKEY_SHININESS, out.Power);
  return out;
}

std::string diffuse_texture(const aiMaterial& material) {
  aiString name;
  if (material.Get(AI_MATKEY_TEXTURE_DIFFUSE(0), name) != AI_SUCCESS) return {};
  return std::string(name.C_Str(), name.length);
}

// One block: the D3DXMATERIAL records, then the texture names they point at.
ID3DXBuffer* make_materials(const aiScene& scene) {
  std::vector<D3DXMATERIAL> records;
  std::vector<std::string> names;
  for (unsigned m = 0; m < scene.mNumMaterials; ++m) {
    records.push_back({to_d3d(*scene.mMaterials[m]), nullptr});
    names.push_back(diffuse_texture(*scene.mMaterials[m]));
  }
  std::size_t size = records.size() * sizeof(D3DXMATERIAL);
  for (const std::string& name : names) size += name.empty() ? 0 : name.size() + 1;
  auto* buffer = new Buffer(size);
  auto* bytes = static_cast<char*>(buffer->GetBufferPointer());
  char* text = bytes + records.size() * sizeof(D3DXMATERIAL);
  for (std::size_t m = 0; m < records.size(); ++m) {
    if (!names[m].empty()) {
      std::memcpy(text, names[m].c_str(), names[m].size() + 1);
      records[m].pTextureFilename = text;
      text += names[m].size() + 1;
    }
  }
  std::memcpy(bytes, records.data(), records.size() * sizeof(D3DXMATERIAL));
  return buffer;
}

// Neighbours across each face edge, found by equal end positions in either direction.
ID3DXBuffer* make_adjacency(const std::vector<float>& vertices, std::size_t stride_floats,
                            const std::vector<DWORD>& indices) {
  using Point = std::array<std::uint32_t, 3>;
  // Bit patterns order every float, NaN included; -0 is folded into +0 to compare as equal.
  const auto point = [&](DWORD vertex) {
    Point p;
    for (int i = 0; i < 3; ++i) {
      const float f = vertices[vertex * stride_floats + i];
      p[i] = f == 0.0f ? 0u : std::bit_cast<std::uint32_t>(f);
    }
    return p;
  };
  struct Edge {
    Point low, high;
    DWORD slot;  // face * 3 + edge
  };
  std::vector<Edge> edges;
  edges.reserve(indices.size());
  for (std::size_t slot = 0; slot < indices.size(); ++slot) {
    const std::size_t face = slot / 3, k = slot % 3;
    Point a = point(indices[slot]), b = point(indices[face * 3 + (k + 1) % 3]);
    if (b < a) std::swap(a, b);
    edges.push_back({a, b, static_cast<DWORD>(slot)});
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) {
    return std::tie(x.low, x.high, x.slot) < std::tie(y.low, y.high, y.slot);
  });

  auto* buffer = new Buffer(indices.size() * sizeof(DWORD));
  auto* adjacency = static_cast<DWORD*>(buffer->GetBufferPointer());
  std::fill_n(adjacency, indices.size(), kNoNeighbour);
  for (std::size_t first = 0; first < edges.size();) {
    std::size_t last = first;
    while (last < edges.size() && edges[last].low == edges[first].low &&
           edges[last].high == edges[first].high)
      ++last;
    // Each edge takes the lowest other face sharing it (more than two only on broken meshes),
    // found in one pass so that a file of coincident points cannot make this quadratic.
    const DWORD lowest = edges[first].slot / 3;
    DWORD second = kNoNeighbour;
    for (std::size_t e = first; e < last && second == kNoNeighbour; ++e)
      if (edges[e].slot / 3 != lowest) second = edges[e].slot / 3;
    for (std::size_t e = first; e < last; ++e)
      adjacency[edges[e].slot] = edges[e].slot / 3 == lowest ? second : lowest;
    first = last;
  }
  return buffer;
}

HRESULT load(const char* path, DWORD options, IDirect3DDevice9* device, ID3DXBuffer** adjacency,
             ID3DXBuffer** materials, DWORD* material_count, ID3DXMesh** mesh) {
  // Assimp sees exactly the bytes that were checked, and always as .x: given anything else it
  // would pick another importer by content.
  const std::optional<std::string> file = file_bytes(path);
  if (!file || !is_safe_x_text(*file)) return E_FAIL;
  Assimp::Importer importer;
  // The .x importer turns the file right-handed (z negated, winding reversed, v flipped);
  // ConvertToLeftHanded undoes all three, so the data arrives as the file stores it.
  const aiScene* scene = importer.ReadFileFromMemory(
      file->data(), file->size(),
      aiProcess_ConvertToLeftHanded | aiProcess_PreTransformVertices | aiProcess_Triangulate, "x");
  // The .x importer gives a file without materials one default material of its own.
  if (scene == nullptr || scene->mNumMaterials == 0) return E_FAIL;

  // Subset i is material i: meshes in material order, faces of one material contiguous.
  std::vector<const aiMesh*> parts;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh* part = scene->mMeshes[m];
    if (part != nullptr && part->mVertices != nullptr &&
        part->mMaterialIndex < scene->mNumMaterials)
      parts.push_back(part);
  }
  std::stable_sort(parts.begin(), parts.end(), [](const aiMesh* a, const aiMesh* b) {
    return a->mMaterialIndex < b->mMaterialIndex;
  });

  DWORD fvf = D3DFVF_XYZ;
  std::size_t vertex_total = 0;
  for (const aiMesh* part : parts) {
    if (part->HasNormals()) fvf |= D3DFVF_NORMAL;
    if (part->HasTextureCoords(0)) fvf |= D3DFVF_TEX1;
    vertex_total += part->mNumVertices;
  }
  if (vertex_total > 0xFFFFFFFEu) return E_FAIL;
  const std::size_t stride = floats_per_vertex(fvf);
  std::vector<float> vertices(vertex_total * stride, 0.0f);
  std::vector<DWORD> indices;
  std::vector<D3DXATTRIBUTERANGE> table;
  DWORD base = 0;
  for (const aiMesh* part : parts) {
    for (unsigned v = 0; v < part->mNumVertices; ++v) {
      float* out = &vertices[(std::size_t{base} + v) * stride];
      const aiVector3D& p = part->mVertices[v];
      out[0] = p.x, out[1] = p.y, out[2] = p.z;
      out += 3;
      if (fvf & D3DFVF_NORMAL) {
        if (part->HasNormals()) {
          const aiVector3D& n = part->mNormals[v];
          out[0] = n.x, out[1] = n.y, out[2] = n.z;
        }
        out += 3;
      }
      if ((fvf & D3DFVF_TEX1) && part->HasTextureCoords(0)) {
        const aiVector3D& uv = part->mTextureCoords[0][v];
        out[0] = uv.x, out[1] = uv.y;
      }
    }
    if (table.empty() || table.back().AttribId != part->mMaterialIndex)
      table.push_back({part->mMaterialIndex, static_cast<DWORD>(indices.size() / 3), 0, 0, 0});
    // Triangulation leaves points and lines of degenerate faces; they are no triangles.
    for (unsigned f = 0; f < part->mNumFaces; ++f) {
      const aiFace& face = part->mFaces[f];
      if (face.mNumIndices != 3 ||
          !std::all_of(face.mIndices, face.mIndices + 3,
                       [&](unsigned i) { return i < part->mNumVertices; }))
        continue;
      for (int k = 0; k < 3; ++k) indices.push_back(base + face.mIndices[k]);
      ++table.back().FaceCount;
    }
    base += part->mNumVertices;
  }
  if (indices.empty()) return E_FAIL;

  std::erase_if(table, [](const D3DXATTRIBUTERANGE& r) { return r.FaceCount == 0; });
  for (D3DXATTRIBUTERANGE& range : table) {
    const auto first = indices.begin() + range.FaceStart * 3;
    const auto [low, high] = std::minmax_element(first, first + range.FaceCount * 3);
    range.VertexStart = *low;
    range.VertexCount = *high - *low + 1;
  }

  std::unique_ptr<ID3DXBuffer, void (*)(ID3DXBuffer*)> made_materials(
      make_materials(*scene), [](ID3DXBuffer* b) { b->Release(); });
  std::unique_ptr<ID3DXBuffer, void (*)(ID3DXBuffer*)> made_adjacency(
      adjacency != nullptr ? make_adjacency(vertices, stride, indices) : nullptr,
      [](ID3DXBuffer* b) {
        if (b != nullptr) b->Release();
      });
  const DWORD count = scene->mNumMaterials;
  const HRESULT hr = Mesh::create(device, options, fvf, std::move(vertices), indices,
                                  std::move(table), mesh);
  if (FAILED(hr)) return hr;
  if (adjacency != nullptr) *adjacency = made_adjacency.release();
  if (materials != nullptr) *materials = made_materials.release();
  if (material_count != nullptr) *material_count = count;
  return S_OK;
}

}  // namespace

HRESULT D3DXLoadMeshFromXA(const char* path, DWORD options, IDirect3DDevice9* device,
                           ID3DXBuffer** adjacency, ID3DXBuffer** materials,
                           ID3DXBuffer** effect_instances, DWORD* material_count,
                           ID3DXMesh** mesh) {
  if (adjacency != nullptr) *adjacency = nullptr;
  if (materials != nullptr) *materials = nullptr;
  if (effect_instances != nullptr) *effect_instances = nullptr;  // no effects are read
  if (material_count != nullptr) *material_count = 0;
  if (mesh != nullptr) *mesh = nullptr;
  if (path == nullptr || device == nullptr || mesh == nullptr) return E_FAIL;
  try {
    return load(path, options, device, adjacency, materials, material_count, mesh);
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

}  // namespace zelo
