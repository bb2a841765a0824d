// Command-line parsing. Long options are taken wherever they stand; everything else is joined
// into the saver's command line, of which only the first two characters matter.
#include "app/command_line.h"

#include <charconv>

namespace zelo {

namespace {

// Succeeds only when the whole text is a number that fits in unsigned. from_chars refuses a sign
// or leading space and reports overflow, so "12x", "+5" and "99999999999" all fail; when it fails,
// *value is left as it was.
bool parse_unsigned(const std::string& text, unsigned* value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, *value);
  return error == std::errc() && stop == end && !text.empty();
}

// Splits at the first x or X, so "640x480" gives 640 and 480. "640x", "x480" and "0x480" fail.
// Both parts must lie in 1..16384. The outputs are written before the range test, so they may hold
// refused values when this returns false.
bool parse_size(const std::string& text, unsigned* width, unsigned* height) {
  const std::size_t x = text.find_first_of("xX");
  return x != std::string::npos && parse_unsigned(text.substr(0, x), width) &&
         parse_unsigned(text.substr(x + 1), height) && *width > 0 && *height > 0 &&
         *width <= 16384 && *height <= 16384;
}

// Needs the whole text as one number in (0, 1000]. "29.97" and "1e2" pass. "inf" fails the upper
// bound, and "nan" fails both comparisons.
bool parse_fps(const std::string& text, double* fps) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, *fps);
  return error == std::errc() && stop == end && *fps > 0.0 && *fps <= 1000.0;
}

// An X window ID as daemons write it: decimal or 0x hex, never 0 (no window), at most 32 bits.
bool parse_window_id(const std::string& text, unsigned long* id) {
  // The 0x prefix counts only when a digit could follow it. "0x" alone is read as decimal, stops
  // at the x and fails; "0x1A" is read as base 16.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* begin = text.data() + (hex ? 2 : 0);
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(begin, end, *id, hex ? 16 : 10);
  // The upper bound matters where unsigned long is 64 bits: "0x100000000" parses, but it is
  // refused as wider than 32 bits.
  return error == std::errc() && stop == end && begin != end && *id != 0 && *id <= 0xFFFFFFFFul;
}

// An empty value is refused, so `--dir ""` becomes a usage error rather than an empty path.
bool take_text(const std::string& text, std::optional<std::string>* value) {
  if (text.empty()) return false;
  *value = text;
  return true;
}

// Parses into a local first, so a malformed value leaves the optional unset.
bool take_setting(const std::string& text, std::optional<unsigned>* setting) {
  unsigned value = 0;
  if (!parse_unsigned(text, &value)) return false;
  *setting = value;
  return true;
}

// One command-line option: its spellings, what its value must be (null for a plain switch) and
// how it is taken; false when the value is malformed.
struct Option {
  // A second spelling may be left out; aggregate initialisation then makes it null, and
  // find_option skips null entries.
  const char* names[2];
  // The value is also quoted in the usage error, as in "--fps needs a frame rate between 0 and
  // 1000".
  const char* needs;
  // Every switch's take returns true; only a malformed value makes it return false.
  bool (*take)(LaunchOptions& o, const std::string& value);
};

// Daemons write their two options with one dash or two; zelo's own have two.
const Option options[] = {
    {{"--help", "-h"}, nullptr, [](LaunchOptions& o, const std::string&) { return o.help = true; }},
    {{"--version"}, nullptr, [](LaunchOptions& o, const std::string&) { return o.version = true; }},
    {{"--dir"}, "a directory",
     [](LaunchOptions& o, const std::string& v) { return take_text(v, &o.dir); }},
    {{"--check"}, nullptr, [](LaunchOptions& o, const std::string&) { return o.check = true; }},
    {{"--capture"}, "a directory",
     [](LaunchOptions& o, const std::string& v) { return take_text(v, &o.capture_dir); }},
    {{"--frames"}, "a whole number of frames, at least 1",
     [](LaunchOptions& o, const std::string& v) { return parse_unsigned(v, &o.frames) && o.frames > 0; }},
    {{"--fps"}, "a frame rate between 0 and 1000",
     [](LaunchOptions& o, const std::string& v) { return parse_fps(v, &o.fps); }},
    {{"--size"}, "WIDTHxHEIGHT, each 1 to 16384",
     [](LaunchOptions& o, const std::string& v) { return parse_size(v, &o.width, &o.height); }},
    {{"--seed"}, "a whole number",
     [](LaunchOptions& o, const std::string& v) { return take_setting(v, &o.seed); }},
    {{"--trace"}, "a file",
     [](LaunchOptions& o, const std::string& v) { return take_text(v, &o.trace_path); }},
    {{"--window-id", "-window-id"}, "an X window ID, decimal or 0x hex",
     [](LaunchOptions& o, const std::string& v) {
       // Parsed into a local, so window_id stays as it was if the text is refused.
       unsigned long id = 0;
       if (!parse_window_id(v, &id)) return false;
       o.window_id = id;
       return true;
     }},
    {{"--root", "-root"}, nullptr,
     [](LaunchOptions& o, const std::string&) { return o.root_window = true; }},
    {{"--max"}, "a whole number of rings or rows",
     [](LaunchOptions& o, const std::string& v) { return take_setting(v, &o.overrides.max); }},
    {{"--sec"}, "a whole number of 10 ms ticks",
     [](LaunchOptions& o, const std::string& v) { return take_setting(v, &o.overrides.sec); }},
    {{"--eye-sec"}, "a whole number of 10 ms ticks",
     [](LaunchOptions& o, const std::string& v) { return take_setting(v, &o.overrides.eye_sec); }},
    {{"--random"}, nullptr,
     [](LaunchOptions& o, const std::string&) { o.overrides.rand = 1u; return true; }},
    {{"--schedule"}, nullptr,
     [](LaunchOptions& o, const std::string&) { o.overrides.rand = 0u; return true; }},
    {{"--windowed"}, nullptr,
     [](LaunchOptions& o, const std::string&) { o.overrides.windowed = 1u; return true; }},
    {{"--mp3"}, "a music file",
     [](LaunchOptions& o, const std::string& v) { return take_text(v, &o.overrides.mp3); }},
    {{"--mute"}, nullptr, [](LaunchOptions& o, const std::string&) { return o.mute = true; }},
    {{"--lod"}, "0 or 1",
     [](LaunchOptions& o, const std::string& v) {
       // Only the exact strings "0" and "1" pass; "01" or " 1" are refused.
       if (v != "0" && v != "1") return false;
       o.overrides.lod = v == "1" ? 1u : 0u;
       return true;
     }},
};

// Looks for an exact match in table order, so "--dir=x" is not found. Because it starts with "--",
// the caller then reports it as an unknown option.
const Option* find_option(const std::string& arg) {
  for (const Option& option : options) {
    for (const char* name : option.names) {
      if (name != nullptr && arg == name) return &option;
    }
  }
  return nullptr;
}

// Takes the option at argv[*i] and its value, if it has one; the problem, or "" when taken.
std::string take_option(const Option& option, int argc, const char* const* argv, int* i,
                        LaunchOptions& o) {
  // The spelling is copied before the index moves on, so the message names the option as typed,
  // e.g. "-window-id" or "--window-id".
  const std::string spelled = argv[*i];
  std::string value;
  if (option.needs != nullptr) {
    // The option is the last argument, so there is no value to take.
    if (*i + 1 >= argc) return spelled + " needs " + option.needs;
    // Moves the caller's index past the value, so the value is never read as an option. A value
    // such as "--help" after --dir is therefore taken as the directory.
    value = argv[++*i];
  }
  return option.take(o, value) ? "" : spelled + " needs " + option.needs;
}

// Runs once every argument is read. A parse error already found is kept. Otherwise the later
// checks overwrite the earlier ones, so "--check --capture d" with no --frames reports "--check
// runs on its own".
void check_capture(LaunchOptions& o) {
  if (!o.error.empty()) return;
  if (o.capture_dir && o.frames == 0) o.error = "--capture needs --frames N with N at least 1";
  if (!o.capture_dir && o.frames > 0) o.error = "--frames is only used with --capture";
  if (o.check && (o.capture_dir || o.trace_path)) o.error = "--check runs on its own";
}

}  // namespace

// Looks at [1] only when [0] is '/' or '-'. A lone "/" reads the terminator and falls to run_show.
// "/c:1234" configures, because only its second character is looked at.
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

// Stops at the first error, so only one problem is ever reported.
LaunchOptions parse_launch_options(int argc, const char* const* argv) {
  LaunchOptions o;
  for (int i = 1; i < argc && o.error.empty(); ++i) {
    const std::string arg = argv[i];
    if (const Option* option = find_option(arg)) {
      o.error = take_option(*option, argc, argv, &i, o);
    } else if (arg.rfind("--", 0) == 0) {
      o.error = "unknown option " + arg;
    } else {
      // Leftover words are joined with single spaces, in the order they stand.
      if (!o.saver_command.empty()) o.saver_command += ' ';
      o.saver_command += arg;
    }
  }
  check_capture(o);
  return o;
}

// The variable is looked at only when parsing succeeded and no ID came from the command line. An
// empty or unset variable is ignored, and a malformed one becomes the usage error.
void take_daemon_window(LaunchOptions& options, const char* value) {
  const bool from_variable =
      options.error.empty() && !options.window_id && value != nullptr && *value != '\0';
  unsigned long id = 0;
  if (from_variable && parse_window_id(value, &id)) {
    options.window_id = id;
  } else if (from_variable) {
    options.error = std::string("XSCREENSAVER_WINDOW is not an X window ID: ") + value;
  }
  // Any window ID, from either source, clears -root, so "-root" with XSCREENSAVER_WINDOW set draws
  // into that window.
  if (options.window_id) options.root_window = false;
}

// `settings` is a copy. Each field is replaced only when its override is set, so an unset optional
// keeps the zelo.ini value.
Settings with_overrides(Settings settings, const SettingOverrides& overrides) {
  settings.max = overrides.max.value_or(settings.max);
  settings.sec = overrides.sec.value_or(settings.sec);
  settings.eye_sec = overrides.eye_sec.value_or(settings.eye_sec);
  settings.windowed = overrides.windowed.value_or(settings.windowed);
  settings.rand = overrides.rand.value_or(settings.rand);
  settings.mp3 = overrides.mp3.value_or(settings.mp3);
  settings.lod = overrides.lod.value_or(settings.lod);
  return settings;
}

// This text is written by hand, apart from the options table, so a new option appears in --help
// only when it is added here as well.
std::string usage_text() {
  return "usage: zelo [/s | /c | /p | /a] [options]\n"
         "\n"
         "  /s             run the show (also with no switch)\n"
         "  /c             open the settings dialog\n"
         "  /p, /a         end at once (preview, password)\n"
         "\n"
         "  --dir DIR      read the data files and zelo.ini from DIR; DIR/zelo.ini is then\n"
         "                 the only settings file (otherwise ~/.config/zelo/zelo.ini comes\n"
         "                 first, key by key)\n"
         "  --check        read every data file the show uses and list each problem with its\n"
         "                 file and line; exit 1 when the show could not start\n"
         "  --capture DIR --frames N [--fps F] [--size WxH] [--seed S]\n"
         "                 run headless on a virtual clock (F frames a second, 30 by default)\n"
         "                 and write every frame as DIR/frame_00000.png ...; 640x480 by default\n"
         "  --window-id ID, -window-id ID, --root, -root\n"
         "                 draw into the existing X window ID (decimal or 0x hex) or the root\n"
         "                 window, at its size; ID wins over XSCREENSAVER_WINDOW, which is used\n"
         "                 when set, also with --root\n"
         "  --trace FILE   write one CSV line per frame: show state, camera, pass seconds\n"
         "  --help, --version\n"
         "\n"
         "settings for this run only, in place of zelo.ini's (which is not written):\n"
         "  --max N        largest crowd for random growth and the 2 key\n"
         "  --sec N        random show: ticks of 10 ms between two growth steps\n"
         "  --eye-sec N    ticks of 10 ms of a camera move\n"
         "  --random, --schedule\n"
         "                 the random show, or the show that follows the schedule\n"
         "  --windowed     a 640x480 window instead of the full screen\n"
         "  --mp3 FILE     the music (a relative name is looked up beside the data)\n"
         "  --mute         no music\n"
         "  --lod 0|1      0 draws every dancer in full; 1 (the default) draws dancers that\n"
         "                 stand small on screen from simpler meshes\n"
         "\n"
         "keys while the show runs:\n"
         "  space, a mouse button   end the show (moving the mouse does not)\n"
         "  1   restart the show            2   grow the crowd by a tenth of max\n"
         "  3   next dance                  4   next formation\n"
         "  5   next camera mode            8   glide to a view from above\n"
         "  9   glide to a view from the front\n";
}

}  // namespace zelo
