// The show's own window on an Xvfb display of the test's own: any non-zero "windowed" setting
// is a shown 640 x 480 window, which the space bar ends, as a person would see and stop it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win32/profile.h"
#include "temp_dir.h"
#include "x_desktop.h"

namespace zelo::test {
namespace {

namespace fs = std::filesystem;

constexpr double patience = 60.0;  // seconds: software GL on a busy machine

// Found when a value other than 0 and 1 gave a device the size of the screen on a window never
// shown, which no key or click could reach: a saver nobody could see or stop.
TEST(ShowWindowDesktop, AnyNonZeroWindowedIsAShown640By480WindowThatSpaceEnds) {
  XDesktop desktop;
  ASSERT_FALSE(desktop.display().empty()) << "Xvfb did not start";
  for (const char* windowed : {"1", "2", "-1"}) {
    SCOPED_TRACE(std::string("windowed=") + windowed);
    TempDir data;
    fs::copy(fs::path(ZELO_TEST_DATA) / "show", data.path(), fs::copy_options::recursive);
    const std::string settings = data.file("zelo.ini");
    ASSERT_TRUE(WritePrivateProfileStringA("ss", "windowed", windowed, settings.c_str()));
    ChildProcess show({ZELO_BINARY, "--dir", data.path().string()},
                      {desktop.display_env(), "SDL_AUDIODRIVER=dummy"});
    const auto window = desktop.wait_for_window("^riredav$", patience);
    ASSERT_TRUE(window) << show.errors();
    const XDesktop::Geometry g = desktop.geometry(*window);
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 480);
    desktop.xdotool({"windowfocus", "--sync", *window});
    desktop.xdotool({"key", "space"});
    EXPECT_EQ(show.wait(patience), 0) << show.errors();
  }
}

}  // namespace
}  // namespace zelo::test
