// The show window's procedure: what ends the show, what the digits do, what is ignored.
#include <gtest/gtest.h>

#include "app/saver.h"
#include "app/window_proc.h"
#include "test_window.h"

namespace zelo {
namespace {

// Each test gets a fresh Saver and window. window_proc acts on whatever the_saver points at, so
// SetUp aims it at this fixture's saver and TearDown clears it before that saver is destroyed.
class WindowProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(window, nullptr);
    // One camera row of seven keys, 0 to 6, gives the digit keys a table to act on. Variation
    // starts at 1 so that a change in either direction shows.
    saver.show_state.camera_table.rows = {{0, 1, 2, 3, 4, 5, 6}};
    saver.show_state.variation = 1;
    the_saver = &saver;
  }
  void TearDown() override { the_saver = nullptr; }

  // Everything queued, dispatched as the loop would; true when a WM_QUIT came.
  bool take_messages() {
    // Peeking without removing only asks whether anything is queued. GetMessageA then takes the
    // message and returns zero for WM_QUIT, which is noted and skipped rather than ending the
    // loop, so the queue is left empty.
    MSG msg{};
    bool quit = false;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!GetMessageA(&msg, nullptr, 0, 0)) {
        quit = true;
        continue;
      }
      DispatchMessageA(&msg);
    }
    return quit;
  }

  Saver saver;
  // Members are built in declaration order, so test_window exists before window reads its handle.
  test::TestWindow test_window{"window_proc_test", window_proc};
  HWND window = test_window.handle();
};

// Space posts a quit but leaves the window standing, so the test destroys it by hand here.
TEST_F(WindowProcTest, SpaceQuitsWithoutDestroyingTheWindow) {
  EXPECT_EQ(window_proc(window, WM_CHAR, ' ', 0), 0);
  EXPECT_TRUE(take_messages());
  EXPECT_TRUE(DestroyWindow(window));  // it was still there
  test_window.forget();
}

// A click destroys its window, so each button gets a fresh one from another().
TEST_F(WindowProcTest, EveryMouseButtonDestroysTheWindowAndSoQuits) {
  for (UINT button : {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN}) {
    HWND w = test_window.another();
    window_proc(w, button, 0, 0);
    EXPECT_FALSE(DestroyWindow(w)) << button;  // already destroyed
    EXPECT_TRUE(take_messages()) << button;
  }
}

TEST_F(WindowProcTest, MovementAndOtherKeysChangeNothing) {
  const ShowState before = saver.show_state;
  for (WPARAM c : {WPARAM{'0'}, WPARAM{'6'}, WPARAM{'7'}, WPARAM{'a'}, WPARAM{27}, WPARAM{13}}) {
    window_proc(window, WM_CHAR, c, 0);
  }
  // lParam packs y in the high word and x in the low, here the point (5, 5).
  window_proc(window, WM_MOUSEMOVE, 0, (5 << 16) | 5);
  window_proc(window, WM_KEYDOWN, 27, 0);
  EXPECT_FALSE(take_messages());
  EXPECT_EQ(saver.show_state.variation, before.variation);
  EXPECT_EQ(saver.show_state.scene, before.scene);
  EXPECT_EQ(saver.show_state.crowd_count, before.crowd_count);
  EXPECT_EQ(saver.show_state.camera_mode, before.camera_mode);
  EXPECT_TRUE(saver.show_state.eye_to == before.eye_to);
}

TEST_F(WindowProcTest, DigitsDriveTheShow) {
  ShowState& s = saver.show_state;
  window_proc(window, WM_CHAR, '3', 0);
  EXPECT_EQ(s.variation, 2);
  window_proc(window, WM_CHAR, '4', 0);
  EXPECT_EQ(s.scene, 1);
  window_proc(window, WM_CHAR, '5', 0);
  EXPECT_EQ(s.camera_mode, 1);
  window_proc(window, WM_CHAR, '2', 0);
  EXPECT_EQ(s.crowd_count, 5u);  // max 50 / 10
  window_proc(window, WM_CHAR, '8', 0);
  EXPECT_FLOAT_EQ(s.eye_to.y, 400.0f);
  window_proc(window, WM_CHAR, '9', 0);
  // The keys act on one state in turn, so each check depends on those before it. Here -13 - 2.5 *
  // 5 is -25.5.
  EXPECT_FLOAT_EQ(s.eye_to.z, -13.0f - 2.5f * 5);
  // '1' puts the four counters back at zero after the changes above.
  window_proc(window, WM_CHAR, '1', 0);
  EXPECT_EQ(s.variation, 0);
  EXPECT_EQ(s.scene, 0);
  EXPECT_EQ(s.crowd_count, 0u);
  EXPECT_EQ(s.camera_mode, 0);
  EXPECT_FLOAT_EQ(s.eye_to.x, 1.0f);  // back on camera key 0
  EXPECT_FALSE(take_messages());
}

}  // namespace
}  // namespace zelo
