// The command line: the screen-saver switch that decides what the program does, and the long
// options Linux users, tests and screen-saver daemons add before it.
#pragma once

#include <optional>
#include <string>

#include "app/settings.h"

namespace zelo {

enum class SaverAction { run_show, configure, exit_now };

// Only the first two characters count: "/c" or "-c" (either case) configures, "/a" and "/p"
// end at once, anything else runs the show.
SaverAction saver_action(const char* command_line);

// Settings of section [ss] given for one run, so a daemon's settings panel can drive the show;
// they are never written to zelo.ini.
struct SettingOverrides {
  std::optional<unsigned> max, sec, eye_sec, windowed, rand, lod;
  std::optional<std::string> mp3;
};

struct LaunchOptions {
  std::optional<std::string> dir;          // in place of the program's directory
  std::optional<std::string> capture_dir;  // headless: write each frame as a PNG here
  unsigned frames = 0;                     // frames to capture
  double fps = 30.0;                       // virtual frame rate of a capture
  unsigned width = 640, height = 480;      // capture size
  std::optional<unsigned> seed;            // for the random show
  // An existing X window to draw into, as screen-saver daemons run their modules.
  std::optional<unsigned long> window_id;  // --window-id, or XSCREENSAVER_WINDOW
  bool root_window = false;                // -root, when no window ID is given
  bool check = false;                      // check the data files instead of running
  std::optional<std::string> trace_path;   // one CSV line per frame drawn
  SettingOverrides overrides;
  bool mute = false;                       // no music this run
  bool help = false;
  bool version = false;
  std::string saver_command;  // what is left, as the saver's own command line
  std::string error;          // a usage problem to report, when not empty
};

// Options may stand in any order; one given twice keeps its last value, as daemons that add
// their own arguments to the user's expect.
LaunchOptions parse_launch_options(int argc, const char* const* argv);

// Daemons name their window in XSCREENSAVER_WINDOW (`value`, null when unset) and may add -root
// besides, which then means that window; an ID on the command line wins over both.
void take_daemon_window(LaunchOptions& options, const char* value);

// The settings read from zelo.ini with this run's overrides in their place.
Settings with_overrides(Settings settings, const SettingOverrides& overrides);

// The --help text.
std::string usage_text();

}  // namespace zelo
