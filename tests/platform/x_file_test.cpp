// The .x reader held to D3DX: small files whose D3DXLoadMeshFromX results are published in public
// conformance tests, real files from public projects with binary and compressed twins, and
// encodings that must be refused.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d3d9/null/device.h"
#include "platform/d3dx9/mesh.h"
#include "platform/d3dx9/texture.h"
#include "platform/d3dx9/x_file.h"
#include "platform/d3dx9/x_tokens.h"
#include "temp_dir.h"
#include "x_file_writer.h"

namespace zelo {
namespace {

// ZELO_TEST_DATA comes from the build. The trailing slash lets file names be appended directly.
const std::string corpus_dir = std::string(ZELO_TEST_DATA) + "/x_corpus/";

// Binary mode keeps every byte as it is on disk, which the binary and compressed files need. A
// missing file gives an empty string.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Everything a load gives, copied out of the D3DX objects.
struct Loaded {
  // Stays E_FAIL unless a load succeeds, so a failed load reads as failed with every list empty.
  HRESULT result = E_FAIL;
  DWORD fvf = 0;
  std::vector<float> vertices;
  std::vector<DWORD> indices;
  std::vector<D3DXATTRIBUTERANGE> table;
  std::vector<D3DMATERIAL9> materials;
  std::vector<std::string> textures;

  std::size_t stride() const {
    // Gives the floats per vertex from three flags: 3 for position, 3 more with a normal, and 2
    // more with one texture pair. Position, normal and TEX1 together give 8, as in the cube's
    // rows. Only these three flags are counted.
    return 3 + ((fvf & D3DFVF_NORMAL) ? 3 : 0) + ((fvf & D3DFVF_TEX1) ? 2 : 0);
  }
  // Returns vertex v's floats. v must be below the vertex count, or the range runs past the data.
  std::vector<float> vertex(std::size_t v) const {
    return {vertices.begin() + v * stride(), vertices.begin() + (v + 1) * stride()};
  }
  // Which material face `f` is drawn with.
  DWORD attribute_of(DWORD face) const {
    // Ranges are half-open: a range starting at face 2 with 2 faces covers faces 2 and 3. A face
    // no range covers gets 0xFFFFFFFF, which matches no expected material id.
    for (const D3DXATTRIBUTERANGE& r : table)
      if (face >= r.FaceStart && face < r.FaceStart + r.FaceCount) return r.AttribId;
    return 0xFFFFFFFFu;
  }
};

Loaded load_path(const std::string& path) {
  // Each load gets its own NullDevice, so the resource check at the end sees only this load's
  // objects.
  NullDevice device;
  Loaded out;
  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD count = 0;
  // Uses options 0 and asks for no adjacency or effect data. Besides the mesh, only the materials
  // and their count are requested.
  out.result =
      D3DXLoadMeshFromXA(path.c_str(), 0, &device, nullptr, &materials, nullptr, &count, &mesh);
  // On failure nothing was handed back, so only the result is kept.
  if (FAILED(out.result)) return out;
  out.fvf = mesh->GetFVF();
  void* data = nullptr;
  mesh->LockVertexBuffer(0, &data);
  // Copies the vertex count times stride() floats as raw memory, so stride() must match the mesh's
  // FVF.
  out.vertices.assign(static_cast<float*>(data),
                      static_cast<float*>(data) + mesh->GetNumVertices() * out.stride());
  mesh->UnlockVertexBuffer();
  mesh->LockIndexBuffer(0, &data);
  // Index width follows the mesh's 32-bit option. 16-bit indices are widened to DWORD, so both
  // kinds compare the same way.
  for (std::size_t i = 0; i < mesh->GetNumFaces() * 3u; ++i) {
    out.indices.push_back((mesh->GetOptions() & D3DXMESH_32BIT)
                              ? static_cast<const DWORD*>(data)[i]
                              : static_cast<const std::uint16_t*>(data)[i]);
  }
  mesh->UnlockIndexBuffer();
  DWORD ranges = 0;
  // The first call, with no buffer, only reports how many ranges there are. The second call fills
  // the sized vector.
  mesh->GetAttributeTable(nullptr, &ranges);
  out.table.resize(ranges);
  mesh->GetAttributeTable(out.table.data(), &ranges);
  // The buffer holds count D3DXMATERIAL records. A null texture name becomes "", so textures keeps
  // one entry per material.
  const auto* records = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
  for (DWORD m = 0; m < count; ++m) {
    out.materials.push_back(records[m].MatD3D);
    out.textures.push_back(records[m].pTextureFilename ? records[m].pTextureFilename : "");
  }
  materials->Release();
  mesh->Release();
  // Both objects are released first, so a nonzero count means the load left something alive. A
  // failed EXPECT here is reported against the calling test.
  EXPECT_EQ(device.live_resources(), 0);
  return out;
}

// The bytes are written as a file in a temporary directory and loaded by path. The load finishes
// before the directory goes away on return.
Loaded load_bytes(const std::string& bytes) {
  test::TempDir dir;
  return load_path(dir.write("mesh.x", bytes));
}

// Compares exactly, for the twin tests: vertices and materials are checked byte for byte, not
// within a tolerance. The vertex memcmp covers only the shorter list at 4 bytes a float, so a
// length mismatch is reported by the size check without reading past either list.
void expect_same_load(const Loaded& got, const Loaded& want, const std::string& what) {
  ASSERT_EQ(got.result, S_OK) << what;
  EXPECT_EQ(got.fvf, want.fvf) << what;
  EXPECT_EQ(got.vertices.size(), want.vertices.size()) << what;
  EXPECT_TRUE(std::memcmp(got.vertices.data(), want.vertices.data(),
                          std::min(got.vertices.size(), want.vertices.size()) * 4) == 0)
      << what;
  EXPECT_EQ(got.indices, want.indices) << what;
  EXPECT_EQ(got.textures, want.textures) << what;
  ASSERT_EQ(got.materials.size(), want.materials.size()) << what;
  EXPECT_EQ(std::memcmp(got.materials.data(), want.materials.data(),
                        want.materials.size() * sizeof(D3DMATERIAL9)),
            0)
      << what;
}

// ---- published D3DX results

constexpr const char* triangle_mesh = "Mesh { 3; 0.0; 0.0; 0.0;, 0.0; 1.0; 0.0;, 1.0; 1.0; 0.0;; "
                                      "1; 3; 0, 1, 2;; }";

// Positions only (no normals, no texture coordinates in these files), and the index buffer.
TEST(XFileTest, MeshesMergeInFileOrderEachMovedByTheFrameMatricesReadBeforeIt) {
  // Each case is one file with the positions and indices D3DX gives for it. In the second case the
  // matrices add up: the third mesh's corner (3, 1, 0) comes after z translations of 2 and 3, so
  // it lands at (3, 1, 5). In the last case, corners 0, 1, 2, 3 become triangles 0, 1, 2 and 0, 2,
  // 3.
  const struct {
    const char* what;
    std::string file;
    std::vector<float> positions;
    std::vector<DWORD> indices;
  } cases[] = {
      {"one mesh; the body starts on the header's line", std::string("xof 0303txt 0032") +
                                                            triangle_mesh,
       {0, 0, 0, 0, 1, 0, 1, 1, 0},
       {0, 1, 2}},
      // Each FrameTransformMatrix applies to the meshes after it, on top of the earlier ones.
      {"three meshes between two matrices in one frame",
       "xof 0303txt 0032Frame {"
       "Mesh { 3; 0.0; 0.0; 0.0;, 0.0; 1.0; 0.0;, 1.0; 1.0; 0.0;; 1; 3; 0, 1, 2;; }"
       "FrameTransformMatrix { 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0,"
       " 0.0, 0.0, 2.0, 1.0;; }"
       "Mesh { 3; 0.0; 0.0; 0.0;, 0.0; 1.0; 0.0;, 2.0; 1.0; 0.0;; 1; 3; 0, 1, 2;; }"
       "FrameTransformMatrix { 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0,"
       " 0.0, 0.0, 3.0, 1.0;; }"
       "Mesh { 3; 0.0; 0.0; 0.0;, 0.0; 1.0; 0.0;, 3.0; 1.0; 0.0;; 1; 3; 0, 1, 2;; }"
       "}",
       {0, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 2, 0, 1, 2, 2, 1, 2, 0, 0, 5, 0, 1, 5, 3, 1, 5},
       {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"a top-level mesh and a framed one both count",
       std::string("xof 0303txt 0032\n") + triangle_mesh +
           "Frame F { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; } " +
           triangle_mesh + " }",
       {0, 0, 0, 0, 1, 0, 1, 1, 0, 10, 0, 0, 10, 1, 0, 11, 1, 0},
       {0, 1, 2, 3, 4, 5}},
      {"a matrix within 4 % of identity still applies",
       std::string("xof 0303txt 0032\nFrame { FrameTransformMatrix { 1.04,0,0,0, 0,1.04,0,0, "
                   "0,0,1.04,0, 0,0,0,1;; } ") +
           triangle_mesh + " }",
       {0, 0, 0, 0, 1.04f, 0, 1.04f, 1.04f, 0},
       {0, 1, 2}},
      {"a quad is a fan around its first corner",
       "xof 0303txt 0032 Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 1; 4; 0,1,2,3;; }",
       {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0},
       {0, 1, 2, 0, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Loaded got = load_bytes(c.file);
    ASSERT_EQ(got.result, S_OK);
    EXPECT_EQ(got.fvf, static_cast<DWORD>(D3DFVF_XYZ));
    // Uses exact float equality, so the scaled case expects 1.04f itself.
    EXPECT_EQ(got.vertices, c.positions);
    EXPECT_EQ(got.indices, c.indices);
    // Meshes without materials share D3DX's one default material.
    EXPECT_EQ(got.materials.size(), 1u);
  }
}

// A cube whose corners carry a normal per face: D3DX keeps the eight vertices, giving each the
// normal of its first corner, and appends a copy for every corner with another normal.
TEST(XFileTest, VerticesAreCopiedWhereTheirCornersDisagreeOnTheNormal) {
  // Six quads make 12 triangles and 36 indices. Face 0 (corners 0, 1, 3, 2, normal (-1, 0, 0)) is
  // the first use of those four vertices, so they keep their slots. Face 1 (2, 3, 7, 6, normal (0,
  // 1, 0)) disagrees at 2 and 3, which become copies 8 and 9. Vertices 7 and 6 are first used here
  // and keep their slots, giving 8, 9, 7 and 8, 7, 6. Copies run to 23, for 24 vertices in all.
  const std::string box =
      "xof 0303txt 0032 Mesh { 8; 0.0; 0.0; 0.0;, 0.0; 0.0; 1.0;, 0.0; 1.0; 0.0;, 0.0; 1.0; 1.0;,"
      " 1.0; 0.0; 0.0;, 1.0; 0.0; 1.0;, 1.0; 1.0; 0.0;, 1.0; 1.0; 1.0;;"
      " 6; 4; 0, 1, 3, 2;, 4; 2, 3, 7, 6;, 4; 6, 7, 5, 4;, 4; 1, 0, 4, 5;, 4; 1, 5, 7, 3;,"
      " 4; 0, 2, 6, 4;;"
      " MeshNormals { 6; -1.0; 0.0; 0.0;, 0.0; 1.0; 0.0;, 1.0; 0.0; 0.0;, 0.0; -1.0; 0.0;,"
      "  0.0; 0.0; 1.0;, 0.0; 0.0; -1.0;; 6; 4; 0, 0, 0, 0;, 4; 1, 1, 1, 1;, 4; 2, 2, 2, 2;,"
      "  4; 3, 3, 3, 3;, 4; 4, 4, 4, 4;, 4; 5, 5, 5, 5;; }"
      " MeshMaterialList materials { 2; 6; 0, 0, 0, 1, 1, 1;;"
      "  Material { 0.0; 0.0; 1.0; 1.0;; 0.5; 1.0; 1.0; 1.0;; 0.0; 0.0; 0.0;; }"
      "  Material { 1.0; 1.0; 1.0; 1.0;; 1.0; 1.0; 1.0; 1.0;; 0.0; 0.0; 0.0;;"
      "   TextureFilename { \"texture.jpg\"; } } }"
      " MeshTextureCoords { 8; 0.0; 1.0;, 1.0; 1.0;, 0.0; 0.0;, 1.0; 0.0;, 1.0; 1.0;, 0.0; 1.0;,"
      "  1.0; 0.0;, 0.0; 0.0;; } }";
  const Loaded got = load_bytes(box);
  ASSERT_EQ(got.result, S_OK);
  EXPECT_EQ(got.fvf, static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
  const std::vector<DWORD> want_indices = {0,  1,  3,  0,  3,  2,  8,  9,  7,  8,  7,  6,
                                           10, 11, 5,  10, 5,  4,  12, 13, 14, 12, 14, 15,
                                           16, 17, 18, 16, 18, 19, 20, 21, 22, 20, 22, 23};
  EXPECT_EQ(got.indices, want_indices);
  // Position, normal, texture coordinates.
  const std::vector<std::vector<float>> want_vertices = {
      {0, 0, 0, -1, 0, 0, 0, 1},  {0, 0, 1, -1, 0, 0, 1, 1}, {0, 1, 0, -1, 0, 0, 0, 0},
      {0, 1, 1, -1, 0, 0, 1, 0},  {1, 0, 0, 1, 0, 0, 1, 1},  {1, 0, 1, 1, 0, 0, 0, 1},
      {1, 1, 0, 0, 1, 0, 1, 0},   {1, 1, 1, 0, 1, 0, 0, 0},  {0, 1, 0, 0, 1, 0, 0, 0},
      {0, 1, 1, 0, 1, 0, 1, 0},   {1, 1, 0, 1, 0, 0, 1, 0},  {1, 1, 1, 1, 0, 0, 0, 0},
      {0, 0, 1, 0, -1, 0, 1, 1},  {0, 0, 0, 0, -1, 0, 0, 1}, {1, 0, 0, 0, -1, 0, 1, 1},
      {1, 0, 1, 0, -1, 0, 0, 1},  {0, 0, 1, 0, 0, 1, 1, 1},  {1, 0, 1, 0, 0, 1, 0, 1},
      {1, 1, 1, 0, 0, 1, 0, 0},   {0, 1, 1, 0, 0, 1, 1, 0},  {0, 0, 0, 0, 0, -1, 0, 1},
      {0, 1, 0, 0, 0, -1, 0, 0},  {1, 1, 0, 0, 0, -1, 1, 0}, {1, 0, 0, 0, 0, -1, 1, 1},
  };
  // 24 vertices of 8 floats each.
  ASSERT_EQ(got.vertices.size(), want_vertices.size() * 8);
  for (std::size_t v = 0; v < want_vertices.size(); ++v)
    EXPECT_EQ(got.vertex(v), want_vertices[v]) << "vertex " << v;

  // A file's material: ambient black with alpha 1, specular and emissive with alpha 1.
  ASSERT_EQ(got.materials.size(), 2u);
  // D3DMATERIAL9 holds diffuse, ambient, specular, emissive, then power. The file gives face
  // colour, power, specular and emissive, so its 0.5 lands last.
  const D3DMATERIAL9 want[] = {
      {{0, 0, 1, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, 0.5f},
      {{1, 1, 1, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, 1.0f},
  };
  EXPECT_EQ(std::memcmp(got.materials.data(), want, sizeof want), 0);
  // The first material has no TextureFilename, so its entry is empty.
  EXPECT_EQ(got.textures, (std::vector<std::string>{"", "texture.jpg"}));
}

// Which material each triangle is drawn with, and the material list, for files whose meshes
// name their materials in the ways the format allows.
TEST(XFileTest, MaterialsFollowTheirMeshesInFileOrder) {
  // Red carries a name and a texture, green neither. two_faces is a quad given as two triangles.
  const std::string red =
      "Material Red { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"r.png\"; } }";
  const std::string green = "Material { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; }";
  const std::string two_faces = "4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 2; 3;0,1,2;, 3;0,2,3;; ";
  // First case: the one Red is copied into each mesh's list, so mesh B's faces draw with id 1.
  // Second case: the list has one index for two faces, so face 1 repeats 1. Third case: the second
  // mesh, with no list, gets a default material appended as id 2. Last case: the GUID beside the
  // name is accepted and Red is still found by name.
  const struct {
    const char* what;
    std::string file;
    std::vector<std::string> textures;  // one per material, in order
    std::vector<DWORD> face_attributes;  // per triangle, in index-buffer order
  } cases[] = {
      {"a top-level material referenced from two meshes is each mesh's own",
       "xof 0303txt 0032\n" + red + " Mesh A { " + two_faces +
           "MeshMaterialList { 1; 1; 0;; { Red } } } Mesh B { " + two_faces +
           "MeshMaterialList { 1; 1; 0;; { Red } } }",
       {"r.png", "r.png"},
       {0, 0, 1, 1}},
      {"a list shorter than the faces repeats its last index",
       "xof 0303txt 0032\nMesh { " + two_faces + "MeshMaterialList { 2; 1; 1;; " + red + green +
           " } }",
       {"r.png", ""},
       {1, 1}},
      {"a mesh without materials takes the default after the earlier mesh's",
       "xof 0303txt 0032\nMesh { " + two_faces + "MeshMaterialList { 2; 2; 1, 0;; " + red +
           green + " } } Mesh { " + two_faces + "}",
       {"r.png", "", ""},
       {0, 1, 2, 2}},
      {"a reference by name with a GUID",
       "xof 0303txt 0032\n" + red + " Mesh { " + two_faces +
           "MeshMaterialList { 1; 2; 0, 0;; { Red <10000000-2000-3000-4000-500000000000> } } }",
       {"r.png"},
       {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Loaded got = load_bytes(c.file);
    ASSERT_EQ(got.result, S_OK);
    EXPECT_EQ(got.textures, c.textures);
    std::vector<DWORD> attributes;
    // Triangles are counted from the index buffer, three indices each.
    for (DWORD f = 0; f < got.indices.size() / 3; ++f) attributes.push_back(got.attribute_of(f));
    EXPECT_EQ(attributes, c.face_attributes);
  }
}

// Texture coordinates kept as FVF data (normal and one pair of floats, as DWORD bit patterns)
// are the mesh's when it gives no MeshTextureCoords.
TEST(XFileTest, TextureCoordinatesComeFromFvfData) {
  const std::string file =
      "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;"
      " FVFData { 272; 15;"  // D3DFVF_NORMAL | D3DFVF_TEX1, five DWORDs a vertex
      "  0,0,1065353216, 0,1056964608,"                     // (0,0,1) (0, 0.5)
      "  0,0,1065353216, 1065353216,1056964608,"            // (0,0,1) (1, 0.5)
      "  0,0,1065353216, 1056964608,1065353216;; } }";      // (0,0,1) (0.5, 1)
  const Loaded got = load_bytes(file);
  ASSERT_EQ(got.result, S_OK);
  // The expected rows hold five floats, position and texture pair, so the normal in the FVF data
  // is not part of the loaded format. The ASSERT makes sure vertex() has a texture pair to read.
  ASSERT_NE(got.fvf & D3DFVF_TEX1, 0u);
  EXPECT_EQ(got.vertex(0), (std::vector<float>{0, 0, 0, 0, 0.5f}));
  EXPECT_EQ(got.vertex(1), (std::vector<float>{1, 0, 0, 1, 0.5f}));
  EXPECT_EQ(got.vertex(2), (std::vector<float>{0, 1, 0, 0.5f, 1}));
}

// ---- real files

struct CorpusFile {
  const char* name;
  std::size_t triangles;  // as another reader (Assimp 5.2.5) counts them, where it reads the file
  std::size_t materials;
  bool textures_load;  // every texture named loads, its name resolved as on Windows
};

// Assimp's test models (BSD), and the DirectX SDK samples' (MIT): see LICENSE.* beside them.
const CorpusFile corpus[] = {
    {"test_cube_text.x", 12, 1, true},
    {"test_cube_binary.x", 12, 1, true},
    {"test_cube_compressed.x", 12, 1, true},
    {"test.x", 12, 1, true},  // names ".\test.png"
    {"fromtruespace_bin32.x", 6656, 1, true},
    {"BCN_Epileptic.X", 5126, 1, true},  // three meshes, no material
    {"malformed_skinweights_oob.x", 12, 1, true},  // crashed Assimp in its skin weights
    {"lobby_skybox.x", 12, 6, true},  // "LobbyXPos.jpg" for lobbyxpos.JPG; 64-bit floats
    {"skysphere.x", 760, 1, false},   // its texture is not in the corpus
    {"islandtop_opt.x", 3393, 1, true},
};

TEST(XFileTest, EveryCorpusFileLoadsWithItsTrianglesAndTextures) {
  for (const CorpusFile& c : corpus) {
    SCOPED_TRACE(c.name);
    const Loaded got = load_path(corpus_dir + c.name);
    ASSERT_EQ(got.result, S_OK);
    EXPECT_EQ(got.indices.size() / 3, c.triangles);
    EXPECT_EQ(got.materials.size(), c.materials);
    // Files whose textures are absent skip only the texture check. Their triangle and material
    // counts are still checked.
    if (!c.textures_load) continue;
    // Names are resolved against the corpus directory, and an empty name means the material has no
    // texture. Each texture gets a fresh NullDevice and is released only when one was made.
    for (const std::string& texture : got.textures) {
      if (texture.empty()) continue;
      NullDevice device;
      IDirect3DTexture9* made = nullptr;
      EXPECT_EQ(D3DXCreateTextureFromFileA(&device, (corpus_dir + texture).c_str(), &made), S_OK)
          << texture;
      if (made != nullptr) made->Release();
    }
  }
}

// Binary and compressed files hold the same tokens as text ones: all must load alike.
TEST(XFileTest, BinaryAndCompressedTwinsLoadByteIdentically) {
  // The text sources are these corpus files plus every file in the mesh data directory.
  std::vector<std::string> texts = {corpus_dir + "test_cube_text.x", corpus_dir + "test.x",
                                    corpus_dir + "BCN_Epileptic.X",
                                    corpus_dir + "malformed_skinweights_oob.x",
                                    corpus_dir + "lobby_skybox.x"};
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(ZELO_TEST_DATA) + "/mesh"))
    texts.push_back(entry.path().string());
  // One directory serves every source, and each pass overwrites the same three files.
  test::TempDir dir;
  for (const std::string& path : texts) {
    SCOPED_TRACE(path);
    const std::string text = file_text(path);
    // The text file's own load is the reference that each twin must equal.
    const Loaded want = load_path(path);
    const std::string binary = test::binary_twin(text);
    expect_same_load(load_path(dir.write("twin_bin.x", binary)), want, "binary");
    expect_same_load(load_path(dir.write("twin_tzip.x", test::compressed_twin(text))), want,
                     "compressed text");
    // This compresses the binary twin, not the text.
    expect_same_load(load_path(dir.write("twin_bzip.x", test::compressed_twin(binary))), want,
                     "compressed binary");
  }
  // The public project's own twins: a binary file and its compressed copy.
  expect_same_load(load_path(corpus_dir + "test_cube_compressed.x"),
                   load_path(corpus_dir + "test_cube_binary.x"), "Assimp's compressed cube");
}

// ---- encodings refused

TEST(XFileTest, BrokenEncodingsAreRefusedWithTheirPlace) {
  // Every broken file is one valid triangle file with a single change, so each case fails for one
  // reason. The text header "xof 0303txt 0032" is 16 characters, and offsets from 16 count into
  // what follows it.
  const std::string text = std::string("xof 0303txt 0032\n") + triangle_mesh;
  const std::string binary = test::binary_twin(text);
  const std::string compressed = test::compressed_twin(binary);
  std::string wrong_magic = compressed;
  wrong_magic[16 + 4 + 4] = 'X';  // "CK" of the first block
  std::string inflates_past_declared = compressed;
  inflates_past_declared[16] -= 1;  // one byte less declared than the block gives
  std::string block_bigger_than_file = compressed;
  block_bigger_than_file[16 + 6] = '\xff';  // the first block's compressed size: 32767
  block_bigger_than_file[16 + 7] = '\x7f';
  std::string unknown_token = binary;
  unknown_token[16] = '\x99';
  std::string frames;
  // Three hundred Frame openings, none closed.
  for (int i = 0; i < 300; ++i) frames += "Frame {";
  const struct {
    const char* what;
    std::string file;
    const char* place;  // the problem's place, as --check reports it
  } cases[] = {
      {"unknown format", "xof 0303abcd0032" + text.substr(16), "byte 8"},
      {"float size of 16 bits", "xof 0303txt 0016" + text.substr(16), "byte 12"},
      {"compressed block without its CK", wrong_magic, "byte 20"},
      {"compressed data beyond the declared size", inflates_past_declared, "byte 20"},
      {"compressed block longer than the file", block_bigger_than_file, "byte 20"},
      {"compressed file cut off", compressed.substr(0, compressed.size() - 3), "byte 20"},
      {"unknown binary token", unknown_token, "byte 0"},
      {"binary cut off in a list", binary.substr(0, binary.size() - 12), "byte"},
      {"text cut off in a string", "xof 0303txt 0032\nHeader {\n\"open", "line 3"},
      {"unexpected character", "xof 0303txt 0032\nMesh { 3; @ }", "line 2"},
      {"frames nested deeper than any skeleton", "xof 0303txt 0032\n" + frames, "line 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each file must fail both through D3DX and through read_x_file directly. The direct read must
    // keep no meshes and give a place beginning with the expected text. rfind from position 0 is a
    // starts-with test, so "byte" alone accepts any offset for the cut-off binary.
    EXPECT_EQ(load_bytes(c.file).result, E_FAIL);
    const XFileReading reading = read_x_file(c.file);
    EXPECT_TRUE(reading.contents.meshes.empty());
    EXPECT_EQ(reading.place.rfind(c.place, 0), 0u) << reading.place;
  }
}

TEST(XFileTest, ACompressedFileCannotInflateBeyondTheBound) {
  std::string huge = test::compressed_twin(std::string("xof 0303txt 0032\n") + triangle_mesh);
  // Overwrites the declared inflated size, the four bytes from 16, with a value past
  // largest_inflated_body. The reader must refuse the file with a problem naming an implausible
  // size.
  const std::uint32_t declared = largest_inflated_body + 17;
  std::memcpy(&huge[16], &declared, 4);
  const XFileReading reading = read_x_file(huge);
  EXPECT_NE(reading.problem.find("implausible size"), std::string::npos) << reading.problem;
}

}  // namespace
}  // namespace zelo
