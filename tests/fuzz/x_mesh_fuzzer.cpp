// Fuzz target: a fuzzed .x file (text, binary or compressed) loaded as the show loads a mesh.
// Any bytes give a mesh whose indices, subsets, materials and adjacency all hold, or a clean
// refusal with every output empty; the reader and the loader agree on which. What loads also
// simplifies.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz_check.h"
#include "platform/d3d9/null/device.h"
#include "platform/d3dx9/mesh.h"
#include "platform/d3dx9/x_file.h"
#include "scratch_file.h"

namespace zelo::test {
namespace {

// The vertex layout the show draws meshes with: position, normal and one texture coordinate pair;
// check_clone asks every loaded mesh to convert to it.
constexpr DWORD show_layout = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
// The adjacency value for an edge that no other face shares.
constexpr DWORD no_neighbour = 0xFFFFFFFFu;

// Indices are 16 or 32 bits wide depending on the mesh's D3DXMESH_32BIT option, so the i-th index
// is read at the width the mesh was made with.
DWORD index_at(ID3DXMesh* mesh, const void* indices, std::size_t i) {
  if (mesh->GetOptions() & D3DXMESH_32BIT) return static_cast<const DWORD*>(indices)[i];
  return static_cast<const std::uint16_t*>(indices)[i];
}

void check_indices_and_subsets(ID3DXMesh* mesh, DWORD material_count) {
  const DWORD faces = mesh->GetNumFaces();
  const DWORD vertices = mesh->GetNumVertices();
  void* indices = nullptr;
  // The lock stays held across both loops below, since the subset checks read the same indices
  // again.
  mesh->LockIndexBuffer(0, &indices);
  for (std::size_t i = 0; i < std::size_t{faces} * 3; ++i)
    fuzz_check(index_at(mesh, indices, i) < vertices, "every index names a vertex");
  DWORD size = 0;
  // Called first with no array to learn the number of ranges, then again to fill a table of that
  // size; an empty table leaves covered at 0, which passes only when the mesh has no faces.
  mesh->GetAttributeTable(nullptr, &size);
  std::vector<D3DXATTRIBUTERANGE> table(size);
  mesh->GetAttributeTable(table.data(), &size);
  DWORD covered = 0;
  for (const D3DXATTRIBUTERANGE& range : table) {
    fuzz_check(range.AttribId < material_count, "every subset has its material");
    // Ranges must come sorted by face and abut: with ranges of 4 and 6 faces the second must start
    // at face 4, and covered ends at 10.
    fuzz_check(range.FaceStart == covered && range.FaceCount > 0,
               "subsets cover the faces in order, none empty");
    covered += range.FaceCount;
    // Each face holds three consecutive indices, so the range spans indices FaceStart * 3 up to
    // but not including (FaceStart + FaceCount) * 3.
    for (std::size_t i = range.FaceStart * 3; i < (range.FaceStart + range.FaceCount) * 3; ++i) {
      const DWORD index = index_at(mesh, indices, i);
      // The && stops at an index below VertexStart before the unsigned subtraction could wrap.
      fuzz_check(index >= range.VertexStart && index - range.VertexStart < range.VertexCount,
                 "a subset's indices lie in its vertex range");
    }
  }
  fuzz_check(covered == faces, "the subsets cover every face");
  mesh->UnlockIndexBuffer();
}

void check_materials(ID3DXBuffer* materials, DWORD count) {
  fuzz_check(count >= 1, "a mesh has at least one material");
  // The records come first in the buffer; texture names are stored after them, which the loop
  // checks.
  fuzz_check(materials->GetBufferSize() >= count * sizeof(D3DXMATERIAL),
             "the buffer holds every material record");
  const auto* records = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
  const char* begin = static_cast<const char*>(materials->GetBufferPointer());
  const char* end = begin + materials->GetBufferSize();
  for (DWORD m = 0; m < count; ++m) {
    const char* name = records[m].pTextureFilename;
    // A null name means the material has no texture, so there is nothing to check.
    if (name == nullptr) continue;
    // A name must point past the whole record array and before the buffer's end.
    fuzz_check(name >= begin + count * sizeof(D3DXMATERIAL) && name < end,
               "a texture name lies inside the buffer");
    // memchr looks only up to the buffer's end, so a name with no terminator inside the buffer
    // fails instead of being read past it.
    fuzz_check(std::memchr(name, '\0', static_cast<std::size_t>(end - name)) != nullptr,
               "a texture name ends inside the buffer");
  }
}

void check_adjacency(ID3DXBuffer* adjacency, DWORD faces) {
  // Exactly three entries per face, one per edge: 10 faces need 120 bytes.
  fuzz_check(adjacency->GetBufferSize() == faces * 3 * sizeof(DWORD), "three neighbours a face");
  const auto* next = static_cast<const DWORD*>(adjacency->GetBufferPointer());
  for (std::size_t i = 0; i < std::size_t{faces} * 3; ++i)
    fuzz_check(next[i] == no_neighbour || next[i] < faces, "a neighbour is a face");
}

void check_clone(ID3DXMesh* mesh, NullDevice& device) {
  ID3DXMesh* clone = nullptr;
  // The source mesh's options are kept, so a 32-bit mesh stays 32-bit in the clone.
  fuzz_check(SUCCEEDED(mesh->CloneMeshFVF(mesh->GetOptions(), show_layout, &device, &clone)),
             "every mesh converts to the show's layout");
  fuzz_check(clone->GetNumFaces() == mesh->GetNumFaces() &&
                 clone->GetNumVertices() == mesh->GetNumVertices(),
             "the conversion keeps every face and vertex");
  clone->Release();
}

// Far levels of detail are made from whatever loaded: a quarter of the faces, or all of them
// where a piece cannot lose any, and the result holds as a loaded mesh does.
void check_simplified(ID3DXMesh* mesh, ID3DXBuffer* adjacency, DWORD material_count) {
  // The load's adjacency feeds the simplifier; the face target is a quarter rounded down, so 10
  // faces ask for 2 and 3 faces for 0.
  const auto* neighbours = static_cast<const DWORD*>(adjacency->GetBufferPointer());
  ID3DXMesh* reduced = nullptr;
  fuzz_check(SUCCEEDED(D3DXSimplifyMesh(mesh, neighbours, nullptr, nullptr,
                                        mesh->GetNumFaces() / 4, D3DXMESHSIMP_FACE, &reduced)),
             "every loaded mesh simplifies");
  fuzz_check(reduced->GetNumFaces() <= mesh->GetNumFaces(), "simplifying adds no face");
  // The reduced mesh still uses the loaded material list's ids, so it is held to the same index
  // and subset rules.
  check_indices_and_subsets(reduced, material_count);
  reduced->Release();
}

}  // namespace
}  // namespace zelo::test

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelo;
  using namespace zelo::test;
  // The loader reads from a path, so the bytes go to a scratch file; the reader gets the same
  // bytes directly, so both see identical input.
  const std::string path = write_scratch_file("mesh.x", data, size);
  const XFileReading reading =
      read_x_file(std::string_view(reinterpret_cast<const char*>(data), size));
  NullDevice device;
  {
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    const HRESULT hr = D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_VB_MANAGED, &device, &adjacency,
                                          &materials, nullptr, &count, &mesh);
    std::size_t triangles = 0;
    // Summed over every mesh the reader found, since the loaded mesh must have one face per
    // triangle across all of them.
    for (const XFileMesh& m : reading.contents.meshes) triangles += m.triangle_count();
    // A file the reader accepts but that holds no triangle must also be refused by the loader.
    fuzz_check(SUCCEEDED(hr) == (reading.problem.empty() && triangles > 0),
               "the loader takes exactly the files the reader reads with a triangle");
    // A refusal hands nothing out, so there is nothing to release on this path.
    if (FAILED(hr)) {
      fuzz_check(mesh == nullptr && adjacency == nullptr && materials == nullptr && count == 0,
                 "a refusal leaves every output empty");
    } else {
      fuzz_check(mesh->GetNumFaces() == triangles, "one face per triangle read");
      check_indices_and_subsets(mesh, count);
      check_materials(materials, count);
      check_adjacency(adjacency, mesh->GetNumFaces());
      check_clone(mesh, device);
      check_simplified(mesh, adjacency, count);
      mesh->Release();
      adjacency->Release();
      materials->Release();
    }
  }
  // Counted after every release above, including the clone and the reduced mesh, so any reference
  // left behind by the load or the checks shows here.
  fuzz_check(device.live_resources() == 0, "every device resource is released");
  return 0;
}
