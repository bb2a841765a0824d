// The settings dialog end to end: the real program with "/c" on an Xvfb display of the test's
// own, driven with the keyboard and mouse through xdotool as a person would drive it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "x_desktop.h"

namespace zelo::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* dialog_name = "^設定$";
constexpr const char* message_box_name = "^zeloが増殖$";
constexpr double patience = 20.0;  // seconds: the machine may be busy with other tests

// The dialog's size in dialog units, to turn a control's place into a point on the screen.
constexpr int dialog_width_units = 219, dialog_height_units = 195;

// A zelo.ini as people keep it: comments, the dancer's sections, CRLF line ends, a music name
// in Shift-JIS that is not UTF-8.
const std::string kept_file =
    "; zelo settings\r\n"
    "[mob_file]\r\n"
    "body=zelo_xb.x\r\n"
    "\r\n"
    "[ss]\r\n"
    "; the crowd\r\n"
    "MAX = 20\r\n"
    "sec=30\r\n"
    "mp3=\x8b\xc8.mp3\r\n"
    "\r\n"
    "[mob_shade]\r\n"
    "body=zelo_sb.x\r\n"
    "[mob]\r\n"
    "l_arm_x=0.5\r\n";

class SettingsDialogDesktop : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(desktop.display().empty()) << "Xvfb did not start"; }

  // Starts "zelo --dir DIR /c" (after `prefix`, a program that runs it) and waits for the dialog.
  void open_dialog(const fs::path& dir, std::vector<std::string> prefix = {}) {
    std::vector<std::string> argv = std::move(prefix);
    argv.insert(argv.end(), {ZELO_BINARY, "--dir", dir.string(), "/c"});
    program = std::make_unique<ChildProcess>(argv, std::vector<std::string>{desktop.display_env()});
    const auto window = desktop.wait_for_window(dialog_name, patience);
    ASSERT_TRUE(window) << "no dialog; the program said: " << program->errors();
    dialog = *window;
  }

  void press(const std::string& window, const std::vector<std::string>& keys) {
    desktop.xdotool({"windowfocus", "--sync", window});
    std::vector<std::string> args = {"key", "--delay", "60"};
    args.insert(args.end(), keys.begin(), keys.end());
    desktop.xdotool(args);
  }

  // Tab from nowhere reaches OK, Cancel, then the edits 1000 to 1005: select all, then type.
  void type_into_field(int tabs, const std::string& text) {
    press(dialog, std::vector<std::string>(tabs, "Tab"));
    press(dialog, {"ctrl+a"});
    desktop.xdotool({"type", "--delay", "60", text});
  }

  void click_at_units(int x_units, int y_units) {
    const XDesktop::Geometry g = desktop.geometry(dialog);
    const int x = g.x + g.width * x_units / dialog_width_units;
    const int y = g.y + g.height * y_units / dialog_height_units;
    desktop.xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"});
  }
  void click_ok() { click_at_units(187, 14); }
  void click_cancel() { click_at_units(187, 32); }

  void expect_clean_exit() {
    EXPECT_EQ(program->wait(patience), 0) << program->errors();
    EXPECT_FALSE(desktop.window_shown(dialog_name));
  }

  XDesktop desktop;
  std::unique_ptr<ChildProcess> program;
  std::string dialog;
  TempDir dir;
};

TEST_F(SettingsDialogDesktop, OpensAboveAtTheCornerAndOkSavesTheDefaultsInOrder) {
  open_dialog(dir.path());
  const XDesktop::Geometry g = desktop.geometry(dialog);
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 0);
  const std::vector<std::string> states = desktop.window_states(dialog);
  EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end());
  press(dialog, {"Return"});  // no control has focus: Enter is the default button, OK
  expect_clean_exit();
  EXPECT_EQ(dir.read("zelo.ini"),
            "[ss]\nsec=30\nmax=50\neye_sec=100\nwindowed=0\nrand=0\nmp3=Orvaskendal_zelo.mp3\n");
}

TEST_F(SettingsDialogDesktop, TypedValuesAreSavedAsTypedAndWhole) {
  open_dialog(dir.path());
  type_into_field(3, "12345678901234567890");
  type_into_field(4, "1 x");
  type_into_field(1, "dance tune.ogg");
  click_ok();
  expect_clean_exit();
  EXPECT_EQ(dir.read("zelo.ini"),
            "[ss]\nsec=12345678901234567890\nmax=50\neye_sec=100\nwindowed=0\nrand=1 x\n"
            "mp3=dance tune.ogg\n");
}

TEST_F(SettingsDialogDesktop, OkKeepsEveryOtherLineAndEveryByteItWasNotTold) {
  dir.write("zelo.ini", kept_file);
  open_dialog(dir.path());
  type_into_field(3, "45");
  press(dialog, {"Return"});
  expect_clean_exit();
  EXPECT_EQ(dir.read("zelo.ini"),
            "; zelo settings\r\n"
            "[mob_file]\r\n"
            "body=zelo_xb.x\r\n"
            "\r\n"
            "[ss]\r\n"
            "; the crowd\r\n"
            "MAX = 20\r\n"
            "sec=45\r\n"
            "mp3=\x8b\xc8.mp3\r\n"
            "eye_sec=100\r\n"
            "windowed=0\r\n"
            "rand=0\r\n"
            "\r\n"
            "[mob_shade]\r\n"
            "body=zelo_sb.x\r\n"
            "[mob]\r\n"
            "l_arm_x=0.5\r\n");
}

TEST_F(SettingsDialogDesktop, CancelEscapeAndTheCloseBoxLeaveTheFileAsItWas) {
  struct Case {
    const char* what;
    std::function<void()> leave;
  } cases[] = {
      {"Cancel clicked", [&] { click_cancel(); }},
      {"Escape", [&] { press(dialog, {"Escape"}); }},
      {"close box", [&] { desktop.click_close_box(dialog); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("zelo.ini", kept_file);
    open_dialog(dir.path());
    type_into_field(3, "99");
    c.leave();
    expect_clean_exit();
    EXPECT_EQ(dir.read("zelo.ini"), kept_file);
  }
}

TEST_F(SettingsDialogDesktop, AReadOnlyFolderOrFileShowsTheErrorAndTheDialogStaysOpen) {
  const fs::perms read_only = fs::perms::owner_read | fs::perms::owner_exec;
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> protect;
  } cases[] = {
      {"a read-only folder", [&](const fs::path& folder) { fs::permissions(folder, read_only); }},
      // The folder may be written: only the file itself says no.
      {"a read-only zelo.ini",
       [&](const fs::path& folder) {
         fs::permissions(folder / "zelo.ini", fs::perms::owner_read | fs::perms::group_read);
       }},
  };
  // Root writes anywhere; without its capabilities it meets the permissions like anyone.
  std::vector<std::string> prefix;
  if (::geteuid() == 0) prefix = {"setpriv", "--inh-caps=-all", "--bounding-set=-all"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir.path() / "protected";
    fs::create_directory(folder);
    dir.write("protected/zelo.ini", kept_file);
    c.protect(folder);
    open_dialog(folder, prefix);

    press(dialog, {"Return"});
    const auto message_box = desktop.wait_for_window(message_box_name, patience);
    ASSERT_TRUE(message_box) << program->errors();
    EXPECT_TRUE(program->running());
    press(*message_box, {"Return"});
    EXPECT_TRUE(desktop.window_shown(dialog_name));
    EXPECT_TRUE(program->running());

    press(dialog, {"Escape"});
    expect_clean_exit();
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(dir.read("protected/zelo.ini"), kept_file);
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path());
    EXPECT_EQ(left, std::vector<fs::path>{folder / "zelo.ini"});
    fs::remove_all(folder);
  }
}

TEST(SettingsDialogWithoutADisplay, SaysWhyAndEndsWithoutTouchingTheFile) {
  struct Case {
    const char* what;
    std::vector<std::string> env_changes;
    const char* reason;
  } cases[] = {
      {"no display at all", {"DISPLAY", "WAYLAND_DISPLAY"}, "no display"},
      {"a display nobody serves", {"DISPLAY=:65000", "WAYLAND_DISPLAY"}, "\":65000\""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ChildProcess program({ZELO_BINARY, "--dir", dir.path().string(), "/c"}, c.env_changes);
    EXPECT_EQ(program.wait(patience), 1) << c.what;
    EXPECT_NE(program.errors().find("cannot open the settings dialog"), std::string::npos)
        << c.what << ": " << program.errors();
    EXPECT_NE(program.errors().find(c.reason), std::string::npos) << c.what;
    EXPECT_TRUE(fs::is_empty(dir.path())) << c.what;
  }
}

}  // namespace
}  // namespace zelo::test
