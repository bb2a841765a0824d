// The crowd benchmark: every formation on the shipped show data, headless at 640 x 480 on a
// virtual clock, drawn one GL call per draw and batched in the same run. Prints frames per
// second, the median milliseconds per frame, draws per frame, the split of a frame's time and
// the allocations of steady frames, and the two compared at scene 0 crowd 50; the show runs as
// it starts, with levels of detail and impostors. Then the time and size of the impostor
// atlas's build. Last, formation 0 at crowds 50 and 200 drawn at full detail and with levels of
// detail and impostors ("lod"), in turns at the same moments (medians of 7 and 5 frames): their
// times, the share of pixels that differ by more than 16/255 between the two, and at crowd 50
// the floor, the same triangles as the full frame drawn by a minimal program (crowd_floor.h),
// timed as the device's frames are.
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

#include "bench/crowd_floor.h"
#include "platform/d3d9/null/device.h"
#include "platform/d3dx9/png_file.h"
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
// What the library takes without exceptions (a stable sort's buffer) must come from the same
// heap as what it frees; the sanitizers' own version would not.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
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

// What full detail and levels of detail measured for one crowd, medians over its frames; the
// floor is timed when asked for.
struct Comparison {
  double floor_ms = 0, full_ms = 0, lod_ms = 0;
  double pixels_off = 0;  // percent
  double floor_triangles = 0, full_triangles = 0, lod_triangles = 0;
};

// The share of pixels, in percent, of which some channel differs by more than 16 of 255.
double percent_pixels_off(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  const std::size_t pixels = std::min(a.size(), b.size()) / 4;
  if (pixels == 0) return 100.0;
  std::size_t off = 0;
  for (std::size_t p = 0; p < pixels * 4; p += 4) {
    for (std::size_t c = p; c < p + 4; ++c) {
      if (std::abs(int{a[c]} - int{b[c]}) > 16) {
        ++off;
        break;
      }
    }
  }
  return 100.0 * static_cast<double>(off) / static_cast<double>(pixels);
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
    lod_show_ = load_drawn_assets(device_, exe_dir);
    const double atlas_start = thread_cpu_ms();
    const Clock::time_point atlas_wall = Clock::now();
    lod_show_->dancer_model.build_impostors();
    atlas_ms_ = ms_between(atlas_wall, Clock::now());
    atlas_cpu_ms_ = thread_cpu_ms() - atlas_start;
    null_show_ = load_drawn_assets(&null_device_, exe_dir);
    // The table's rows run the show as it starts: levels of detail and impostors.
    gl_show_->dancer_model.build_impostors();
    null_show_->dancer_model.build_impostors();
    captured_show_ = load_drawn_assets(&capture_device_, exe_dir);
    font_ = create_status_font(device_).font;
    for (ShowState* state :
         {&null_state_, &gl_state_, &full_state_, &lod_state_, &captured_state_}) {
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
      begin_frame();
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

  // Full detail and levels of detail, frame by frame at the same moments and in turns, so that
  // a busy machine slows both alike; with the floor beneath full detail when `with_floor`.
  // `png_dir`, when not empty, receives the first timed frame of both.
  Comparison compare(const Case& c, int frames, bool with_floor, const std::string& png_dir) {
    set_draw_submission(device_, DrawSubmission::batched);
    gl_show_->dancer_model.use_detail_levels(false);
    captured_show_->dancer_model.use_detail_levels(false);
    lod_show_->dancer_model.use_detail_levels(true);
    for (ShowState* state : {&full_state_, &lod_state_, &captured_state_}) start_show(*state);
    std::vector<double> floor, full, lod, off, floor_triangles, full_triangles, lod_triangles;
    std::vector<std::uint8_t> full_pixels, lod_pixels;
    const std::string prefix =
        png_dir + "/scene" + std::to_string(c.scene) + "_crowd" + std::to_string(c.crowd) + "_";
    for (int k = -1; k < frames; ++k) {  // the first builds the patterns
      const bool save = !png_dir.empty() && k == 0;
      const auto full_frame = [&] {
        full.push_back(timed_frame(c, k, *gl_show_, full_state_, &full_triangles));
        full_pixels = pixels_;
        if (save) save_back_buffer_png(device_, prefix + "full.png");
      };
      const auto lod_frame = [&] {
        lod.push_back(timed_frame(c, k, *lod_show_, lod_state_, &lod_triangles));
        lod_pixels = pixels_;
        if (save) save_back_buffer_png(device_, prefix + "lod.png");
      };
      if (k % 2 == 0) {
        full_frame();
        lod_frame();
      } else {
        lod_frame();
        full_frame();
      }
      off.push_back(percent_pixels_off(full_pixels, lod_pixels));
      if (with_floor) {
        const CrowdFloor::Frame drawn = floor_.draw(captured(c, k));
        floor.push_back(drawn.ms);
        floor_triangles.push_back(static_cast<double>(drawn.triangles));
      }
      if (k < 0) {
        for (auto* v :
             {&floor, &full, &lod, &off, &floor_triangles, &full_triangles, &lod_triangles})
          v->clear();
      }
    }
    Comparison result{.full_ms = median(full),
                      .lod_ms = median(lod),
                      .pixels_off = median(off),
                      .full_triangles = median(full_triangles),
                      .lod_triangles = median(lod_triangles)};
    if (with_floor) {
      result.floor_ms = median(floor);
      result.floor_triangles = median(floor_triangles);
    }
    return result;
  }

  bool floor_ready() const { return floor_.ready(); }

  // Building the impostor atlas at start-up: wall and this thread's CPU milliseconds, and what
  // it holds; none when it could not be built.
  void print_atlas() const {
    const ImpostorAtlas* atlas = lod_show_->dancer_model.impostors();
    if (atlas == nullptr) {
      std::printf("\nimpostor atlas: none (the far field is drawn from meshes)\n");
      return;
    }
    std::printf("\nimpostor atlas: built in %.0f ms (%.0f ms CPU on this thread), %.1f MiB\n",
                atlas_ms_, atlas_cpu_ms_,
                static_cast<double>(atlas->texel_count()) * 4.0 / (1 << 20));
  }

 private:
  // Every path and case replays the same clock from the same start.
  static DWORD frame_time(int k) { return 20000u + static_cast<DWORD>(k + 10) * 33u; }

  static void start_show(ShowState& state) {
    set_virtual_time(frame_time(-10));
    set_start_values(state);
    place_camera_on_first_key(state);
  }

  void begin_frame() {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    device_->BeginScene();
  }

  // A whole frame on the GL device, BeginScene to the pixels read back and presented, in
  // milliseconds; adds the triangles that reached GL to `triangles`.
  double timed_frame(const Case& c, int k, const ShowAssets& show, ShowState& state,
                     std::vector<double>* triangles) {
    begin_frame();
    const auto start = Clock::now();
    tick(c, k, show, state);
    finish_frame();
    const double ms = ms_between(start, Clock::now());
    DrawCounts counts;
    get_draw_counts(device_, &counts);
    triangles->push_back(static_cast<double>(counts.triangles));
    return ms;
  }

  // The scene of that moment at full detail, as the device without GL was asked to draw it.
  const SceneCapture& captured(const Case& c, int k) {
    capture_device_.BeginScene();
    tick(c, k, *captured_show_, captured_state_);
    capture_device_.EndScene();
    return capture_;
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
  // Made before the device, whose context is then the current one while the show loads.
  CrowdFloor floor_{width, height};
  RenderDevice render_device_;
  IDirect3DDevice9* device_;
  NullDevice null_device_;  // the show code timed alone, on the device model without GL
  SceneCapture capture_;
  NullDevice capture_device_{&capture_};  // what the floor draws
  // Full detail draws with gl_show_, levels of detail with lod_show_: neither disturbs what the
  // other keeps from frame to frame.
  std::unique_ptr<ShowAssets> gl_show_, lod_show_, null_show_, captured_show_;
  double atlas_ms_ = 0, atlas_cpu_ms_ = 0;
  ComPtr<ID3DXFont> font_;
  Settings settings_;
  ShowState null_state_, gl_state_, full_state_, lod_state_, captured_state_;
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

// The closing lines: the floor, full detail and levels of detail at crowds 50 and 200.
void print_comparisons(Bench& bench, const std::string& png_dir) {
  const Comparison c50 = bench.compare({0, 50}, 7, true, png_dir);
  const Comparison c200 = bench.compare({0, 200}, 5, false, png_dir);
  bench.print_atlas();
  std::printf("\ntriangles per frame (medians; the device's count of what reached GL, its status\n"
              "line included; the floor's of its own draws): crowd 50 floor %.0f, full %.0f,\n"
              "lod %.0f; crowd 200 full %.0f, lod %.0f\n",
              c50.floor_triangles, c50.full_triangles, c50.lod_triangles, c200.full_triangles,
              c200.lod_triangles);
  std::printf("scene0 crowd50: floor %.2f ms/frame, full %.2f ms/frame, lod %.2f ms/frame, "
              "full/floor %.2f, speed-up %.2f, pixels off %.1f%%\n",
              c50.floor_ms, c50.full_ms, c50.lod_ms, c50.full_ms / c50.floor_ms,
              c50.full_ms / c50.lod_ms, c50.pixels_off);
  std::printf("scene0 crowd200: full %.2f ms/frame, lod %.2f ms/frame, speed-up %.2f, "
              "pixels off %.1f%%\n",
              c200.full_ms, c200.lod_ms, c200.full_ms / c200.lod_ms, c200.pixels_off);
}

int run_benchmark(const std::string& exe_dir, const std::vector<Case>& only,
                  const std::string& png_dir) {
  Bench bench(exe_dir);
  if (!bench.ready() || !bench.floor_ready()) {
    std::fprintf(stderr, "crowd_bench: no GL device, status font or floor context\n");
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
  std::fflush(stdout);
  print_comparisons(bench, png_dir);
  return 0;
}

}  // namespace
}  // namespace zelo

// crowd_bench [--png OUT] [DIR [SCENE CROWD]]: the show data lies in the build directory, where
// the build writes it, unless DIR names another; SCENE and CROWD time that one case alone in the
// table. The closing comparison always runs; --png writes its first full and lod frames of each
// crowd into the directory OUT.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string png_dir;
  if (args.size() >= 2 && args[0] == "--png") {
    png_dir = std::filesystem::absolute(args[1]).string();
    args.erase(args.begin(), args.begin() + 2);
  }
  std::string dir = !args.empty() ? args[0] : ZELO_BUILD_DIR;
  if (dir.empty() || dir.back() != '/') dir += '/';
  std::vector<zelo::Case> only;
  if (args.size() > 2) {
    only.push_back({std::atoi(args[1].c_str()), static_cast<unsigned>(std::atoi(args[2].c_str()))});
  }
  return zelo::run_benchmark(std::filesystem::absolute(dir).string(), only, png_dir);
}
