// The five formations: how many figures and items each draws, where, turned which way, dancing
// which clip at which frame; the scatter order; scene 1's camera and rocking; crowds bounded;
// and each scene rendered through the real device with the test figure.
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "call_recorder.h"
#include "gl_device.h"
#include "show/scatter.h"
#include "show/scenes.h"
#include "show/show_assets.h"
#include "temp_dir.h"

namespace zelo::test {
namespace {

namespace fs = std::filesystem;

constexpr float pi = 3.14159f;

// Frames of the clip in each slot. Frame f of clip k lifts the figure by 10k + f, so a figure's
// clip and frame can be read off its height.
constexpr int clip_frames[5] = {4, 6, 7, 5, 3};

std::vector<float> scatter_factors() {
  scatter_reset();
  std::vector<float> factors(40);
  for (float& f : factors) f = scatter_next(1.0f);
  return factors;
}

D3DXMATRIX as_matrix(const D3DMATRIX& m) {
  D3DXMATRIX x;
  static_cast<D3DMATRIX&>(x) = m;
  return x;
}

D3DXVECTOR3 moved(const D3DXMATRIX& m, const D3DXVECTOR3& v) {
  D3DXVECTOR4 out;
  D3DXVec3Transform(&out, &v, &m);
  return {out.x, out.y, out.z};
}

void expect_matrix_near(const D3DXMATRIX& got, const D3DXMATRIX& want, float tolerance,
                        const std::string& what) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got(r, c), want(r, c), tolerance) << what;
}

D3DXMATRIX rotation_x(float a) {
  D3DXMATRIX m;
  D3DXMatrixRotationX(&m, a);
  return m;
}
D3DXMATRIX rotation_y(float a) {
  D3DXMATRIX m;
  D3DXMatrixRotationY(&m, a);
  return m;
}
D3DXMATRIX rotation_z(float a) {
  D3DXMATRIX m;
  D3DXMatrixRotationZ(&m, a);
  return m;
}
D3DXMATRIX translation(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

// A figure as read back from the world matrix of its body, the first of its eighteen draws.
struct Figure {
  D3DXVECTOR3 at;
  float cos_yaw, sin_yaw;
  int clip;
  int frame;
};

// The figure stands at height `ground`; what it is lifted above that tells its clip and frame.
Figure read_figure(const D3DMATRIX& body, float ground) {
  const D3DXMATRIX w = as_matrix(body);
  const D3DXVECTOR3 origin = moved(w, {});
  const int lift = static_cast<int>(std::lround(origin.y - ground));
  return {{origin.x, ground, origin.z}, w(0, 0), -w(0, 2), lift / 10, lift % 10};
}

void expect_figure(const Figure& got, const D3DXVECTOR3& at, float yaw, int clip,
                   unsigned counter, const std::string& what) {
  EXPECT_NEAR(got.at.x, at.x, 1e-4f) << what;
  EXPECT_NEAR(got.at.z, at.z, 1e-4f) << what;
  EXPECT_NEAR(got.cos_yaw, std::cos(yaw), 1e-4f) << what;
  EXPECT_NEAR(got.sin_yaw, std::sin(yaw), 1e-4f) << what;
  EXPECT_EQ(got.clip, clip) << what;
  EXPECT_EQ(got.frame, static_cast<int>(counter % clip_frames[clip])) << what;
}

// Writes the five lifting clips into `dir` and loads them into `model`.
void load_lifting_clips(const TempDir& dir, DancerModel& model) {
  for (int k = 0; k < 5; ++k) {
    std::string text = std::to_string(clip_frames[k]);
    text += '\n';
    for (int f = 0; f < clip_frames[k]; ++f) {
      text += "0,";
      text += std::to_string(10 * k + f);
      text += ",0\n";
    }
    std::string name = "m";
    name += std::to_string(k);
    model.load_motion(dir.write(name + ".csv", text));
  }
}

// Counts world matrices and keeps no call: enough for crowds of a hundred thousand.
class WorldCount final : public DeviceCallLog {
 public:
  HRESULT called(const DeviceCall& call) override {
    if (std::string_view(call.name) == "SetTransform" && call.state == D3DTS_WORLD) ++worlds;
    return S_OK;
  }
  std::size_t worlds = 0;
};

// The formations over the GL-free device: every mesh is empty, so each mesh draw shows up as
// exactly one world matrix, in drawing order.
class ScenesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model = std::make_unique<DancerModel>(&device, dir.path().string() + "/");
    load_lifting_clips(dir, *model);
    state.now_ms = 12345;
    state.variation = 2;
  }

  // Every placed figure is read back, in view or not.
  SceneObjects objects_with(IDirect3DDevice9* on, const DancerModel& dancer) const {
    return {on, dancer, xbs, xb2, xb3, {&tm, &ti, &tk, &tu},
            {&th[0], &th[1], &th[2], &th[3], &th[4], &th[5], &th[6]}, false};
  }
  SceneObjects objects() { return objects_with(&device, *model); }

  std::vector<D3DMATRIX> worlds() const {
    std::vector<D3DMATRIX> found;
    for (const RecordedCall& c : log.named("SetTransform"))
      if (c.state == D3DTS_WORLD) found.push_back(c.matrix);
    return found;
  }

  // The figures drawn after `first` other draws (the background and, in scene 1, nothing else).
  std::vector<Figure> figures(std::size_t first = 1, float ground = 0.0f,
                              std::size_t count = SIZE_MAX) const {
    const std::vector<D3DMATRIX> w = worlds();
    std::vector<Figure> found;
    for (std::size_t i = first; i + 18 <= w.size() && found.size() < count; i += 18)
      found.push_back(read_figure(w[i], ground));
    return found;
  }

  std::size_t world_count_for(Formation scene, unsigned crowd) {
    WorldCount count;
    NullDevice counter(&count);
    DancerModel bare(&counter, dir.path().string() + "/");
    ShowState s = state;
    s.crowd_count = crowd;
    scene(s, objects_with(&counter, bare), screen);
    return count.worlds;
  }

  TempDir dir;
  CallRecorder log;
  NullDevice device{&log};
  std::unique_ptr<DancerModel> model;
  MeshResource xbs, xb2, xb3;
  const ScreenSize screen{640, 480};
  PathTrack tm, ti, tk, tu;
  PathTrack th[7];
  ShowState state;
};

// The angle and the frame offset of every ring figure come from the scatter table, two values
// per figure in ring and figure order; a variation outside the slots dances, and takes its
// offsets from, clip 0.
TEST_F(ScenesTest, RingsPlaceEachFigureByItsRingAngleAndScatterValues) {
  const std::vector<float> f = scatter_factors();
  for (int variation : {2, 9, -1}) {
    SCOPED_TRACE("variation " + std::to_string(variation));
    const int clip = variation == 2 ? 2 : 0;
    log.calls.clear();
    state.variation = variation;
    state.crowd_count = 3;
    draw_scene_0(state, objects(), screen);
    const std::vector<Figure> drawn = figures();
    ASSERT_EQ(drawn.size(), 1u + 5 + 10 + 15);

    const unsigned counter = 12345 / 60;
    expect_figure(drawn[0], {0, 0, 0}, 0.0f, 1, counter, "centre");
    const double t = 123.45;
    int dealt = 0;  // ring figures so far; the 40 values repeat every 20 figures
    for (int ring = 0; ring < 3; ++ring) {
      const int n = 5 * (ring + 1);
      const double radius = 2.5 * (ring + 1), step = 6.28318 / n;
      for (int j = 0; j < n; ++j, ++dealt) {
        const double angle = j * step + step * t / 20 + step / 2 * f[(2 * dealt) % 40];
        const int offset = static_cast<int>(clip_frames[clip] * f[(2 * dealt + 1) % 40]);
        expect_figure(drawn[1 + dealt],
                      {static_cast<float>(radius * std::cos(angle)), 0,
                       static_cast<float>(-radius * std::sin(angle))},
                      static_cast<float>(angle), clip, counter + offset,
                      "ring " + std::to_string(ring) + " figure " + std::to_string(j));
      }
    }
  }
}

TEST_F(ScenesTest, RingsStandStillUnderVariationFourAndTurnOtherwise) {
  state.crowd_count = 2;
  auto positions_at = [&](DWORD now_ms, int variation) {
    log.calls.clear();
    state.now_ms = now_ms;
    state.variation = variation;
    draw_scene_0(state, objects(), screen);
    std::vector<D3DXVECTOR3> at;
    for (const Figure& figure : figures()) at.push_back(figure.at);
    return at;
  };
  const auto still = positions_at(1000, 4);
  EXPECT_EQ(positions_at(7000, 4), still);
  const std::vector<float> f = scatter_factors();
  const double step = 6.28318 / 5;
  EXPECT_NEAR(still[1].x, 2.5 * std::cos(step / 2 * f[0]), 1e-4);  // no time term at all

  // Ring 0 turns by half a spacing per second: in 6 s, three spacings.
  const auto before = positions_at(1000, 3), after = positions_at(7000, 3);
  const double turned = std::atan2(-after[1].z, after[1].x) - std::atan2(-before[1].z, before[1].x);
  EXPECT_NEAR(std::remainder(turned - 3 * step, 2 * std::numbers::pi), 0.0, 1e-4);
}

TEST_F(ScenesTest, SquareStandsFromTheOriginTowardsMinusXAndPlusZ) {
  state.crowd_count = 2;
  draw_scene_2(state, objects(), screen);
  const std::vector<Figure> drawn = figures();
  ASSERT_EQ(drawn.size(), 4u);
  const D3DXVECTOR3 at[] = {{0, 0, 0}, {0, 0, 3}, {-3, 0, 0}, {-3, 0, 3}};
  for (int k = 0; k < 4; ++k) {
    expect_figure(drawn[k], at[k], 0.0f, 2, 12345 / 60, "figure " + std::to_string(k));
  }
}

TEST_F(ScenesTest, CrowdSizeSetsTheFigureCountUpToTwoHundredRows) {
  struct Case {
    Formation scene;
    const char* name;
    unsigned crowd;
    std::size_t figures;
  } cases[] = {
      {draw_scene_0, "rings", 0, 1},
      {draw_scene_0, "rings", 1, 6},
      {draw_scene_0, "rings", 50, 6376},
      {draw_scene_0, "rings", 200, 100501},
      {draw_scene_0, "rings", 201, 100501},
      {draw_scene_0, "rings", 4294967295u, 100501},  // a "-1" in the schedule
      {draw_scene_2, "square", 0, 0},
      {draw_scene_2, "square", 50, 2500},
      {draw_scene_2, "square", 4294967295u, 40000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(world_count_for(c.scene, c.crowd), 1 + 18 * c.figures)
        << c.name << " with crowd_count " << c.crowd;
  }
}

TEST_F(ScenesTest, PathScenesWalkTheirTracksInOrderAtOneUnitPerHalfSecond) {
  const std::vector<D3DXVECTOR3> square = {{0, 0, 0}, {0, 0, -10}, {10, 0, -10}, {10, 0, 0}};
  const std::vector<D3DXVECTOR3> short_line = {{20, 0, 0}, {23, 0, 0}};  // 2 dancers
  struct Case {
    Formation scene;
    PathTrack* square_track;
    PathTrack* short_track;
    std::size_t square_first;  // where the square's dancers start among the figures
  } cases[] = {
      {draw_scene_3, &tm, &tu, 0},
      {draw_scene_4, &th[6], &th[0], 2},
  };
  for (const Case& c : cases) {
    for (PathTrack* t : {&tm, &ti, &tk, &tu, &th[0], &th[1], &th[2], &th[3], &th[4], &th[5], &th[6]})
      *t = PathTrack();
    c.square_track->build(square, 3.0f);
    c.short_track->build(short_line, 3.0f);

    struct Expect {
      DWORD now_ms;
      std::size_t index;
      D3DXVECTOR3 at;
      float yaw;
    } expected[] = {
        {0, 0, {0, 0, 0}, 0.0f},
        {0, 4, {2, 0, -10}, -1.570795f},
        {19250, 1, {0, 0, -1.5f}, 0.0f},  // offset 38.5: a lap and 1.5
    };
    for (const Expect& e : expected) {
      SCOPED_TRACE("square dancer " + std::to_string(e.index) + " at " + std::to_string(e.now_ms));
      log.calls.clear();
      state.now_ms = e.now_ms;
      c.scene(state, objects(), screen);
      const std::vector<Figure> drawn = figures();
      ASSERT_EQ(drawn.size(), 15u);
      expect_figure(drawn[c.square_first + e.index], e.at, e.yaw, 2, e.now_ms / 60, "");
    }
  }
}

TEST_F(ScenesTest, SphereCameraOrbitsOnItsOwnWithTheSharedProjection) {
  state.camera_mode = 2;  // the director's camera must play no part
  state.eye_to = {1, 2, 3, 0};
  state.now_ms = 4000;  // a quarter turn: the eye at (-20, 20, 0)
  draw_scene_1(state, objects(), screen);
  const std::vector<RecordedCall> transforms = log.named("SetTransform");
  ASSERT_GE(transforms.size(), 2u);
  ASSERT_EQ(transforms[0].state, D3DTS_VIEW);
  const D3DXMATRIX view = as_matrix(transforms[0].matrix);
  const D3DXVECTOR3 eye_seen = moved(view, {-20, 20, 0});
  EXPECT_NEAR(std::hypot(eye_seen.x, eye_seen.y, eye_seen.z), 0.0f, 1e-3f);
  const D3DXVECTOR3 target_seen = moved(view, {0, 5, 0});
  EXPECT_NEAR(target_seen.x, 0.0f, 1e-3f);
  EXPECT_NEAR(target_seen.y, 0.0f, 1e-3f);
  EXPECT_NEAR(target_seen.z, 25.0f, 1e-3f);
  const D3DXVECTOR3 above_seen = moved(view, {0, 6, 0});
  EXPECT_GT(above_seen.y, 0.0f);  // world up stays up on screen

  CallRecorder director_log;
  NullDevice director{&director_log};
  apply_camera(state, &director, 640, 480);
  ASSERT_EQ(transforms[1].state, D3DTS_PROJECTION);
  EXPECT_EQ(as_matrix(transforms[1].matrix),
            as_matrix(director_log.named("SetTransform")[1].matrix));

  // The figure stands on top of the sphere, turned by 2.1.
  const std::vector<Figure> drawn = figures(1, 10.0f, 1);
  expect_figure(drawn[0], {0, 10, 0}, 2.1f, 2, 4000 / 60, "the figure");
}

// Each item reads three scatter values in the order: its spin, its polar jitter, its place
// around the ring.
TEST_F(ScenesTest, SphereItemsTakeTheirScatterValuesInOrderSpinPolarAround) {
  state.now_ms = 200;  // tilt 0
  draw_scene_1(state, objects(), screen);
  const std::vector<D3DMATRIX> w = worlds();
  const std::size_t items = w.size() - 1 - 18;
  EXPECT_GE(items, 3900u);
  EXPECT_LE(items, 4000u);

  const std::vector<float> f = scatter_factors();
  const float a = 1 * pi * 2 / 102;
  const float n = 6 * std::fabs(-10 * std::sin(a));
  const float step = 6.28318f / n;
  for (int j = 0; j < 2; ++j) {
    const D3DXMATRIX want = rotation_y(f[3 * j] * 6.28318f) * translation(0, 10, 0) *
                            rotation_z(f[3 * j + 1] * step / 2 + a) *
                            rotation_y(j * step + f[3 * j + 2] * step / 2);
    expect_matrix_near(as_matrix(w[19 + j]), want, 1e-4f, "item " + std::to_string(j));
  }
}

TEST_F(ScenesTest, SphereItemsRockTogetherAndKeepTheirPlaces) {
  auto items_at = [&](DWORD now_ms) {
    log.calls.clear();
    state.now_ms = now_ms;
    draw_scene_1(state, objects(), screen);
    const std::vector<D3DMATRIX> w = worlds();
    return std::vector<D3DMATRIX>(w.begin() + 19, w.end());
  };
  // At tilt -10 degrees; undoing it leaves the resting item.
  const std::vector<D3DMATRIX> first = items_at(0);
  const D3DXMATRIX unrock = rotation_x(10 * pi / 180);
  struct Case {
    DWORD now_ms;
    int degrees;
  } cases[] = {{0, -10}, {100, -5}, {250, 0},  {399, 5},   {400, 10},  {500, 10},
               {600, 5}, {700, 0},  {800, -5}, {900, -10}, {1000, -10}, {61400, 10}};
  for (const Case& c : cases) {
    const std::vector<D3DMATRIX> now = items_at(c.now_ms);
    ASSERT_EQ(now.size(), first.size());
    const D3DXMATRIX rock = rotation_x(static_cast<float>(c.degrees) * pi / 180);
    for (std::size_t i : {std::size_t{0}, now.size() / 2, now.size() - 1}) {
      expect_matrix_near(as_matrix(now[i]), rock * unrock * as_matrix(first[i]), 1e-4f,
                         "item " + std::to_string(i) + " at " + std::to_string(c.now_ms));
    }
  }
}

TEST_F(ScenesTest, OnlySceneNumbersZeroToFourDrawAnything) {
  state.crowd_count = 1;
  for (int scene : {-1, 5, 9, INT_MIN, INT_MAX}) {
    log.calls.clear();
    draw_scene(scene, state, objects(), screen);
    EXPECT_TRUE(log.calls.empty()) << "scene " << scene;
  }
  for (int scene = 0; scene < 5; ++scene) {
    log.calls.clear();
    draw_scene(scene, state, objects(), screen);
    EXPECT_FALSE(worlds().empty()) << "scene " << scene;
  }
}

// ---------------------------------------------------------------------------------------------
// The same formations through the real device, with the test figure of tests/data/show.

constexpr Rgb hair = {0, 190, 180};
constexpr Rgb shadow = {64, 64, 80};
constexpr Rgb item_top = {250, 200, 40};

class SceneRenderTest : public GlDeviceTest {
 protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    // Texture names inside the meshes resolve against the current directory.
    fs::current_path(data);
    show = load_drawn_assets(device, data.string() + "/");
    state.now_ms = 1500;
    state.variation = 2;
  }
  void TearDown() override {
    show.reset();
    fs::current_path(before);
    GlDeviceTest::TearDown();
  }

  void look(D3DXVECTOR4 eye, D3DXVECTOR4 at) {
    state.eye_to = eye;
    state.look_to = at;
    state.move_ticks = 0;
  }

  // Renders the scene and counts the pixels of each colour asked about.
  std::vector<int> render(int scene, std::initializer_list<Rgb> colours) {
    const ScreenSize screen{static_cast<int>(width), static_cast<int>(height)};
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    device->BeginScene();
    draw_scene(scene, state, show->scene_objects(), screen);
    device->EndScene();
    read_back();
    std::vector<int> counts;
    for (const Rgb& colour : colours) {
      int n = 0;
      for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x) n += pixel(x, y) == colour;
      counts.push_back(n);
    }
    return counts;
  }

  const fs::path data = fs::path(ZELO_TEST_DATA) / "show";
  const fs::path before = fs::current_path();
  std::unique_ptr<ShowAssets> show;
  ShowState state;
};

TEST_F(SceneRenderTest, RingsShowFiguresAndShadows) {
  state.crowd_count = 1;
  look({0, 4, -7, 0}, {0, 1, 0, 0});
  const std::vector<int> n = render(0, {hair, shadow});
  EXPECT_GT(n[0], 20) << "hair";
  EXPECT_GT(n[1], 20) << "shadow";
}

TEST_F(SceneRenderTest, SphereShowsItsItemsAndTheFigureOnTop) {
  state.now_ms = 4000;
  const std::vector<int> n = render(1, {item_top, hair});
  EXPECT_GT(n[0], 200) << "items";
  EXPECT_GT(n[1], 0) << "hair";
}

TEST_F(SceneRenderTest, SquareShowsFiguresAndShadows) {
  state.crowd_count = 2;
  look({-1.5f, 4, -5, 0}, {-1.5f, 1, 1.5f, 0});
  const std::vector<int> n = render(2, {hair, shadow});
  EXPECT_GT(n[0], 20) << "hair";
  EXPECT_GT(n[1], 20) << "shadow";
}

TEST_F(SceneRenderTest, PathScenesShowWalkingFiguresAndShadows) {
  look({0, 22, -22, 0}, {0, 0, 12, 0});
  for (int scene : {3, 4}) {
    const std::vector<int> n = render(scene, {hair, shadow});
    EXPECT_GT(n[0], 10) << "hair in scene " << scene;
    EXPECT_GT(n[1], 10) << "shadow in scene " << scene;
  }
}

}  // namespace
}  // namespace zelo::test
