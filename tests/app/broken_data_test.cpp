// The real program on the shipped data set with one file broken at a time (deleted, emptied,
// random bytes, a valid file of another kind): it shows its frames and exits 0, or, where the
// show cannot start without the file, exits 1 with one line saying why; never a crash.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "png_image.h"
#include "run_program.h"
#include "temp_dir.h"

namespace zelo::test {
namespace {

namespace fs = std::filesystem;

enum class Kind { mesh, texture, motion, path, schedule, camera, settings, music };

struct DataFile {
  const char* name;
  Kind kind;
};

// The whole data set the build writes beside the program; checked against the generators below.
constexpr DataFile data_set[] = {
    {"zelo_xb.x", Kind::mesh},          {"zelo_xla.x", Kind::mesh},
    {"zelo_xll.x", Kind::mesh},         {"zelo_xra.x", Kind::mesh},
    {"zelo_xrl.x", Kind::mesh},         {"zelo_xng.x", Kind::mesh},
    {"zelo_xh.x", Kind::mesh},          {"zelo_xlh.x", Kind::mesh},
    {"zelo_xrh.x", Kind::mesh},         {"zelo_sb.x", Kind::mesh},
    {"zelo_sla.x", Kind::mesh},         {"zelo_sll.x", Kind::mesh},
    {"zelo_sra.x", Kind::mesh},         {"zelo_srl.x", Kind::mesh},
    {"zelo_sng.x", Kind::mesh},         {"zelo_sh.x", Kind::mesh},
    {"zelo_slh.x", Kind::mesh},         {"zelo_srh.x", Kind::mesh},
    {"zelo_xbs.x", Kind::mesh},         {"zelo_xb2.x", Kind::mesh},
    {"zelo_xb3.x", Kind::mesh},         {"zelo_t_body.png", Kind::texture},
    {"zelo_t_haze.png", Kind::texture},
    {"zelo_t_head.png", Kind::texture}, {"zelo_t_parts.png", Kind::texture},
    {"zelo_t_rim.png", Kind::texture},  {"zelo_t_sea.png", Kind::texture},
    {"zelo_t_shade.png", Kind::texture}, {"zelo_t_sky.png", Kind::texture},
    {"zelo_t_stage.png", Kind::texture}, {"zelo_t_star.png", Kind::texture},
    {"zelo_m0.csv", Kind::motion},      {"zelo_m1.csv", Kind::motion},
    {"zelo_m2.csv", Kind::motion},      {"zelo_m3.csv", Kind::motion},
    {"zelo_m4.csv", Kind::motion},      {"zelo_tm.csv", Kind::path},
    {"zelo_ti.csv", Kind::path},        {"zelo_tk.csv", Kind::path},
    {"zelo_tu.csv", Kind::path},        {"zelo_th1.csv", Kind::path},
    {"zelo_th2.csv", Kind::path},       {"zelo_th3.csv", Kind::path},
    {"zelo_th4.csv", Kind::path},       {"zelo_th5.csv", Kind::path},
    {"zelo_th6.csv", Kind::path},       {"zelo_th7.csv", Kind::path},
    {"zelo_sct.csv", Kind::schedule},   {"zelo_scc.csv", Kind::camera},
    {"zelo.ini", Kind::settings},       {"Orvaskendal_zelo.mp3", Kind::music},
};
// A capture renders silently: whatever becomes of the music file must not matter to it.

// A valid file of another kind put in place of one of this kind.
const char* stand_in_for(Kind kind) {
  switch (kind) {
    case Kind::mesh: return "zelo_t_body.png";
    case Kind::texture: return "zelo_xb.x";
    case Kind::motion: return "zelo_th1.csv";
    case Kind::path: return "zelo_m0.csv";
    case Kind::schedule: return "zelo_scc.csv";
    case Kind::camera: return "zelo_sct.csv";
    case Kind::settings: return "zelo_m0.csv";
    case Kind::music: return "zelo_t_sky.png";
  }
  return "";
}

enum class Breakage { deleted, emptied, random_bytes, other_kind };

struct Case {
  DataFile file;
  Breakage breakage;
};

std::string case_name(const Case& c) {
  static const char* const breakage_names[] = {"deleted", "emptied", "random_bytes",
                                               "other_kind"};
  std::string name = c.file.name;
  std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
  return name + "_" + breakage_names[static_cast<int>(c.breakage)];
}

// Keeps the test list's names readable (ctest shows gtest's print of the parameter).
void PrintTo(const Case& c, std::ostream* out) { *out << case_name(c); }

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for (const DataFile& file : data_set) {
    for (Breakage b : {Breakage::deleted, Breakage::emptied, Breakage::random_bytes,
                       Breakage::other_kind})
      cases.push_back({file, b});
  }
  return cases;
}

fs::path shipped(const std::string& name) { return fs::path(ZELO_BUILD_DIR) / name; }

std::string random_bytes() {
  std::mt19937 generator(20261212);
  std::string bytes(4096, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
  return bytes;
}

void break_file(const TempDir& dir, const Case& c) {
  const std::string path = std::string("data/") + c.file.name;
  switch (c.breakage) {
    case Breakage::deleted:
      fs::remove(dir.file(path));
      break;
    case Breakage::emptied:
      dir.write(path, "");
      break;
    case Breakage::random_bytes:
      dir.write(path, random_bytes());
      break;
    case Breakage::other_kind:
      fs::copy_file(shipped(stand_in_for(c.file.kind)), dir.file(path),
                    fs::copy_options::overwrite_existing);
      break;
  }
}

// Twenty frames eight seconds apart: the schedule applies one row a frame, so by the last frame
// every row up to the fifth formation's second dance has been shown, and with it every scene,
// every dance, every path and every background of the show.
constexpr int frames = 20;
const std::vector<std::string> tour = {"--frames", std::to_string(frames), "--fps", "0.125",
                                       "--size", "160x120", "--seed", "1"};

bool show_needs(Kind kind) { return kind == Kind::schedule || kind == Kind::camera; }

class BrokenDataTest : public ::testing::TestWithParam<Case> {};

TEST_P(BrokenDataTest, ShowRunsOrSaysInOneLineWhyItCannotStart) {
  const Case& c = GetParam();
  TempDir dir;
  const fs::path data = dir.path() / "data";
  fs::create_directory(data);
  for (const DataFile& file : data_set) fs::copy_file(shipped(file.name), data / file.name);
  break_file(dir, c);

  std::vector<std::string> args = {"--dir", data.string(), "--capture", dir.file("frames")};
  args.insert(args.end(), tour.begin(), tour.end());
  const ProgramResult r = run_zelo(args);

  const bool gone = c.breakage == Breakage::deleted || c.breakage == Breakage::emptied;
  if (show_needs(c.file.kind) && (gone || r.exit_code == 1)) {
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("zelo: cannot start: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.file.name), std::string::npos) << r.err;
    return;
  }
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (int k = 0; k < frames; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", k);
    const Image frame = load_png(fs::path(dir.file("frames")) / name);
    EXPECT_EQ(frame.width, 160) << name;
    EXPECT_EQ(frame.height, 120) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryShippedFile, BrokenDataTest, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return case_name(info.param);
                         });

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// A file the generator starts writing joins the data set; it must join the table above too.
TEST(BrokenDataSet, TableHoldsEveryFileTheGeneratorsWrite) {
  TempDir written;
  std::string command = "'";
  command.append(ZELO_SHOW_DATA_GENERATOR).append("' '").append(written.path().string()).append("'");
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::set<std::string> generated = names_in(written.path());

  std::ifstream settings(shipped("zelo.ini"));
  const std::string text((std::istreambuf_iterator<char>(settings)),
                         std::istreambuf_iterator<char>());
  const std::size_t music_key = text.find("\nmp3=");
  ASSERT_NE(music_key, std::string::npos);
  const std::size_t from = music_key + 5;
  generated.insert(text.substr(from, text.find('\n', from) - from));

  std::set<std::string> tabled;
  for (const DataFile& file : data_set) tabled.insert(file.name);
  EXPECT_EQ(tabled, generated);
}

}  // namespace
}  // namespace zelo::test
