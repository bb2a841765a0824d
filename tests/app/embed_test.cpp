// The show drawn into X windows it does not own, as screen-saver daemons run it: a window the
// test makes through Xlib, or the root window, on an Xvfb display of the test's own.
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "png_image.h"
#include "temp_dir.h"
#include "x_desktop.h"
#include "x_screen.h"

// Last: Xlib's macros (None, Bool, Status) would rewrite names in the headers above.
#include <X11/Xlib.h>

namespace zelo::test {
namespace {

constexpr Rgb sky = {0, 0, 255}, hair = {0, 190, 180};  // the clear colour; the fixture figure's
constexpr double patience = 60;                         // seconds; sanitizer builds start slowly
constexpr double prompt = 15;  // seconds for an ending nothing delays, even under the sanitizers

class EmbedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(desktop.display().empty()) << "Xvfb did not start";
    display = XOpenDisplay(desktop.display().c_str());
    ASSERT_NE(display, nullptr);
    root = DefaultRootWindow(display);
    window = make_window();
  }
  void TearDown() override {
    if (display != nullptr) XCloseDisplay(display);
  }

  // A plain white window, as a daemon makes one, with room to grow on the screen.
  Window make_window() {
    const Window w = XCreateSimpleWindow(display, root, 500, 300, 200, 150, 0, 0,
                                         WhitePixel(display, DefaultScreen(display)));
    XMapWindow(display, w);
    XSync(display, False);
    return w;
  }

  std::string id(Window w) const { return std::to_string(w); }
  static std::string hex(Window w) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", w);
    return text;
  }

  std::unique_ptr<ChildProcess> run(std::vector<std::string> args,
                                    std::vector<std::string> env = {}) {
    args.insert(args.begin(), {ZELO_BINARY, "--dir", std::string(ZELO_TEST_DATA) + "/show"});
    env.push_back(desktop.display_env());
    env.emplace_back("SDL_AUDIODRIVER=dummy");
    env.emplace_back("XSCREENSAVER_WINDOW");  // only where a case sets it
    return std::make_unique<ChildProcess>(args, env);
  }

  // The show is in the area: a tenth of it sky, and figures standing on the floor.
  bool shows_the_show(Window w, const Area& a) {
    return count_colour(display, w, a, sky) > a.width * a.height / 10 &&
           count_colour(display, w, a, hair) > 20;
  }

  // Ends the show as a daemon does; it must end at once and cleanly.
  void end_show(ChildProcess& show) {
    show.send_signal(SIGTERM);
    EXPECT_EQ(show.wait(patience), 0) << show.errors();
  }

  XDesktop desktop;
  Display* display = nullptr;
  Window root = 0, window = 0;
};

TEST_F(EmbedTest, DrawsIntoTheWindowItIsGivenAndFollowsItsSize) {
  struct Case {
    const char* name;
    std::vector<std::string> args, env;
  } cases[] = {
      {"--window-id in hex", {"--window-id", hex(window)}, {}},
      {"-window-id in decimal, over the environment", {"-window-id", id(window)},
       {"XSCREENSAVER_WINDOW=" + hex(root)}},
      {"-root with the daemon's window in the environment", {"-root"},
       {"XSCREENSAVER_WINDOW=" + id(window)}},
  };
  int width = 200, height = 150;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XClearWindow(display, window);  // what an earlier case drew stays until then
    XSync(display, False);
    auto show = run(c.args, c.env);
    EXPECT_TRUE(
        eventually([&] { return shows_the_show(window, {0, 0, width, height}); }, patience))
        << show->errors();
    // The owner makes the window larger: the new strip fills with the show as well.
    width += 100;
    height += 50;
    XResizeWindow(display, window, width, height);
    XSync(display, False);
    EXPECT_TRUE(eventually(
        [&] { return shows_the_show(window, {200, 0, width - 200, height}); }, patience));
    end_show(*show);

    XWindowAttributes after{};
    ASSERT_NE(XGetWindowAttributes(display, window, &after), 0) << "the window is gone";
    EXPECT_EQ(after.map_state, IsViewable);
    EXPECT_EQ(std::vector<int>({after.x, after.y, after.width, after.height}),
              std::vector<int>({500, 300, width, height}));
  }
}

TEST_F(EmbedTest, RootDrawsOnTheWholeScreenAtItsSize) {
  auto show = run({"-root"});
  // Left of the test's own window, which stays white: only the root is drawn.
  EXPECT_TRUE(eventually([&] { return shows_the_show(root, {0, 0, 500, 768}); }, patience))
      << show->errors();
  EXPECT_EQ(count_colour(display, window, {0, 0, 200, 150}, {255, 255, 255}), 200 * 150);
  end_show(*show);

  // A capture into the root writes frames at the root's size, not the capture's default.
  TempDir frames;
  auto capture = run({"-root", "--capture", frames.path().string(), "--frames", "2"});
  ASSERT_EQ(capture->wait(patience), 0) << capture->errors();
  const Image last = load_png(frames.path() / "frame_00001.png");
  EXPECT_EQ(std::vector<int>({last.width, last.height}), std::vector<int>({1024, 768}));
  EXPECT_GT(last.count(hair), 20);
}

// Daemons destroy their window when they unblank, often before the signal: the show ends as
// quietly as a signal ends it, never with Xlib's complaint and exit code. For the signal case the
// show is stopped while the window goes and the signal is sent, so it meets both at once, with
// the window certainly gone first.
TEST_F(EmbedTest, EndsCleanlyWhenItsWindowIsDestroyed) {
  struct Case {
    const char* name;
    bool signal_follows;
  } cases[] = {
      {"the window alone", false},
      {"the window, then SIGTERM before the show has seen either", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Window doomed = make_window();
    auto show = run({"--window-id", hex(doomed)});
    ASSERT_TRUE(eventually([&] { return shows_the_show(doomed, {0, 0, 200, 150}); }, patience))
        << show->errors();
    if (c.signal_follows) {
      ASSERT_TRUE(show->pause()) << show->errors();
    }
    XDestroyWindow(display, doomed);
    XSync(display, False);
    if (c.signal_follows) {
      show->send_signal(SIGTERM);
      show->resume();
    }
    EXPECT_EQ(show->wait(prompt), 0) << show->errors();
    EXPECT_EQ(show->errors(), "");
  }
}

TEST_F(EmbedTest, BadWindowIdsAreRefusedWithOneClearLine) {
  struct Case {
    std::vector<std::string> args, env;
    int exit_code;
    const char* says;
  } cases[] = {
      {{"--window-id", "0"}, {}, 2, "--window-id needs an X window ID"},
      {{"--window-id", "0x"}, {}, 2, "--window-id needs an X window ID"},
      {{"-window-id", "12ab"}, {}, 2, "-window-id needs an X window ID"},
      {{"--window-id", "0x100000000"}, {}, 2, "--window-id needs an X window ID"},
      {{"--window-id"}, {}, 2, "--window-id needs an X window ID"},
      {{"-root"}, {"XSCREENSAVER_WINDOW=window"}, 2, "XSCREENSAVER_WINDOW is not an X window ID"},
      {{"--window-id", "0x7654321"}, {}, 1, "cannot start: no X window 0x7654321 on display"},
      {{}, {"XSCREENSAVER_WINDOW=124076832"}, 1, "cannot start: no X window 0x7654320 on display"},
  };
  for (const Case& c : cases) {
    auto show = run(c.args, c.env);
    const std::string name = c.args.empty() ? c.env.front() : c.args.front();
    EXPECT_EQ(show->wait(patience), c.exit_code) << name << ": " << show->errors();
    const std::string errors = show->errors();
    const std::string first_line = errors.substr(0, errors.find('\n'));
    EXPECT_EQ(first_line.rfind(std::string("zelo: ") + c.says, 0), 0u) << name << ": " << errors;
    // Usage errors add the usage text; an X failure says its one line and nothing more.
    if (c.exit_code == 1) {
      EXPECT_EQ(errors, first_line + "\n") << name;
    }
  }
}

// A daemon's window must take drawing; an input-only one would end in an X error from Xlib.
TEST_F(EmbedTest, AnInputOnlyWindowIsRefusedWithOneClearLine) {
  XSetWindowAttributes attributes{};
  const Window input_only = XCreateWindow(display, root, 0, 0, 100, 100, 0, 0, InputOnly,
                                          CopyFromParent, 0, &attributes);
  XMapWindow(display, input_only);
  XSync(display, False);
  auto show = run({"--window-id", hex(input_only)});
  EXPECT_EQ(show->wait(patience), 1) << show->errors();
  EXPECT_EQ(show->errors(), "zelo: cannot start: X window " + hex(input_only) + " on display " +
                                desktop.display() + " takes no drawing (it is input-only)\n");
}

}  // namespace
}  // namespace zelo::test
