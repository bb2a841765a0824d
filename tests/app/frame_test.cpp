// The frame driver on the GL-free device: the order of a frame's calls, one Reset after each
// failed Present, and a frame whose scene cannot begin still presented.
#include <gtest/gtest.h>

#include "app/frame.h"
#include "call_recorder.h"
#include "platform/mm/clock.h"

namespace zelo::test {
namespace {

class FrameTest : public ::testing::Test {
 protected:
  FrameTest() {
    set_virtual_time(1000);
    saver.render_device =
        std::make_unique<RenderDevice>(nullptr, 640, 480, 1, new NullDirect3D(&device));
    saver.assets = std::make_unique<ShowAssets>(&device, "/nonexistent/");
    saver.show_state.schedule_table.rows = {{-1, 0, 0, 0}};
    saver.show_state.camera_table.rows = {{0, 0, 5, -10, 0, 0, 0}};
    saver.show_state.scene = 9;  // no formation: the frame is the clear and the status line
    log.calls.clear();
  }
  ~FrameTest() override { use_real_time(); }

  std::vector<std::string> frame_calls() {
    log.calls.clear();
    render_frame(saver);
    std::vector<std::string> names;
    for (const RecordedCall& c : log.calls) names.push_back(c.name);
    return names;
  }

  CallRecorder log;
  NullDevice device{&log};
  Saver saver;
};

TEST_F(FrameTest, ClearsBeginsEndsAndPresents) {
  const std::vector<std::string> expected = {"Clear", "BeginScene", "EndScene", "Present"};
  EXPECT_EQ(frame_calls(), expected);
  EXPECT_EQ(log.calls.front().value, 0xFF0000FFu);
  EXPECT_EQ(log.calls.front().state, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
}

TEST_F(FrameTest, EachFailedPresentIsFollowedByExactlyOneReset) {
  log.results["Present"] = D3DERR_DEVICELOST;
  for (int frame = 0; frame < 3; ++frame) {
    const std::vector<std::string> calls = frame_calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "Present");
    EXPECT_EQ(calls.back(), "Reset");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Reset"), 1);
  }
  log.results.erase("Present");
  const std::vector<std::string> calls = frame_calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Reset"), 0);
}

TEST_F(FrameTest, AFrameWhoseSceneCannotBeginIsStillPresented) {
  log.results["BeginScene"] = D3DERR_INVALIDCALL;
  saver.show_state.scene = 0;
  const std::vector<std::string> expected = {"Clear", "BeginScene", "Present"};
  EXPECT_EQ(frame_calls(), expected);
}

TEST(StatusLine, ShowsRateSecondsOfThePassAndProgress) {
  ShowState s;
  s.fps = 59.944f;
  s.now_ms = 5u;
  s.schedule_start_ms = 0xFFFFFFFFu - 12'000u;  // the pass began before the clock wrapped
  s.move_progress = 37;
  EXPECT_EQ(status_line(s), "flm 59.94 /sec, 12 sec, 37");
}

}  // namespace
}  // namespace zelo::test
