// WinMain: the program directory, the command-line switch, start-up in its fixed order, the
// message loop that renders whenever no message waits, and shutdown in its fixed order.
#include "app/saver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include <unistd.h>

#include "app/capture.h"
#include "app/frame.h"
#include "app/frame_trace.h"
#include "app/settings_dialog.h"
#include "app/window_proc.h"
#include "platform/crt/crt.h"
#include "platform/mm/clock.h"
#include "platform/win32/module.h"
#include "platform/win32/resource.h"
#include "resources/program_resources.h"
#include "resources/show_files.h"

namespace zelo {

// Set only while run_show runs, so the window procedure reaches the saver only during start-up,
// the loop and shutdown.
Saver* the_saver = nullptr;

namespace {

// The same name registers the class here and unregisters it in shut_down.
constexpr const char* window_class_name = "dxtest";
// Exit code for start failures that are reported on stderr.
constexpr int exit_cannot_start = 1;

void report(const std::string& problem) { std::fprintf(stderr, "zelo: %s\n", problem.c_str()); }

void register_window_class(Saver& s) {
  WNDCLASSEXA window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_CLASSDC;
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = s.instance;
  window_class.hIcon = LoadIconA(s.instance, MAKEINTRESOURCEA(program_icon_id));
  window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  window_class.lpszClassName = window_class_name;
  RegisterClassExA(&window_class);
  // The window is created hidden, at 640 by 480; start_show shows it only in a windowed,
  // non-capture run.
  s.main_window = CreateWindowExA(0, window_class_name, "riredav", WS_OVERLAPPED, 0, 0, 640, 480,
                                  GetDesktopWindow(), nullptr, s.instance, nullptr);
}

// The show is drawn into another program's window: one given by its id, or the root window.
bool embedded(const Saver& s) { return s.options.window_id || s.options.root_window; }

// A daemon's window keeps the size its owner gives it, before and while the show runs.
void window_size(const Saver& s, unsigned* width, unsigned* height) {
  // std::max keeps both sizes at least 1, so a window collapsed to 0 by 0 still gives a 1 by 1
  // size.
  RECT area{};
  GetClientRect(s.main_window, &area);
  *width = static_cast<unsigned>(std::max(1L, static_cast<long>(area.right - area.left)));
  *height = static_cast<unsigned>(std::max(1L, static_cast<long>(area.bottom - area.top)));
}

void follow_window_size(Saver& s) {
  unsigned width = 0, height = 0;
  window_size(s, &width, &height);
  // The stored size changes only when the device accepts the resize; after a refused resize the
  // sizes still differ, so the next frame tries again.
  if ((width != s.screen_width || height != s.screen_height) &&
      s.render_device->resize(width, height)) {
    s.screen_width = width;
    s.screen_height = height;
  }
}

// A daemon's window wins over a capture's size, which wins over windowed 640 by 480; otherwise the
// whole primary screen is used.
void choose_size(Saver& s) {
  if (embedded(s)) {
    window_size(s, &s.screen_width, &s.screen_height);
  } else if (s.options.capture_dir) {
    s.screen_width = s.options.width;
    s.screen_height = s.options.height;
  } else if (s.settings.windowed != 0) {
    s.screen_width = 640;
    s.screen_height = 480;
  } else {
    s.screen_width = static_cast<unsigned>(GetSystemMetrics(SM_CXSCREEN));
    s.screen_height = static_cast<unsigned>(GetSystemMetrics(SM_CYSCREEN));
  }
}

// Frames follow each other with no sleep; in a capture the virtual clock moves one frame on.
// A trace or capture that cannot be written ends the show.
void run_message_loop(Saver& s, FrameCapture* capture, FrameTrace* trace) {
  // Tells shut_down to bring the cursor back and unregister the window class.
  s.loop_ran = true;
  unsigned frames = 0;
  // Progress is shown only for a capture whose stderr is a terminal.
  CaptureProgress progress(stderr, capture != nullptr && isatty(STDERR_FILENO),
                           s.options.frames);
  MSG msg{};
  for (;;) {
    // Waiting messages are handled before any frame is drawn; GetMessageA returns 0 on WM_QUIT,
    // including one posted below by a failed trace or capture or a finished capture.
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!GetMessageA(&msg, nullptr, 0, 0)) break;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      continue;
    }
    if (embedded(s)) follow_window_size(s);
    // The capture is the frame's observer and receives the back buffer before Present.
    render_frame(s, capture);
    if (trace != nullptr) {
      trace->frame_drawn(s.show_state);
      if (!trace->ok()) PostQuitMessage(0);
    }
    const std::unique_ptr<MusicPlayer>& music = s.assets->music_player;
    // The music starts again when it ends, so it loops for as long as the show runs.
    if (music && music->has_ended()) music->rewind_and_play();
    if (capture != nullptr) {
      ++frames;
      progress.frame_done(frames);
      // Frame n of the capture is set at n*1000/fps ms, rounded: at 30 fps frame 1 gives 33 and
      // frame 2 gives 67 (66.67 rounded). The next frame is drawn at that time; the first frame is
      // drawn at the 0 set in start_show.
      set_virtual_time(static_cast<DWORD>(std::llround(frames * 1000.0 / s.options.fps)));
      if (frames == s.options.frames || !capture->ok()) PostQuitMessage(0);
    }
  }
}

// Assets and font go before the render device they were created from, and the window goes last.
void shut_down(Saver& s) {
  if (s.loop_ran) {
    ShowCursor(true);
    UnregisterClassA(window_class_name, s.instance);
  }
  s.show_state.schedule_table = {};
  s.show_state.camera_table = {};
  s.assets.reset();
  s.status_font.reset();
  s.render_device.reset();
  if (s.main_window) DestroyWindow(s.main_window);
}

// Start-up of the show in its fixed order; false when the show cannot start.
bool start_show(Saver& s, int* exit_code) {
  // Data files are then read relative to the program directory; main has already made the user's
  // paths absolute.
  _chdir(s.exe_dir.c_str());
  const Settings from_file = read_settings(s.exe_dir + show_files::settings);
  s.settings = with_overrides(from_file, s.options.overrides);
  s.show_state.move_ticks = s.settings.eye_sec;
  // The tables before any window: a show that cannot start shows nothing.
  std::string problem;
  if (!read_show_tables(s.exe_dir, s.show_state, &problem)) {
    report(problem);
    *exit_code = exit_cannot_start;
    return false;
  }
  if (embedded(s)) {
    // For the root window no id is given and 0 is passed.
    if (!use_existing_x_window(s.options.window_id.value_or(0), &problem)) {
      report("cannot start: " + problem);
      *exit_code = exit_cannot_start;
      return false;
    }
  } else if (s.options.capture_dir) {
    use_offscreen_windows();
  }
  // The virtual clock is at 0 before the window or the show state first reads the time.
  if (s.options.capture_dir) set_virtual_time(0);
  register_window_class(s);
  // A given seed makes random choices repeat from run to run; otherwise the start time seeds them.
  srand(s.options.seed ? *s.options.seed : static_cast<unsigned>(std::time(nullptr)));
  choose_size(s);
  // A capture or a daemon's window is drawn as it is, never made to cover the desktop.
  const unsigned windowed = s.options.capture_dir || embedded(s) ? 1 : s.settings.windowed;
  s.render_device = std::make_unique<RenderDevice>(s.main_window, s.screen_width,
                                                   s.screen_height, windowed);
  if (s.render_device->device() == nullptr) {
    report("cannot start: no OpenGL 3.3 device for the show window");
    *exit_code = exit_cannot_start;
    return false;
  }
  StatusFont font = create_status_font(s.render_device->device());
  if (!font.gdi_font_created) {
    *exit_code = E_FAIL;
    return false;
  }
  s.status_font = std::move(font.font);
  s.assets = std::make_unique<ShowAssets>(s.render_device->device(), s.exe_dir);
  s.assets->dancer_model.use_detail_levels(s.settings.lod != 0);
  if (s.settings.lod != 0) s.assets->dancer_model.build_impostors();
  set_start_values(s.show_state);
  s.assets->load_backgrounds();
  place_camera_on_first_key(s.show_state);
  s.assets->load_tracks();
  // A capture runs on a virtual clock, faster or slower than the music: it renders silently.
  if (!s.options.capture_dir && !s.options.mute) s.assets->start_music(s.settings.mp3);
  if (s.settings.windowed != 0 && !s.options.capture_dir) ShowWindow(s.main_window, SW_SHOW);
  ShowCursor(false);
  return true;
}

// The trace is opened before start-up, and finished and followed by shut_down whether or not the
// show started.
int run_show(Saver& s) {
  // A trace that cannot be written is known before any window opens.
  std::unique_ptr<FrameTrace> trace;
  if (s.options.trace_path) {
    trace = std::make_unique<FrameTrace>(*s.options.trace_path);
    if (!trace->ok()) {
      report(trace->error());
      return exit_cannot_start;
    }
  }
  int exit_code = 0;
  if (start_show(s, &exit_code)) {
    std::unique_ptr<FrameCapture> capture;
    if (s.options.capture_dir) capture = std::make_unique<FrameCapture>(*s.options.capture_dir);
    if (capture && !capture->ok()) {
      report(capture->error());
      exit_code = exit_cannot_start;
    } else {
      run_message_loop(s, capture.get(), trace.get());
      if (capture && !capture->ok()) {
        report(capture->error());
        exit_code = exit_cannot_start;
      }
    }
  }
  // A trace that could not be fully written makes the exit code 1 even after a normal run.
  if (trace && !trace->finish()) {
    report(trace->error());
    exit_code = exit_cannot_start;
  }
  shut_down(s);
  return exit_code;
}

}  // namespace

std::string find_exe_dir(const LaunchOptions& options) {
  if (options.dir) {
    std::string dir = *options.dir;
    // "/data" becomes "/data/", so file names can be appended directly.
    if (dir.back() != '/') dir += '/';
    return dir;
  }
  std::string module_path;
  // Empty when the program's path is unknown; data paths then resolve in the current directory.
  if (GetModuleFileNameA(nullptr, &module_path) == 0) return "";
  std::string drive, dir;
  _splitpath(module_path.c_str(), &drive, &dir, nullptr, nullptr);
  return drive + dir;
}

int WinMain(HINSTANCE instance, HINSTANCE, const char* command_line, int,
            const LaunchOptions& options) {
  Saver saver;
  saver.instance = instance;
  saver.options = options;
  saver.exe_dir = find_exe_dir(options);
  // The command-line switch alone decides between exiting, the settings dialog and the show.
  switch (saver_action(command_line)) {
    case SaverAction::exit_now:
      return 0;
    case SaverAction::configure:
      return show_settings_dialog(instance, saver.exe_dir);
    case SaverAction::run_show:
      break;
  }
  the_saver = &saver;
  const int exit_code = run_show(saver);
  the_saver = nullptr;
  return exit_code;
}

}  // namespace zelo
