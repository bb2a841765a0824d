// The show director on the virtual clock: schedule passes, random mode, camera view, digit keys.
#include "show/director.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "call_recorder.h"
#include "platform/crt/crt.h"
#include "platform/mm/clock.h"

namespace zelo {
namespace {

using V3 = std::array<double, 3>;

struct Pose {
  V3 eye;
  V3 look;
};

constexpr DWORD near_wrap_ms = 0xFFFFFFFFu - 500u;

V3 lerp(const V3& from, const V3& to, double f) {
  return {from[0] + (to[0] - from[0]) * f, from[1] + (to[1] - from[1]) * f,
          from[2] + (to[2] - from[2]) * f};
}

Pose lerp(const Pose& from, const Pose& to, double f) {
  return {lerp(from.eye, to.eye, f), lerp(from.look, to.look, f)};
}

void expect_xyz(const D3DXVECTOR4& got, const V3& want, double tol) {
  EXPECT_NEAR(got.x, want[0], tol);
  EXPECT_NEAR(got.y, want[1], tol);
  EXPECT_NEAR(got.z, want[2], tol);
}

void expect_pose(const CameraPose& got, const Pose& want, double tol = 1e-4) {
  expect_xyz(got.eye, want.eye, tol);
  expect_xyz(got.look, want.look, tol);
}

CameraKey camera_key(std::int32_t time_ticks, const Pose& p) {
  return {time_ticks,
          static_cast<float>(p.eye[0]),  static_cast<float>(p.eye[1]),
          static_cast<float>(p.eye[2]),  static_cast<float>(p.look[0]),
          static_cast<float>(p.look[1]), static_cast<float>(p.look[2])};
}

const Pose pose_a{{1, 2, 3}, {0, 1, 0}};
const Pose pose_b{{10, 20, 30}, {5, 5, 5}};
const Pose pose_c{{-4, 6, -8}, {2, 0, -2}};
const Pose no_pose{{0, 0, 0}, {0, 0, 0}};

// Four rows, the second a blank line, then the end marker.
ScheduleTable small_schedule() {
  ScheduleTable t;
  t.rows = {{0, 1, 1, 3}, {0, 0, 0, 0}, {100, 2, 3, 7}, {250, 4, 4, 12}, {-1, 0, 0, 0}};
  return t;
}

CameraTable small_cameras() {
  CameraTable t;
  t.rows = {camera_key(0, pose_a), camera_key(200, pose_b), camera_key(300, pose_c),
            camera_key(-1, no_pose)};
  return t;
}

class DirectorTest : public ::testing::Test {
 protected:
  void TearDown() override { use_real_time(); }

  void reset() {
    state = ShowState{};
    settings = Settings{};
  }

  // As the program starts: start values, the move length from the settings, camera on key 0.
  void start_show(DWORD at_ms) {
    set_virtual_time(at_ms);
    start_ms = at_ms;
    set_start_values(state);
    state.move_ticks = settings.eye_sec;
    place_camera_on_first_key(state);
  }

  // What the frame driver does once per frame.
  void frame() {
    state.fps_frame_count += 1;
    director_tick(state, settings);
  }

  void frame_after(DWORD ms) {
    advance_virtual_time(ms);
    frame();
  }

  DWORD elapsed() const { return timeGetTime() - start_ms; }

  Settings settings;
  ShowState state;
  DWORD start_ms = 0;
};

// ---- Schedule mode ----

TEST_F(DirectorTest, SchedulePassAndLoopAtAnyClockPosition) {
  struct Checkpoint {
    DWORD at_ms;  // since the show started
    int schedule_row, camera_row;
    int scene, variation;
    unsigned crowd;
    Pose from, to;
    double fraction;
  };
  // First pass: key 0's pose is held until key 1's time (200) passes, then the move goes
  // straight to key 2's pose over 300 - 200 ticks. Key 2's time ends the camera table; the
  // schedule ended at 2510 and waited. The loop at 3010 restarts both; the next pass starts
  // its first move when key 0's time passes and goes to key 1's pose over 200 ticks.
  const Checkpoint checkpoints[] = {
      {0, 0, 1, 0, 2, 0, pose_a, pose_a, 0.0},
      {10, 1, 1, 1, 1, 3, pose_a, pose_a, 0.0},
      {20, 2, 1, 0, 0, 0, pose_a, pose_a, 0.0},  // the blank row applies and does not end
      {1000, 2, 1, 0, 0, 0, pose_a, pose_a, 0.0},
      {1010, 3, 1, 2, 3, 7, pose_a, pose_a, 0.0},
      {2000, 3, 1, 2, 3, 7, pose_a, pose_a, 0.0},
      {2010, 3, 2, 2, 3, 7, pose_a, pose_c, 0.0},
      {2510, 4, 2, 4, 4, 12, pose_a, pose_c, 0.5},
      {3000, 4, 2, 4, 4, 12, pose_a, pose_c, 0.99},
      {3010, 0, 0, 4, 4, 12, pose_c, pose_c, 0.0},
      {3020, 1, 1, 1, 1, 3, pose_c, pose_b, 0.0},
      {4020, 3, 1, 2, 3, 7, pose_c, pose_b, 0.5},
      {5020, 3, 2, 2, 3, 7, pose_b, pose_c, 0.0},
      {5530, 4, 2, 4, 4, 12, pose_b, pose_c, 0.51},
  };
  constexpr DWORD loop_at_ms = 3010;
  const DWORD starts[] = {100000u, near_wrap_ms, 0xFFFFFFFFu - 2505u,
                          0xFFFFFFFFu - (loop_at_ms - 1u)};  // the loop frame reads 0

  for (const DWORD start : starts) {
    SCOPED_TRACE(testing::Message() << "start " << start);
    reset();
    state.schedule_table = small_schedule();
    state.camera_table = small_cameras();
    start_show(start);

    std::size_t next = 0;
    for (DWORD t = 0; t <= checkpoints[std::size(checkpoints) - 1].at_ms; t += 10) {
      if (t == 0) {
        frame();
      } else {
        frame_after(10);
      }
      // The status line's seconds of the pass, counted from the pass's own start.
      const DWORD pass_began = t >= loop_at_ms ? loop_at_ms : 0;
      ASSERT_EQ((state.now_ms - state.schedule_start_ms) / 1000, (t - pass_began) / 1000)
          << "at " << t;

      if (next < std::size(checkpoints) && checkpoints[next].at_ms == t) {
        const Checkpoint& c = checkpoints[next++];
        SCOPED_TRACE(testing::Message() << "at " << t);
        EXPECT_EQ(state.schedule_row, c.schedule_row);
        EXPECT_EQ(state.camera_row, c.camera_row);
        EXPECT_EQ(state.scene, c.scene);
        EXPECT_EQ(state.variation, c.variation);
        EXPECT_EQ(state.crowd_count, c.crowd);
        expect_pose(current_pose(state), lerp(c.from, c.to, c.fraction));
      }
    }
    EXPECT_EQ(next, std::size(checkpoints));
  }
}

TEST_F(DirectorTest, AfterALongFrameRowsAndKeysApplyOnePerFrame) {
  state.schedule_table = small_schedule();
  state.camera_table = small_cameras();
  start_show(near_wrap_ms);
  frame();

  // 3000 ms later every row and key is due; each frame takes at most one of each.
  struct Expected {
    int schedule_row, camera_row, scene;
  } const frames[] = {{1, 2, 1}, {2, 3, 0}, {3, 3, 2}, {0, 0, 4}};
  DWORD step = 3000;
  for (const Expected& e : frames) {
    frame_after(step);
    step = 10;
    SCOPED_TRACE(testing::Message() << "at " << elapsed());
    EXPECT_EQ(state.schedule_row, e.schedule_row);
    EXPECT_EQ(state.camera_row, e.camera_row);
    EXPECT_EQ(state.scene, e.scene);
  }
  EXPECT_EQ(state.schedule_start_ms, state.now_ms);  // the last frame looped
  // Key 2 passed one frame after key 1; a key's move starts from the last target, not from
  // where the camera had got to, so the camera now holds key 2's pose.
  expect_pose(current_pose(state), pose_c);
  EXPECT_EQ(state.move_ticks, 1u);
}

TEST_F(DirectorTest, RowsApplyOnlyAfterTheirTickHasWhollyPassed) {
  struct Case {
    DWORD start;
    DWORD step;
  } const cases[] = {{100000, 1}, {100000, 7}, {near_wrap_ms, 10}, {0xFFFFFFFFu - 1004u, 7},
                     {100000, 33}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " step " << c.step);
    reset();
    state.schedule_table.rows = {{0, 1, 0, 0}, {100, 2, 0, 0}, {-1, 0, 0, 0}};
    state.camera_table.rows = {camera_key(0, pose_a), camera_key(-1, no_pose)};
    start_show(c.start);

    // A row at time T needs T + 1 whole ticks of the pass: the first frame at 10 (T + 1) ms.
    const auto first_frame_from = [&](DWORD ms) { return (ms + c.step - 1) / c.step * c.step; };
    DWORD first_scene1 = 0, first_scene2 = 0;
    frame();
    EXPECT_EQ(state.scene, 0);  // not in the pass's first frame
    while (first_scene2 == 0) {
      frame_after(c.step);
      if (state.scene == 1 && first_scene1 == 0) first_scene1 = elapsed();
      if (state.scene == 2) first_scene2 = elapsed();
      ASSERT_LT(elapsed(), 2000u);
    }
    EXPECT_EQ(first_scene1, first_frame_from(10));
    EXPECT_EQ(first_scene2, first_frame_from(1010));
  }
}

TEST_F(DirectorTest, TwoKeyCameraRestsInTheFirstPassAndGlidesInTheNext) {
  // Tables read from files without their end-marker rows end after the last row all the same.
  for (const bool end_markers : {true, false}) {
    SCOPED_TRACE(testing::Message() << "end markers " << end_markers);
    reset();
    state.schedule_table.rows = {{0, 1, 1, 1}};
    state.camera_table.rows = {camera_key(0, pose_a), camera_key(500, pose_b)};
    if (end_markers) {
      state.schedule_table.rows.push_back({-1, 0, 0, 0});
      state.camera_table.rows.push_back(camera_key(-1, no_pose));
    }
    start_show(near_wrap_ms);

    frame();
    while (elapsed() < 5010) {
      expect_pose(current_pose(state), pose_a);
      ASSERT_EQ(state.camera_row, 1) << "at " << elapsed();
      frame_after(10);
    }
    // Key 1's time has passed and nothing follows it: the camera holds; the pass loops.
    EXPECT_EQ(state.move_ticks, 1u);
    EXPECT_EQ(state.camera_row, 0);
    EXPECT_EQ(state.schedule_row, 0);
    EXPECT_EQ(state.schedule_start_ms, state.now_ms);
    expect_pose(current_pose(state), pose_a);

    frame_after(10);
    EXPECT_EQ(state.camera_row, 1);
    EXPECT_EQ(state.move_ticks, 500u);
    EXPECT_EQ(state.move_start_ms, state.now_ms);
    for (DWORD t = 5020; t <= 10020; t += 10) {
      if (t > 5020) frame_after(10);
      expect_pose(current_pose(state), lerp(pose_a, pose_b, (t - 5020) / 5000.0));
    }
  }
}

// ---- Random mode ----

// Five draws: eye pitch, eye yaw, eye distance, look yaw, look distance. The angles are formed
// in float as the show forms them (the yaws are large, so their rounding matters); the
// rotations are worked out by hand from the D3DX matrices and evaluated in double.
Pose expected_random_target(const int r[5], unsigned crowd) {
  const float radius = static_cast<float>(crowd) * 2.5f;
  const double pitch = static_cast<float>(r[0]) / 32767.0f * 3.14159f;
  const double yaw = static_cast<float>(r[1]) / 3.14159f;
  const double d = static_cast<float>(r[2]) / 32767.0f * radius;
  const double look_yaw = static_cast<float>(r[3]) / 3.14159f;
  const double e = static_cast<float>(r[4]) / 32767.0f * radius / 2.0f;
  // (0, 0, -d) tipped up by the pitch about x, then turned by the yaw about y.
  V3 eye{-d * std::cos(pitch) * std::sin(yaw), d * std::sin(pitch),
         -d * std::cos(pitch) * std::cos(yaw)};
  if (eye[1] < 2.5) eye[1] = 2.5;
  const V3 look{-e * std::sin(look_yaw), 1.2, -e * std::cos(look_yaw)};
  return {eye, look};
}

std::vector<int> draws_after_seed(unsigned seed, int count) {
  zelo::srand(seed);
  std::vector<int> r(count);
  for (int& v : r) v = zelo::rand();
  zelo::srand(seed);
  return r;
}

TEST_F(DirectorTest, RandomTargetFollowsTheFiveDraws) {
  struct Case {
    unsigned seed;
    unsigned crowd;
  } const cases[] = {{1, 1}, {99, 40}, {2024, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << " crowd " << c.crowd);
    reset();
    settings.rand = 1;
    settings.sec = 1000;
    start_show(100000);
    state.crowd_count = c.crowd;
    state.move_ticks = 0;  // the last move is over: a new target is due in this frame
    const D3DXVECTOR4 old_eye{1, 2, 3, 4}, old_look{5, 6, 7, 8};
    state.eye_to = old_eye;
    state.look_to = old_look;
    const std::vector<int> r = draws_after_seed(c.seed, 6);
    frame();

    const Pose want = expected_random_target(r.data(), c.crowd);
    const double tol = 1e-5 * (1.0 + c.crowd * 2.5);
    expect_xyz(state.eye_to, want.eye, tol);
    expect_xyz(state.look_to, want.look, tol);
    EXPECT_EQ(state.eye_to.w, 1.0f);
    EXPECT_EQ(state.look_to.w, 1.0f);
    EXPECT_EQ(state.eye_from, old_eye);
    EXPECT_EQ(state.look_from, old_look);
    EXPECT_EQ(state.move_start_ms, state.now_ms);
    EXPECT_EQ(state.move_ticks, 0u);
    EXPECT_EQ(zelo::rand(), r[5]);  // exactly five draws
  }
}

TEST_F(DirectorTest, RandomTargetWithNoCrowdLooksAtTheCentreFromEyeHeight) {
  settings.rand = 1;
  start_show(100000);
  state.move_ticks = 0;
  zelo::srand(1);
  frame();
  expect_xyz(state.eye_to, {0.0, 2.5, 0.0}, 1e-6);
  expect_xyz(state.look_to, {0.0, 1.2, 0.0}, 1e-6);
}

TEST_F(DirectorTest, GrowthStepsEverySecPlusOneTicksAndRedrawsTheDanceAtMax) {
  struct Case {
    unsigned sec, max;
    DWORD step;
  } const cases[] = {{30, 50, 10}, {0, 2, 10}, {5, 3, 10}, {30, 50, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sec " << c.sec << " max " << c.max << " step " << c.step);
    reset();
    settings.rand = 1;
    settings.sec = c.sec;
    settings.max = c.max;
    settings.eye_sec = 1000000;  // no camera target in this run
    const std::vector<int> r = draws_after_seed(77, 400);
    start_show(near_wrap_ms);
    frame();

    // Growth needs more than sec whole ticks: at least 10 (sec + 1) ms since the last step.
    DWORD last_growth = 0;
    unsigned steps = 0;
    while (elapsed() < 3000) {
      frame_after(c.step);
      if (elapsed() - last_growth >= 10 * (c.sec + 1)) {
        last_growth = elapsed();
        ++steps;
        ASSERT_LT(steps, r.size());
      }
      ASSERT_EQ(state.growth_start_ms - start_ms, last_growth) << "at " << elapsed();
      ASSERT_EQ(state.crowd_count, std::min(steps, c.max)) << "at " << elapsed();
      ASSERT_EQ(state.variation, steps > 0 ? r[steps - 1] % 3 + 2 : 2) << "at " << elapsed();
    }
    if (c.sec == 30 && c.step == 10) {
      EXPECT_EQ(steps, 9u);  // 3000 / 310 whole periods
    }
    EXPECT_EQ(zelo::rand(), r[steps]);
  }
}

TEST_F(DirectorTest, GrowthDrawsBeforeTheTargetAndTargetsWaitForTheMoveToEnd) {
  // sec 100 and moves of 100 ticks: growth and a new target are due in the same frames, the
  // target one frame after the move's progress reached its end.
  settings.rand = 1;
  settings.sec = 100;
  settings.eye_sec = 100;
  settings.max = 50;
  const std::vector<int> r = draws_after_seed(4242, 13);
  start_show(near_wrap_ms);
  state.crowd_count = 10;

  D3DXVECTOR4 previous_eye = state.eye_to;
  int used = 0;
  frame();
  while (elapsed() < 2500) {
    frame_after(10);
    const bool due = elapsed() == 1010 || elapsed() == 2020;
    SCOPED_TRACE(testing::Message() << "at " << elapsed());
    if (!due) {
      ASSERT_EQ(state.eye_to, previous_eye);
      continue;
    }
    const int variation_draw = r[used++];
    EXPECT_EQ(state.variation, variation_draw % 3 + 2);
    const unsigned crowd = 10u + (elapsed() == 1010 ? 1u : 2u);
    EXPECT_EQ(state.crowd_count, crowd);
    const Pose want = expected_random_target(&r[used], crowd);
    used += 5;
    expect_xyz(state.eye_to, want.eye, 1e-3);
    expect_xyz(state.look_to, want.look, 1e-3);
    EXPECT_EQ(state.eye_from, previous_eye);
    EXPECT_EQ(state.move_start_ms, state.now_ms);
    EXPECT_EQ(state.move_ticks, 100u);
    EXPECT_EQ(state.move_progress, 0u);
    previous_eye = state.eye_to;
  }
  EXPECT_EQ(used, 12);
  EXPECT_EQ(zelo::rand(), r[12]);
}

// ---- Frame rate ----

TEST_F(DirectorTest, FpsAveragesTheFramesOfEachWindowOverASecond) {
  struct Case {
    DWORD start;
    DWORD step;
    DWORD updates_at[2];  // since the show started
    float fps[2];
  } const cases[] = {
      {100000, 10, {1010, 2020}, {100.0f, 100.0f}},
      {100000, 40, {1040, 2080}, {25.0f, 25.0f}},
      {near_wrap_ms, 10, {1010, 2020}, {0.0f, 100.0f}},           // first window spans the wrap
      {0xFFFFFFFFu - 2000u, 10, {1010, 2020}, {100.0f, 0.0f}},  // second window does
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " step " << c.step);
    reset();
    start_show(c.start);

    // The mark starts at 0, so the first frame already updates, averaging from 0.
    frame();
    const float first = static_cast<float>(1.0 / (c.start / 1000.0));
    EXPECT_FLOAT_EQ(state.fps, first);
    EXPECT_EQ(state.fps_frame_count, 0);
    EXPECT_EQ(state.fps_mark_ms, c.start);
    EXPECT_EQ(state.fps_start_ms, c.start);

    float shown = first;
    for (int window = 0; window < 2; ++window) {
      while (elapsed() < c.updates_at[window]) {
        frame_after(c.step);
        if (elapsed() < c.updates_at[window]) {
          ASSERT_EQ(state.fps, shown) << "at " << elapsed();
        }
      }
      SCOPED_TRACE(testing::Message() << "window " << window);
      EXPECT_FLOAT_EQ(state.fps, c.fps[window]);
      EXPECT_EQ(state.fps_frame_count, 0);
      EXPECT_EQ(state.fps_mark_ms, state.now_ms);
      EXPECT_EQ(state.fps_start_ms, state.now_ms);
      shown = state.fps;
    }
  }
}

// ---- Camera pose and view ----

TEST(CurrentPose, BlendsFromTheStartToTheTargetByProgress) {
  struct Case {
    unsigned ticks, progress;
    double fraction;
  } const cases[] = {{100, 0, 0.0}, {100, 25, 0.25}, {100, 100, 1.0}, {3, 1, 1.0 / 3.0},
                     {0, 0, 1.0}};  // a move of no ticks shows its target
  ShowState s;
  s.eye_from = {1, 2, 3, 1};
  s.look_from = {4, 5, 6, 0};
  s.eye_to = {-7, 8, 10, 0};
  s.look_to = {0, 0, 1, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.progress << " of " << c.ticks);
    s.move_ticks = c.ticks;
    s.move_progress = c.progress;
    const CameraPose p = current_pose(s);
    expect_pose(p, lerp(Pose{{1, 2, 3}, {4, 5, 6}}, Pose{{-7, 8, 10}, {0, 0, 1}}, c.fraction),
                1e-5);
    EXPECT_NEAR(p.eye.w, 1.0 - c.fraction, 1e-6);
    EXPECT_NEAR(p.look.w, c.fraction, 1e-6);
  }
}

// The one matrix set for `type`; fails the test when there is not exactly one.
D3DMATRIX only_transform(const test::CallRecorder& log, D3DTRANSFORMSTATETYPE type) {
  int found = 0;
  D3DMATRIX m{};
  for (const test::RecordedCall& c : log.named("SetTransform")) {
    if (c.state == static_cast<DWORD>(type)) {
      m = c.matrix;
      ++found;
    }
  }
  EXPECT_EQ(found, 1) << "transform " << type;
  return m;
}

V3 view_point(const D3DMATRIX& m, const V3& p) {
  V3 r{};
  for (int j = 0; j < 3; ++j) {
    r[j] = p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + m.m[3][j];
  }
  return r;
}

bool all_finite(const D3DMATRIX& m) {
  for (const auto& row : m.m)
    for (float v : row)
      if (!std::isfinite(v)) return false;
  return true;
}

TEST(ApplyCamera, ViewLooksFromEachModesEyeAtItsLookAt) {
  struct Case {
    const char* name;
    int mode;
    unsigned crowd;
    Pose want;
    bool straight_down_or_up;
  } const cases[] = {
      {"mode 0 mid-move", 0, 4, {{3, 5, -20}, {0, 0.6, 0}}, false},
      {"mode 1", 1, 4, {{0, 27, -1}, {0, 0, 0}}, false},
      {"mode 2", 2, 4, {{0, 400, -1}, {0, 0, 0}}, false},
      {"mode 3", 3, 4, {{0, 2.75, -15.4}, {-1.3, 1.2, -10}}, false},
      {"mode 3 no crowd", 3, 0, {{0, 2.15, -3}, {-1.3, 1.2, 0}}, false},
      {"eye above look", 0, 0, {{2, 10, 3}, {2, 0, 3}}, true},
      {"eye below look", 0, 0, {{2, -5, 3}, {2, 0, 3}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowState s;
    s.camera_mode = c.mode;
    s.crowd_count = c.crowd;
    if (c.mode == 0 && !c.straight_down_or_up) {
      // 30 of 100 ticks from eye (0,5,-20) look (0,0,0) to eye (10,5,-20) look (0,2,0).
      s.eye_from = {0, 5, -20, 0};
      s.eye_to = {10, 5, -20, 0};
      s.look_from = {0, 0, 0, 0};
      s.look_to = {0, 2, 0, 0};
      s.move_ticks = 100;
      s.move_progress = 30;
    } else {
      s.eye_from = s.eye_to = {static_cast<float>(c.want.eye[0]),
                               static_cast<float>(c.want.eye[1]),
                               static_cast<float>(c.want.eye[2]), 1};
      s.look_from = s.look_to = {static_cast<float>(c.want.look[0]),
                                 static_cast<float>(c.want.look[1]),
                                 static_cast<float>(c.want.look[2]), 1};
    }
    test::CallRecorder log;
    NullDevice device{&log};
    apply_camera(s, &device, 800, 600);
    const D3DMATRIX v = only_transform(log, D3DTS_VIEW);
    ASSERT_TRUE(all_finite(v));

    // A rigid, right-handed turn plus a shift.
    for (int i = 0; i < 3; ++i) {
      for (int k = 0; k < 3; ++k) {
        const double dot =
            v.m[i][0] * v.m[k][0] + v.m[i][1] * v.m[k][1] + v.m[i][2] * v.m[k][2];
        EXPECT_NEAR(dot, i == k ? 1.0 : 0.0, 1e-5) << i << "," << k;
      }
      EXPECT_EQ(v.m[i][3], 0.0f);
    }
    EXPECT_EQ(v.m[3][3], 1.0f);
    const double det = v.m[0][0] * (v.m[1][1] * v.m[2][2] - v.m[1][2] * v.m[2][1]) -
                       v.m[0][1] * (v.m[1][0] * v.m[2][2] - v.m[1][2] * v.m[2][0]) +
                       v.m[0][2] * (v.m[1][0] * v.m[2][1] - v.m[1][1] * v.m[2][0]);
    EXPECT_NEAR(det, 1.0, 1e-5);

    const V3& eye = c.want.eye;
    const V3& look = c.want.look;
    const double distance =
        std::hypot(look[0] - eye[0], look[1] - eye[1], look[2] - eye[2]);
    const double tol = 1e-5 * (1.0 + distance);
    const V3 eye_in_view = view_point(v, eye);
    const V3 look_in_view = view_point(v, look);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(eye_in_view[j], 0.0, tol);
    EXPECT_NEAR(look_in_view[0], 0.0, tol);
    EXPECT_NEAR(look_in_view[1], 0.0, tol);
    EXPECT_NEAR(look_in_view[2], distance, tol);

    // Every case here looks down or straight along y: the ground beyond the look-at point is
    // further up the screen.
    const V3 beyond = view_point(v, {look[0], look[1], look[2] + 1.0});
    EXPECT_GT(beyond[1], look_in_view[1] + 1e-4);
    if (!c.straight_down_or_up) {
      // The up vector is world y: no roll, and world up points up the screen.
      EXPECT_NEAR(v.m[1][0], 0.0, 1e-6);
      EXPECT_GT(v.m[1][1], 0.0f);
    }
  }
}

TEST(ApplyCamera, ProjectionIsAQuarterPiFieldOfViewFromNearToFarPlane) {
  struct Case {
    int width, height;
  } const cases[] = {{800, 600}, {1920, 1080}, {640, 480}};
  const double y_scale = 1.0 / std::tan(std::acos(-1.0) / 8.0);
  const double zn = 0.1, zf = 5000.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    ShowState s;
    test::CallRecorder log;
    NullDevice device{&log};
    apply_camera(s, &device, c.width, c.height);
    ASSERT_EQ(log.calls.size(), 2u);
    const D3DMATRIX p = only_transform(log, D3DTS_PROJECTION);
    double want[4][4] = {};
    want[0][0] = y_scale * c.height / c.width;
    want[1][1] = y_scale;
    want[2][2] = zf / (zf - zn);
    want[2][3] = 1.0;
    want[3][2] = -zn * zf / (zf - zn);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(p.m[i][j], want[i][j], 1e-5) << i << "," << j;
  }
}

TEST(ApplyCamera, ZeroHeightScreenStillGetsAFiniteProjection) {
  ShowState s;
  test::CallRecorder log;
  NullDevice device{&log};
  apply_camera(s, &device, 640, 0);
  const D3DMATRIX p = only_transform(log, D3DTS_PROJECTION);
  EXPECT_TRUE(all_finite(p));
  EXPECT_GT(p.m[0][0], 0.0f);
  EXPECT_GT(p.m[1][1], 0.0f);
}

// ---- Keys ----

TEST_F(DirectorTest, RestartPutsTheShowBackToItsFirstFrameButKeepsMoveLengthAndFps) {
  state.camera_table = small_cameras();
  state.scene = 3;
  state.variation = 4;
  state.crowd_count = 20;
  state.camera_mode = 2;
  state.growth_ticks = 7;
  state.move_progress = 55;
  state.move_ticks = 77;
  state.fps_mark_ms = 1234;
  state.fps_frame_count = 9;
  state.fps_start_ms = 4321;
  state.fps = 59.5f;
  state.schedule_ticks = 800;
  state.schedule_row = 2;
  state.camera_row = 3;
  state.eye_to = {9, 9, 9, 0.5f};
  state.look_to = {8, 8, 8, 0.25f};
  set_virtual_time(near_wrap_ms);

  restart_show(state);

  EXPECT_EQ(state.scene, 0);
  EXPECT_EQ(state.variation, 0);
  EXPECT_EQ(state.crowd_count, 0u);
  EXPECT_EQ(state.camera_mode, 0);
  EXPECT_EQ(state.growth_ticks, 0u);
  EXPECT_EQ(state.move_progress, 0u);
  EXPECT_EQ(state.fps_mark_ms, 0u);
  EXPECT_EQ(state.fps_frame_count, 0);
  EXPECT_EQ(state.schedule_ticks, 0u);
  EXPECT_EQ(state.schedule_row, 0);
  EXPECT_EQ(state.camera_row, 1);
  expect_xyz(state.eye_to, pose_a.eye, 0.0);
  expect_xyz(state.look_to, pose_a.look, 0.0);
  EXPECT_EQ(state.eye_to.w, 0.5f);
  EXPECT_EQ(state.look_to.w, 0.25f);
  EXPECT_EQ(state.eye_from, state.eye_to);
  EXPECT_EQ(state.look_from, state.look_to);
  EXPECT_EQ(state.schedule_start_ms, near_wrap_ms);
  EXPECT_EQ(state.growth_start_ms, near_wrap_ms);
  EXPECT_EQ(state.move_start_ms, near_wrap_ms);
  EXPECT_EQ(state.move_ticks, 77u);
  EXPECT_EQ(state.fps_start_ms, 4321u);
  EXPECT_EQ(state.fps, 59.5f);
}

// ---- The largest crowd ----

// Schedule rows, random growth and the grow key all stop at the largest crowd the formations
// draw, whatever the row or the setting `max` asks for.
TEST_F(DirectorTest, EveryWayACrowdEntersStopsAtTheLargestTheFormationsDraw) {
  struct Case {
    const char* name;
    std::int32_t row;      // schedule mode: the crowd of the one row; -2: random mode
    unsigned max;          // the setting
    unsigned start_crowd;  // random mode and key: the crowd before
    unsigned want_after_frames, want_after_key;
  } const cases[] = {
      {"row within", 150, 50, 0, 150, 50},
      {"row at the bound", 200, 50, 0, 200, 50},
      {"row above", 201, 50, 0, 200, 50},
      {"row far above", 5000, 5000, 0, 200, 200},
      {"row of -1", -1, 5000, 0, 200, 200},
      {"growth to max", -2, 150, 148, 150, 150},
      {"growth past the bound", -2, 5000, 198, 200, 200},
      {"growth with max near all bits", -2, 4294967295u, 199, 200, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    settings.max = c.max;
    settings.sec = 0;  // growth at every second tick
    settings.eye_sec = 1000000;
    state.schedule_table.rows = {{0, 0, 0, c.row}, {-1, 0, 0, 0}};
    state.camera_table = small_cameras();
    settings.rand = c.row == -2 ? 1 : 0;
    start_show(100000);
    state.crowd_count = c.start_crowd;
    for (int i = 0; i < 100; ++i) frame_after(10);
    EXPECT_EQ(state.crowd_count, c.want_after_frames);
    grow_crowd(state, settings.max);
    EXPECT_EQ(state.crowd_count, c.want_after_key);
  }
}

// A crowd asked for beyond the bound is framed as the crowd that is drawn: the camera modes and
// presets that follow its size, and the random camera's reach.
TEST_F(DirectorTest, CamerasThatFollowTheCrowdFrameTheBoundedCrowd) {
  state.schedule_table.rows = {{0, 0, 0, 5000}, {-1, 0, 0, 0}};
  state.camera_table = small_cameras();
  start_show(100000);
  frame_after(20);
  ASSERT_EQ(state.crowd_count, max_crowd_count);
  const float crowd = static_cast<float>(max_crowd_count);

  state.camera_mode = 1;
  EXPECT_FLOAT_EQ(camera_view(state).eye.y, 5.0f * crowd + 7.0f);
  state.camera_mode = 3;
  EXPECT_FLOAT_EQ(camera_view(state).eye.z, -3.0f - 3.1f * crowd);
  EXPECT_FLOAT_EQ(camera_view(state).look.z, -2.5f * crowd);
  camera_preset_front(state);
  EXPECT_FLOAT_EQ(state.eye_to.z, -13.0f - 2.5f * crowd);

  // Random targets: the eye within the outer ring's radius, the look-at within half of it.
  settings.rand = 1;
  settings.max = 5000;
  state.move_ticks = 0;  // a new target every frame
  for (int i = 0; i < 200; ++i) {
    frame_after(10);
    const float eye = std::hypot(state.eye_to.x, state.eye_to.z);
    const float look = std::hypot(state.look_to.x, state.look_to.z);
    ASSERT_LE(eye, 2.5f * crowd + 1e-3f);
    ASSERT_LE(look, 1.25f * crowd + 1e-3f);
  }
}

TEST(Keys, GrowCrowdAddsATenthOfMaxUpToMax) {
  struct Case {
    unsigned crowd, max, want;
  } const cases[] = {
      {0, 50, 5}, {45, 50, 50}, {48, 50, 50}, {50, 50, 50},
      {3, 9, 3},      // below 10 a tenth is nothing
      {80, 50, 50},   // a schedule row set more than max
      {0, 0, 0},  {7, 200, 27},
      {0, 5000, 200}, {190, 300, 200},  // never past the largest crowd the formations draw
  };
  for (const Case& c : cases) {
    ShowState s;
    s.crowd_count = c.crowd;
    grow_crowd(s, c.max);
    EXPECT_EQ(s.crowd_count, c.want) << c.crowd << " max " << c.max;
  }
}

TEST(Keys, NextVariationSceneAndCameraModeWrapToZeroPastTheirLast) {
  struct Case {
    const char* name;
    int ShowState::*field;
    void (*press)(ShowState&);
    int last;
  } const cases[] = {{"variation", &ShowState::variation, next_variation, 4},
                     {"scene", &ShowState::scene, next_scene, 4},
                     {"camera mode", &ShowState::camera_mode, next_camera_mode, 3}};
  const int values[] = {0, 1, 2, 3, 4, 5, 7, -2, std::numeric_limits<std::int32_t>::max()};
  for (const Case& c : cases) {
    for (const int v : values) {
      ShowState s;
      s.*c.field = v;
      c.press(s);
      const std::int64_t plus_one = std::int64_t{v} + 1;
      EXPECT_EQ(s.*c.field, plus_one > c.last ? 0 : plus_one) << c.name << " from " << v;
    }
  }
}

TEST_F(DirectorTest, PresetsGlideFromThePresentPoseAndArriveWhenTheMoveWouldHaveEnded) {
  struct Case {
    const char* name;
    void (*press)(ShowState&);
    Pose preset;
  } const cases[] = {
      {"'8' overhead", camera_preset_overhead, {{0, 400, -100}, {0, 0, 0}}},
      {"'9' front", camera_preset_front, {{0, 3, -28}, {-1.3, 1.2, -15}}},  // crowd 6
  };
  for (const Case& c : cases) {
    for (const bool mid_move : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (mid_move ? " mid-move" : " after the move"));
      reset();  // schedule mode with no tables: nothing but the move touches the camera
      start_show(near_wrap_ms);
      state.crowd_count = 6;
      state.eye_from = {0, 5, -20, 0};
      state.look_from = {0, 0, 0, 0};
      state.eye_to = {10, 5, -20, 0};
      state.look_to = {0, 2, 0, 0};
      state.move_ticks = 100;
      frame();
      const DWORD pressed_at = mid_move ? 400 : 1500;
      while (elapsed() < pressed_at) frame_after(10);

      const CameraPose before = current_pose(state);
      const Pose present{{before.eye.x, before.eye.y, before.eye.z},
                         {before.look.x, before.look.y, before.look.z}};
      c.press(state);
      EXPECT_EQ(state.move_progress, 0u);
      EXPECT_EQ(state.move_start_ms, start_ms);
      EXPECT_EQ(state.move_ticks, 100u);
      expect_pose(current_pose(state), present, 0.0);

      frame_after(10);
      if (mid_move) {
        // 41 of the interrupted move's 100 ticks have gone.
        expect_pose(current_pose(state), lerp(present, c.preset, 0.41));
        while (elapsed() < 700) frame_after(10);
        expect_pose(current_pose(state), lerp(present, c.preset, 0.70));
        while (elapsed() < 1000) frame_after(10);
      }
      expect_pose(current_pose(state), c.preset);
      frame_after(10);
      expect_pose(current_pose(state), c.preset);
    }
  }
}

}  // namespace
}  // namespace zelo
