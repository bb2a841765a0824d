// Two hours of the real show on the virtual clock, starting half an hour before timeGetTime wraps,
// in schedule and in random mode on the shipped data: memory stays flat after the first pass,
// every world and view matrix is finite, the schedule loops as often as its tables say and the
// status seconds count each pass from 0 without a jump at the wrap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include <malloc.h>

#include "app/frame.h"
#include "platform/crt/crt.h"
#include "platform/d3d9/null/device.h"
#include "platform/mm/clock.h"

namespace zelo::test {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t show_ms = 2 * 60 * 60 * 1000;
constexpr DWORD start_ms = static_cast<DWORD>((std::uint64_t{1} << 32) - 30 * 60 * 1000);

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own count; GCC ships the runtime without its interface headers.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

// Bytes the heap has handed out and not taken back, malloc and new alike, from whichever
// allocator the build links: ASan's keeps its own books, glibc's reports through mallinfo2.
std::int64_t live_heap_bytes() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 info = mallinfo2();
  return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
#endif
}

std::int32_t last_time(const auto& table) {
  std::int32_t last = 0;
  for (int row = 0; !table.at_end(row); ++row) last = std::max(last, table.rows[row].time_ticks);
  return last;
}

// A pass ends on the first frame whose pass clock (10 ms ticks) has gone past the last row of
// both tables. This holds while the frame step is shorter than the gap between two rows, since a
// frame takes at most one row of each table.
std::int64_t frames_per_pass(const ShowState& s, std::int64_t step_ms) {
  const std::int64_t last_ticks =
      std::max(last_time(s.schedule_table), last_time(s.camera_table));
  const std::int64_t pass_ms = (last_ticks + 1) * 10;
  return (pass_ms + step_ms - 1) / step_ms;
}

// The status line's second figure: whole seconds of the current pass.
int status_seconds(const ShowState& s) {
  int seconds = -1;
  std::sscanf(status_line(s).c_str(), "flm %*f /sec, %d sec", &seconds);
  return seconds;
}

// What the show asked of the device over a long run, counted rather than kept.
class CallCounts final : public DeviceCallLog {
 public:
  HRESULT called(const DeviceCall& call) override {
    const std::string_view name = call.name;
    if (name == "DrawIndexedPrimitive" || name == "DrawPrimitiveUP") ++draws;
    if (name == "SetTransform" && (call.state == D3DTS_WORLD || call.state == D3DTS_VIEW)) {
      ++(call.state == D3DTS_WORLD ? world_matrices : view_matrices);
      if (!is_finite(*call.matrix)) ++non_finite_matrices;
    }
    return S_OK;
  }

  std::int64_t world_matrices = 0;
  std::int64_t view_matrices = 0;
  std::int64_t non_finite_matrices = 0;  // world or view with a NaN or an infinity
  std::int64_t draws = 0;

 private:
  static bool is_finite(const D3DMATRIX& m) {
    for (const auto& row : m.m)
      for (float v : row)
        if (!std::isfinite(v)) return false;
    return true;
  }
};

// The saver as start-up builds it, on the GL-free device and the data set the build wrote.
class SoakShow {
 public:
  explicit SoakShow(unsigned rand_setting) : before_(fs::current_path()) {
    const std::string dir = std::string(ZELO_BUILD_DIR) + "/";
    fs::current_path(dir);  // texture names inside the meshes resolve against it
    device.set_submission(DrawSubmission::immediate);  // nothing is drawn, nothing to batch
    saver.exe_dir = dir;
    saver.settings = read_settings(dir + "zelo.ini");
    saver.settings.rand = rand_setting;
    saver.show_state.move_ticks = saver.settings.eye_sec;
    set_virtual_time(start_ms);
    srand(20260);
    saver.screen_width = 640;
    saver.screen_height = 480;
    saver.render_device =
        std::make_unique<RenderDevice>(nullptr, 640, 480, 1, new NullDirect3D(&device));
    saver.status_font = create_status_font(&device).font;
    std::string problem;  // complete() tells
    read_show_tables(dir, saver.show_state, &problem);
    saver.assets = std::make_unique<ShowAssets>(&device, dir);
    set_start_values(saver.show_state);
    saver.assets->load_backgrounds();
    place_camera_on_first_key(saver.show_state);
    saver.assets->load_tracks();
  }
  ~SoakShow() {
    use_real_time();
    fs::current_path(before_);
  }

  bool complete() const {
    return saver.status_font &&
           saver.assets->dancer_model.motion_count() == DancerModel::motion_slots &&
           saver.assets->background_xbs.has_mesh() &&
           !saver.show_state.schedule_table.rows.empty() &&
           !saver.show_state.camera_table.rows.empty();
  }

  CallCounts counts;
  NullDevice device{&counts};
  Saver saver;

 private:
  fs::path before_;
};

struct SoakFigures {
  std::int64_t frames = 0;
  std::int64_t frames_per_pass = 0;
  std::int64_t loops = 0;            // the status seconds went back to 0
  std::int64_t wrong_seconds = 0;    // frames whose status seconds were not the pass's own
  std::int64_t first_wrong_frame = -1;
  std::int64_t heap_after_first_pass = 0;
  std::int64_t heap_growth = 0;      // most live heap at a later pass end, over the first
  bool crossed_wrap = false;
  unsigned largest_crowd = 0;
  unsigned scenes_seen = 0;          // bit per scene number 0 ... 4
};

// Runs two hours of show at a fixed frame step. The expected status seconds are counted here on
// 64 bits, so they know nothing of the wrap.
SoakFigures run_soak(SoakShow& show, std::int64_t step_ms, bool loops) {
  ShowState& state = show.saver.show_state;
  SoakFigures f;
  f.frames = show_ms / step_ms;
  f.frames_per_pass = frames_per_pass(state, step_ms);
  std::int64_t pass_start_frame = 0;
  int previous_seconds = 0;
  DWORD previous_now = start_ms;
  for (std::int64_t frame = 0; frame < f.frames; ++frame) {
    if (loops && frame - pass_start_frame == f.frames_per_pass) pass_start_frame = frame;
    render_frame(show.saver);

    const int seconds = status_seconds(state);
    if (seconds < previous_seconds) ++f.loops;
    if (seconds != (frame - pass_start_frame) * step_ms / 1000 && ++f.wrong_seconds == 1)
      f.first_wrong_frame = frame;
    previous_seconds = seconds;

    if (state.now_ms < previous_now) f.crossed_wrap = true;
    previous_now = state.now_ms;
    f.largest_crowd = std::max(f.largest_crowd, state.crowd_count);
    if (state.scene >= 0 && state.scene < 5) f.scenes_seen |= 1u << state.scene;

    if (frame > 0 && frame % f.frames_per_pass == 0) {
      const std::int64_t heap = live_heap_bytes();
      if (frame == f.frames_per_pass) f.heap_after_first_pass = heap;
      f.heap_growth = std::max(f.heap_growth, heap - f.heap_after_first_pass);
    }
    advance_virtual_time(static_cast<DWORD>(step_ms));
  }
  return f;
}

void print_figures(const char* mode, const SoakFigures& f, const CallCounts& d,
                   double seconds) {
  std::printf("[ soak %s ] %lld frames, %lld per pass, %lld loops, %lld draws, %lld world and "
              "%lld view matrices, heap %lld bytes after the first pass, %+lld later, %.1f s CPU\n",
              mode, static_cast<long long>(f.frames), static_cast<long long>(f.frames_per_pass),
              static_cast<long long>(f.loops), static_cast<long long>(d.draws),
              static_cast<long long>(d.world_matrices), static_cast<long long>(d.view_matrices),
              static_cast<long long>(f.heap_after_first_pass),
              static_cast<long long>(f.heap_growth), seconds);
}

std::int32_t largest_crowd_in(const ScheduleTable& table) {
  std::int32_t largest = 0;
  for (int row = 0; !table.at_end(row); ++row)
    largest = std::max(largest, table.rows[row].crowd_count);
  return largest;
}

struct SoakCase {
  const char* mode;
  unsigned rand_setting;
  std::int64_t step_ms;
};

void PrintTo(const SoakCase& c, std::ostream* out) { *out << c.mode << " mode"; }

class Soak : public ::testing::TestWithParam<SoakCase> {};

// Schedule mode: the shipped schedule's rows are 4 s or more apart and its camera keys 1.5 s or
// more, so a 1.1 s step takes each row in a frame of its own, shows every move part-way, and
// lands off the whole seconds, so frames fall on every phase of the status clock.
// Random mode reaches its full crowd of 50 (rings of 6,376 dancers, over 100,000 draws a frame)
// in its first 50 frames and stays there, so its frames are long to keep the run affordable
// under the sanitizers. Its moves last 1 s: every frame picks a new random target, and the
// part-way blend they share with schedule mode is covered there.
INSTANTIATE_TEST_SUITE_P(Modes, Soak,
                         ::testing::Values(SoakCase{"schedule", 0, 1100},
                                           SoakCase{"random", 1, 9700}),
                         [](const auto& info) { return std::string(info.param.mode); });

TEST_P(Soak, TwoHoursAcrossTheClockWrapRunFlatFiniteAndLoopAsTheTablesSay) {
  const SoakCase& c = GetParam();
  SoakShow show(c.rand_setting);
  ASSERT_TRUE(show.complete()) << "the data set in " << ZELO_BUILD_DIR << " did not load";
  const bool schedule_mode = c.rand_setting == 0;
  const int resources = show.device.live_resources();
  const std::clock_t began = std::clock();
  const SoakFigures f = run_soak(show, c.step_ms, schedule_mode);
  print_figures(c.mode, f, show.counts,
                static_cast<double>(std::clock() - began) / CLOCKS_PER_SEC);

  EXPECT_TRUE(f.crossed_wrap);
  EXPECT_EQ(f.loops, schedule_mode ? (f.frames - 1) / f.frames_per_pass : 0);
  EXPECT_EQ(f.wrong_seconds, 0) << "first at frame " << f.first_wrong_frame;
  EXPECT_EQ(show.counts.non_finite_matrices, 0);
  EXPECT_EQ(show.counts.view_matrices, f.frames);
  EXPECT_EQ(f.heap_growth, 0);
  EXPECT_EQ(show.device.live_resources(), resources) << "textures or buffers made while running";
  // What was shown: every formation and crowd of the schedule, or random growth to the top.
  const ShowState& state = show.saver.show_state;
  EXPECT_EQ(f.scenes_seen, schedule_mode ? 0b11111u : 0b1u);
  EXPECT_EQ(f.largest_crowd, schedule_mode ? static_cast<unsigned>(
                                                 largest_crowd_in(state.schedule_table))
                                           : show.saver.settings.max);
}

}  // namespace
}  // namespace zelo::test
