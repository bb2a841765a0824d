// MeshResource: materials with ambient taken from diffuse, one texture per material, drawing
// subset by subset, the empty fallback, and real pixels from a textured .x file.
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "call_recorder.h"
#include "gl_device.h"
#include "render/mesh_resource.h"
#include "temp_dir.h"

namespace zelo::test {
namespace {

namespace fs = std::filesystem;

const fs::path fixtures = fs::path(ZELO_TEST_DATA);

// Texture names resolve against the current directory, as the saver sets it to its own.
class InDirectory {
 public:
  explicit InDirectory(const fs::path& dir) : before_(fs::current_path()) { fs::current_path(dir); }
  ~InDirectory() { fs::current_path(before_); }

 private:
  fs::path before_;
};

void write_png(const std::string& path, int w, int h, const std::vector<std::uint32_t>& rgba) {
  stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4);
}

D3DXMATRIX identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

// Three materials: two name "same.png", one names an empty texture.
class ThreeMaterials : public ::testing::Test {
 protected:
  ThreeMaterials() {
    write_png(dir.file("same.png"), 1, 1, {0xFF00FF00});
    fs::copy(fixtures / "mesh" / "materials.x", dir.path());
  }
  TempDir dir;
  InDirectory here{dir.path()};
  CallRecorder log;
  NullDevice device{&log};
  MeshResource mesh;
};

TEST_F(ThreeMaterials, AmbientIsTakenFromDiffuseAndEachMaterialLoadsItsOwnTexture) {
  EXPECT_EQ(mesh.load(&device, dir.file("materials.x")), S_OK);
  ASSERT_EQ(mesh.material_count(), 3u);
  for (DWORD i = 0; i < 3; ++i) {
    const D3DMATERIAL9& m = mesh.material(i);
    EXPECT_EQ(std::memcmp(&m.Ambient, &m.Diffuse, sizeof m.Diffuse), 0) << i;
  }
  EXPECT_FLOAT_EQ(mesh.material(1).Diffuse.a, 0.5f);
  EXPECT_NE(mesh.texture(0), nullptr);
  EXPECT_NE(mesh.texture(1), nullptr);
  EXPECT_NE(mesh.texture(0), mesh.texture(1));  // one image named twice loads twice
  EXPECT_EQ(mesh.texture(2), nullptr);          // an empty name is no texture
}

TEST_F(ThreeMaterials, DrawSetsWorldThenMaterialTextureAndSubsetInTurnAndUnbindsTheTexture) {
  mesh.load(&device, dir.file("materials.x"));
  log.calls.clear();
  mesh.draw(&device, identity());

  std::vector<std::string> names;
  for (const RecordedCall& c : log.calls) {
    if (c.name != "SetFVF" && c.name != "SetStreamSource" && c.name != "SetIndices") names.push_back(c.name);
  }
  const std::vector<std::string> expected = {
      "SetTransform", "SetMaterial", "SetTexture", "DrawIndexedPrimitive",  // subset 0
      "SetMaterial",  "SetTexture",  "DrawIndexedPrimitive",                // subset 1
      "SetMaterial",  "SetTexture",                                         // subset 2: no faces
      "SetTexture"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(log.calls.front().state, static_cast<DWORD>(D3DTS_WORLD));
  EXPECT_EQ(log.named("SetTexture").back().object, nullptr);
}

TEST(MeshResource, MissingFilesLeaveAnEmptyMeshOrAnUntexturedSubset) {
  TempDir dir;
  fs::copy(fixtures / "mesh" / "materials.x", dir.path());  // without same.png
  InDirectory here(dir.path());
  CallRecorder log;
  NullDevice device{&log};
  MeshResource untextured;
  EXPECT_TRUE(FAILED(untextured.load(&device, dir.file("materials.x"))));  // the last texture failed
  EXPECT_TRUE(untextured.has_mesh());
  EXPECT_EQ(untextured.texture(0), nullptr);

  MeshResource empty;
  EXPECT_EQ(empty.load(&device, dir.file("missing.x")), E_FAIL);
  EXPECT_EQ(empty.material_count(), 0u);
  log.calls.clear();
  empty.draw(&device, identity());
  ASSERT_EQ(log.calls.size(), 2u);
  EXPECT_EQ(log.calls[0].name, "SetTransform");
  EXPECT_EQ(log.calls[1].name, "SetTexture");
  MeshResource no_device;
  EXPECT_EQ(no_device.load(nullptr, dir.file("materials.x")), E_FAIL);
}

TEST(MeshResource, MeshesWithoutNormalsAreBroughtToTheDrawingLayout) {
  CallRecorder log;
  NullDevice device{&log};
  MeshResource mesh;
  EXPECT_EQ(mesh.load(&device, (fixtures / "mesh" / "no_normals.x").string()), S_OK);
  ASSERT_TRUE(mesh.has_mesh());
  log.calls.clear();
  mesh.draw(&device, identity());
  ASSERT_FALSE(log.named("SetFVF").empty());
  EXPECT_EQ(log.named("SetFVF").front().value, MeshResource::vertex_layout);
}

class MeshPixels : public GlDeviceTest {};

TEST_F(MeshPixels, TexturedSubsetShowsItsTexelsAndThePlainOneIsWhite) {
  TempDir dir;
  // Red, green on top; yellow, black below (bytes R, G, B, A in memory).
  write_png(dir.file("checker.png"), 2, 2, {0xFF0000FF, 0xFF00FF00, 0xFF00FFFF, 0xFF000000});
  fs::copy(fixtures / "render" / "two_squares.x", dir.path());
  InDirectory here(dir.path());
  MeshResource mesh;
  ASSERT_EQ(mesh.load(device, dir.file("two_squares.x")), S_OK);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
  device->BeginScene();
  mesh.draw(device, identity());
  device->EndScene();
  read_back();
  EXPECT_EQ(pixel(4, 4), (Rgb{255, 0, 0}));
  EXPECT_EQ(pixel(27, 4), (Rgb{0, 255, 0}));
  EXPECT_EQ(pixel(4, 43), (Rgb{255, 255, 0}));
  EXPECT_EQ(pixel(27, 43), (Rgb{0, 0, 0}));
  EXPECT_EQ(pixel(48, 24), (Rgb{255, 255, 255}));  // lighting off: no material colour
}

}  // namespace
}  // namespace zelo::test
