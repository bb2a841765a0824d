// The impostor atlas on the GL-free device: the picture a far dancer is drawn from, and the
// dancer drawn from meshes whenever the pictures cannot be made.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "call_recorder.h"
#include "character/dancer_model.h"
#include "character/impostor_atlas.h"
#include "show/director.h"
#include "temp_dir.h"

namespace zelo::test {
namespace {

namespace fs = std::filesystem;

// Returns a point 5 units from the origin: azimuth 0 lies along +z and 90 along +x, and elevation
// lifts it toward +y. For example, seen_from(90, 5) gives about (4.98, 0.44, 0).
D3DXVECTOR3 seen_from(float azimuth_degrees, float elevation_degrees) {
  const float a = azimuth_degrees * 3.14159265f / 180.0f;
  const float e = elevation_degrees * 3.14159265f / 180.0f;
  return {5.0f * std::sin(a) * std::cos(e), 5.0f * std::sin(e), 5.0f * std::cos(a) * std::cos(e)};
}

// The close pairs (11 and 12 degrees of azimuth, 14 and 16 of elevation) fall either side of the
// boundaries the expected tiles imply, so each pair checks that the nearest view is chosen. The
// last two cases feed a zero vector and a zero frame count.
TEST(ImpostorTile, TheNearestViewAndThePicturedFrame) {
  struct Case {
    const char* what;
    D3DXVECTOR3 to_camera;
    unsigned frame_counter;
    int frame_count, frame_step;
    ImpostorTile tile;
  } cases[] = {
      {"in front, low", seen_from(0, 5), 0, 64, 1, {0, 0, 0}},
      {"to its left (+x)", seen_from(90, 5), 3, 64, 1, {4, 0, 3}},
      {"behind", seen_from(180, 5), 64, 64, 1, {8, 0, 0}},
      {"to its right, as a negative angle", seen_from(-90, 5), 70, 64, 1, {12, 0, 6}},
      {"just short of half a view round", seen_from(11, 5), 0, 64, 1, {0, 0, 0}},
      {"just past half a view round", seen_from(12, 5), 0, 64, 1, {1, 0, 0}},
      {"just under halfway to the second elevation", seen_from(0, 14), 0, 64, 1, {0, 0, 0}},
      {"just over it", seen_from(0, 16), 0, 64, 1, {0, 1, 0}},
      {"high", seen_from(60, 56), 0, 64, 1, {3, 3, 0}},
      {"straight above", {0, 5, 0}, 0, 64, 1, {0, 3, 0}},
      {"from below the floor", seen_from(30, -40), 0, 64, 1, {1, 0, 0}},
      {"every second frame pictured", seen_from(0, 5), 131, 128, 2, {0, 0, 1}},
      {"the eye at the figure", {0, 0, 0}, 5, 64, 1, {0, 0, 5}},
      {"a clip without frames", seen_from(0, 5), 5, 0, 1, {0, 0, 0}},
  };
  // The whole tile is compared at once, so a wrong view, elevation or frame fails the same case.
  for (const Case& c : cases) {
    EXPECT_EQ(impostor_tile(c.to_camera, c.frame_counter, c.frame_count, c.frame_step), c.tile)
        << c.what;
  }
}

// The test show's dancer on the GL-free device, its camera far enough that a dancer at the
// origin stands a few pixels tall.
class ImpostorAtlasTest : public ::testing::Test {
 protected:
  // The show data is copied into the temporary directory so that a case can empty a file without
  // touching the shared test data. The camera sits 400 units back and 20 up, looking at the
  // origin, with a 640x480 projection.
  void SetUp() override {
    fs::copy(fs::path(ZELO_TEST_DATA) / "show", dir.path(), fs::copy_options::recursive);
    D3DXMATRIX view;
    const D3DXVECTOR3 eye(0, 20, -400), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    device.SetTransform(D3DTS_VIEW, &view);
    apply_projection(&device, 640, 480);
  }

  // Builds the dancer from the copy and loads one motion file per slot, named zelo_m<slot>.csv.
  // Emptying one of these files therefore changes what later loads see.
  std::unique_ptr<DancerModel> load() {
    auto model = std::make_unique<DancerModel>(&device, dir.path().string() + "/");
    for (int slot = 0; slot < DancerModel::motion_slots; ++slot)
      model->load_motion(dir.path().string() + "/zelo_m" + std::to_string(slot) + ".csv");
    return model;
  }

  // What one far figure sends: mesh draws, and user draws (the far field's quads).
  std::pair<std::size_t, std::size_t> draws_of_a_far_figure(const DancerModel& model) {
    // The log is cleared first, so the counts cover only this figure and the far-field pass that
    // follows it.
    log.calls.clear();
    model.draw_figure(0, 0, 0, 0, 0.3f, 0, 2, 11);
    model.draw_far_field();
    return {log.named("DrawIndexedPrimitive").size(), log.named("DrawPrimitiveUP").size()};
  }

  TempDir dir;
  CallRecorder log;
  NullDevice device{&log};
};

// The order matters: meshes before build_impostors, one quad draw after it, and meshes again once
// detail levels are turned off.
TEST_F(ImpostorAtlasTest, AFarDancerIsTwoQuadsOnceThePicturesAreMade) {
  const auto model = load();
  EXPECT_EQ(draws_of_a_far_figure(*model).second, 0u);  // before: meshes
  ASSERT_TRUE(model->build_impostors());
  const auto [meshes, quads] = draws_of_a_far_figure(*model);
  EXPECT_EQ(meshes, 0u);
  ASSERT_EQ(quads, 1u);
  EXPECT_EQ(log.named("DrawPrimitiveUP")[0].value, 4u) << "two triangles each, figure and shadow";
  model->use_detail_levels(false);
  EXPECT_EQ(draws_of_a_far_figure(*model).second, 0u) << "levels off: all meshes, as written";
}

TEST_F(ImpostorAtlasTest, WithoutPicturesEveryDancerIsDrawnFromMeshes) {
  struct Case {
    const char* what;
    const char* emptied;  // a file of the show made empty
    const char* refused;  // a device call that fails
  } cases[] = {
      {"a part mesh missing", "zelo_xh.x", nullptr},
      {"a dance without frames", "zelo_m3.csv", nullptr},
      {"render targets refused", nullptr, "CreateTexture"},
      {"no depth surface for them", nullptr, "CreateDepthStencilSurface"},
  };
  // The refused call is set after load, so loading succeeds and only build_impostors meets the
  // failure. Results are cleared again before drawing, so the mesh fallback runs against a working
  // device.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The temporary stream truncates the file and closes at once. The file is copied back at the
    // end of the case, so the next case starts from complete data.
    if (c.emptied != nullptr) std::ofstream(dir.path() / c.emptied, std::ios::trunc);
    const auto model = load();
    if (c.refused != nullptr) log.results[c.refused] = D3DERR_NOTAVAILABLE;
    EXPECT_FALSE(model->build_impostors());
    EXPECT_FALSE(model->has_impostors());
    log.results.clear();
    const auto [meshes, quads] = draws_of_a_far_figure(*model);
    EXPECT_GT(meshes, 0u);
    EXPECT_EQ(quads, 0u);
    if (c.emptied != nullptr)
      fs::copy_file(fs::path(ZELO_TEST_DATA) / "show" / c.emptied, dir.path() / c.emptied,
                    fs::copy_options::overwrite_existing);
  }
}

}  // namespace
}  // namespace zelo::test
