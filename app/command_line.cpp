// Command-line parsing. Long options are taken wherever they stand; everything else is joined
// into the saver's command line, of which only the first two characters matter.
#include "app/command_line.h"

#include <charconv>

namespace zelo {

namespace {

bool parse_unsigned(const std::string& text, unsigned* value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, *value);
  return error == std::errc() && stop == end && !text.empty();
}

bool parse_size(const std::string& text, unsigned* width, unsigned* height) {
  const std::size_t x = text.find_first_of("xX");
  return x != std::string::npos && parse_unsigned(text.substr(0, x), width) &&
         parse_unsigned(text.substr(x + 1), height) && *width > 0 && *height > 0 &&
         *width <= 16384 && *height <= 16384;
}

bool parse_fps(const std::string& text, double* fps) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, *fps);
  return error == std::errc() && stop == end && *fps > 0.0 && *fps <= 1000.0;
}

// An X window ID as daemons write it: decimal or 0x hex, never 0 (no window), at most 32 bits.
bool parse_window_id(const std::string& text, unsigned long* id) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* begin = text.data() + (hex ? 2 : 0);
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(begin, end, *id, hex ? 16 : 10);
  return error == std::errc() && stop == end && begin != end && *id != 0 && *id <= 0xFFFFFFFFul;
}

// Reads the value of an option that takes one; false when it is missing or malformed.
bool take_value(int argc, const char* const* argv, int* i, std::string* value) {
  if (*i + 1 >= argc) return false;
  *value = argv[++*i];
  return true;
}

void check_capture(LaunchOptions& o) {
  if (!o.error.empty()) return;
  if (o.capture_dir && o.frames == 0) o.error = "--capture needs --frames N with N at least 1";
  if (!o.capture_dir && o.frames > 0) o.error = "--frames is only used with --capture";
  if (o.check && (o.capture_dir || o.trace_path)) o.error = "--check runs on its own";
}

}  // namespace

SaverAction saver_action(const char* command_line) {
  if (command_line == nullptr || (command_line[0] != '/' && command_line[0] != '-')) {
    return SaverAction::run_show;
  }
  switch (command_line[1]) {
    case 'a': case 'A': case 'p': case 'P':
      return SaverAction::exit_now;
    case 'c': case 'C':
      return SaverAction::configure;
    default:
      return SaverAction::run_show;
  }
}

LaunchOptions parse_launch_options(int argc, const char* const* argv) {
  LaunchOptions o;
  for (int i = 1; i < argc && o.error.empty(); ++i) {
    const std::string arg = argv[i];
    std::string value;
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--dir") {
      if (take_value(argc, argv, &i, &value) && !value.empty()) o.dir = value;
      else o.error = "--dir needs a directory";
    } else if (arg == "--capture") {
      if (take_value(argc, argv, &i, &value) && !value.empty()) o.capture_dir = value;
      else o.error = "--capture needs a directory";
    } else if (arg == "--frames") {
      if (!take_value(argc, argv, &i, &value) || !parse_unsigned(value, &o.frames) || o.frames == 0)
        o.error = "--frames needs a whole number of frames, at least 1";
    } else if (arg == "--fps") {
      if (!take_value(argc, argv, &i, &value) || !parse_fps(value, &o.fps))
        o.error = "--fps needs a frame rate between 0 and 1000";
    } else if (arg == "--size") {
      if (!take_value(argc, argv, &i, &value) || !parse_size(value, &o.width, &o.height))
        o.error = "--size needs WIDTHxHEIGHT, each 1 to 16384";
    } else if (arg == "--seed") {
      unsigned seed = 0;
      if (take_value(argc, argv, &i, &value) && parse_unsigned(value, &seed)) o.seed = seed;
      else o.error = "--seed needs a whole number";
    } else if (arg == "--window-id" || arg == "-window-id") {
      unsigned long id = 0;
      if (take_value(argc, argv, &i, &value) && parse_window_id(value, &id)) o.window_id = id;
      else o.error = arg + " needs an X window ID, decimal or 0x hex";
    } else if (arg == "-root") {
      o.root_window = true;
    } else if (arg == "--check") {
      o.check = true;
    } else if (arg == "--trace") {
      if (take_value(argc, argv, &i, &value) && !value.empty()) o.trace_path = value;
      else o.error = "--trace needs a file";
    } else if (arg.rfind("--", 0) == 0) {
      o.error = "unknown option " + arg;
    } else {
      if (!o.saver_command.empty()) o.saver_command += ' ';
      o.saver_command += arg;
    }
  }
  check_capture(o);
  return o;
}

void take_daemon_window(LaunchOptions& options, const char* value) {
  const bool from_variable =
      options.error.empty() && !options.window_id && value != nullptr && *value != '\0';
  unsigned long id = 0;
  if (from_variable && parse_window_id(value, &id)) {
    options.window_id = id;
  } else if (from_variable) {
    options.error = std::string("XSCREENSAVER_WINDOW is not an X window ID: ") + value;
  }
  if (options.window_id) options.root_window = false;
}

std::string usage_text() {
  return "usage: zelo [/s | /c | /p | /a] [options]\n"
         "\n"
         "  /s             run the show (also with no switch)\n"
         "  /c             open the settings dialog\n"
         "  /p, /a         end at once (preview, password)\n"
         "\n"
         "  --dir DIR      read the data files and zelo.ini from DIR\n"
         "  --check        read every data file the show uses and list each problem with its\n"
         "                 file and line; exit 1 when the show could not start\n"
         "  --capture DIR --frames N [--fps F] [--size WxH] [--seed S]\n"
         "                 run headless on a virtual clock (F frames a second, 30 by default)\n"
         "                 and write every frame as DIR/frame_00000.png ...; 640x480 by default\n"
         "  --window-id ID, -window-id ID, -root\n"
         "                 draw into the existing X window ID (decimal or 0x hex) or the root\n"
         "                 window, at its size; ID wins over XSCREENSAVER_WINDOW, which is used\n"
         "                 when set, also with -root\n"
         "  --trace FILE   write one CSV line per frame: show state, camera, pass seconds\n"
         "  --help, --version\n"
         "\n"
         "keys while the show runs:\n"
         "  space, a mouse button   end the show (moving the mouse does not)\n"
         "  1   restart the show            2   grow the crowd by a tenth of max\n"
         "  3   next dance                  4   next formation\n"
         "  5   next camera mode            8   glide to a view from above\n"
         "  9   glide to a view from the front\n";
}

}  // namespace zelo
