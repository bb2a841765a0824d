// Dance motions: loading, the pose of every part about its pivot, and the looping look-up.
#include <string>

#include <gtest/gtest.h>

#include "character/motion_clip.h"
#include "temp_dir.h"

namespace zelo {
namespace {

constexpr float half_turn = 1.5707963f;

// A chibi-like rig: pivots at shoulders, hips, neck, head-part roots and the grip.
const PartOffsets pivots = {{
    {0.0f, 0.8f, 0.0f},    // body
    {-0.3f, 1.0f, 0.0f},   // l_arm
    {-0.15f, 0.5f, 0.0f},  // l_leg
    {0.3f, 1.0f, 0.0f},    // r_arm
    {0.15f, 0.5f, 0.0f},   // r_leg
    {0.6f, 0.9f, -0.1f},   // negi
    {0.0f, 1.2f, 0.0f},    // head
    {-0.4f, 2.0f, 0.0f},   // l_head
    {0.4f, 2.0f, 0.0f},    // r_head
}};

// One motion row: t, then the nine parts' (pitch, yaw, roll).
std::string row(D3DXVECTOR3 t, int turned_part = -1, D3DXVECTOR3 angles = {}) {
  std::string line;
  auto add = [&](const D3DXVECTOR3& v) {
    line += std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z) + ",";
  };
  add(t);
  for (int p = 0; p < part_count; ++p) add(p == turned_part ? angles : D3DXVECTOR3());
  line.back() = '\n';
  return line;
}

D3DXVECTOR3 moved(const D3DXMATRIX& m, const D3DXVECTOR3& v) {
  D3DXVECTOR4 out;
  D3DXVec3Transform(&out, &v, &m);
  return {out.x, out.y, out.z};
}

void expect_near(const D3DXVECTOR3& got, const D3DXVECTOR3& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

class MotionClipTest : public ::testing::Test {
 protected:
  MotionClip loaded(const std::string& contents) {
    MotionClip clip;
    EXPECT_TRUE(clip.load(dir.write("m.csv", contents)));
    clip.build_poses(pivots);
    return clip;
  }
  test::TempDir dir;
};

TEST_F(MotionClipTest, RestRowGivesIdentityEverywhere) {
  const MotionClip clip = loaded("1\n0\n");
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  EXPECT_EQ(clip.figure_translation(0), identity);
  for (int p = 0; p < part_count; ++p) {
    const D3DXMATRIX& m = clip.part_pose(0, PartId(p));
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(m(i, j), identity(i, j), 1e-6f) << p;
  }
}

TEST_F(MotionClipTest, TranslationMovesEveryPart) {
  const MotionClip clip = loaded("1\n" + row({0, 1, 0}));
  for (int p = 0; p < part_count; ++p) {
    expect_near(moved(clip.part_pose(0, PartId(p)), {0.2f, 0.3f, -0.4f}), {0.2f, 1.3f, -0.4f},
                "part " + std::to_string(p));
  }
}

// Which parts follow a turn of one part, and about which pivot.
TEST_F(MotionClipTest, ATurnCarriesThePartAndItsChildrenAboutItsPivot) {
  struct Case {
    PartId turned;
    std::vector<PartId> followers;
  } cases[] = {
      {body, {body, l_arm, l_leg, r_arm, r_leg, negi, head, l_head, r_head}},
      {negi, {negi}},
      {r_arm, {r_arm, negi}},
      {head, {head, l_head, r_head}},
  };
  for (const Case& c : cases) {
    // A yaw of a quarter turn sends pivot + (1, 0, 0) to pivot + (0, 0, -1).
    const MotionClip clip = loaded("1\n" + row({}, c.turned, {0, half_turn, 0}));
    const D3DXVECTOR3 pivot = pivots[c.turned];
    for (int p = 0; p < part_count; ++p) {
      const bool follows = std::find(c.followers.begin(), c.followers.end(), p) != c.followers.end();
      const D3DXMATRIX& m = clip.part_pose(0, PartId(p));
      const std::string what = "turned " + std::to_string(c.turned) + ", part " + std::to_string(p);
      expect_near(moved(m, pivot), pivot, what);
      expect_near(moved(m, pivot + D3DXVECTOR3(1, 0, 0)),
                  pivot + (follows ? D3DXVECTOR3(0, 0, -1) : D3DXVECTOR3(1, 0, 0)), what);
    }
  }
}

TEST_F(MotionClipTest, ParentTurnsApplyAfterTheChildsOwn) {
  // r_arm rolls a quarter turn, negi yaws a quarter turn: a point beside the grip first yaws
  // about the grip, then the whole arm rolls about the shoulder.
  std::string line = row({});
  MotionClip clip;
  {
    std::string text = "1\n0,0,0";
    for (int p = 0; p < part_count; ++p) {
      if (p == r_arm) text += ",0,0," + std::to_string(half_turn);
      else if (p == negi) text += ",0," + std::to_string(half_turn) + ",0";
      else text += ",0,0,0";
    }
    ASSERT_TRUE(clip.load(dir.write("chain.csv", text + "\n")));
  }
  clip.build_poses(pivots);
  const D3DXVECTOR3 grip = pivots[negi], shoulder = pivots[r_arm];
  // Yaw about the grip: grip + (1,0,0) -> grip + (0,0,-1). Roll about the shoulder sends the
  // offset (x, y, z) from the shoulder to (-y, x, z).
  const D3DXVECTOR3 after_yaw = grip + D3DXVECTOR3(0, 0, -1);
  const D3DXVECTOR3 rel = after_yaw - shoulder;
  expect_near(moved(clip.part_pose(0, negi), grip + D3DXVECTOR3(1, 0, 0)),
              shoulder + D3DXVECTOR3(-rel.y, rel.x, rel.z), "negi on a rolled arm");
}

TEST_F(MotionClipTest, FrameCounterLoopsOverTheFrames) {
  const MotionClip clip = loaded("3\n" + row({0, 0, 0}) + row({0, 1, 0}) + row({0, 2, 0}));
  ASSERT_EQ(clip.frame_count(), 3);
  const unsigned counters[] = {0, 1, 2, 3, 4, 0xFFFFFFFFu / 60u};
  for (unsigned counter : counters) {
    const float expected_lift = static_cast<float>(counter % 3);
    EXPECT_FLOAT_EQ(moved(clip.part_pose(counter, head), {}).y, expected_lift) << counter;
  }
}

TEST_F(MotionClipTest, UnreadableFilesLeaveAnEmptyClip) {
  for (const char* contents : {"", "0\n0,0,0\n", "-2\n", "zz\n1\n", "4\n"}) {
    MotionClip clip;
    EXPECT_FALSE(clip.load(dir.write("bad.csv", contents))) << contents;
    clip.build_poses(pivots);
    EXPECT_EQ(clip.frame_count(), 0);
  }
  MotionClip missing;
  EXPECT_FALSE(missing.load(dir.file("missing.csv")));
  EXPECT_EQ(missing.frame_count(), 0);
}

}  // namespace
}  // namespace zelo
