// The full-screen show (windowed=0) on an Xvfb display of the test's own with no window manager,
// as in kiosks and xinit sessions, and with one that starts or leaves while the show runs: the
// show covers the whole screen, holds the keyboard and pointer, and a key or a click ends it.
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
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

constexpr Rgb sky = {0, 0, 255}, bare_screen = {0, 0, 0}, status_ink = {0, 0, 0};
constexpr double patience = 60;  // seconds; sanitizer builds start slowly
constexpr double prompt = 15;    // seconds for an ending nothing delays, even under the sanitizers
constexpr int screen_width = 1024, screen_height = 768;  // the XDesktop's screen

class FullScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(desktop.display().empty()) << "Xvfb did not start";
    display = XOpenDisplay(desktop.display().c_str());
    ASSERT_NE(display, nullptr);
    root = DefaultRootWindow(display);
    std::filesystem::copy(std::string(ZELO_TEST_DATA) + "/show", data.path(),
                          std::filesystem::copy_options::recursive);
    set_full_screen(data.file("zelo.ini"));
  }
  void TearDown() override {
    if (display != nullptr) XCloseDisplay(display);
  }

  static void set_full_screen(const std::string& ini) {
    std::ifstream in(ini);
    std::string text, line;
    while (std::getline(in, line)) {
      text += (line.rfind("windowed=", 0) == 0 ? "windowed=0" : line) + "\n";
    }
    in.close();
    std::ofstream(ini) << text;
  }

  std::unique_ptr<ChildProcess> run_show() {
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{ZELO_BINARY, "--dir", data.path().string(), "/s"},
        std::vector<std::string>{desktop.display_env(), "SDL_AUDIODRIVER=dummy",
                                 "XSCREENSAVER_WINDOW"});
  }

  // Every corner of the screen shows the show, not the bare screen beside a smaller window.
  bool covers_screen(int width, int height) {
    constexpr int side = 8;  // clear of the status line, which starts 10 pixels in
    for (const Area corner : {Area{0, 0, side, side}, Area{width - side, 0, side, side},
                              Area{0, height - side, side, side},
                              Area{width - side, height - side, side, side}}) {
      if (count_colour(display, root, corner, bare_screen) > 0) return false;
    }
    return true;
  }

  // The status line's text, on the sky, at the top left of the screen.
  bool shows_status_line() {
    const Area line{10, 10, 300, 24};
    return count_colour(display, root, line, status_ink) > 100 &&
           count_colour(display, root, line, sky) > line.width * line.height / 2;
  }

  // Where the show's window is: the one unmanaged window mapped on the screen.
  Area show_window() {
    Window root_of = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Area found;
    if (!XQueryTree(display, root, &root_of, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
          a.override_redirect) {
        found = {a.x, a.y, a.width, a.height};
      }
    }
    XFree(children);
    return found;
  }

  // RandR as a user's display settings change it; Xvfb shrinks and grows within its first size.
  void resize_screen(int width, int height) {
    ChildProcess xrandr({"xrandr", "--fb", std::to_string(width) + "x" + std::to_string(height)},
                        {desktop.display_env()});
    xrandr.wait(prompt);
  }

  // A window manager of the test's own; it has taken the screen once it announces itself.
  std::unique_ptr<ChildProcess> start_window_manager() {
    auto manager = std::make_unique<ChildProcess>(std::vector<std::string>{"openbox"},
                                                  std::vector<std::string>{desktop.display_env()});
    EXPECT_TRUE(eventually([&] { return window_manager_announced(); }, patience))
        << manager->errors();
    return manager;
  }
  bool window_manager_announced() {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* value = nullptr;
    XGetWindowProperty(display, root, check, 0, 1, False, AnyPropertyType, &type, &format,
                       &items, &left, &value);
    if (value != nullptr) XFree(value);
    return items == 1;
  }

  bool holds_the_input() {
    return grab_keyboard() == AlreadyGrabbed && grab_pointer() == AlreadyGrabbed;
  }

  // What another client gets when it asks for the keyboard or the pointer, as a second screen
  // saver or a game would; it gives back at once what it gets.
  int grab_keyboard() {
    const int result =
        XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XUngrabKeyboard(display, CurrentTime);
    XSync(display, False);
    return result;
  }
  int grab_pointer() {
    const int result = XGrabPointer(display, root, False, ButtonPressMask, GrabModeAsync,
                                    GrabModeAsync, 0, 0, CurrentTime);
    XUngrabPointer(display, CurrentTime);
    XSync(display, False);
    return result;
  }

  XDesktop desktop;
  TempDir data;
  Display* display = nullptr;
  Window root = 0;
};

TEST_F(FullScreenTest, CoversTheBareScreenHoldsTheInputAndEndsOnAKeyOrAClick) {
  struct Case {
    const char* name;
    std::vector<std::string> ending;
  } cases[] = {
      {"the space bar", {"key", "space"}},
      {"a click", {"click", "1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto show = run_show();
    ASSERT_TRUE(eventually(
        [&] { return covers_screen(screen_width, screen_height) && shows_status_line(); },
        patience))
        << show->errors();
    EXPECT_TRUE(eventually([&] { return holds_the_input(); }, prompt));

    desktop.xdotool(c.ending);
    EXPECT_EQ(show->wait(prompt), 0) << show->errors();
    EXPECT_EQ(grab_keyboard(), GrabSuccess) << "the keyboard is released afterwards";
    EXPECT_EQ(grab_pointer(), GrabSuccess) << "the pointer is released afterwards";
  }
}

TEST_F(FullScreenTest, FollowsTheScreenWhenItChangesSize) {
  auto show = run_show();
  ASSERT_TRUE(eventually([&] { return covers_screen(screen_width, screen_height); }, patience))
      << show->errors();
  resize_screen(800, 600);
  EXPECT_TRUE(eventually([&] { return show_window() == Area{0, 0, 800, 600}; }, prompt));
  EXPECT_TRUE(eventually([&] { return covers_screen(800, 600); }, prompt));
  // Back to the first size: no black strip is left where the screen grew.
  resize_screen(screen_width, screen_height);
  EXPECT_TRUE(eventually([&] { return covers_screen(screen_width, screen_height); }, prompt));

  desktop.xdotool({"key", "space"});
  EXPECT_EQ(show->wait(prompt), 0) << show->errors();
}

// A window manager that comes takes the focus and stacks its windows; one that leaves drops the
// focus. Either way the show stays on top and takes the keyboard back.
TEST_F(FullScreenTest, KeepsCoveringAndHoldingTheInputWhenAWindowManagerComesOrGoes) {
  struct Case {
    const char* name;
    bool manager_before_the_show;
  } cases[] = {
      {"a window manager starts during the show", false},
      {"the window manager leaves during the show", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ChildProcess> manager;
    if (c.manager_before_the_show) manager = start_window_manager();
    auto show = run_show();
    ASSERT_TRUE(eventually(
        [&] { return covers_screen(screen_width, screen_height) && shows_status_line(); },
        patience))
        << show->errors();
    if (manager) {
      manager->send_signal(SIGTERM);
      EXPECT_TRUE(manager->wait(prompt));
    } else {
      manager = start_window_manager();
    }
    EXPECT_TRUE(eventually(
        [&] { return covers_screen(screen_width, screen_height) && holds_the_input(); }, prompt));
    desktop.xdotool({"key", "space"});
    EXPECT_EQ(show->wait(prompt), 0) << show->errors();
  }
}

// Another program's unmanaged window, as a notification or a panel without a window manager
// maps one, does not stay over the show.
TEST_F(FullScreenTest, RisesAboveAWindowMappedOverIt) {
  auto show = run_show();
  ASSERT_TRUE(eventually([&] { return covers_screen(screen_width, screen_height); }, patience))
      << show->errors();
  XSetWindowAttributes unmanaged{};
  unmanaged.override_redirect = True;
  unmanaged.background_pixel = WhitePixel(display, DefaultScreen(display));
  const Window popup =
      XCreateWindow(display, root, 0, 0, 200, 150, 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWBackPixel, &unmanaged);
  XMapRaised(display, popup);
  XSync(display, False);
  const Area under_popup{0, 0, 200, 150};
  EXPECT_TRUE(eventually(
      [&] { return count_colour(display, root, under_popup, {255, 255, 255}) < 200 * 150 / 10; },
      prompt));
  desktop.xdotool({"key", "space"});
  EXPECT_EQ(show->wait(prompt), 0) << show->errors();
}

}  // namespace
}  // namespace zelo::test
