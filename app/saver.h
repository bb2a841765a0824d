// The saver's process-wide objects, start-up in its fixed order, the message loop and shutdown.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/settings.h"
#include "audio/music_player.h"
#include "character/dancer_model.h"
#include "platform/d3dx9/font.h"
#include "platform/win32/window.h"
#include "render/mesh_resource.h"
#include "render/render_device.h"
#include "show/director.h"
#include "show/path_track.h"

namespace zelo {

struct Saver {
  std::string exe_dir;  // ends in '/', or empty when the program's path is unknown
  LaunchOptions options;
  HINSTANCE instance = nullptr;
  HWND main_window = nullptr;
  Settings settings;
  unsigned screen_width = 0, screen_height = 0;
  std::unique_ptr<RenderDevice> render_device;
  ID3DXFont* status_font = nullptr;
  std::unique_ptr<DancerModel> dancer_model;
  std::unique_ptr<MeshResource> background_xbs, background_xb2, background_xb3;
  ShowState show_state;
  std::unique_ptr<PathTrack> track_tm, track_ti, track_tk, track_tu;
  std::array<std::unique_ptr<PathTrack>, 7> track_th;
  std::unique_ptr<MusicPlayer> music_player;  // none in a capture, which renders without sound
  bool loop_ran = false;
};

// The one saver of the process, for the window procedure; null outside WinMain.
extern Saver* the_saver;

// The program directory: where the running file lives, or --dir.
std::string find_exe_dir(const LaunchOptions& options);

// The entry point: returns the process's exit code.
int WinMain(HINSTANCE instance, HINSTANCE previous, const char* command_line, int show_command,
            const LaunchOptions& options);

}  // namespace zelo
