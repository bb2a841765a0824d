// The saver's process-wide objects, start-up in its fixed order, the message loop and shutdown.
#pragma once

#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/settings.h"
#include "platform/d3dx9/font.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/window.h"
#include "render/render_device.h"
#include "show/director.h"
#include "show/show_assets.h"

namespace zelo {

struct Saver {
  std::string exe_dir;  // ends in '/', or empty when the program's path is unknown
  LaunchOptions options;
  HINSTANCE instance = nullptr;
  HWND main_window = nullptr;
  Settings settings;
  unsigned screen_width = 0, screen_height = 0;
  std::unique_ptr<RenderDevice> render_device;
  ComPtr<ID3DXFont> status_font;
  std::unique_ptr<ShowAssets> assets;  // its music player: none in a capture, which is silent
  ShowState show_state;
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
