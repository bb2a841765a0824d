// The install: `cmake --install` into a prefix of the test's own, then the installed program run
// through its link on the PATH from another directory, and its menu entry opening the dialog.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/profile.h"
#include "png_image.h"
#include "temp_dir.h"
#include "x_desktop.h"

namespace zelo::test {
namespace {

namespace fs = std::filesystem;

constexpr double patience = 120;  // seconds: a busy machine, a sanitizer build
constexpr Rgb blue = {0, 0, 255};

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Install : public ::testing::Test {
 protected:
  // One install for the suite: the tests only read it.
  static void SetUpTestSuite() {
    installed = std::make_unique<TempDir>();
    install_exit_code = install(&install_errors);
  }

  static std::optional<int> install(std::string* errors) {
    ChildProcess install({ZELO_CMAKE, "--install", ZELO_BUILD_DIR, "--prefix", prefix().string()},
                         {});
    const std::optional<int> exit_code = install.wait(patience);
    *errors = install.errors();
    return exit_code;
  }
  static void TearDownTestSuite() { installed.reset(); }

  void SetUp() override { ASSERT_EQ(install_exit_code, 0) << install_errors; }

  // Characters a desktop entry's Exec key must escape, as a user's prefix may hold them.
  static fs::path prefix() {
    return installed->path() / "prefix with space, $HOME, `tick` and \"quote\"";
  }

  static inline std::unique_ptr<TempDir> installed;
  static inline std::optional<int> install_exit_code;
  static inline std::string install_errors;
};

TEST_F(Install, TheLinkOnThePathRunsTheShowOnItsDataFromAnyDirectory) {
  const fs::path link = prefix() / "bin/zelo";
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "../lib/zelo/zelo");  // relative: the prefix may move

  std::string music;
  GetPrivateProfileStringA("ss", "mp3", "", &music, (prefix() / "lib/zelo/zelo.ini").c_str());
  ASSERT_FALSE(music.empty());
  EXPECT_GT(fs::file_size(prefix() / "lib/zelo" / music), 10000u) << music;

  // Elsewhere, with no --dir: the program finds its data set behind the link, and the relative
  // capture directory means the directory it was started in.
  TempDir elsewhere;
  ChildProcess show({"env", "-C", elsewhere.path().string(), link.string(), "--capture",
                     "frames", "--frames", "2"},
                    {"DISPLAY", "XDG_CONFIG_HOME=" + elsewhere.file("config")});
  ASSERT_EQ(show.wait(patience), 0) << show.errors();
  for (const char* name : {"frame_00000.png", "frame_00001.png"}) {
    const Image frame = load_png(elsewhere.path() / "frames" / name);
    ASSERT_EQ(frame.width, 640) << name;
    // The stage and the dancers fill most of the picture; without its meshes it would be blue.
    EXPECT_LT(frame.count(blue), 640 * 480 / 2) << name;
  }
}

TEST_F(Install, InstallingAgainKeepsTheSettingsSavedBesideTheProgram) {
  const fs::path settings = prefix() / "lib/zelo/zelo.ini";
  ASSERT_TRUE(WritePrivateProfileStringA("ss", "MAX", "7", settings.c_str()));
  const std::string saved = slurp(settings);
  fs::remove(prefix() / "lib/zelo/zelo_sct.csv");
  std::string errors;
  ASSERT_EQ(install(&errors), 0) << errors;
  EXPECT_EQ(slurp(settings), saved);
  EXPECT_TRUE(fs::exists(prefix() / "lib/zelo/zelo_sct.csv"));  // the rest is installed again
}

// The column of a trace line, by the header's name for it.
std::string trace_field(const std::string& trace, const std::string& name, int line) {
  std::istringstream lines(trace);
  std::string header, row, field;
  std::getline(lines, header);
  for (int i = 0; i <= line; ++i) std::getline(lines, row);
  std::istringstream names(header), fields(row);
  while (std::getline(names, field, ',')) {
    std::string value;
    std::getline(fields, value, ',');
    if (field == name) return value;
  }
  return "";
}

// Installed by root, run by a user who owns nothing in the prefix and starts with a fresh home:
// the dialog saves into the user's own zelo.ini, the program's keeps every byte, and the next
// start runs on what was saved.
TEST_F(Install, AUserSavesSettingsFromTheDialogAndTheNextStartUsesThem) {
  const UnprivilegedUser user = unprivileged_user();
  fs::permissions(installed->path(), fs::perms(0755));  // as anyone may enter /usr/local
  TempDir home;
  ASSERT_EQ(::chown(home.path().c_str(), user.uid, user.gid), 0);
  const fs::path program_settings = prefix() / "lib/zelo/zelo.ini";
  const std::string shipped = slurp(program_settings);
  const std::string link = (prefix() / "bin/zelo").string();
  const std::vector<std::string> env = {"HOME=" + home.path().string(), "XDG_CONFIG_HOME",
                                        "SDL_AUDIODRIVER=dummy"};
  const auto as_user = [&](std::vector<std::string> args) {
    args.insert(args.begin(), user.prefix.begin(), user.prefix.end());
    return args;
  };

  XDesktop desktop;
  ASSERT_FALSE(desktop.display().empty()) << "Xvfb did not start";
  std::vector<std::string> dialog_env = env;
  dialog_env.push_back(desktop.display_env());
  ChildProcess settings(as_user({link, "/c"}), dialog_env);
  const auto dialog = desktop.wait_for_window("^設定$", patience);
  ASSERT_TRUE(dialog) << settings.errors();
  // Tab from nowhere reaches OK, Cancel, then the edits 1000 to 1005: eye_sec, then rand.
  for (const auto& [tabs, text] : {std::pair{5, "77"}, std::pair{2, "1"}}) {
    desktop.xdotool({"windowfocus", "--sync", *dialog});
    std::vector<std::string> keys = {"key", "--delay", "60"};
    keys.insert(keys.end(), tabs, "Tab");
    keys.push_back("ctrl+a");
    desktop.xdotool(keys);
    desktop.xdotool({"type", "--delay", "60", text});
  }
  desktop.xdotool({"key", "Return"});
  ASSERT_EQ(settings.wait(patience), 0) << settings.errors();

  // Every field as shown, the program's values where the user typed nothing.
  std::string shown_max;
  GetPrivateProfileStringA("ss", "max", "", &shown_max, program_settings.c_str());
  const fs::path users_file = home.path() / ".config/zelo/zelo.ini";
  EXPECT_EQ(slurp(users_file), "[ss]\nsec=30\nmax=" + shown_max +
                                   "\neye_sec=77\nwindowed=0\nrand=1\nmp3=Orvaskendal_zelo.mp3\n");
  EXPECT_EQ(fs::status(users_file.parent_path()).permissions(), fs::perms::owner_all);
  EXPECT_EQ(slurp(program_settings), shipped);

  // Random mode keeps eye_sec as the length of every camera move: the trace shows it.
  const std::string trace = (home.path() / "trace.csv").string();
  ChildProcess show(as_user({link, "--capture", (home.path() / "frames").string(), "--frames",
                             "2", "--trace", trace}),
                    env);
  ASSERT_EQ(show.wait(patience), 0) << show.errors();
  EXPECT_EQ(trace_field(slurp(trace), "move_ticks", 1), "77") << slurp(trace);
  EXPECT_EQ(slurp(program_settings), shipped);
}

TEST_F(Install, TheMenuEntryOpensTheInstalledSettingsDialog) {
  const fs::path entry = prefix() / "share/applications/zelo.desktop";
  const std::string text = slurp(entry);
  EXPECT_NE(text.find("\nIcon=zelo\n"), std::string::npos) << text;
  for (const auto& [folder, size] : {std::pair{"32x32", 32}, std::pair{"16x16", 16}}) {
    const Image icon = load_png(prefix() / "share/icons/hicolor" / folder / "apps/zelo.png");
    EXPECT_EQ(icon.width, size) << folder;
    EXPECT_EQ(icon.height, size) << folder;
  }

  ChildProcess validate({"desktop-file-validate", entry.string()}, {});
  const std::optional<int> validated = validate.wait(patience);
  if (validated != 127) {  // 127: the validator is not installed
    EXPECT_EQ(validated, 0) << validate.output();
    EXPECT_EQ(validate.output(), "");
  }

  // The entry launched as a desktop launches it, its Exec key read by GLib: GLib refuses an
  // entry whose program it cannot find, so the dialog opening means the path came through.
  XDesktop desktop;
  ASSERT_FALSE(desktop.display().empty()) << "Xvfb did not start";
  ChildProcess launch({"gio", "launch", entry.string()}, {desktop.display_env()});
  EXPECT_EQ(launch.wait(patience), 0) << launch.errors();
  const auto window = desktop.wait_for_window("^設定$", patience);
  ASSERT_TRUE(window) << launch.errors();
  desktop.xdotool({"windowfocus", "--sync", *window});
  desktop.xdotool({"key", "Escape"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (desktop.window_shown("^設定$") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_FALSE(desktop.window_shown("^設定$"));
}

}  // namespace
}  // namespace zelo::test
