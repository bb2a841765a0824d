// The full-screen show (windowed=0) on an Xvfb display of the test's own with no window manager,
// as in kiosks and xinit sessions, and with one that starts or leaves while the show runs: the
// show covers the whole screen, holds the keyboard and pointer, and a key or a click ends it.
#include <signal.h>

#include <filesystem>
#include <fstream>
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
    EXPECT_TRUE(eventually([&] { return grab_keyboard() == AlreadyGrabbed; }, prompt));
    EXPECT_TRUE(eventually([&] { return grab_pointer() == AlreadyGrabbed; }, prompt));

    desktop.xdotool(c.ending);
    EXPECT_EQ(show->wait(prompt), 0) << show->errors();
    EXPECT_EQ(grab_keyboard(), GrabSuccess) << "the keyboard is released afterwards";
    EXPECT_EQ(grab_pointer(), GrabSuccess) << "the pointer is released afterwards";
  }
}

}  // namespace
}  // namespace zelo::test
