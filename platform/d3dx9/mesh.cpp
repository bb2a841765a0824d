// D3DX meshes: every mesh of a .x file merged into one indexed triangle list, one subset per
// material.
#include "platform/d3dx9/mesh.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "platform/d3d9/resources.h"
#include "platform/d3dx9/simplify.h"
#include "platform/d3dx9/x_file.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/file_names.h"

namespace zelo {
namespace {

// The only vertex components this code reads or writes: position, then normal, then one pair of
// texture coordinates, in that order within a vertex. CloneMeshFVF refuses any layout that has
// other bits set.
constexpr DWORD kSupportedFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
// Adjacency value for an edge that no other face shares. It matches the 0xFFFFFFFF the header
// promises to D3DXLoadMeshFromXA's callers.
constexpr DWORD kNoNeighbour = 0xFFFFFFFFu;

// Every supported component is built from floats, so the byte size divides exactly. For example,
// XYZ|NORMAL|TEX1 is 32 bytes, or 8 floats.
std::size_t floats_per_vertex(DWORD fvf) { return D3DXGetFVFVertexSize(fvf) / sizeof(float); }

// Heap block handed out as an ID3DXBuffer. Release frees it at once, with no count of references.
// The private destructor means it can only be created with new.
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

// Copies `bytes` into a whole device buffer.
template <typename GpuBuffer>
HRESULT upload(GpuBuffer* buffer, const void* bytes, std::size_t size) {
  void* target = nullptr;
  // Offset 0 and size 0 lock the whole buffer. `size` must not exceed the buffer's length; create
  // sizes each device buffer from the same vector that is later uploaded into it.
  HRESULT hr = buffer->Lock(0, 0, &target, 0);
  if (FAILED(hr)) return hr;
  // A lock that reports success but yields no pointer still gets the Unlock that pairs with the
  // Lock.
  if (target == nullptr) {
    buffer->Unlock();
    return E_FAIL;
  }
  std::memcpy(target, bytes, size);
  return buffer->Unlock();
}

// Keeps a CPU copy of the vertices and indices next to the device buffers. Lock hands out the CPU
// copy and Unlock uploads all of it, so the two stay equal as long as every write goes through a
// Lock/Unlock pair.
class Mesh final : public ID3DXMesh {
 public:
  // Takes the vertices in `fvf` layout and three indices per face; creates the device buffers.
  static HRESULT create(IDirect3DDevice9* device, DWORD options, DWORD fvf,
                        std::vector<float> vertices, const std::vector<DWORD>& indices,
                        std::vector<D3DXATTRIBUTERANGE> table, ID3DXMesh** out) {
    // The ComPtr owns the new mesh until detach, so every early return below destroys the mesh
    // together with any device buffers already made.
    ComPtr<Mesh> mesh(new Mesh);
    mesh->device_ = device;
    mesh->fvf_ = fvf;
    mesh->vertices_ = std::move(vertices);
    mesh->table_ = std::move(table);
    mesh->face_count_ = static_cast<DWORD>(indices.size() / 3);
    // 16-bit indices reach vertex 65534 only: 0xFFFF is kept out of index buffers.
    if (mesh->vertex_count() > 0xFFFF) options |= D3DXMESH_32BIT;
    mesh->options_ = options;
    // With 32-bit indices the DWORDs are copied byte for byte, four each. Otherwise each index is
    // narrowed to 16 bits, which loses nothing because the vertex count is at most 0xFFFF here.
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

    // The buffer size is the float count times 4; for example, 10 vertices of 8 floats make 320
    // bytes.
    HRESULT hr = device->CreateVertexBuffer(static_cast<UINT>(mesh->vertices_.size() * 4), 0, fvf,
                                            D3DPOOL_MANAGED, mesh->vb_.put(), nullptr);
    // A call that succeeds yet returns a null buffer is treated as a failure too.
    if (SUCCEEDED(hr) && !mesh->vb_) hr = E_FAIL;
    if (SUCCEEDED(hr))
      hr = device->CreateIndexBuffer(static_cast<UINT>(mesh->indices_.size()), 0,
                                     (options & D3DXMESH_32BIT) ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                     D3DPOOL_MANAGED, mesh->ib_.put(), nullptr);
    if (SUCCEEDED(hr) && !mesh->ib_) hr = E_FAIL;
    // The device buffers start out empty. The two Unlock methods copy the CPU arrays in, the same
    // path that later edits take.
    if (SUCCEEDED(hr)) hr = mesh->UnlockVertexBuffer();
    if (SUCCEEDED(hr)) hr = mesh->UnlockIndexBuffer();
    if (FAILED(hr)) return hr;
    *out = mesh.detach();
    return S_OK;
  }

  DWORD Release() override {
    delete this;
    return 0;
  }

  // Looks up the range by material id rather than by table position. A material with no faces has
  // no range, so it is skipped with success.
  HRESULT DrawSubset(DWORD attribute) override {
    const auto range = std::find_if(table_.begin(), table_.end(), [&](const D3DXATTRIBUTERANGE& r) {
      return r.AttribId == attribute;
    });
    if (range == table_.end()) return S_OK;  // no faces of that material: nothing to draw
    // Layout, stream and indices are set on every call, so a subset draws correctly whatever the
    // device had bound before.
    HRESULT hr = device_->SetFVF(fvf_);
    if (SUCCEEDED(hr)) hr = device_->SetStreamSource(0, vb_.get(), 0, stride());
    if (SUCCEEDED(hr)) hr = device_->SetIndices(ib_.get());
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
    // Only layouts that include a position are accepted, because every vertex begins with three
    // position floats.
    if (clone == nullptr || device == nullptr || (fvf & ~kSupportedFvf) != 0 ||
        (fvf & D3DFVF_XYZ) == 0)
      return D3DERR_INVALIDCALL;
    try {
      // Example: from XYZ|NORMAL|TEX1 (8 floats) to XYZ|TEX1 (5 floats), the position is copied,
      // the normal is dropped, and the uv is read at offset 6 and written at offset 3.
      const std::size_t from = floats_per_vertex(fvf_), to = floats_per_vertex(fvf);
      std::vector<float> vertices(std::size_t{vertex_count()} * to, 0.0f);
      for (std::size_t v = 0; v < vertex_count(); ++v) {
        const float* in = &vertices_[v * from];
        float* out = &vertices[v * to];
        std::copy_n(in, 3, out);
        const float* in_uv = in + 3 + ((fvf_ & D3DFVF_NORMAL) ? 3 : 0);
        float* out_uv = out + 3 + ((fvf & D3DFVF_NORMAL) ? 3 : 0);
        // A component is copied only when both layouts have it. A component found only in the new
        // layout keeps the zero the vector was filled with.
        if ((fvf_ & fvf & D3DFVF_NORMAL) != 0) std::copy_n(in + 3, 3, out + 3);
        if ((fvf_ & fvf & D3DFVF_TEX1) != 0) std::copy_n(in_uv, 2, out_uv);
      }
      // arrays() widens the indices to DWORDs. create then chooses the index width anew from
      // `options` and the vertex count.
      return create(device, options, fvf, std::move(vertices), arrays().indices, table_, clone);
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
    return upload(vb_.get(), vertices_.data(), vertices_.size() * sizeof(float));
  }
  HRESULT LockIndexBuffer(DWORD, void** data) override {
    if (data == nullptr) return D3DERR_INVALIDCALL;
    *data = indices_.data();
    return S_OK;
  }
  HRESULT UnlockIndexBuffer() override { return upload(ib_.get(), indices_.data(), indices_.size()); }

  // The caller must provide room for every range. A first call with a null table gives the count
  // needed.
  HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) override {
    if (size == nullptr) return D3DERR_INVALIDCALL;
    if (table != nullptr) std::copy(table_.begin(), table_.end(), table);
    *size = static_cast<DWORD>(table_.size());
    return S_OK;
  }

  IDirect3DDevice9* device() const { return device_; }
  // Rebuilds DWORD indices from the stored 16- or 32-bit form, so the simplifier always receives
  // 32-bit indices.
  MeshArrays arrays() const {
    MeshArrays out{fvf_, vertices_, std::vector<DWORD>(std::size_t{face_count_} * 3), table_};
    for (std::size_t i = 0; i < out.indices.size(); ++i) out.indices[i] = index(i);
    return out;
  }

 private:
  Mesh() = default;
  ~Mesh() = default;

  UINT stride() const { return static_cast<UINT>(floats_per_vertex(fvf_) * sizeof(float)); }
  DWORD vertex_count() const {
    return static_cast<DWORD>(vertices_.size() / floats_per_vertex(fvf_));
  }
  // The index is read through memcpy because a byte vector's elements cannot be read directly as
  // wider integers.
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

  // Held as a plain pointer: the mesh takes no reference on the device.
  IDirect3DDevice9* device_ = nullptr;
  ComPtr<IDirect3DVertexBuffer9> vb_;
  ComPtr<IDirect3DIndexBuffer9> ib_;
  DWORD fvf_ = 0;
  DWORD options_ = 0;
  // Kept separately because the byte length of indices_ depends on the index width.
  DWORD face_count_ = 0;
  std::vector<float> vertices_;
  std::vector<std::byte> indices_;  // 16 or 32 bits each, as the device buffer holds them
  std::vector<D3DXATTRIBUTERANGE> table_;
};

// One block: the D3DXMATERIAL records, then the texture names they point at.
ID3DXBuffer* make_materials(const std::vector<XFileMaterial>& materials) {
  // Example: two materials, one with the texture "a.png", take 2 * sizeof(D3DXMATERIAL) + 6 bytes;
  // each name is counted with its terminating zero.
  std::size_t size = materials.size() * sizeof(D3DXMATERIAL);
  for (const XFileMaterial& m : materials) size += m.texture.empty() ? 0 : m.texture.size() + 1;
  auto* buffer = new Buffer(size);
  auto* bytes = static_cast<char*>(buffer->GetBufferPointer());
  char* text = bytes + materials.size() * sizeof(D3DXMATERIAL);
  for (std::size_t m = 0; m < materials.size(); ++m) {
    // A record whose material has no texture keeps a null name. Names point into the same block,
    // so they live exactly as long as the buffer.
    D3DXMATERIAL record{materials[m].material, nullptr};
    if (!materials[m].texture.empty()) {
      std::memcpy(text, materials[m].texture.c_str(), materials[m].texture.size() + 1);
      record.pTextureFilename = text;
      text += materials[m].texture.size() + 1;
    }
    std::memcpy(bytes + m * sizeof(D3DXMATERIAL), &record, sizeof record);
  }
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
  // Slot k is the edge from corner k to the next corner of its face. For example, slot 5 is face
  // 1's edge from its corner 2 back to its corner 0.
  for (std::size_t slot = 0; slot < indices.size(); ++slot) {
    const std::size_t face = slot / 3, k = slot % 3;
    Point a = point(indices[slot]), b = point(indices[face * 3 + (k + 1) % 3]);
    // The endpoints are ordered, so an edge and its reverse give the same key.
    if (b < a) std::swap(a, b);
    edges.push_back({a, b, static_cast<DWORD>(slot)});
  }
  // Ties are broken by slot, so within a group of equal keys the lowest face comes first.
  std::sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) {
    return std::tie(x.low, x.high, x.slot) < std::tie(y.low, y.high, y.slot);
  });

  auto* buffer = new Buffer(indices.size() * sizeof(DWORD));
  auto* adjacency = static_cast<DWORD*>(buffer->GetBufferPointer());
  // Every edge starts with no neighbour; only edges found in a shared group are overwritten.
  std::fill_n(adjacency, indices.size(), kNoNeighbour);
  for (std::size_t first = 0; first < edges.size();) {
    std::size_t last = first;
    while (last < edges.size() && edges[last].low == edges[first].low &&
           edges[last].high == edges[first].high)
      ++last;
    // Each edge takes the lowest other face sharing it (more than two only on broken meshes),
    // found in one pass so that a file of coincident points cannot make this quadratic.
    const DWORD lowest = edges[first].slot / 3;
    // The first face in the group that differs from the lowest one, or no neighbour when all the
    // group's slots belong to one face.
    DWORD second = kNoNeighbour;
    for (std::size_t e = first; e < last && second == kNoNeighbour; ++e)
      if (edges[e].slot / 3 != lowest) second = edges[e].slot / 3;
    for (std::size_t e = first; e < last; ++e)
      adjacency[edges[e].slot] = edges[e].slot / 3 == lowest ? second : lowest;
    first = last;
  }
  return buffer;
}

// The file's meshes merged into one: vertices in file order, triangles grouped by material.
struct MergedMesh {
  // Starts with position only. The constructor adds NORMAL and TEX1 when any mesh has them.
  DWORD fvf = D3DFVF_XYZ;
  std::vector<float> vertices;
  std::vector<DWORD> indices;
  std::vector<D3DXATTRIBUTERANGE> table;
  std::vector<XFileMaterial> materials;
};

// The corners are indices into the merged vertices, and the attribute is a material index into the
// merged list.
struct Triangle {
  std::array<DWORD, 3> corners;
  DWORD attribute;
};

class Merger {
 public:
  // The layout is settled over all meshes before any vertex is written, since every vertex must
  // have the same stride. A mesh lacking normals or uvs then gets zeros for them.
  explicit Merger(const XFileContents& contents) {
    for (const XFileMesh& mesh : contents.meshes) {
      if (!mesh.normal_corners.empty()) merged_.fvf |= D3DFVF_NORMAL;
      if (!mesh.uvs.empty()) merged_.fvf |= D3DFVF_TEX1;
    }
    stride_ = floats_per_vertex(merged_.fvf);
    for (const XFileMesh& mesh : contents.meshes) add(mesh);
  }

  // Triangles of one material together, in file order within it.
  MergedMesh finish() {
    // stable_sort keeps the file order of triangles within each material.
    std::stable_sort(
        triangles_.begin(), triangles_.end(),
        [](const Triangle& a, const Triangle& b) { return a.attribute < b.attribute; });
    for (const Triangle& t : triangles_) {
      // A new range starts whenever the attribute changes. Example: attributes 0, 0, 2 give ranges
      // {0, start 0, 2 faces} and {2, start 2, 1 face}, and material 1 gets no range.
      if (merged_.table.empty() || merged_.table.back().AttribId != t.attribute)
        merged_.table.push_back(
            {t.attribute, static_cast<DWORD>(merged_.indices.size() / 3), 0, 0, 0});
      ++merged_.table.back().FaceCount;
      merged_.indices.insert(merged_.indices.end(), t.corners.begin(), t.corners.end());
    }
    // VertexStart and VertexCount span the lowest through the highest index the range uses. That
    // span may include vertices used only by other materials.
    for (D3DXATTRIBUTERANGE& range : merged_.table) {
      const auto first = merged_.indices.begin() + range.FaceStart * 3;
      const auto [low, high] = std::minmax_element(first, first + range.FaceCount * 3);
      range.VertexStart = *low;
      range.VertexCount = *high - *low + 1;
    }
    // merged_ is moved out, so finish gives a full result only once.
    return std::move(merged_);
  }

 private:
  // Materials append to the file's list; every mesh without any shares one default material.
  DWORD first_attribute(const XFileMesh& mesh) {
    // `first` is the number of materials before this mesh's are appended, and the mesh's face
    // materials count from it. Example: a first mesh with 3 materials gets 0 to 2, and the next
    // mesh's 2 materials get 3 and 4.
    const auto first = static_cast<DWORD>(merged_.materials.size());
    if (!mesh.materials.empty()) {
      merged_.materials.insert(merged_.materials.end(), mesh.materials.begin(),
                               mesh.materials.end());
      return first;
    }
    if (!default_attribute_) {
      default_attribute_ = first;
      merged_.materials.push_back(default_x_material());
    }
    return *default_attribute_;
  }

  void add(const XFileMesh& mesh) {
    const DWORD attribute = first_attribute(mesh);
    // Index of this mesh's first vertex among all merged vertices.
    const std::size_t base = merged_.vertices.size() / stride_;
    // Each position is appended once in file order, even one that no face uses. Its normal stays
    // zero until a corner sets it.
    for (std::size_t v = 0; v < mesh.positions.size(); ++v) append_vertex(mesh, v, nullptr);
    // A vertex takes the normal of its first corner; a corner with another normal gets a copy
    // of the vertex, made once for each position and normal.
    std::vector<DWORD> normal_of(mesh.positions.size(), no_normal);
    // Maps a (position, normal) pair to its copied vertex, so a pair seen again reuses the same
    // copy.
    std::map<std::pair<DWORD, DWORD>, DWORD> copies;
    const auto vertex_of = [&](std::size_t corner) {
      const DWORD position = mesh.corners[corner];
      const auto own = static_cast<DWORD>(base + position);
      if (mesh.normal_corners.empty()) return own;
      const DWORD normal = mesh.normal_corners[corner];
      if (normal_of[position] == no_normal) {
        normal_of[position] = normal;
        set_normal(own, mesh.normals[normal]);
      }
      if (normal_of[position] == normal) return own;
      // try_emplace inserts only when the pair is new; `made` tells whether a vertex must be
      // appended.
      const auto [copy, made] = copies.try_emplace({position, normal}, 0);
      if (made) {
        copy->second = static_cast<DWORD>(merged_.vertices.size() / stride_);
        append_vertex(mesh, position, &mesh.normals[normal]);
      }
      return copy->second;
    };
    std::size_t corner = 0;
    for (std::size_t f = 0; f < mesh.face_sizes.size(); ++f) {
      // face_materials index this mesh's own list, so adding `attribute` moves them into the
      // merged numbering.
      const DWORD face_attribute =
          attribute + (mesh.face_materials.empty() ? 0 : mesh.face_materials[f]);
      // A polygon is a fan around its first corner.
      const DWORD hub = vertex_of(corner);
      DWORD previous = vertex_of(corner + 1);
      for (DWORD k = 2; k < mesh.face_sizes[f]; ++k) {
        const DWORD next = vertex_of(corner + k);
        triangles_.push_back({{hub, previous, next}, face_attribute});
        previous = next;
      }
      corner += mesh.face_sizes[f];
    }
    // The count stays at or below 0xFFFFFFFE, so every vertex index fits a DWORD. The length_error
    // reaches D3DXLoadMeshFromXA's catch and becomes E_FAIL.
    if (merged_.vertices.size() / stride_ > 0xFFFFFFFEu) throw std::length_error("vertices");
  }

  // Writes the components in layout order. A null `normal` gives zeros, and the uv comes from the
  // mesh's uvs at `v`, or zeros when it has none.
  void append_vertex(const XFileMesh& mesh, std::size_t v, const D3DXVECTOR3* normal) {
    const D3DXVECTOR3& p = mesh.positions[v];
    merged_.vertices.insert(merged_.vertices.end(), {p.x, p.y, p.z});
    if (merged_.fvf & D3DFVF_NORMAL) {
      const D3DXVECTOR3 n = normal != nullptr ? *normal : D3DXVECTOR3();
      merged_.vertices.insert(merged_.vertices.end(), {n.x, n.y, n.z});
    }
    if (merged_.fvf & D3DFVF_TEX1) {
      const std::array<float, 2> uv = mesh.uvs.empty() ? std::array<float, 2>{} : mesh.uvs[v];
      merged_.vertices.insert(merged_.vertices.end(), {uv[0], uv[1]});
    }
  }

  void set_normal(DWORD vertex, const D3DXVECTOR3& n) {
    // The normal sits right after the three position floats, hence offset 3.
    float* out = &merged_.vertices[std::size_t{vertex} * stride_ + 3];
    out[0] = n.x, out[1] = n.y, out[2] = n.z;
  }

  // Marks a position whose normal no corner has set yet.
  static constexpr DWORD no_normal = 0xFFFFFFFFu;
  MergedMesh merged_;
  std::size_t stride_ = 3;
  // Stays empty until the first mesh without materials appears. Every later such mesh reuses the
  // same index.
  std::optional<DWORD> default_attribute_;
  std::vector<Triangle> triangles_;
};

// The file's meshes merged; nothing when it cannot be read or holds no triangle.
std::optional<MergedMesh> read_merged(const char* path) {
  // A file that cannot be read, a reading that reports a problem, and a result without a triangle
  // all yield nothing.
  const std::optional<std::string> file = read_windows_file(path);
  if (!file) return std::nullopt;
  const XFileReading reading = read_x_file(*file);
  if (!reading.problem.empty()) return std::nullopt;
  MergedMesh merged = Merger(reading.contents).finish();
  if (merged.indices.empty()) return std::nullopt;
  return merged;
}

// What the caller asked for, handed out only once the mesh is made.
struct MeshExtras {
  ComPtr<ID3DXBuffer> materials;
  ComPtr<ID3DXBuffer> adjacency;
  DWORD material_count = 0;
};

MeshExtras make_extras(const MergedMesh& merged, bool with_adjacency) {
  MeshExtras extras;
  extras.materials.reset(make_materials(merged.materials));
  if (with_adjacency) {
    extras.adjacency.reset(
        make_adjacency(merged.vertices, floats_per_vertex(merged.fvf), merged.indices));
  }
  extras.material_count = static_cast<DWORD>(merged.materials.size());
  return extras;
}

HRESULT load(const char* path, DWORD options, IDirect3DDevice9* device, ID3DXBuffer** adjacency,
             ID3DXBuffer** materials, DWORD* material_count, ID3DXMesh** mesh) {
  std::optional<MergedMesh> merged = read_merged(path);
  if (!merged) return E_FAIL;
  // The extras must be made before the vertices are moved into create, since adjacency reads the
  // vertex positions.
  MeshExtras extras = make_extras(*merged, adjacency != nullptr);
  const HRESULT hr = Mesh::create(device, options, merged->fvf, std::move(merged->vertices),
                                  merged->indices, std::move(merged->table), mesh);
  if (FAILED(hr)) return hr;
  // The outputs are filled only after the mesh succeeded. A null `materials` leaves its buffer to
  // be freed with `extras`.
  if (adjacency != nullptr) *adjacency = extras.adjacency.detach();
  if (materials != nullptr) *materials = extras.materials.detach();
  if (material_count != nullptr) *material_count = extras.material_count;
  return S_OK;
}

}  // namespace

HRESULT D3DXLoadMeshFromXA(const char* path, DWORD options, IDirect3DDevice9* device,
                           ID3DXBuffer** adjacency, ID3DXBuffer** materials,
                           ID3DXBuffer** effect_instances, DWORD* material_count,
                           ID3DXMesh** mesh) {
  // Every output is cleared first, so any failure below leaves them empty.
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

// Example: XYZ|NORMAL|TEX1 gives 4 * (3 + 3 + 2) = 32 bytes.
UINT D3DXGetFVFVertexSize(DWORD fvf) {
  return static_cast<UINT>(sizeof(float)) *
         (3 + ((fvf & D3DFVF_NORMAL) ? 3 : 0) + ((fvf & D3DFVF_TEX1) ? 2 : 0));
}

HRESULT D3DXSimplifyMesh(ID3DXMesh* mesh, const DWORD* adjacency, const D3DXATTRIBUTEWEIGHTS*,
                         const float*, DWORD min_value, DWORD options,
                         ID3DXMesh** simplified_mesh) {
  // Cleared first, so every failure leaves the output null.
  if (simplified_mesh != nullptr) *simplified_mesh = nullptr;
  auto* source = as_ours<Mesh>(mesh);
  if (source == nullptr || adjacency == nullptr || simplified_mesh == nullptr ||
      (options != D3DXMESHSIMP_VERTEX && options != D3DXMESHSIMP_FACE))
    return D3DERR_INVALIDCALL;
  try {
    // Corners repeated per face are one vertex to the collapse, or no edge could be shared.
    const MeshArrays whole = welded(source->arrays());
    const std::size_t faces = whole.indices.size() / 3;
    const std::size_t vertices = whole.vertices.size() / floats_per_vertex(whole.fvf);
    // Faces and vertices of a closed surface fall in proportion.
    const std::size_t target = options == D3DXMESHSIMP_FACE
                                   ? min_value
                                   : faces * min_value / std::max<std::size_t>(vertices, 1);
    MeshArrays reduced = simplified(whole, target);
    // The new mesh takes the source's device and options, and create picks the index width again
    // from the reduced vertex count.
    return Mesh::create(source->device(), source->GetOptions(), reduced.fvf,
                        std::move(reduced.vertices), reduced.indices, std::move(reduced.table),
                        simplified_mesh);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace zelo
