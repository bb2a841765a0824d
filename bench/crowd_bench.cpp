// The crowd benchmark: every formation on the shipped show data, headless at 640 x 480 on a
// virtual clock, drawn one GL call per draw and batched in the same run. Prints frames per
// second, the median milliseconds per frame, draws per frame, the split of a frame's time and
// the allocations of steady frames, and last the scene 0 crowd 50 comparison.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/d3d9/null/device.h"
#include "platform/mm/clock.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/offscreen_window.h"
#include "render/render_device.h"
#include "show/director.h"
#include "show/scenes.h"
#include "show/show_assets.h"

// Counts every allocation of the process, so the benchmark can show that steady frames make
// none. Replacement allocation functions must be global.
namespace {
std::atomic<long long> allocations{0};
}
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace zelo {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int width = 640, height = 480;

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The show side runs on this thread alone; its CPU time leaves out what other processes take
// of a shared machine.
double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

}  // namespace

struct Case {
  int scene;
  unsigned crowd;
};

namespace {

// What one path measured for one case: medians over the timed frames.
struct Timing {
  double frame_ms = 0, show_ms = 0, show_and_recording_ms = 0, gl_ms = 0;
  UINT draws = 0, gl_calls = 0;
  long long steady_allocations = 0;  // director and scene, over all timed frames
};

double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

class Bench {
 public:
  explicit Bench(const std::string& exe_dir)
      : window_("crowd_bench", DefWindowProcA, width, height),
        render_device_(window_.handle(), width, height, 1),
        device_(render_device_.device()) {
    if (device_ == nullptr) return;
    fs::current_path(exe_dir);  // texture names resolve against the current directory
    gl_show_ = load_drawn_assets(device_, exe_dir);
    null_show_ = load_drawn_assets(&null_device_, exe_dir);
    font_ = create_status_font(device_).font;
    for (ShowState* state : {&null_state_, &gl_state_}) {
      std::string problem;  // ready() tells
      read_show_tables(exe_dir, *state, &problem);
    }
  }
  bool ready() const {
    return device_ != nullptr && font_ && !gl_state_.schedule_table.rows.empty() &&
           !gl_state_.camera_table.rows.empty();
  }

  Timing run(const Case& c, DrawSubmission submission, int frames) {
    set_draw_submission(device_, submission);
    Timing t;
    std::vector<double> frame, show, show_and_recording, gl;
    start_show(null_state_);
    start_show(gl_state_);
    constexpr int warm_up = 1;  // builds the batched patterns and grows the recording
    for (int k = -warm_up; k < frames; ++k) {
      const long long allocations_before = allocations.load();
      // The show code alone, against a device that draws nothing.
      const double a = thread_cpu_ms();
      tick(c, k, *null_show_, null_state_);
      const double b = thread_cpu_ms();
      device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
      device_->BeginScene();
      const auto c0 = Clock::now();
      const double c0_cpu = thread_cpu_ms();
      tick(c, k, *gl_show_, gl_state_);
      const double d_cpu = thread_cpu_ms();
      const auto d = Clock::now();
      const long long allocations_after = allocations.load();
      finish_frame();
      const auto e = Clock::now();
      if (k < 0) continue;
      t.steady_allocations += allocations_after - allocations_before;
      show.push_back(b - a);
      show_and_recording.push_back(d_cpu - c0_cpu);
      gl.push_back(ms_between(d, e));
      frame.push_back(ms_between(c0, e));
    }
    DrawCounts counts;
    get_draw_counts(device_, &counts);
    t.frame_ms = median(frame);
    t.show_ms = median(show);
    t.show_and_recording_ms = median(show_and_recording);
    t.gl_ms = median(gl);
    t.draws = counts.draws;
    t.gl_calls = counts.gl_draw_calls;
    return t;
  }

 private:
  // Every path and case replays the same clock from the same start.
  static DWORD frame_time(int k) { return 20000u + static_cast<DWORD>(k + 10) * 33u; }

  static void start_show(ShowState& state) {
    set_virtual_time(frame_time(-10));
    set_start_values(state);
    place_camera_on_first_key(state);
  }

  // One frame of show code: the director's tick, then the case's formation, dance 2, from a
  // fixed view of the whole crowd.
  void tick(const Case& c, int k, const ShowAssets& show, ShowState& state) {
    static const D3DXVECTOR4 eyes[5] = {
        {0, 30, -60, 0}, {}, {30, 30, -30, 0}, {0, 22, -22, 0}, {0, 22, -22, 0}};
    static const D3DXVECTOR4 looks[5] = {
        {0, 0, 0, 0}, {}, {-30, 0, 30, 0}, {0, 0, 12, 0}, {0, 0, 12, 0}};
    set_virtual_time(frame_time(k));
    state.fps_frame_count += 1;
    director_tick(state, settings_);
    state.scene = c.scene;
    state.crowd_count = c.crowd;
    state.variation = 2;
    state.camera_mode = 0;
    state.move_ticks = 0;
    state.eye_to = eyes[c.scene];
    state.look_to = looks[c.scene];
    draw_scene(c.scene, state, show.scene_objects(), {width, height});
  }

  // The status line over the scene, then the back buffer read back: the GL work is done.
  void finish_frame() {
    font_->Begin();
    RECT area{10, 10, 600, 40};
    font_->DrawTextA("flm 59.94 /sec, 123 sec, 45", -1, &area, DT_SINGLELINE, 0xFF000000);
    font_->End();
    device_->EndScene();
    UINT w = 0, h = 0;
    device_->read_back_buffer(&w, &h, &pixels_);
    device_->Present(nullptr, nullptr, nullptr, nullptr);
  }

  OffscreenWindow window_;
  RenderDevice render_device_;
  IDirect3DDevice9* device_;
  NullDevice null_device_;  // the show code timed alone, on the device model without GL
  std::unique_ptr<ShowAssets> gl_show_, null_show_;
  ComPtr<ID3DXFont> font_;
  Settings settings_;
  ShowState null_state_, gl_state_;
  std::vector<std::uint8_t> pixels_;
};

// Fewer frames where one takes long; never fewer than three.
int frames_for(const Case& c) {
  const double figures = c.scene == 0 ? 1.0 + 2.5 * c.crowd * (c.crowd + 1) : 2500.0;
  return std::clamp(static_cast<int>(20000.0 / figures), 3, 15);
}

// Beyond 50 rings a frame drawn draw by draw takes minutes here: those crowds time the
// batched path alone, for how the show side grows.
bool times_immediate(const Case& c) { return c.crowd <= 50; }

void print_row(const Case& c, const char* path, const Timing& t) {
  const double recording_ms = std::max(0.0, t.show_and_recording_ms - t.show_ms);
  const bool batched = path[0] == 'b';
  std::printf("%5d %6u  %-9s %8.2f %9.2f %9u %8u %9.2f %9s %9.2f %10.1f %7lld\n", c.scene,
              c.crowd, path, 1000.0 / t.frame_ms, t.frame_ms, t.draws, t.gl_calls, t.show_ms,
              std::to_string(recording_ms).substr(0, 6).c_str(), t.gl_ms,
              batched ? t.show_and_recording_ms * 1e6 / t.draws : t.show_ms * 1e6 / t.draws,
              t.steady_allocations);
}

int run_benchmark(const std::string& exe_dir, const std::vector<Case>& only) {
  Bench bench(exe_dir);
  if (!bench.ready()) {
    std::fprintf(stderr, "crowd_bench: no GL device or status font\n");
    return 1;
  }
  std::vector<Case> cases;
  for (int scene = 0; scene < 5; ++scene)
    for (unsigned crowd : {10u, 25u, 50u}) cases.push_back({scene, crowd});
  cases.push_back({0, 100});
  cases.push_back({0, 200});
  if (!only.empty()) cases = only;

  std::printf("640 x 480, virtual clock, medians per frame (fps and ms/frame: wall clock, the\n"
              "frame from BeginScene to Present). show: CPU time of the director and formation\n"
              "against a device that draws nothing; record: the GL device's CPU time beyond that\n"
              "(batched: recording; immediate: its GL calls); GL: the wall time of the rest of\n"
              "the frame. ns/draw: show and recording CPU per draw (immediate: show only).\n"
              "allocs: director and formation over all timed frames.\n\n");
  std::printf("scene  crowd  path           fps  ms/frame     draws GL calls   show ms"
              " record ms     GL ms    ns/draw  allocs\n");
  double immediate_50 = 0, batched_50 = 0;
  for (const Case& c : cases) {
    const int frames = frames_for(c);
    Timing immediate;
    if (times_immediate(c)) {
      immediate = bench.run(c, DrawSubmission::immediate, frames);
      print_row(c, "immediate", immediate);
    }
    const Timing batched = bench.run(c, DrawSubmission::batched, frames);
    print_row(c, "batched", batched);
    std::fflush(stdout);
    if (c.scene == 0 && c.crowd == 50) {
      immediate_50 = immediate.frame_ms;
      batched_50 = batched.frame_ms;
    }
  }
  if (batched_50 > 0) {
    std::printf("scene0 crowd50: immediate %.2f ms/frame, batched %.2f ms/frame, ratio %.2f\n",
                immediate_50, batched_50, immediate_50 / batched_50);
  }
  return 0;
}

}  // namespace
}  // namespace zelo

// crowd_bench [DIR [SCENE CROWD]]: the show data lies in the build directory, where the build
// writes it, unless DIR names another; SCENE and CROWD time that one case alone.
int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : ZELO_BUILD_DIR;
  if (dir.empty() || dir.back() != '/') dir += '/';
  std::vector<zelo::Case> only;
  if (argc > 3) only.push_back({std::atoi(argv[2]), static_cast<unsigned>(std::atoi(argv[3]))});
  return zelo::run_benchmark(std::filesystem::absolute(dir).string(), only);
}
