// The command line: the screen-saver switch that decides what the program does, and the long
// options Linux users and tests add before it.
#pragma once

#include <optional>
#include <string>

namespace zelo {

enum class SaverAction { run_show, configure, exit_now };

// Only the first two characters count: "/c" or "-c" (either case) configures, "/a" and "/p"
// end at once, anything else runs the show.
SaverAction saver_action(const char* command_line);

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
  bool help = false;
  bool version = false;
  std::string saver_command;  // what is left, as the saver's own command line
  std::string error;          // a usage problem to report, when not empty
};

LaunchOptions parse_launch_options(int argc, const char* const* argv);

// Daemons name their window in XSCREENSAVER_WINDOW (`value`, null when unset) and may add -root
// besides, which then means that window; an ID on the command line wins over both.
void take_daemon_window(LaunchOptions& options, const char* value);

// The --help text.
std::string usage_text();

}  // namespace zelo
