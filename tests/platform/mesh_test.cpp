// D3DX .x meshes loaded from small hand-written files: geometry, frames, subsets, materials,
// layouts, adjacency, and files that must be refused without leaking.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <set>
#include <cfloat>
#include <cmath>
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "call_recorder.h"
#include "platform/d3dx9/mesh.h"
#include "temp_dir.h"

// Builds a path under the test data directory's mesh folder and returns it as a std::string, since
// the loader takes a char path.
#define ZELO_MESH_DATA(name) \
  ((std::filesystem::path(ZELO_TEST_DATA) / "mesh" / (name)).string())

namespace zelo {
namespace {

// Marks an edge with no neighbouring face in an adjacency buffer, as the adjacency test expects.
constexpr DWORD kNone = 0xFFFFFFFFu;

struct Vec3 {
  float x, y, z;
};

// One vertex read back in whatever layout the mesh has; absent fields stay zero.
struct Corner {
  Vec3 position{};
  Vec3 normal{};
  float u = 0.0f, v = 0.0f;
};

// EXPECT_FLOAT_EQ allows a few ulps of difference, so values that pass through float arithmetic
// still compare.
void expect_vec(const Vec3& got, const Vec3& want, const std::string& what) {
  EXPECT_FLOAT_EQ(got.x, want.x) << what;
  EXPECT_FLOAT_EQ(got.y, want.y) << what;
  EXPECT_FLOAT_EQ(got.z, want.z) << what;
}

// Holds the outputs of one load in fields so TearDown can free them and then check that the device
// holds no live resources; every test therefore also checks that nothing was left allocated.
class MeshTest : public ::testing::Test {
 protected:
  // Outputs are released first and the stream and index bindings cleared after, because the device
  // keeps bound buffers alive and live_resources could not reach zero while they stay bound.
  void TearDown() override {
    if (mesh != nullptr) mesh->Release();
    if (adjacency != nullptr) adjacency->Release();
    if (materials != nullptr) materials->Release();
    // The device keeps what a draw left bound alive, as Direct3D does.
    device.SetStreamSource(0, nullptr, 0, 0);
    device.SetIndices(nullptr);
    EXPECT_EQ(device.live_resources(), 0);
  }

  // Effects are not requested; adjacency, materials, the count and the mesh land in the fixture
  // fields that TearDown releases.
  HRESULT load(const std::string& path) {
    return D3DXLoadMeshFromXA(path.c_str(), 0, &device, &adjacency, &materials, nullptr,
                              &material_count, &mesh);
  }

  // Each face has three indices, read as 32-bit values when D3DXMESH_32BIT is set and otherwise as
  // 16-bit values widened to DWORD; the lock is released before returning.
  static std::vector<DWORD> indices_of(ID3DXMesh* m) {
    void* data = nullptr;
    EXPECT_EQ(m->LockIndexBuffer(0, &data), S_OK);
    std::vector<DWORD> out(m->GetNumFaces() * 3);
    const bool wide = (m->GetOptions() & D3DXMESH_32BIT) != 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (wide) {
        out[i] = static_cast<const DWORD*>(data)[i];
      } else {
        out[i] = static_cast<const std::uint16_t*>(data)[i];
      }
    }
    m->UnlockIndexBuffer();
    return out;
  }

  static Corner vertex_of(ID3DXMesh* m, DWORD index) {
    const DWORD fvf = m->GetFVF();
    // The stride in floats is 3 for the position, plus 3 for a normal, plus 2 for a texture pair:
    // XYZ|NORMAL|TEX1 gives 8 floats (32 bytes) and XYZ alone 3 floats (12 bytes), the strides the
    // draw tests expect.
    const std::size_t stride = 3 + ((fvf & D3DFVF_NORMAL) ? 3 : 0) + ((fvf & D3DFVF_TEX1) ? 2 : 0);
    void* data = nullptr;
    EXPECT_EQ(m->LockVertexBuffer(0, &data), S_OK);
    const float* f = static_cast<const float*>(data) + index * stride;
    Corner c;
    // Fields are read in the order position, normal, texture coordinates, advancing f past each
    // field present.
    c.position = {f[0], f[1], f[2]};
    f += 3;
    if (fvf & D3DFVF_NORMAL) {
      c.normal = {f[0], f[1], f[2]};
      f += 3;
    }
    if (fvf & D3DFVF_TEX1) c.u = f[0], c.v = f[1];
    m->UnlockVertexBuffer();
    return c;
  }

  // The corners of face `face`, in index order.
  static std::array<Corner, 3> face_of(ID3DXMesh* m, DWORD face) {
    // The whole index buffer is read again on every call, so face may be any face below
    // GetNumFaces.
    const std::vector<DWORD> indices = indices_of(m);
    return {vertex_of(m, indices[face * 3]), vertex_of(m, indices[face * 3 + 1]),
            vertex_of(m, indices[face * 3 + 2])};
  }

  std::vector<D3DXATTRIBUTERANGE> attribute_table() const {
    DWORD size = 0;
    // Called once with a null table to learn how many ranges there are, then again to fill a
    // vector of that size.
    EXPECT_EQ(mesh->GetAttributeTable(nullptr, &size), S_OK);
    std::vector<D3DXATTRIBUTERANGE> table(size);
    EXPECT_EQ(mesh->GetAttributeTable(table.data(), &size), S_OK);
    return table;
  }

  const D3DXMATERIAL& material(DWORD i) const {
    // The materials buffer is read as an array of D3DXMATERIAL; i must be below material_count.
    return static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer())[i];
  }

  void expect_refused(const std::string& path) {
    // effects points at a local so it starts non-null and material_count starts at 99: a refused
    // load must actively clear both, not merely leave them untouched.
    int sentinel = 0;
    auto* effects = reinterpret_cast<ID3DXBuffer*>(&sentinel);
    material_count = 99;
    EXPECT_EQ(D3DXLoadMeshFromXA(path.c_str(), 0, &device, &adjacency, &materials, &effects,
                                 &material_count, &mesh),
              E_FAIL)
        << path;
    EXPECT_EQ(mesh, nullptr) << path;
    EXPECT_EQ(adjacency, nullptr) << path;
    EXPECT_EQ(materials, nullptr) << path;
    EXPECT_EQ(effects, nullptr) << path;
    EXPECT_EQ(material_count, 0u) << path;
  }

  // log is declared before device, so it is built first and destroyed last, and the device can
  // record into it for its whole life.
  test::CallRecorder log;
  NullDevice device{&log};
  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* adjacency = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD material_count = 0;
};

// Left-handed data stays left-handed: no mirrored z, reversed winding or flipped v.
TEST_F(MeshTest, TriangleArrivesExactlyAsWritten) {
  ASSERT_EQ(load(ZELO_MESH_DATA("triangle.x")), S_OK);
  EXPECT_EQ(mesh->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
  ASSERT_EQ(mesh->GetNumFaces(), 1u);

  // Positions, normals and texture coordinates as written in triangle.x; u and v are compared
  // exactly because they are stored without arithmetic.
  const std::array<Corner, 3> want = {{
      {{1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 1.0f}, 0.125f, 0.75f},
      {{4.0f, 5.0f, 6.5f}, {0.0f, 0.6f, -0.8f}, 0.5f, 0.1f},
      {{-1.5f, 0.25f, 7.0f}, {0.6f, 0.0f, 0.8f}, 0.9f, 0.3f},
  }};
  const std::array<Corner, 3> got = face_of(mesh, 0);
  for (int k = 0; k < 3; ++k) {
    const std::string what = "corner " + std::to_string(k);
    expect_vec(got[k].position, want[k].position, what);
    expect_vec(got[k].normal, want[k].normal, what);
    EXPECT_EQ(got[k].u, want[k].u) << what;
    EXPECT_EQ(got[k].v, want[k].v) << what;
  }
}

// D3DX's default: diffuse and specular 0.5 grey with alpha 0, everything else 0.
TEST_F(MeshTest, FileWithoutMaterialsGetsOneDefaultMaterial) {
  ASSERT_EQ(load(ZELO_MESH_DATA("triangle.x")), S_OK);
  ASSERT_EQ(material_count, 1u);
  EXPECT_EQ(material(0).pTextureFilename, nullptr);
  D3DMATERIAL9 want{};
  want.Diffuse = want.Specular = {0.5f, 0.5f, 0.5f, 0.0f};
  // Comparing the whole struct also checks that ambient, emissive and power are zero.
  EXPECT_EQ(std::memcmp(&material(0).MatD3D, &want, sizeof want), 0);
  const std::vector<D3DXATTRIBUTERANGE> table = attribute_table();
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].AttribId, 0u);
  EXPECT_EQ(table[0].FaceCount, 1u);
}

TEST_F(MeshTest, FrameTransformsAreAppliedInRowVectorOrder) {
  ASSERT_EQ(load(ZELO_MESH_DATA("frames.x")), S_OK);
  const std::array<Corner, 3> got = face_of(mesh, 0);
  // Positions after the file's frame matrices are applied to the mesh in row-vector order; the
  // normals, transformed by the same frames, all come out as +y.
  const Vec3 want[] = {{1.0f, 4.0f, 13.0f}, {-1.0f, 2.0f, 13.0f}, {1.0f, 2.0f, 15.0f}};
  for (int k = 0; k < 3; ++k) {
    expect_vec(got[k].position, want[k], "corner " + std::to_string(k));
    expect_vec(got[k].normal, {0.0f, 1.0f, 0.0f}, "normal " + std::to_string(k));
  }
}

TEST_F(MeshTest, SubsetsAreMaterialsInFileOrderEachOneRangeOfFaces) {
  ASSERT_EQ(load(ZELO_MESH_DATA("materials.x")), S_OK);
  ASSERT_EQ(material_count, 3u);
  ASSERT_EQ(mesh->GetNumFaces(), 4u);

  // Subset 0 holds file faces 0 and 2 (material A), subset 1 faces 1 and 3 (material B);
  // C has no faces and so no range.
  const std::vector<D3DXATTRIBUTERANGE> table = attribute_table();
  ASSERT_EQ(table.size(), 2u);
  // Each row is {AttribId, FaceStart, FaceCount}: subset 0 starts at face 0 with two faces, subset
  // 1 at face 2 with two.
  const DWORD want_ranges[][3] = {{0, 0, 2}, {1, 2, 2}};
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(table[r].AttribId, want_ranges[r][0]) << r;
    EXPECT_EQ(table[r].FaceStart, want_ranges[r][1]) << r;
    EXPECT_EQ(table[r].FaceCount, want_ranges[r][2]) << r;
  }
  const Vec3 file_vertices[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
  const int file_faces[][3] = {{0, 1, 2}, {0, 2, 3}, {1, 4, 5}, {1, 5, 2}};
  // Mesh face f is file face face_order[f]: faces are regrouped by material but keep their file
  // order within a subset.
  const int face_order[] = {0, 2, 1, 3};
  for (DWORD f = 0; f < 4; ++f) {
    const std::array<Corner, 3> got = face_of(mesh, f);
    for (int k = 0; k < 3; ++k)
      expect_vec(got[k].position, file_vertices[file_faces[face_order[f]][k]],
                 "face " + std::to_string(f) + " corner " + std::to_string(k));
  }

  // Colours and power of materials A and B as written in materials.x.
  const struct {
    D3DCOLORVALUE diffuse, specular, emissive;
    float power;
  } want[] = {
      {{1, 0, 0, 1}, {0.25f, 0.25f, 0.25f, 1}, {0, 0, 0.125f, 1}, 8.0f},
      {{0, 1, 0, 0.5f}, {1, 1, 1, 1}, {0.5f, 0, 0, 1}, 20.0f},
  };
  for (DWORD m = 0; m < 2; ++m) {
    const D3DMATERIAL9& got = material(m).MatD3D;
    const auto expect_color = [&](const D3DCOLORVALUE& g, const D3DCOLORVALUE& w,
                                  const char* what) {
      EXPECT_FLOAT_EQ(g.r, w.r) << what << m;
      EXPECT_FLOAT_EQ(g.g, w.g) << what << m;
      EXPECT_FLOAT_EQ(g.b, w.b) << what << m;
      EXPECT_FLOAT_EQ(g.a, w.a) << what << m;
    };
    expect_color(got.Diffuse, want[m].diffuse, "diffuse ");
    expect_color(got.Specular, want[m].specular, "specular ");
    expect_color(got.Emissive, want[m].emissive, "emissive ");
    EXPECT_FLOAT_EQ(got.Power, want[m].power) << m;
  }
}

TEST_F(MeshTest, DrawSubsetDrawsExactlyThatMaterialsFaces) {
  ASSERT_EQ(load(ZELO_MESH_DATA("materials.x")), S_OK);
  // Subset 1 is mesh faces 2 and 3, so the draw must start at index 2 * 3 = 6 and cover two
  // triangles.
  ASSERT_EQ(mesh->DrawSubset(1), S_OK);
  // A triangle list: the device refuses any other kind.
  ASSERT_EQ(log.named("DrawIndexedPrimitive").size(), 1u);
  const test::RecordedCall draw = log.named("DrawIndexedPrimitive")[0];
  EXPECT_EQ(draw.base_vertex, 0);
  EXPECT_EQ(draw.state, 6u) << "first index";
  EXPECT_EQ(draw.value, 2u) << "triangles";
  // The vertex range is exactly the one the drawn indices use.
  const std::vector<DWORD> indices = indices_of(mesh);
  // The minimum and maximum over indices 6 to the end, that is subset 1's six indices;
  // vertex_count is high - low + 1.
  const auto [low, high] = std::minmax_element(indices.begin() + 6, indices.end());
  EXPECT_EQ(draw.min_index, *low);
  EXPECT_EQ(draw.vertex_count, *high - *low + 1);

  // It binds the mesh's layout and device buffers holding the mesh's own data.
  ASSERT_EQ(log.named("SetFVF").size(), 1u);
  EXPECT_EQ(log.named("SetFVF")[0].value, mesh->GetFVF());
  // materials.x has positions only, so each vertex is three floats, 12 bytes.
  EXPECT_EQ(log.named("SetStreamSource").back().value, 12u) << "stride";
  const std::vector<std::uint8_t> vb = test::bytes_of(log, log.named("SetStreamSource")[0].object);
  const std::vector<std::uint8_t> ib = test::bytes_of(log, log.named("SetIndices")[0].object);
  void* data = nullptr;
  mesh->LockVertexBuffer(0, &data);
  ASSERT_EQ(vb.size(), mesh->GetNumVertices() * 12u);
  EXPECT_EQ(std::memcmp(vb.data(), data, vb.size()), 0);
  mesh->UnlockVertexBuffer();
  mesh->LockIndexBuffer(0, &data);
  // Two bytes per index, because this mesh is small enough for 16-bit indices.
  ASSERT_EQ(ib.size(), indices.size() * 2);
  EXPECT_EQ(std::memcmp(ib.data(), data, ib.size()), 0);
  mesh->UnlockIndexBuffer();

  // A material without faces, and one past the end, draw nothing and succeed.
  EXPECT_EQ(mesh->DrawSubset(2), S_OK);
  EXPECT_EQ(mesh->DrawSubset(7), S_OK);
  EXPECT_EQ(log.named("DrawIndexedPrimitive").size(), 1u);
}

TEST_F(MeshTest, TextureNamesAreKeptPerMaterial) {
  ASSERT_EQ(load(ZELO_MESH_DATA("materials.x")), S_OK);
  ASSERT_EQ(material_count, 3u);
  // A and B both name the same texture; C's empty name may come back either null or empty.
  const char* want[] = {"same.png", "same.png", nullptr};  // C's name is empty
  for (DWORD m = 0; m < 3; ++m) {
    const char* got = material(m).pTextureFilename;
    if (want[m] == nullptr) {
      EXPECT_TRUE(got == nullptr || *got == '\0') << m;
    } else {
      ASSERT_NE(got, nullptr) << m;
      EXPECT_STREQ(got, want[m]) << m;
      // The names live inside the materials buffer.
      const auto begin = reinterpret_cast<std::uintptr_t>(materials->GetBufferPointer());
      const auto at = reinterpret_cast<std::uintptr_t>(got);
      EXPECT_TRUE(at > begin && at < begin + materials->GetBufferSize()) << m;
    }
  }
}

TEST_F(MeshTest, CloningAddsZeroNormalsAndKeepsPositionsAndTextureCoordinates) {
  ASSERT_EQ(load(ZELO_MESH_DATA("no_normals.x")), S_OK);
  ASSERT_EQ(mesh->GetFVF(), D3DFVF_XYZ | D3DFVF_TEX1);

  ID3DXMesh* clone = nullptr;
  // no_normals.x has positions and texture coordinates only; the clone adds a normal, giving 3 + 3
  // + 2 floats per vertex.
  ASSERT_EQ(mesh->CloneMeshFVF(0, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, &device, &clone), S_OK);
  EXPECT_EQ(clone->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
  ASSERT_EQ(clone->GetNumVertices(), mesh->GetNumVertices());
  // Cloning changes only the vertex layout, so the indices must match exactly.
  EXPECT_EQ(indices_of(clone), indices_of(mesh));
  for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) {
    const Corner was = vertex_of(mesh, v), now = vertex_of(clone, v);
    const std::string what = "vertex " + std::to_string(v);
    expect_vec(now.position, was.position, what);
    expect_vec(now.normal, {0.0f, 0.0f, 0.0f}, what);
    EXPECT_EQ(now.u, was.u) << what;
    EXPECT_EQ(now.v, was.v) << what;
  }
  // The clone draws from its own 32-byte vertices.
  ASSERT_EQ(clone->DrawSubset(0), S_OK);
  EXPECT_EQ(log.named("SetStreamSource").back().value, 32u) << "stride";
  clone->Release();
}

TEST_F(MeshTest, AdjacencyLinksFacesSharingAnEdge) {
  ASSERT_EQ(load(ZELO_MESH_DATA("no_normals.x")), S_OK);
  ASSERT_NE(adjacency, nullptr);
  // Three entries per face, one per edge, for two faces; entry k is the face across the edge from
  // corner k to corner k + 1.
  ASSERT_EQ(adjacency->GetBufferSize(), 6 * sizeof(DWORD));
  const auto* got = static_cast<const DWORD*>(adjacency->GetBufferPointer());
  // Face 0 (0,1,2) meets face 1 (0,2,3) across its edge 2-0, face 1 meets it across 0-2.
  const std::vector<DWORD> want = {kNone, kNone, 1, 0, kNone, kNone};
  EXPECT_EQ(std::vector<DWORD>(got, got + 6), want);
}

TEST_F(MeshTest, WritesThroughTheVertexLockReachTheDevice) {
  ASSERT_EQ(load(ZELO_MESH_DATA("no_normals.x")), S_OK);
  void* data = nullptr;
  ASSERT_EQ(mesh->LockVertexBuffer(0, &data), S_OK);
  // Overwrites x of vertex 0; the buffer the device binds at draw time must contain it after the
  // unlock.
  static_cast<float*>(data)[0] = 42.0f;
  ASSERT_EQ(mesh->UnlockVertexBuffer(), S_OK);
  ASSERT_EQ(mesh->DrawSubset(0), S_OK);
  const std::vector<std::uint8_t> vb = test::bytes_of(log, log.named("SetStreamSource")[0].object);
  float first = 0.0f;
  ASSERT_GE(vb.size(), sizeof first);
  std::memcpy(&first, vb.data(), sizeof first);
  EXPECT_EQ(first, 42.0f);
}

TEST_F(MeshTest, MoreThan65535VerticesTake32BitIndices) {
  test::TempDir dir;
  // 21846 * 3 = 65538 vertices, more than a 16-bit index can address.
  const int faces = 21846;  // three vertices each: 65538 in all
  std::ostringstream x;
  // Vertex entries are separated by commas and the last one closes the list with a second
  // semicolon.
  x << "xof 0303txt 0032\nMesh Big {\n" << faces * 3 << ";\n";
  for (int v = 0; v < faces * 3; ++v)
    x << v << ".0;0.0;0.0;" << (v + 1 < faces * 3 ? ",\n" : ";\n");
  x << faces << ";\n";
  // Each face is written as "3;a,b,c;", joined by commas, with the last one ending the list with
  // ";;".
  for (int f = 0; f < faces; ++f)
    x << "3;" << f * 3 << ',' << f * 3 + 1 << ',' << f * 3 + 2 << (f + 1 < faces ? ";,\n" : ";;\n");
  x << "}\n";
  ASSERT_EQ(load(dir.write("big.x", x.str())), S_OK);
  ASSERT_GT(mesh->GetNumVertices(), 65535u);
  EXPECT_NE(mesh->GetOptions() & D3DXMESH_32BIT, 0u);
  const std::array<Corner, 3> last = face_of(mesh, faces - 1);
  // The last face's third corner is vertex 65537, whose x was written as its own index, so it
  // proves the index was read at full width.
  EXPECT_EQ(last[2].position.x, static_cast<float>(faces * 3 - 1));
}

TEST_F(MeshTest, UnreadableFilesFailWithEveryOutputEmpty) {
  test::TempDir dir;
  const struct {
    const char* name;
    const char* contents;
  } cases[] = {
      {"obj_text.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},  // another format's mesh
      {"empty.x", ""},
      {"no_faces.x",
       "xof 0303txt 0032\nMesh M { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;; 0; }\n"},
  };
  // The file is named in the directory but never written.
  expect_refused(dir.file("missing.x"));
  for (const auto& c : cases) expect_refused(dir.write(c.name, c.contents));

  const std::string good = ZELO_MESH_DATA("triangle.x");
  // A null path, a null device and a null output mesh are each refused.
  EXPECT_EQ(D3DXLoadMeshFromXA(nullptr, 0, &device, nullptr, nullptr, nullptr, nullptr, &mesh),
            E_FAIL);
  EXPECT_EQ(D3DXLoadMeshFromXA(good.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, &mesh),
            E_FAIL);
  EXPECT_EQ(D3DXLoadMeshFromXA(good.c_str(), 0, &device, &adjacency, &materials, nullptr,
                               &material_count, nullptr),
            E_FAIL);
  // None of the refused calls above may leave an output behind.
  EXPECT_EQ(mesh, nullptr);
  EXPECT_EQ(materials, nullptr);
}

// Counts and indices that do not hold are refused where they are read: nothing is read past an
// array, and a count allocates nothing before its data is there.
TEST_F(MeshTest, MeshesWhoseCountsOrIndicesDoNotHoldAreRefused) {
  // Header, three vertices and nothing more; each case appends its own face count, faces and extra
  // data.
  const std::string triangle =
      "xof 0303txt 0032\nMesh M {\n 3;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 0.0;1.0;0.0;;\n";
  // A complete Material: diffuse colour, power, specular colour and emissive colour.
  const std::string material = "Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }";
  const struct {
    const char* what;
    std::string contents;
  } cases[] = {
      {"list of no materials", triangle + " 1;\n 3;0,1,2;;\n MeshMaterialList { 0; 1; 0;; }\n}\n"},
      {"list declaring one material, holding none",
       triangle + " 1;\n 3;0,1,2;;\n MeshMaterialList { 1; 1; 0;; }\n}\n"},
      {"face material past the list",
       triangle + " 1;\n 3;0,1,2;;\n MeshMaterialList { 1; 1; 1;; " + material + " }\n}\n"},
      {"normal index past the normals",
       triangle + " 1;\n 3;0,1,2;;\n MeshNormals { 1; 0.0;0.0;1.0;; 1; 3;0,0,900000000;; }\n}\n"},
      {"position index past the vertices", triangle + " 1;\n 3;0,1,3;;\n}\n"},
      {"face without corners", triangle + " 2;\n 0;,\n 3;0,1,2;;\n}\n"},
      {"face of normals short of its face's corners",
       triangle + " 1;\n 3;0,1,2;;\n MeshNormals { 1; 0.0;0.0;1.0;; 1; 1;0;; }\n}\n"},
      {"two billion vertices declared", "xof 0303txt 0032\nMesh { 2000000000; 0.0;0.0;0.0;; 1; "
                                        "3;0,0,0;; }\n"},
      {"negative face count", triangle + " -1;\n 3;0,1,2;;\n}\n"},
      {"mesh cut off in its faces", triangle + " 2;\n 3;0,1,2;,\n"},
      {"braces nested past any frame hierarchy",
       "xof 0303txt 0032\n" + std::string(100000, '{') + std::string(100000, '}')},
      {"binary cut off in a name", std::string("xof 0303bin 0032\x1f\x00\x01\x00", 20)},
      {"compressed, declaring a gigabyte", "xof 0303bzip0032\x10\x20\x30\x40"},
      {"PNG", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
  };
  test::TempDir dir;
  // Each case overwrites the same file name; SCOPED_TRACE names the case in any failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_refused(dir.write("broken.x", c.contents));
  }
}

// Templates, frames, comments and material references in one small file.
TEST_F(MeshTest, TemplatesFramesAndMaterialReferencesStillLoad) {
  test::TempDir dir;
  // Holds a template declaration to skip, a top-level Material used by name, a frame with an
  // identity matrix, a mesh whose name starts with a digit, and comments in both # and // form.
  const std::string file =
      "xof 0302txt 0064\n"
      "template Mesh {\n <3D82AB44-62DA-11cf-AB39-0020AF71E433>\n DWORD nVertices;\n"
      " array Vector vertices[nVertices];\n DWORD nFaces;\n array MeshFace faces[nFaces];\n"
      " [...]\n}\n"
      "Material Red { 1.0;0.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }  # used below\n"
      "Frame Root {\n FrameTransformMatrix {\n"
      "  1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;;\n }\n"
      " Mesh 1st {\n"
      "  3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;\n  1; 3;0,1,2;;\n"
      "  MeshMaterialList { 1; 1; 0;; { Red } }  // a reference counts as the material\n"
      " }\n}\n";
  ASSERT_EQ(load(dir.write("tree.x", file)), S_OK);
  EXPECT_EQ(mesh->GetNumFaces(), 1u);
  ASSERT_EQ(material_count, 1u);
  // The single material is the referenced Red, so its diffuse is red.
  EXPECT_FLOAT_EQ(material(0).MatD3D.Diffuse.r, 1.0f);
  EXPECT_FLOAT_EQ(material(0).MatD3D.Diffuse.g, 0.0f);
}

TEST_F(MeshTest, DeviceRefusingABufferFailsTheLoadAndFreesTheOther) {
  for (const char* refused : {"CreateVertexBuffer", "CreateIndexBuffer"}) {
    // log.results makes the named device call return E_FAIL: first the vertex buffer is refused,
    // then the index buffer; the buffer that was created must be released both times.
    log.results = {{refused, E_FAIL}};
    expect_refused(ZELO_MESH_DATA("triangle.x"));
    EXPECT_EQ(device.live_resources(), 0) << refused;
  }
}

TEST_F(MeshTest, TruncatedFileFailsWithEveryOutputEmpty) {
  test::TempDir dir;
  std::ifstream in(ZELO_MESH_DATA("triangle.x"), std::ios::binary);
  const std::string triangle((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  // The file is cut at the first "0.25", so the mesh ends partway through its data.
  expect_refused(dir.write("truncated.x", triangle.substr(0, triangle.find("0.25"))));
}

// Real meshes from other people's exporters, asked for a quarter of their faces: fewer faces, the
// same subsets, the same size, and nothing but the source's own normals and texture coordinates.
TEST_F(MeshTest, SimplifyingPublicMeshesKeepsSubsetsSizeAndAttributes) {
  const struct {
    const char* file;
    bool reducible;  // the sky box is six quads, each its own subset of two faces
  } cases[] = {{"BCN_Epileptic.X", true}, {"fromtruespace_bin32.x", true},
               {"islandtop_opt.x", true}, {"skysphere.x", true}, {"lobby_skybox.x", false}};
  for (const auto& [file, reducible] : cases) {
    SCOPED_TRACE(file);
    // Each file is loaded from the x_corpus folder under the test data directory, with adjacency
    // needed by the simplifier.
    ASSERT_EQ(load(std::string(ZELO_TEST_DATA) + "/x_corpus/" + file), S_OK);
    ID3DXMesh* reduced = nullptr;
    const DWORD faces = mesh->GetNumFaces();
    // Asks for a quarter of the faces, counting faces rather than vertices.
    ASSERT_EQ(D3DXSimplifyMesh(mesh, static_cast<const DWORD*>(adjacency->GetBufferPointer()),
                               nullptr, nullptr, faces / 4, D3DXMESHSIMP_FACE, &reduced),
              S_OK);
    EXPECT_EQ(reduced->GetFVF(), mesh->GetFVF());
    // A quarter plus five percent of slack: 1000 faces may become at most 250 + 50 = 300; the sky
    // box may keep all its faces.
    EXPECT_LE(reduced->GetNumFaces(), reducible ? faces / 4 + faces / 20 : faces);

    const auto corners = [](ID3DXMesh* m) {
      // Every vertex the indices use, as position, normal and texture coordinates; the set drops
      // duplicates and sorts them.
      std::set<std::array<float, 8>> all;
      for (DWORD i : indices_of(m)) {
        const Corner c = vertex_of(m, i);
        all.insert({c.position.x, c.position.y, c.position.z, c.normal.x, c.normal.y,
                    c.normal.z, c.u, c.v});
      }
      return all;
    };
    const std::set<std::array<float, 8>> before = corners(mesh), after = corners(reduced);
    // A closed piece may be grown back to its area; its normals and texture coordinates are
    // still the source's own.
    const auto attributes = [](const std::set<std::array<float, 8>>& all) {
      std::set<std::array<float, 5>> out;
      for (const auto& c : all) out.insert({c[3], c[4], c[5], c[6], c[7]});
      return out;
    };
    const std::set<std::array<float, 5>> attributes_before = attributes(before),
                                         attributes_after = attributes(after);
    EXPECT_TRUE(std::includes(attributes_before.begin(), attributes_before.end(),
                              attributes_after.begin(), attributes_after.end()));
    // The first three entries are the minimum x, y and z of the positions, the last three the
    // maximum.
    const auto box = [](const std::set<std::array<float, 8>>& all) {
      std::array<float, 6> b{FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
      for (const auto& c : all) {
        for (int a = 0; a < 3; ++a)
          b[a] = std::min(b[a], c[a]), b[a + 3] = std::max(b[a + 3], c[a]);
      }
      return b;
    };
    const std::array<float, 6> box_before = box(before), box_after = box(after);
    // The original box's diagonal sets the tolerance: each bound may move by at most five percent
    // of it.
    const float diagonal =
        std::hypot(box_before[3] - box_before[0], box_before[4] - box_before[1],
                   box_before[5] - box_before[2]);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(box_after[i], box_before[i], 0.05f * diagonal) << i;

    // Both tables are read the same two-call way; the same count and ids in the same order, each
    // with at least one face, mean no subset vanished.
    DWORD subsets = 0, reduced_subsets = 0;
    mesh->GetAttributeTable(nullptr, &subsets);
    reduced->GetAttributeTable(nullptr, &reduced_subsets);
    std::vector<D3DXATTRIBUTERANGE> table(subsets), reduced_table(reduced_subsets);
    mesh->GetAttributeTable(table.data(), &subsets);
    reduced->GetAttributeTable(reduced_table.data(), &reduced_subsets);
    ASSERT_EQ(reduced_subsets, subsets);
    for (DWORD i = 0; i < subsets; ++i) {
      EXPECT_EQ(reduced_table[i].AttribId, table[i].AttribId);
      EXPECT_GE(reduced_table[i].FaceCount, 1u);
    }
    reduced->Release();
    // Released and nulled so the next case's load and TearDown do not release them twice.
    mesh->Release(), mesh = nullptr;
    adjacency->Release(), adjacency = nullptr;
    materials->Release(), materials = nullptr;
  }
}

TEST_F(MeshTest, SimplifyRefusesWhatIsMissingAndKeepsWhatCannotBeReduced) {
  ASSERT_EQ(load(ZELO_MESH_DATA("triangle.x")), S_OK);
  // Neighbours of the single triangle; triangle.x is loaded once and shared by every case below.
  const auto* neighbours = static_cast<const DWORD*>(adjacency->GetBufferPointer());
  // Starting non-null means each refusal must write null rather than leave the output untouched.
  ID3DXMesh* out = reinterpret_cast<ID3DXMesh*>(this);  // must come back null
  const struct {
    const char* what;
    ID3DXMesh* source;
    const DWORD* adjacency;
    DWORD options;
  } refused[] = {
      {"no mesh", nullptr, neighbours, D3DXMESHSIMP_FACE},
      {"no adjacency", mesh, nullptr, D3DXMESHSIMP_FACE},
      {"no target kind", mesh, neighbours, 0},
      {"both target kinds", mesh, neighbours, D3DXMESHSIMP_FACE | D3DXMESHSIMP_VERTEX},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(D3DXSimplifyMesh(r.source, r.adjacency, nullptr, nullptr, 1, r.options, &out),
              D3DERR_INVALIDCALL)
        << r.what;
    EXPECT_EQ(out, nullptr) << r.what;
  }
  // A null output pointer is refused as well.
  EXPECT_EQ(D3DXSimplifyMesh(mesh, neighbours, nullptr, nullptr, 1, D3DXMESHSIMP_FACE, nullptr),
            D3DERR_INVALIDCALL);

  // One triangle asked for none is still the triangle: the target is a wish, not a bound.
  for (DWORD options : {D3DXMESHSIMP_FACE, D3DXMESHSIMP_VERTEX}) {
    // Even with a target of zero, the result keeps one triangle whose second corner has the
    // source's x.
    ASSERT_EQ(D3DXSimplifyMesh(mesh, neighbours, nullptr, nullptr, 0, options, &out), S_OK);
    EXPECT_EQ(indices_of(out).size(), 3u);
    EXPECT_EQ(vertex_of(out, indices_of(out)[1]).position.x,
              vertex_of(mesh, indices_of(mesh)[1]).position.x);
    out->Release();
  }
}

}  // namespace
}  // namespace zelo
