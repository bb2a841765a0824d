// The real daemon: Debian's xscreensaver on an Xvfb of the test's own, run as an unprivileged
// user (it runs no display modes as root), with the programs line the README gives, zelo
// installed as the README says. What a user of the daemon sees: the show in the daemon's window,
// started once, ended cleanly when the screen saver stops, the daemon alive and its log quiet.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "temp_dir.h"
#include "x_desktop.h"

// Last: Xlib's macros (None, Bool, Status) would rewrite names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zelo::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double patience = 60;  // seconds: a busy machine, a sanitizer build
constexpr uid_t nobody = 65534;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

bool eventually(const std::function<bool()>& condition, double seconds = patience) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The README's programs entry for zelo, with the install prefix it names.
std::string readme_programs_entry() {
  const std::string readme = slurp(fs::path(ZELO_TEST_DATA) / "../../README.md");
  std::smatch entry;
  const std::regex line(R"((GL:\s+"Zelo"\s+(\S+)/bin/zelo[^\n\\]*))");
  return std::regex_search(readme, entry, line) ? entry[1].str() : "";
}

// As the user the daemon runs as: root's own daemon would refuse to run display modes.
std::vector<std::string> as_user(std::vector<std::string> argv) {
  if (geteuid() == 0) {
    argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(nobody),
                               "--regid=" + std::to_string(nobody), "--clear-groups"});
  }
  return argv;
}

// The share of the screen that is not black and how many colours it holds, from a sample.
struct ScreenLook {
  double lit = 0;
  std::size_t colours = 0;
};

ScreenLook look_at(Display* display) {
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, root, &attributes);
  XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  std::set<unsigned long> colours;
  int lit = 0, seen = 0;
  for (int y = 0; y < attributes.height; y += 7) {
    for (int x = 0; x < attributes.width; x += 7) {
      const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
      colours.insert(pixel);
      lit += pixel != 0;
      ++seen;
    }
  }
  XDestroyImage(image);
  return {static_cast<double>(lit) / seen, colours.size()};
}

// The show, not the daemon's black window: mostly lit, in many colours.
bool shows_the_show(Display* display) {
  const ScreenLook look = look_at(display);
  return look.lit > 0.5 && look.colours >= 24;
}

// Every command line xscreensaver's settings page can give zelo: each widget at its extremes,
// each choice of a menu, each state of a check box, read from the page with GLib's parser.
struct SettingsPage {
  std::vector<std::string> command_lines;

  static void element(GMarkupParseContext*, const char* name, const char** keys,
                      const char** values, void* page, GError**) {
    std::map<std::string, std::string> a;
    for (int i = 0; keys[i] != nullptr; ++i) a[keys[i]] = values[i];
    auto& lines = static_cast<SettingsPage*>(page)->command_lines;
    const std::string tag = name;
    if (tag == "number") {
      for (const char* end : {"low", "high"}) {
        lines.push_back(std::regex_replace(a["arg"], std::regex("%"), a[end]));
      }
    } else if (tag == "option" || tag == "boolean") {
      for (const char* key : {"arg-set", "arg-unset"}) lines.push_back(a[key]);
    } else if (tag == "file") {
      lines.push_back(std::regex_replace(a["arg"], std::regex("%"), "MUSIC"));
    }
  }

  static SettingsPage read(const std::string& xml, std::string* error) {
    SettingsPage page;
    GMarkupParser parser{};
    parser.start_element = element;
    GMarkupParseContext* context = g_markup_parse_context_new(&parser, {}, &page, nullptr);
    GError* problem = nullptr;
    if (!g_markup_parse_context_parse(context, xml.data(), static_cast<gssize>(xml.size()),
                                      &problem) ||
        !g_markup_parse_context_end_parse(context, &problem)) {
      *error = problem->message;
      g_error_free(problem);
    }
    g_markup_parse_context_free(context);
    return page;
  }
};

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

class Daemon : public ::testing::Test {
 protected:
  void SetUp() override {
    // zelo is the daemon's grandchild: when the daemon's display process ends, zelo comes to us
    // and its exit status with it.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ASSERT_FALSE(desktop.display().empty()) << "Xvfb did not start";
    display = XOpenDisplay(desktop.display().c_str());
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
    fs::create_directory(home());
    install();
    write_daemon_settings();
  }
  void TearDown() override {
    if (daemon) {
      command("-exit");
      if (!daemon->wait(patience)) daemon->send_signal(SIGKILL);
    }
    if (display != nullptr) XCloseDisplay(display);
  }

  fs::path home() const { return scratch.path() / "home"; }
  fs::path prefix() const { return scratch.path() / "prefix"; }
  fs::path log() const { return scratch.path() / "daemon.log"; }

  void install() {
    ChildProcess run({ZELO_CMAKE, "--install", ZELO_BUILD_DIR, "--prefix", prefix().string()}, {});
    ASSERT_EQ(run.wait(patience), 0) << run.errors();
  }

  // The README's entry, its prefix replaced by this install's; the only display mode.
  void write_daemon_settings() {
    const std::string readme_entry = readme_programs_entry();
    ASSERT_NE(readme_entry, "") << "no programs entry for zelo in the README";
    entry = std::regex_replace(readme_entry, std::regex(R"(\S+/bin/zelo)"),
                               (prefix() / "bin/zelo").string());
    std::ofstream(home() / ".xscreensaver")
        << "mode: one\nselected: 0\nlock: False\nsplash: False\nfade: False\nunfade: False\n"
           "dpmsEnabled: False\ntimeout: 0:30:00\nprograms: "
        << entry << " \\n\n";
    std::ofstream(log()).flush();
    if (geteuid() == 0) {
      for (const auto& path : {home(), home() / ".xscreensaver", log()}) {
        ASSERT_EQ(chown(path.c_str(), nobody, nobody), 0);
      }
    }
  }

  std::vector<std::string> environment() const {
    return {desktop.display_env(), "HOME=" + home().string(), "XDG_RUNTIME_DIR", "SDL_AUDIODRIVER",
            "XSCREENSAVER_WINDOW"};
  }

  void start_daemon() {
    // The daemon's log goes to a file the test reads while it runs.
    daemon = std::make_unique<ChildProcess>(
        as_user({"sh", "-c", "exec xscreensaver -no-splash -verbose >\"$0\" 2>&1", log().string()}),
        environment());
    ASSERT_TRUE(eventually([&] { return command("-time"); })) << slurp(log());
  }

  bool command(const std::string& verb) {
    ChildProcess run(as_user({"xscreensaver-command", verb}), environment());
    return run.wait(patience) == 0;
  }

  // The pids the daemon forked zelo in, from its log, in order.
  std::vector<pid_t> zelo_starts() const {
    const std::string text = slurp(log());
    const std::regex forked(R"(forked "[^"]*/bin/zelo[^"]*" in pid (\d+))");
    std::vector<pid_t> pids;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), forked);
         it != std::sregex_iterator(); ++it) {
      pids.push_back(static_cast<pid_t>(std::stol((*it)[1].str())));
    }
    return pids;
  }

  TempDir scratch;
  XDesktop desktop;
  Display* display = nullptr;
  std::string entry;
  std::unique_ptr<ChildProcess> daemon;
};

TEST_F(Daemon, TheReadmeEntryShowsTheShowOnceAndEndsItCleanly) {
  start_daemon();
  ASSERT_FALSE(shows_the_show(display));

  const Clock::time_point activated = Clock::now();
  ASSERT_TRUE(command("-activate"));
  ASSERT_TRUE(eventually([&] { return shows_the_show(display); })) << slurp(log());
  const double first_frame = seconds_since(activated);
  std::vector<pid_t> starts = zelo_starts();
  ASSERT_EQ(starts.size(), 1u) << slurp(log());
  const pid_t zelo = starts.front();

  // It keeps running: a restart loop would show as more starts.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_EQ(zelo_starts().size(), 1u) << slurp(log());
  EXPECT_EQ(kill(zelo, 0), 0) << "zelo ended while the screen saver was on";

  const Clock::time_point deactivated = Clock::now();
  ASSERT_TRUE(command("-deactivate"));
  int status = -1;
  ASSERT_TRUE(eventually([&] { return waitpid(zelo, &status, WNOHANG) == zelo; }))
      << "zelo did not end";
  const double exit_time = seconds_since(deactivated);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  EXPECT_TRUE(daemon->running());
  EXPECT_TRUE(command("-time")) << "the daemon no longer answers";
  EXPECT_EQ(zelo_starts().size(), 1u);

  // Nothing of zelo's or its libraries' in the daemon's log: a machine without sound included.
  const std::string daemon_log = slurp(log());
  for (const char* noise : {"ALSA lib", "zelo:", "couldn't open"}) {
    EXPECT_EQ(daemon_log.find(noise), std::string::npos) << noise << " in\n" << daemon_log;
  }
  std::printf("first frame %.2f s after activation, exit %.2f s after deactivation\n",
              first_frame, exit_time);
}

}  // namespace
}  // namespace zelo::test

namespace zelo::test {
namespace {

TEST_F(Daemon, EveryChoiceOfItsSettingsPageRunsTheShow) {
  const fs::path page_path = prefix() / "share/xscreensaver/config/zelo.xml";
  std::string error;
  const SettingsPage page = SettingsPage::read(slurp(page_path), &error);
  ASSERT_EQ(error, "") << page_path;
  ASSERT_GE(page.command_lines.size(), 10u);

  std::string music;
  for (const auto& file : fs::directory_iterator(prefix() / "lib/zelo")) {
    if (file.path().extension() == ".mp3") music = file.path().string();
  }
  for (const std::string& line : page.command_lines) {
    std::vector<std::string> args = {(prefix() / "bin/zelo").string(), "--capture",
                                     (scratch.path() / "frames").string(), "--frames", "1",
                                     "--size", "64x48"};
    for (const std::string& word : words(line)) args.push_back(word == "MUSIC" ? music : word);
    ChildProcess show(args, {"DISPLAY"});
    EXPECT_EQ(show.wait(patience), 0) << line << ": " << show.errors();
    EXPECT_TRUE(fs::exists(scratch.path() / "frames/frame_00000.png")) << line;
    fs::remove_all(scratch.path() / "frames");
  }
}

}  // namespace
}  // namespace zelo::test

namespace zelo::test {
namespace {

// A daemon may end its display mode at any moment, loading included: the show ends, cleanly or
// by the signal itself before it has a handler, never by a crash and never left running.
TEST(DaemonSignal, SigtermAtAnyMomentEndsTheShowWithoutACrash) {
  XDesktop desktop;
  ASSERT_FALSE(desktop.display().empty()) << "Xvfb did not start";
  double slowest_end = 0;
  for (int delay_ms : {0, 30, 100, 300, 1000, 2500}) {
    ChildProcess show({ZELO_BINARY, "--dir", ZELO_BUILD_DIR, "--root"},
                      {desktop.display_env(), "SDL_AUDIODRIVER=dummy", "XSCREENSAVER_WINDOW"});
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    const Clock::time_point signalled = Clock::now();
    show.send_signal(SIGTERM);
    const std::optional<int> exit_code = show.wait(patience);
    ASSERT_TRUE(exit_code) << "still running " << delay_ms << " ms in";
    slowest_end = std::max(slowest_end, seconds_since(signalled));
    EXPECT_TRUE(exit_code == 0 || show.ended_by_signal() == SIGTERM)
        << delay_ms << " ms in: exit " << *exit_code << ", signal " << show.ended_by_signal()
        << '\n' << show.errors();
  }
  std::printf("slowest end after SIGTERM: %.2f s\n", slowest_end);
}

}  // namespace
}  // namespace zelo::test
