// The watch over a borrowed X window on an Xvfb display of the test's own: which X errors naming
// the window it keeps from ending the process, and which it hands on.
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/x_window.h"
#include "x_desktop.h"

// Last: Xlib's macros (None, Bool, Status) would rewrite names in the headers above.
#include <X11/Xlib.h>

namespace zelo::test {
namespace {

struct HandedOn {
  int code;
  unsigned long resource;
  bool operator==(const HandedOn&) const = default;
};

std::vector<HandedOn> handed_on;

// Stands where SDL's handler and Xlib's default, which ends the process, would be.
int record_error(Display*, XErrorEvent* event) {
  handed_on.push_back({event->error_code, event->resourceid});
  return 0;
}

class XWindowWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(desktop.display().empty()) << "Xvfb did not start";
    if (const char* d = getenv("DISPLAY")) display_before = d;
    setenv("DISPLAY", desktop.display().c_str(), 1);
    // This connection stands for SDL's, on which the drawing fails.
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 150, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    handed_on.clear();
    handler_before = XSetErrorHandler(record_error);
    std::string error;
    watch = XWindowWatch::open(window, &error);
    ASSERT_NE(watch, nullptr) << error;
  }
  void TearDown() override {
    watch.reset();
    XSetErrorHandler(handler_before);
    if (display != nullptr) XCloseDisplay(display);
    if (display_before) setenv("DISPLAY", display_before->c_str(), 1);
    else unsetenv("DISPLAY");
  }

  // What Mesa asks of the window before each swap.
  void ask_geometry(Drawable drawable) {
    Window root_of = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(display, drawable, &root_of, &x, &y, &width, &height, &border, &depth);
  }

  XDesktop desktop;
  std::optional<std::string> display_before;
  Display* display = nullptr;
  Window window = 0;
  XErrorHandler handler_before = nullptr;
  std::unique_ptr<XWindowWatch> watch;
};

TEST_F(XWindowWatchTest, DropsErrorsNamingTheWindowOnceItsOwnerHasDestroyedIt) {
  XDestroyWindow(display, window);
  ask_geometry(window);
  watch->poll();
  EXPECT_TRUE(watch->gone());
  // Tearing down the GL context that drew into it can still name it, after the watch.
  watch.reset();
  ask_geometry(window);
  EXPECT_EQ(handed_on, std::vector<HandedOn>{});
}

TEST_F(XWindowWatchTest, HandsOnErrorsThatDoNotMeanTheWindowIsGone) {
  constexpr unsigned long no_such_drawable = 0x7654321;
  ask_geometry(no_such_drawable);
  EXPECT_EQ(handed_on, std::vector<HandedOn>({{BadDrawable, no_such_drawable}}))
      << "an error naming something else goes on at once";

  handed_on.clear();
  XGetImage(display, window, 150, 0, 100, 10, AllPlanes, ZPixmap);  // reaches outside it
  watch->poll();
  EXPECT_FALSE(watch->gone());
  EXPECT_EQ(handed_on, std::vector<HandedOn>({{BadMatch, window}}));
}

}  // namespace
}  // namespace zelo::test
