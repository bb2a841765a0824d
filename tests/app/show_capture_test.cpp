// The real program on the test show in tests/data/show: each scene, chosen by a schedule of its
// own, is captured with figures and shadows in view and a dance that moves from one 60 ms frame
// to the next; broken show data and odd schedule values leave the show running.
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "png_image.h"
#include "run_program.h"
#include "temp_dir.h"

namespace zelo::test {
namespace {

namespace fs = std::filesystem;


// Colours of the test figure's palette and the clear colour.
constexpr Rgb hair = {0, 190, 180}, skin = {255, 220, 190}, shirt = {60, 60, 70},
              legs = {40, 40, 40}, prop_top = {80, 200, 60}, prop_stick = {240, 240, 225};
constexpr Rgb shadow = {64, 64, 80}, item_top = {250, 200, 40}, blue = {0, 0, 255};
constexpr std::array<Rgb, 6> figure_colours = {hair, skin, shirt, legs, prop_top, prop_stick};

// Below the status line, which changes from frame to frame on its own.
constexpr int below_status = 45;

bool is_figure(const Rgb& colour) {
  for (const Rgb& c : figure_colours)
    if (c == colour) return true;
  return false;
}

// Pixels that change between two frames where a figure stands in either of them.
int figure_pixels_changed(const Image& a, const Image& b) {
  int n = 0;
  for (int y = below_status; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const Rgb p = a.at(x, y), q = b.at(x, y);
      n += p != q && (is_figure(p) || is_figure(q));
    }
  }
  return n;
}

class ShowCaptureTest : public ::testing::Test {
 protected:
  // The test show with its own schedule and camera keys (each a list of rows, end marker added).
  void make_show(const std::vector<std::string>& schedule, const std::string& camera_key) {
    fs::copy(fs::path(ZELO_TEST_DATA) / "show", data, fs::copy_options::recursive);
    std::string rows = std::to_string(schedule.size() + 1) + "\n";
    for (const std::string& row : schedule) rows += row + "\n";
    dir.write("data/zelo_sct.csv", rows + "-1,0,0,0\n");
    dir.write("data/zelo_scc.csv", "2\n" + camera_key + "\n-1,0,0,0,0,0,0\n");
  }

  // Runs the show headless for `frames` frames, `step_ms` apart, and reads them back.
  std::vector<Image> capture(int frames, double step_ms) {
    const ProgramResult r =
        run_zelo({"--dir", data.string(), "--capture", dir.file("frames"), "--frames",
                  std::to_string(frames), "--fps", std::to_string(1000.0 / step_ms)});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<Image> images;
    for (int k = 0; k < frames; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "frame_%05d.png", k);
      images.push_back(load_png(fs::path(dir.file("frames")) / name));
      EXPECT_EQ(images.back().width, 640) << name;
    }
    return images;
  }

  TempDir dir;
  const fs::path data = dir.path() / "data";
};

// Frame 0 is drawn at 0 ms, before the schedule's first row applies; frames 1 and 2 show the
// scene at 60 and 120 ms, one motion frame apart.
TEST_F(ShowCaptureTest, EachSceneShowsFiguresWithShadowsDancingFromFrameToFrame) {
  struct Case {
    const char* schedule_row;
    const char* camera_key;
    int items;  // scene 1's yellow tiles
  } cases[] = {
      {"1,0,4,2", "0,0,7,-14,0,1,0", 0},  // rings standing still: only the dance moves
      {"1,1,2,0", "0,0,7,-14,0,1,0", 1000},
      {"1,2,1,3", "0,2,7,-9,-3,1,3", 0},
      {"1,3,3,0", "0,0,22,-22,0,0,12", 0},
      {"1,4,0,0", "0,0,22,-22,0,0,12", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("schedule row ") + c.schedule_row);
    fs::remove_all(data);
    fs::remove_all(dir.file("frames"));
    make_show({c.schedule_row}, c.camera_key);
    const std::vector<Image> frames = capture(3, 60.0);
    ASSERT_FALSE(HasFailure());
    EXPECT_GT(frames[1].count(hair, below_status), 100);
    EXPECT_GT(frames[1].count(shadow, below_status), 100);
    EXPECT_GE(frames[1].count(item_top, below_status), c.items);
    EXPECT_GT(figure_pixels_changed(frames[1], frames[2]), 50);
  }
}

TEST_F(ShowCaptureTest, BrokenDataAndOddScheduleValuesLeaveTheShowRunning) {
  // One row per 20 ms frame: a variation with no slot, no crowd; scenes 5 and -1; the slot of
  // a missing motion file; an empty clip; a crowd of "-1" bounded to 200 rows.
  make_show({"1,0,9,0", "3,5,2,3", "5,-1,2,3", "7,2,2,2", "9,0,3,1", "11,2,0,-1"},
            "0,0,7,-14,0,1,0");
  fs::remove(data / "zelo_m2.csv");
  dir.write("data/zelo_m3.csv", "0\n");
  fs::remove(data / "zelo_xh.x");   // the head itself: the face is gone, the hair stays
  fs::remove(data / "zelo_sb.x");   // the body's shadow
  fs::remove(data / "zelo_xb2.x");  // a background nobody here uses
  const std::vector<Image> frames = capture(7, 20.0);
  ASSERT_FALSE(HasFailure());

  for (int k : {1, 4, 5, 6}) {
    EXPECT_GT(frames[k].count(hair, below_status), 20) << "frame " << k;
    EXPECT_GT(frames[k].count(shadow, below_status), 20) << "frame " << k;
  }
  for (int k : {2, 3}) {
    EXPECT_EQ(frames[k].count(blue, below_status), 640 * (480 - below_status)) << "frame " << k;
  }
}

}  // namespace
}  // namespace zelo::test
