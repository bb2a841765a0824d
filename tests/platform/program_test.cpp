// The real program end to end: switches that end at once, a show that cannot start, and a
// headless capture whose frames show the blue clear and the black status line.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "png_image.h"
#include "run_program.h"
#include "temp_dir.h"

namespace zelo::test {
namespace {

namespace fs = std::filesystem;

const fs::path show_data = fs::path(ZELO_TEST_DATA) / "show";

// A data directory holding the fixture show, less the files named in `without`.
void copy_show(const fs::path& to, std::initializer_list<const char*> without = {}) {
  fs::create_directories(to);
  fs::copy(show_data, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  for (const char* name : without) fs::remove(to / name);
}

TEST(Program, PreviewAndPasswordSwitchesEndAtOnce) {
  TempDir dir;
  for (const char* sw : {"/p", "-P", "/a", "-A"}) {
    const std::string frames = dir.file(std::string("frames") + sw[1]);
    const ProgramResult r = run_zelo({sw, "1234", "--capture", frames, "--frames", "3"});
    EXPECT_EQ(r.exit_code, 0) << sw;
    EXPECT_EQ(r.err, "") << sw;
    EXPECT_FALSE(fs::exists(frames)) << sw << ": nothing may be drawn";
  }
}

// A missing table says why it cannot be read; one that is there says what it lacks.
TEST(Program, AShowWithoutItsTablesEndsWithOneLineNamingTheFile) {
  struct Case {
    const char* file;
    bool deleted;  // otherwise emptied
    const char* says;
  } cases[] = {
      {"zelo_scc.csv", true, "cannot read {}: No such file or directory"},
      {"zelo_sct.csv", true, "cannot read {}: No such file or directory"},
      {"zelo_scc.csv", false, "no camera keys in {}"},
      {"zelo_sct.csv", false, "no schedule rows in {}"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    copy_show(dir.path() / "data", {c.file});
    if (!c.deleted) dir.write(std::string("data/") + c.file, "");
    const std::string frames = dir.file("frames");
    const ProgramResult r =
        run_zelo({"--dir", dir.file("data"), "--capture", frames, "--frames", "3"});
    std::string says = c.says;
    says.replace(says.find("{}"), 2, dir.file("data") + "/" + c.file);
    EXPECT_EQ(r.exit_code, 1) << c.file;
    EXPECT_EQ(r.err, "zelo: cannot start: " + says + "\n");
    EXPECT_FALSE(fs::exists(fs::path(frames) / "frame_00000.png")) << c.file;
  }
}

TEST(Program, CaptureWritesFramesOfTheBlueClearAndTheStatusLine) {
  TempDir dir;
  // The data sits in a directory whose path is longer than 255 characters.
  fs::path data = dir.path();
  for (int i = 0; i < 6; ++i) data /= std::string(48, static_cast<char>('a' + i));
  ASSERT_GT(data.string().size(), 300u);
  copy_show(data);
  const std::string frames = dir.file("frames");
  const ProgramResult r = run_zelo({"/s", "--dir", data.string(), "--capture", frames, "--frames", "3"});
  ASSERT_EQ(r.exit_code, 0) << r.err;

  for (int n = 0; n < 3; ++n) {
    const Image image = load_png(fs::path(frames) / ("frame_0000" + std::to_string(n) + ".png"));
    ASSERT_EQ(image.width, 640) << n;
    ASSERT_EQ(image.height, 480) << n;
    EXPECT_EQ(image.at(620, 460), (Rgb{0, 0, 255}));
    int black = 0;
    for (int y = 10; y < 40; ++y)
      for (int x = 10; x < 600; ++x) black += image.at(x, y) == Rgb{0, 0, 0};
    EXPECT_GT(black, 100) << "frame " << n << ": the status line is missing";
  }
  EXPECT_FALSE(fs::exists(fs::path(frames) / "frame_00003.png"));
}

TEST(Program, RelativePathsMeanWhereTheUserStood) {
  TempDir dir;
  copy_show(dir.path() / "data");
  const ProgramResult r = run_zelo({"--dir", "data", "--capture", "frames", "--frames", "1"}, {},
                                   dir.path().string());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir.path() / "frames" / "frame_00000.png"));
}

TEST(Program, UsageProblemsAreReportedWithoutRunning) {
  const ProgramResult help = run_zelo({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("--capture"), std::string::npos);
  const ProgramResult bad = run_zelo({"--capture", "x"});
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_NE(bad.err.find("--frames"), std::string::npos);
}

}  // namespace
}  // namespace zelo::test
