// The command line: the saver switch (first two characters only) and the long options.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app/window_proc.h"

namespace zelo {
namespace {

// The cases show that only a slash or dash followed by one letter, in either case, decides the
// action: anything after those two characters (":1234", " 1234") is ignored, "a" exits like "p",
// and an empty line, a bare "/", an unknown letter, a missing prefix or a leading space all run
// the show.
TEST(CommandLine, FirstTwoCharactersChooseWhatRuns) {
  struct Case {
    const char* line;
    SaverAction action;
  } cases[] = {
      {"/c", SaverAction::configure},   {"-C", SaverAction::configure},
      {"/c:1234", SaverAction::configure}, {"/C 1234", SaverAction::configure},
      {"/p 1234", SaverAction::exit_now}, {"-P", SaverAction::exit_now},
      {"/a", SaverAction::exit_now},    {"-A", SaverAction::exit_now},
      {"/s", SaverAction::run_show},    {"-S", SaverAction::run_show},
      {"", SaverAction::run_show},      {"/", SaverAction::run_show},
      {"/x", SaverAction::run_show},    {"s", SaverAction::run_show},
      {" /c", SaverAction::run_show},   {"--", SaverAction::run_show},
  };
  for (const Case& c : cases) EXPECT_EQ(saver_action(c.line), c.action) << '"' << c.line << '"';
}

// Puts "zelo" in front as the program name so the cases list only the words after it; the vector
// outlives the call, so the pointers passed stay valid.
LaunchOptions parse(std::vector<const char*> args) {
  args.insert(args.begin(), "zelo");
  return parse_launch_options(static_cast<int>(args.size()), args.data());
}

// The long options and their values are taken out wherever they stand, and the words left over
// ("/s", "extra") are joined with one space into the saver command.
TEST(CommandLine, LongOptionsAreTakenWhereverTheyStand) {
  const LaunchOptions o = parse({"/s", "--dir", "/data", "--capture", "out", "--frames", "3",
                                 "--fps", "12.5", "--size", "320x200", "--seed", "7", "extra"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.saver_command, "/s extra");
  EXPECT_EQ(o.dir, "/data");
  EXPECT_EQ(o.capture_dir, "out");
  EXPECT_EQ(o.frames, 3u);
  EXPECT_DOUBLE_EQ(o.fps, 12.5);
  EXPECT_EQ(o.width, 320u);
  EXPECT_EQ(o.height, 200u);
  EXPECT_EQ(o.seed, 7u);

  const LaunchOptions traced = parse({"--trace", "t.csv", "/s"});
  EXPECT_EQ(traced.error, "");
  EXPECT_EQ(traced.trace_path, "t.csv");
  EXPECT_EQ(traced.saver_command, "/s");
  EXPECT_TRUE(parse({"--check", "--dir", "d"}).check);

  // With no options, capture, check and trace stay off, the size is 640 x 480, and the window
  // number after "/c" stays in the saver command.
  const LaunchOptions plain = parse({"/c", "1234"});
  EXPECT_EQ(plain.saver_command, "/c 1234");
  EXPECT_FALSE(plain.capture_dir);
  EXPECT_EQ(plain.width, 640u);
  EXPECT_EQ(plain.height, 480u);
  EXPECT_FALSE(plain.check);
  EXPECT_FALSE(plain.trace_path);
}

// Each case is refused for its own reason: the message names the option and what it needs.
TEST(CommandLine, MalformedOptionsAreReportedNotGuessed) {
  // Edge cases the list pins down: "--frames" must be at least 1, "--size" must be WIDTHxHEIGHT
  // with both parts non-zero and within range, "--window-id" refuses 0, a bare "0x", bad digits, a
  // minus sign and anything above 32 bits, "--max" refuses 4294967296, "--lod" takes exactly "0"
  // or "1", and "--mute" takes no value, so the "--fps" after it is left with none.
  struct Case {
    std::vector<const char*> args;
    const char* error;
  } cases[] = {
      {{"--dir"}, "--dir needs a directory"},
      {{"--dir", ""}, "--dir needs a directory"},
      {{"--capture", "out"}, "--capture needs --frames N"},
      {{"--frames", "3"}, "--frames is only used with --capture"},
      {{"--capture", "out", "--frames", "0"}, "--frames needs a whole number"},
      {{"--capture", "out", "--frames", "-2"}, "--frames needs a whole number"},
      {{"--capture", "out", "--frames", "x"}, "--frames needs a whole number"},
      {{"--capture", "out", "--frames", "2", "--fps", "0"}, "--fps needs a frame rate"},
      {{"--capture", "out", "--frames", "2", "--size", "640"}, "--size needs WIDTHxHEIGHT"},
      {{"--capture", "out", "--frames", "2", "--size", "0x480"}, "--size needs WIDTHxHEIGHT"},
      {{"--capture", "out", "--frames", "2", "--size", "99999x2"}, "--size needs WIDTHxHEIGHT"},
      {{"--seed", "-1"}, "--seed needs a whole number"},
      {{"--trace"}, "--trace needs a file"},
      {{"--check", "--capture", "out", "--frames", "2"}, "--check runs on its own"},
      {{"--check", "--trace", "t.csv"}, "--check runs on its own"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"--window-id"}, "--window-id needs an X window ID"},
      {{"--window-id", "0"}, "--window-id needs an X window ID"},
      {{"-window-id", "0x"}, "-window-id needs an X window ID"},
      {{"--window-id", "12ab"}, "--window-id needs an X window ID"},
      {{"--window-id", "-5"}, "--window-id needs an X window ID"},
      {{"--window-id", "0x100000000"}, "--window-id needs an X window ID"},
      {{"--max", "-1"}, "--max needs a whole number"},
      {{"--max", "4294967296"}, "--max needs a whole number"},
      {{"--sec", "1.5"}, "--sec needs a whole number"},
      {{"--eye-sec"}, "--eye-sec needs a whole number"},
      {{"--mp3", ""}, "--mp3 needs a music file"},
      {{"--mute", "--fps"}, "--fps needs a frame rate"},
      {{"--lod", "2"}, "--lod needs 0 or 1"},
      {{"--lod", "01"}, "--lod needs 0 or 1"},
  };
  // Only the start of the message is checked (rfind at 0 returns 0), so a message may add detail
  // after it; the failure text names the first word and the word count because the vector cannot
  // be printed.
  for (const Case& c : cases) {
    const std::string error = parse(c.args).error;
    EXPECT_EQ(error.rfind(c.error, 0), 0u)
        << c.args.front() << " ... (" << c.args.size() << " words): " << error;
  }
}

// A daemon's settings panel drives one run; nothing given leaves zelo.ini's values alone.
TEST(CommandLine, SettingsGivenForOneRunReplaceOnlyTheirOwnKey) {
  // Every stored field differs from what the overrides below produce, so each assertion shows that
  // its own key, and no other, was replaced.
  Settings stored;
  stored.max = 20;
  stored.sec = 7;
  stored.eye_sec = 300;
  stored.windowed = 0;
  stored.rand = 5;
  stored.mp3 = "stored.mp3";
  stored.lod = 1;

  // A tuple lets one comparison cover all seven fields and print them when they differ.
  const auto values = [](const Settings& s) {
    return std::tuple(s.max, s.sec, s.eye_sec, s.windowed, s.rand, s.mp3, s.lod);
  };
  // Neither the switch nor "--mute" is a setting, so the stored values come back unchanged.
  EXPECT_EQ(values(with_overrides(stored, parse({"/s", "--mute"}).overrides)), values(stored));

  // Boundary values are accepted here: 0 seconds, and 4294967295, the largest unsigned 32-bit
  // value; an absolute mp3 path with a space stays one word, and "--root" is consumed so only "/s"
  // is left.
  const LaunchOptions o = parse({"--max", "200", "--sec", "0", "--eye-sec", "4294967295",
                                 "--schedule", "--windowed", "--mp3", "/music/a b.ogg", "--mute",
                                 "--lod", "0", "--root", "/s"});
  EXPECT_EQ(o.error, "");
  EXPECT_TRUE(o.mute);
  EXPECT_EQ(o.saver_command, "/s");
  // "--windowed" becomes 1 and "--schedule" sets rand to 0, replacing the stored 5.
  EXPECT_EQ(values(with_overrides(stored, o.overrides)),
            std::tuple(200u, 0u, 4294967295u, 1u, 0u, std::string("/music/a b.ogg"), 0u));

  // Given twice, as a daemon adding its own arguments to the user's may: the last one holds.
  EXPECT_EQ(with_overrides(stored, parse({"--random", "--schedule"}).overrides).rand, 0u);
  EXPECT_EQ(with_overrides(stored, parse({"--schedule", "--random"}).overrides).rand, 1u);
  EXPECT_EQ(with_overrides(stored, parse({"--max", "3", "--max", "9"}).overrides).max, 9u);
}

// The precedence shown: a window id on the command line beats the variable, the variable beats a
// root flag, an empty variable counts as unset, and ids may be written in decimal or with 0x.
TEST(CommandLine, TheWindowToDrawIntoCommandLineFirstThenTheDaemonsVariable) {
  struct Case {
    std::vector<const char*> args;
    const char* variable;  // XSCREENSAVER_WINDOW, null when unset
    std::optional<unsigned long> window_id;
    bool root_window;
  } cases[] = {
      {{}, nullptr, std::nullopt, false},
      {{"--window-id", "4194311"}, nullptr, 4194311ul, false},
      {{"-window-id", "0x40000A"}, nullptr, 0x40000Aul, false},
      {{"-root"}, nullptr, std::nullopt, true},
      {{"--root"}, nullptr, std::nullopt, true},
      {{"-root"}, "", std::nullopt, true},
      {{"--root", "-root"}, nullptr, std::nullopt, true},
      {{}, "0x200003", 0x200003ul, false},
      {{"-root"}, "2097155", 2097155ul, false},  // daemons run their modules with -root
      {{"--root"}, "0x200003", 0x200003ul, false},  // ... which xscreensaver 6 writes --root
      {{"--window-id", "0x1e", "-root"}, "0x200003", 0x1eul, false},
      {{"-window-id", "7", "--window-id", "9"}, nullptr, 9ul, false},
  };
  for (const Case& c : cases) {
    LaunchOptions o = parse(c.args);
    // Called after parsing so the variable can be weighed against what the command line already
    // chose; whenever either source names a window, root_window ends up false.
    take_daemon_window(o, c.variable);
    const std::string name = std::to_string(c.args.size()) + " words, variable " +
                             (c.variable ? c.variable : "unset");
    EXPECT_EQ(o.error, "") << name;
    EXPECT_EQ(o.window_id, c.window_id) << name;
    EXPECT_EQ(o.root_window, c.root_window) << name;
    // Window and root words are taken as options, so none of them is left over as a saver switch.
    EXPECT_EQ(o.saver_command, "") << name;
  }

  // A variable that does not read as a number gives an error that names the variable, rather than
  // falling back to the root window.
  LaunchOptions bad = parse({"-root"});
  take_daemon_window(bad, "0xZZ");
  EXPECT_NE(bad.error.find("XSCREENSAVER_WINDOW"), std::string::npos) << bad.error;
}

// The help names every switch and long option, and every key the running show answers to.
TEST(CommandLine, HelpListsSwitchesOptionsAndEveryKeyTheShowTakes) {
  const std::string help = usage_text();
  for (const char* word : {"/s", "/c", "/p", "/a", "--dir", "--check", "--capture", "--frames",
                           "--fps", "--size", "--seed", "--trace", "--window-id", "--root",
                           "--max", "--sec", "--eye-sec", "--random", "--schedule", "--windowed",
                           "--mp3", "--mute", "--help", "--version",
                           "space", "mouse button"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  // Walks the printable ASCII characters without space, which the help names as the word "space";
  // each key that apply_key takes on a fresh state with default settings must appear in the help's
  // column form: two spaces, the key, three spaces.
  for (int key = 0x21; key < 0x7F; ++key) {
    // A new state for each key, so one key's effect cannot change whether the next one is taken.
    ShowState state;
    if (!apply_key(state, Settings{}, static_cast<WPARAM>(key))) continue;
    const std::string listed = "  " + std::string(1, static_cast<char>(key)) + "   ";
    EXPECT_NE(help.find(listed), std::string::npos) << static_cast<char>(key);
  }
}

}  // namespace
}  // namespace zelo
