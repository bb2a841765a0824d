// The show's own window on an Xvfb display of the test's own: none at all when the show cannot
// start, and the program's icon on it when it runs.
#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/profile.h"
#include "platform/win32/resource.h"
#include "resources/program_resources.h"
#include "temp_dir.h"
#include "x_desktop.h"

// Last: Xlib's macros (None, Bool, Status) would rewrite names in the headers above.
#include <X11/Xlib.h>

namespace zelo::test {
namespace {

namespace fs = std::filesystem;

constexpr double patience = 60;  // seconds; sanitizer builds start slowly

class ShowWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(desktop.display().empty()) << "Xvfb did not start";
    fs::copy(fs::path(ZELO_TEST_DATA) / "show", data, fs::copy_options::recursive);
    // Full screen, as a saver runs: the window is shown as soon as its device exists.
    ASSERT_TRUE(WritePrivateProfileStringA("ss", "windowed", "0", (data / "zelo.ini").c_str()));
  }

  // The show on the test's desktop.
  std::unique_ptr<ChildProcess> run_show() const {
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{ZELO_BINARY, "--dir", data.string()},
        std::vector<std::string>{desktop.display_env(), "SDL_AUDIODRIVER=dummy"});
  }

  XDesktop desktop;
  TempDir dir;
  const fs::path data = dir.path() / "data";
};

// Every window mapped on the screen while the show tries to start is seen on the root window.
TEST_F(ShowWindowTest, AShowThatCannotStartShowsNoWindow) {
  fs::remove(data / "zelo_sct.csv");
  Display* display = XOpenDisplay(desktop.display().c_str());
  ASSERT_NE(display, nullptr);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const auto show = run_show();
  EXPECT_EQ(show->wait(patience), 1) << show->errors();
  XSync(display, False);
  int mapped = 0;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    mapped += event.type == MapNotify;
  }
  XCloseDisplay(display);
  EXPECT_EQ(mapped, 0);
}

// Icon group 102 at its largest size, as the desktop receives it: 0xAARRGGBB per pixel.
std::vector<unsigned long> program_icon_as_desktop_icon() {
  const IconGroup* group = find_icon_group(program_instance(), program_icon_id);
  if (group == nullptr || group->images.empty()) return {};
  const IconImage& largest = *std::ranges::max_element(group->images, {}, &IconImage::size);
  const std::vector<std::uint8_t> rgba = icon_rgba(largest);
  std::vector<unsigned long> icon = {static_cast<unsigned long>(largest.size),
                                     static_cast<unsigned long>(largest.size)};
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    icon.push_back(static_cast<unsigned long>(rgba[i + 3]) << 24 |
                   static_cast<unsigned long>(rgba[i]) << 16 |
                   static_cast<unsigned long>(rgba[i + 1]) << 8 | rgba[i + 2]);
  }
  return icon;
}

TEST_F(ShowWindowTest, TheShowWindowCarriesTheProgramsIcon) {
  const auto show = run_show();
  const auto window = desktop.wait_for_window("^riredav$", patience);
  ASSERT_TRUE(window) << show->errors();
  const std::vector<unsigned long> want = program_icon_as_desktop_icon();
  ASSERT_GT(want.size(), 2u);
  EXPECT_EQ(desktop.window_icon(*window), want);
  show->send_signal(SIGTERM);
  EXPECT_EQ(show->wait(patience), 0) << show->errors();
}

}  // namespace
}  // namespace zelo::test
