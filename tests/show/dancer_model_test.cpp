// The dancer model: part table from zelo.ini, which meshes load, the eighteen world matrices of
// a figure with its shadow, motion slots and their fallbacks, and the looping frame.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "call_recorder.h"
#include "character/dancer_model.h"
#include "character/detail_level.h"
#include "temp_dir.h"

namespace zelo::test {
namespace {

namespace fs = std::filesystem;

constexpr float quarter_turn = 1.5707963f;

D3DXVECTOR3 moved(const D3DMATRIX& m, const D3DXVECTOR3& v) {
  D3DXMATRIX world;
  static_cast<D3DMATRIX&>(world) = m;
  D3DXVECTOR4 out;
  D3DXVec3Transform(&out, &v, &world);
  return {out.x, out.y, out.z};
}

void expect_near(const D3DXVECTOR3& got, const D3DXVECTOR3& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// One motion row: t, then the nine parts' (pitch, yaw, roll), given per part.
std::string motion_row(D3DXVECTOR3 t, const std::vector<std::pair<PartId, D3DXVECTOR3>>& turns = {}) {
  std::string line;
  auto add = [&line](const D3DXVECTOR3& v) {
    for (float f : {v.x, v.y, v.z}) {
      line += std::to_string(f);
      line += ',';
    }
  };
  add(t);
  for (int p = 0; p < part_count; ++p) {
    D3DXVECTOR3 a;
    for (const auto& [part, angles] : turns)
      if (part == p) a = angles;
    add(a);
  }
  line.back() = '\n';
  return line;
}

std::string motion_file(int slot) {
  std::string name = "m";
  name += std::to_string(slot);
  name += ".csv";
  return name;
}

// A motion whose frame f lifts the whole figure by base + f.
std::string lifting_motion(int frames, float base) {
  std::string text = std::to_string(frames) + "\n";
  for (int f = 0; f < frames; ++f) text += motion_row({0, base + static_cast<float>(f), 0});
  return text;
}

class DancerModelTest : public ::testing::Test {
 protected:
  std::string exe_dir() const { return dir.path().string() + "/"; }

  // The world matrix of every mesh draw, in order.
  std::vector<D3DMATRIX> worlds() const {
    std::vector<D3DMATRIX> found;
    for (const RecordedCall& c : log.named("SetTransform"))
      if (c.state == D3DTS_WORLD) found.push_back(c.matrix);
    return found;
  }

  // The lift of the body's pose in the figure drawn last (placed at the origin, unturned).
  float body_lift() const { return moved(worlds()[worlds().size() - 18], {}).y; }

  TempDir dir;
  CallRecorder log;
  NullDevice device{&log};
};

TEST_F(DancerModelTest, PartTableTakesNamesAndPivotsFromTheSettingsWithBuiltInDefaults) {
  const PartTable defaults = read_part_table(dir.file("zelo.ini"));  // no file at all
  EXPECT_EQ(defaults[body].main_file, "zelo_xb.x");
  EXPECT_EQ(defaults[body].shade_file, "zelo_sb.x");
  EXPECT_EQ(defaults[negi].main_file, "zelo_xng.x");
  EXPECT_EQ(defaults[r_head].shade_file, "zelo_srh.x");
  for (int p = 0; p < part_count; ++p) EXPECT_EQ(defaults[p].part_offset, D3DXVECTOR3()) << p;

  dir.write("zelo.ini",
            "[mob_file]\nbody=figures/a_body_mesh_with_a_long_name.x\n"
            "[MOB_SHADE]\nhead=shade of the head.x\n"
            "[mob]\nbody_y=0.75\nl_arm_x=-0.3cm\nl_arm_z=1e-1\nhead_z=front\n");
  const PartTable table = read_part_table(dir.file("zelo.ini"));
  EXPECT_EQ(table[body].main_file, "figures/a_body_mesh_with_a_long_name.x");
  EXPECT_EQ(table[body].shade_file, "zelo_sb.x");
  EXPECT_EQ(table[head].main_file, "zelo_xh.x");
  EXPECT_EQ(table[head].shade_file, "shade of the head.x");
  EXPECT_EQ(table[body].part_offset, D3DXVECTOR3(0.0f, 0.75f, 0.0f));
  EXPECT_EQ(table[l_arm].part_offset, D3DXVECTOR3(-0.3f, 0.0f, 0.1f));
  EXPECT_EQ(table[head].part_offset, D3DXVECTOR3());
}

// Which of the eighteen draws show something: a missing mesh leaves its part or its shadow out.
TEST_F(DancerModelTest, EachPartAndShadowShowsOnlyWhenItsOwnFileLoads) {
  const fs::path triangle = fs::path(ZELO_TEST_DATA) / "mesh" / "triangle.x";
  fs::create_directories(dir.path() / "figures");
  fs::copy_file(triangle, dir.path() / "figures" / "a_body_mesh_with_a_long_name.x");
  fs::copy_file(triangle, dir.path() / "zelo_sb.x");
  fs::copy_file(triangle, dir.path() / "zelo_sh.x");  // the head's shadow, without its head
  fs::copy_file(triangle, dir.path() / "zelo_xng.x");
  dir.write("zelo.ini", "[mob_file]\nbody=figures/a_body_mesh_with_a_long_name.x\n");

  CallRecorder own_log;
  NullDevice own_device{&own_log};
  {
    DancerModel model(&own_device, exe_dir());
    model.draw_figure(0, 0, 0, 0, 0, 0, 0, 0);
  }
  std::vector<bool> drawn;
  for (const RecordedCall& c : own_log.calls) {
    if (c.name == "SetTransform" && c.state == D3DTS_WORLD) drawn.push_back(false);
    if (c.name == "DrawIndexedPrimitive") drawn.back() = true;
  }
  std::vector<bool> expected(18, false);
  expected[2 * body] = expected[2 * body + 1] = true;
  expected[2 * head + 1] = true;
  expected[2 * negi] = true;
  EXPECT_EQ(drawn, expected);
  // The device keeps what the last draw left bound alive, as Direct3D does.
  own_device.SetStreamSource(0, nullptr, 0, 0);
  own_device.SetIndices(nullptr);
  EXPECT_EQ(own_device.live_resources(), 0);
}

TEST_F(DancerModelTest, FigureDrawsEachPosedPartThenItsShadowTurnedAndPlaced) {
  dir.write("zelo.ini", "[mob]\nbody_y=1\nr_arm_x=-0.5\nr_arm_y=1.5\n");
  dir.write("m.csv", "1\n" + motion_row({0, 0.25f, 0}, {{r_arm, {0, 0, -quarter_turn}}}));
  DancerModel model(&device, exe_dir());
  ASSERT_EQ(model.load_motion(dir.file("m.csv")), 1);

  const D3DXVECTOR3 at(5, 2, -3);
  const float pitch = 0.2f, yaw = quarter_turn, roll = 0.1f;
  model.draw_figure(at.x, at.y, at.z, pitch, yaw, roll, 0, 0);
  const std::vector<D3DMATRIX> w = worlds();
  ASSERT_EQ(w.size(), 18u);

  // Roll first, then pitch, then yaw, then the move: the argument order differs from D3DX's.
  D3DXMATRIX rz, rx, ry, turn;
  D3DXMatrixRotationZ(&rz, roll);
  D3DXMatrixRotationX(&rx, pitch);
  D3DXMatrixRotationY(&ry, yaw);
  turn = rz * rx * ry;
  const D3DXVECTOR3 probe(0.5f, 1.0f, -0.25f);
  for (int p = 0; p < part_count; ++p) {
    // Every part is lifted by t; the right arm and the negi it holds also swing a quarter turn
    // about the shoulder, which sends the offset (x, y, z) from it to (y, -x, z).
    D3DXVECTOR3 posed = probe + D3DXVECTOR3(0, 0.25f, 0);
    if (p == r_arm || p == negi) {
      const D3DXVECTOR3 from_shoulder = probe - D3DXVECTOR3(-0.5f, 1.5f, 0);
      posed = D3DXVECTOR3(-0.5f, 1.75f, 0) +
              D3DXVECTOR3(from_shoulder.y, -from_shoulder.x, from_shoulder.z);
    }
    expect_near(moved(w[2 * p], probe), moved(turn, posed) + at, "part " + std::to_string(p));
  }
}

TEST_F(DancerModelTest, ShadowLiesJustAboveTheBaseAndLeansTheSameWayAtAnyHeading) {
  DancerModel model(&device, exe_dir());
  const float yaws[] = {0.0f, quarter_turn, 2.0f, -2.5f};
  for (float yaw : yaws) model.draw_figure(1, 2, 3, 0, yaw, 0, 0, 0);
  const std::vector<D3DMATRIX> w = worlds();
  ASSERT_EQ(w.size(), 18u * 4);

  const D3DXVECTOR3 crown(0, 2, 0), side(1, 0.5f, 0);
  const D3DXVECTOR3 crown_shadow = moved(w[1], crown);
  // The fixed lean carries the shadow of a raised point away from the figure's foot.
  EXPECT_GT(std::hypot(crown_shadow.x - 1.0f, crown_shadow.z - 3.0f), 0.5f);
  for (std::size_t f = 0; f < 4; ++f) {
    const std::string what = "yaw " + std::to_string(yaws[f]);
    for (int p = 0; p < part_count; ++p) {
      for (const D3DXVECTOR3& v : {crown, side, D3DXVECTOR3(-0.3f, 1.2f, 0.8f)}) {
        EXPECT_NEAR(moved(w[18 * f + 2 * p + 1], v).y, 2.1f, 1e-5f) << what;
      }
    }
    // A point on the turning axis casts the same shadow whatever the heading ...
    expect_near(moved(w[18 * f + 1], crown), crown_shadow, what);
    // ... and any other point's shadow is that of the point turned, cast from heading 0.
    D3DXMATRIX ry;
    D3DXMatrixRotationY(&ry, yaws[f]);
    expect_near(moved(w[18 * f + 1], side), moved(w[1], moved(ry, side)), what);
  }
}

TEST_F(DancerModelTest, MotionSlotsFillInOrderEvenWhenAFileFailsAndOutsideIndicesDanceSlotZero) {
  for (int k : {0, 1, 3, 4}) dir.write(motion_file(k), lifting_motion(1, k + 1.0f));
  DancerModel model(&device, exe_dir());
  for (int k = 0; k < 5; ++k) EXPECT_EQ(model.load_motion(dir.file(motion_file(k))), k + 1);
  EXPECT_EQ(model.load_motion(dir.file("m0.csv")), 0);
  EXPECT_EQ(model.motion_count(), 5);

  struct Case {
    int motion_index;
    float lift;  // 0: the rest pose
  } cases[] = {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 1}, {-1, 1}, {9, 1}};
  for (const Case& c : cases) {
    model.draw_figure(0, 0, 0, 0, 0, 0, c.motion_index, 0);
    EXPECT_FLOAT_EQ(body_lift(), c.lift) << "motion_index " << c.motion_index;
  }
}

TEST_F(DancerModelTest, NoMotionAndAnEmptyClipShowTheRestPose) {
  dir.write("empty.csv", "0\n");
  DancerModel model(&device, exe_dir());
  model.draw_figure(0, 0, 0, 0, 0, 0, 3, 77);
  EXPECT_FLOAT_EQ(body_lift(), 0.0f);
  EXPECT_EQ(model.frame_count(0), 0);

  model.load_motion(dir.file("empty.csv"));
  model.draw_figure(0, 0, 0, 0, 0, 0, 0, 77);
  EXPECT_FLOAT_EQ(body_lift(), 0.0f);
  EXPECT_EQ(model.frame_count(0), 0);
}

TEST_F(DancerModelTest, FrameCounterLoopsOverTheClip) {
  dir.write("m.csv", lifting_motion(5, 0.0f));
  DancerModel model(&device, exe_dir());
  model.load_motion(dir.file("m.csv"));
  EXPECT_EQ(model.frame_count(0), 5);
  EXPECT_EQ(model.frame_count(7), 5);  // the clip draw_figure falls back to

  struct Case {
    unsigned frame;
    float shown;
  } cases[] = {{0, 0}, {4, 4}, {5, 0}, {2 * 5 + 3, 3}, {0xFFFFFFFFu, 0xFFFFFFFFu % 5}};
  for (const Case& c : cases) {
    model.draw_figure(0, 0, 0, 0, 0, 0, 0, c.frame);
    EXPECT_FLOAT_EQ(body_lift(), c.shown) << "frame " << c.frame;
  }
}

// The shipped dancer, as the build generates it.
class DancerLevelsTest : public ::testing::Test {
 protected:
  // The triangles one figure at (0, 0, z) sends, seen from 3 units in front of the origin.
  UINT triangles_of_figure_at(const DancerModel& model, float z) {
    const D3DXVECTOR3 eye(0, 1, -3), at(0, 1, 0), up(0, 1, 0);
    D3DXMATRIX view, projection;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 0.8f, 640.0f / 480.0f, 0.5f, 5000.0f);
    device.SetTransform(D3DTS_VIEW, &view);
    device.SetTransform(D3DTS_PROJECTION, &projection);
    log.calls.clear();
    model.draw_figure(0, 0, z, 0, 0, 0, 0, 0);
    UINT triangles = 0;
    for (const RecordedCall& c : log.named("DrawIndexedPrimitive")) triangles += c.value;
    return triangles;
  }

  CallRecorder log;
  NullDevice device{&log};
  const std::string shipped = std::string(ZELO_BUILD_DIR) + "/";
};

// Sizes are weighed against the whole figure's height, as they show on screen.
TEST_F(DancerLevelsTest, EveryPartButTheFlagHasSimplerLevelsOfItsOwnSize) {
  DancerModel model(&device, shipped);
  const float figure = model.standing_height();
  ASSERT_GT(figure, 1.0f);
  for (int p = 0; p < part_count; ++p) {
    const MeshResource& mesh = model.part_mesh(static_cast<PartId>(p));
    D3DXVECTOR3 low, high;
    ASSERT_TRUE(mesh.bounds(&low, &high)) << part_names[p];
    for (int level = 1; level < static_cast<int>(detail_level_faces.size()); ++level) {
      SCOPED_TRACE(std::string(part_names[p]) + " level " + std::to_string(level));
      if (p == negi) {
        EXPECT_EQ(mesh.face_count(level), mesh.face_count(0));
        continue;
      }
      EXPECT_LT(mesh.face_count(level), mesh.face_count(level - 1));
      D3DXVECTOR3 level_low, level_high;
      ASSERT_TRUE(mesh.bounds(&level_low, &level_high, level));
      for (float d : {level_low.x - low.x, level_low.y - low.y, level_low.z - low.z,
                      high.x - level_high.x, high.y - level_high.y, high.z - level_high.z})
        EXPECT_LT(std::fabs(d), 0.05f * figure);
    }
  }
}

TEST_F(DancerLevelsTest, FarFiguresSendFewerTrianglesUnlessLevelsAreOff) {
  DancerModel model(&device, shipped);
  const UINT near = triangles_of_figure_at(model, 0.0f);
  const UINT far = triangles_of_figure_at(model, 200.0f);
  EXPECT_LT(far, near / 3);
  model.use_detail_levels(false);
  EXPECT_EQ(triangles_of_figure_at(model, 200.0f), near);
  // Behind the camera nothing is seen to be small: the device culls it, drawn whole.
  model.use_detail_levels(true);
  EXPECT_EQ(triangles_of_figure_at(model, -50.0f), near);
}

}  // namespace
}  // namespace zelo::test
