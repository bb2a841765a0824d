// The frame trace: its camera is the one each formation builds its view from, its figures match
// the status line's, the file is written whole or the failure is reported; and the real program
// traces a capture frame by frame, refusing an unwritable trace before the show starts.
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/capture.h"
#include "app/frame.h"
#include "app/frame_trace.h"
#include "call_recorder.h"
#include "run_program.h"
#include "show/scenes.h"
#include "temp_dir.h"

namespace zelo::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, ',')) fields.push_back(field);
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

D3DXMATRIX view_from(const std::vector<std::string>& fields) {
  const D3DXVECTOR3 eye(std::stof(fields[6]), std::stof(fields[7]), std::stof(fields[8]));
  const D3DXVECTOR3 at(std::stof(fields[9]), std::stof(fields[10]), std::stof(fields[11]));
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  D3DXMATRIX view;
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  return view;
}

// Each formation, drawn on the GL-free device, sets the view that the trace's eye and look-at
// make (to the six digits the trace keeps), in every camera mode and for the sphere's orbit.
TEST(FrameTrace, CameraIsTheOneEachFormationBuildsItsViewFrom) {
  TempDir empty;
  CallRecorder log;
  NullDevice device{&log};
  DancerModel model(&device, empty.path().string() + "/");
  MeshResource xbs, xb2, xb3;
  PathTrack tracks[11];
  const SceneObjects objects{&device, model, xbs, xb2, xb3,
                             {&tracks[0], &tracks[1], &tracks[2], &tracks[3]},
                             {&tracks[4], &tracks[5], &tracks[6], &tracks[7], &tracks[8],
                              &tracks[9], &tracks[10]}};
  ShowState state;
  state.crowd_count = 4;
  state.move_ticks = 100;
  state.eye_from = {3.0f, 9.0f, -25.0f, 0.0f};
  state.eye_to = {-7.0f, 12.0f, -18.0f, 0.0f};
  state.look_to = {1.0f, 1.5f, 2.0f, 0.0f};
  for (int scene = 0; scene < 5; ++scene) {
    for (int mode : {0, 3}) {  // modes 1 and 2 look straight down and take their own up
      for (DWORD now : {1234u, 56789u}) {
        state.scene = scene;
        state.camera_mode = mode;
        state.now_ms = now;
        state.move_start_ms = 0;
        state.move_progress = now / 1000;
        log.calls.clear();
        draw_scene(scene, state, objects, {640, 480});
        std::vector<D3DMATRIX> views;
        for (const RecordedCall& call : log.named("SetTransform")) {
          if (call.state == D3DTS_VIEW) views.push_back(call.matrix);
        }
        ASSERT_EQ(views.size(), 1u);
        const D3DMATRIX& drawn = views.front();
        const D3DXMATRIX traced = view_from(fields_of(trace_line(0, state)));
        for (int r = 0; r < 4; ++r) {
          for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(traced(r, c), drawn.m[r][c], 2e-4f)
                << "scene " << scene << " mode " << mode << " at " << now << " ms";
          }
        }
      }
    }
  }
}

TEST(FrameTrace, LineCarriesTheStateAndTheStatusLinesSeconds) {
  ShowState state;
  state.scene = 7;  // draws nothing, so no view is built: the camera fields stay empty
  state.variation = 3;
  state.crowd_count = 12;
  state.camera_mode = 2;
  state.move_progress = 41;
  state.move_ticks = 100;
  state.now_ms = 500;                    // the clock wrapped since the pass began
  state.schedule_start_ms = 0xFFFFF000u;  // 4596 ms before
  const std::vector<std::string> fields = fields_of(trace_line(9, state));
  const std::vector<std::string> names = fields_of(trace_header());
  ASSERT_EQ(fields.size(), names.size());
  const std::vector<std::string> want = {"9", "500", "7", "3", "12", "2", "", "", "",
                                         "", "", "", "41", "100", "4"};
  EXPECT_EQ(fields, want);
  EXPECT_NE(status_line(state).find(", 4 sec,"), std::string::npos);
}

TEST(FrameTrace, FloatsKeepSixSignificantDigits) {
  ShowState state;
  state.camera_mode = 0;
  state.move_ticks = 0;  // the target pose, as written
  state.eye_to = {1234.5678f, -0.000123456789f, 100000000.0f, 0.0f};
  state.look_to = {0.5f, 2.0f, -3.25f, 0.0f};
  const std::vector<std::string> fields = fields_of(trace_line(0, state));
  const std::vector<std::string> camera(fields.begin() + 6, fields.begin() + 12);
  EXPECT_EQ(camera, (std::vector<std::string>{"1234.57", "-0.000123457", "1e+08", "0.5", "2",
                                               "-3.25"}));
}

TEST(FrameTrace, FileHoldsTheHeaderAndOneLinePerFrameOrSaysWhyNot) {
  TempDir dir;
  const std::string path = dir.file("trace.csv");
  {
    FrameTrace trace(path);
    ASSERT_TRUE(trace.ok()) << trace.error();
    ShowState state;
    for (DWORD now : {0u, 33u, 67u}) {
      state.now_ms = now;
      trace.frame_drawn(state);
    }
    EXPECT_TRUE(trace.finish());
  }
  const std::vector<std::string> lines = lines_of(dir.read("trace.csv"));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], trace_header());
  EXPECT_EQ(fields_of(lines[3])[0], "2");
  EXPECT_EQ(fields_of(lines[3])[1], "67");

  FrameTrace nowhere(dir.file("no/such/dir/trace.csv"));
  EXPECT_FALSE(nowhere.ok());
  EXPECT_NE(nowhere.error().find("no/such/dir/trace.csv"), std::string::npos);

  // A full disk shows when the buffer is written out, not when a line is formatted.
  if (fs::exists("/dev/full")) {
    FrameTrace full("/dev/full");
    ShowState state;
    for (int i = 0; i < 2000; ++i) full.frame_drawn(state);
    EXPECT_FALSE(full.finish());
    EXPECT_NE(full.error().find("/dev/full"), std::string::npos);
  }
}

TEST(CaptureProgress, CountsInPlaceOnlyWhenShown) {
  for (const bool shown : {true, false}) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    {
      CaptureProgress progress(out, shown, 3);
      for (unsigned i = 1; i <= 3; ++i) progress.frame_done(i);
    }
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
    std::fclose(out);
    EXPECT_EQ(text, shown ? "\rframe 1 of 3\rframe 2 of 3\rframe 3 of 3\n" : "") << shown;
  }
}

class TraceEndToEnd : public ::testing::Test {
 protected:
  TempDir dir;
  const std::string show = (fs::path(ZELO_TEST_DATA) / "show").string();
};

TEST_F(TraceEndToEnd, CaptureWritesOneLinePerFrameOnTheVirtualClock) {
  const ProgramResult run =
      run_zelo({"--dir", show, "--capture", dir.file("frames"), "--frames", "4", "--fps", "25",
                "--size", "64x48", "--trace", dir.file("trace.csv")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // stderr is a file here, not a terminal: no progress line.
  EXPECT_EQ(run.err.find("frame "), std::string::npos) << run.err;
  const std::vector<std::string> lines = lines_of(dir.read("trace.csv"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], trace_header());
  for (int frame = 0; frame < 4; ++frame) {
    const std::vector<std::string> fields = fields_of(lines[frame + 1]);
    ASSERT_EQ(fields.size(), 15u) << lines[frame + 1];
    EXPECT_EQ(fields[0], std::to_string(frame));
    EXPECT_EQ(fields[1], std::to_string(frame * 40));
  }
}

// Schedule rows that ask for more than the formations draw are traced as the crowd drawn. Scene 7
// draws nothing, so the frames cost nothing.
TEST_F(TraceEndToEnd, CrowdsAboveTheLargestAreTracedAsTheLargest) {
  fs::copy(show, dir.file("data"), fs::copy_options::recursive);
  dir.write("data/zelo_sct.csv", "3\n0,7,2,5000\n5,7,2,-1\n-1,0,0,0\n");
  const ProgramResult run =
      run_zelo({"--dir", dir.file("data"), "--capture", dir.file("frames"), "--frames", "3",
                "--fps", "25", "--size", "64x48", "--trace", dir.file("trace.csv")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> lines = lines_of(dir.read("trace.csv"));
  ASSERT_EQ(lines.size(), 4u);
  const char* crowds[] = {"0", "200", "200"};  // before the first row, then one row a frame
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(fields_of(lines[frame + 1])[4], crowds[frame]) << lines[frame + 1];
  }
}

TEST_F(TraceEndToEnd, UnwritableTraceEndsBeforeTheShowStarts) {
  const ProgramResult run =
      run_zelo({"--dir", show, "--capture", dir.file("frames"), "--frames", "2", "--trace",
                dir.file("missing/trace.csv")});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("missing/trace.csv"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir.file("frames")));
}

}  // namespace
}  // namespace zelo::test
