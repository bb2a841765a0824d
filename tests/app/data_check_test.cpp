// The data check on the test show: silent on intact data, one line with file and line for each
// kind of damage, an error only where the show cannot start, never a crash on files that are
// empty, directories or random bytes; and the real program's exit code and summary.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/data_check.h"
#include "platform/win32/profile.h"
#include "run_program.h"
#include "temp_dir.h"
#include "x_desktop.h"

namespace zelo::test {
namespace {

namespace fs = std::filesystem;

// Every file the test show's start-up reads.
const std::vector<std::string> show_files = {
    "zelo.ini",     "zelo_xb.x",    "zelo_sb.x",    "zelo_xla.x",   "zelo_sla.x",
    "zelo_xll.x",   "zelo_sll.x",   "zelo_xra.x",   "zelo_sra.x",   "zelo_xrl.x",
    "zelo_srl.x",   "zelo_xng.x",   "zelo_sng.x",   "zelo_xh.x",    "zelo_sh.x",
    "zelo_xlh.x",   "zelo_slh.x",   "zelo_xrh.x",   "zelo_srh.x",   "zelo_m0.csv",
    "zelo_m1.csv",  "zelo_m2.csv",  "zelo_m3.csv",  "zelo_m4.csv",  "zelo_xbs.x",
    "zelo_xb2.x",   "zelo_xb3.x",   "zelo_sct.csv", "zelo_scc.csv", "zelo_tm.csv",
    "zelo_ti.csv",  "zelo_tk.csv",  "zelo_tu.csv",  "zelo_th1.csv", "zelo_th2.csv",
    "zelo_th3.csv", "zelo_th4.csv", "zelo_th5.csv", "zelo_th6.csv", "zelo_th7.csv",
    "music.wav",
};

// A tenth of a second of silence, 8 kHz mono 16-bit: music that decodes.
std::string short_wav() {
  // 800 samples at 8000 Hz last a tenth of a second, and each 16-bit mono sample takes 2 bytes, so
  // data_bytes is 1600.
  const std::uint32_t samples = 800, data_bytes = samples * 2;
  std::string wav = "RIFF";
  // Appends v least significant byte first, as RIFF fields are stored; for example, 16 becomes the
  // bytes 0x10, 0, 0, 0.
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto put16 = [&](std::uint16_t v) {
    wav += static_cast<char>(v & 0xFF);
    wav += static_cast<char>(v >> 8);
  };
  // The RIFF size counts everything after this field: "WAVE" (4), the fmt chunk header and body (8
  // + 16) and the data header (8) make 36, plus 1600 data bytes gives 1636.
  put32(36 + data_bytes);
  wav += "WAVEfmt ";
  // The fmt body is 16 bytes long, the plain PCM layout the next six fields fill.
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(8000);
  // Byte rate is 8000 samples a second times 2 bytes, so 16000.
  put32(16000);
  // Block align: one channel times 16 bits is 2 bytes per sample frame.
  put16(2);
  put16(16);
  wav += "data";
  put32(data_bytes);
  // Zero samples are silence in signed 16-bit PCM, so the file decodes but plays nothing.
  wav += std::string(data_bytes, '\0');
  return wav;
}

// A copy of the test show, with music, that each test damages.
class DataCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // gtest builds a new fixture for each test, so every test starts from a fresh copy of the show
    // in its own TempDir and may damage it freely.
    fs::copy(fs::path(ZELO_TEST_DATA) / "show", dir.path(), fs::copy_options::recursive);
    dir.write("music.wav", short_wav());
    // Points [ss] mp3 at the WAV just written, so the music check finds a file that decodes.
    set_ini("ss", "mp3", "music.wav");
  }

  // The check takes the show directory as a prefix ending in "/", as every call in this file
  // passes it.
  std::string data() const { return dir.path().string() + "/"; }
  void set_ini(const char* section, const char* key, const char* value) const {
    // A failed ASSERT here returns only from this helper, not from the calling test, so the test
    // goes on after a setting could not be written.
    ASSERT_TRUE(WritePrivateProfileStringA(section, key, value, dir.file("zelo.ini").c_str()));
  }

  // Turns each problem into the line the check prints, so tests compare whole texts and a mismatch
  // shows every unexpected line.
  static std::vector<std::string> lines(const DataCheckReport& report) {
    std::vector<std::string> found;
    for (const DataProblem& problem : report.problems) found.push_back(describe(problem));
    return found;
  }

  TempDir dir;
};

TEST_F(DataCheckTest, IntactShowHasNoProblems) {
  const DataCheckReport report = check_show_data(data());
  // Comparing with an empty vector rather than checking size prints any stray lines on failure.
  EXPECT_EQ(lines(report), std::vector<std::string>{});
  EXPECT_TRUE(report.show_can_start());
  // The part and shade meshes, backgrounds, tables, motions, paths, music and the palette.
  EXPECT_EQ(report.files_checked, static_cast<int>(show_files.size()) + 3);
}

TEST_F(DataCheckTest, EachDamageIsOneLineWithFileAndLine) {
  struct Case {
    const char* file;
    // An empty string cannot stand for file contents here, which is why it selects the directory
    // case.
    std::string contents;  // empty: the file becomes a directory
    std::string line;      // the line the check prints
    bool can_start;
  };
  std::string fields_29 = "0";
  for (int i = 1; i < 29; ++i) fields_29 += ",0";
  // The path lengths follow from the points: the zelo_tu points give 0.5 + 0.70711 + 0.5 =
  // 1.70711, and the zelo_tm path out to -4000 and back is 8000 long, which at 3 apart gives room
  // for 2666 dancers.
  const std::vector<Case> cases = {
      {"zelo_m2.csv", "2\n" + fields_29 + ",0\n" + fields_29 + "\n",
       "zelo_m2.csv:3: warning: 29 fields, motion rows have 30", true},
      {"zelo_m0.csv", "x\n", "zelo_m0.csv:1: warning: first line is not a positive row count; "
                             "dance 0 shows the rest pose", true},
      {"zelo_tk.csv", "5\n0,0,0\n9,0,0\n", "zelo_tk.csv:1: warning: declares 5 rows, holds 2",
       true},
      {"zelo_tu.csv", "3\n0,0,0\n0.5,0,0\n0,0,0.5\n",
       "zelo_tu.csv: warning: the path is 1.70711 long, too short for one dancer (they walk 3 "
       "apart); nobody walks it", true},
      {"zelo_th3.csv", "", "zelo_th3.csv: warning: is a directory, not a file; nobody walks this "
                           "path", true},
      {"zelo_sct.csv", "3\n0,0,2,3\n500,7,1,4\n-1,0,0,0\n",
       "zelo_sct.csv:3: warning: scene 7 is none of the formations 0-4; only the status line is "
       "drawn", true},
      {"zelo_sct.csv", "3\n0,0,2,3\n500,1,-1,4\n-1,0,0,0\n",
       "zelo_sct.csv:3: warning: variation -1 is none of the dances 0-4; the crowd dances the "
       "first dance", true},
      {"zelo_sct.csv", "3\n0,0,2,3\n500,0,1,250\n-1,0,0,0\n",
       "zelo_sct.csv:3: warning: crowd_count 250 is outside 0-200; the crowd is 200", true},
      {"zelo_sct.csv", "3\n0,2,2,-1\n500,0,1,200\n-1,0,0,0\n",
       "zelo_sct.csv:2: warning: crowd_count -1 is outside 0-200; the crowd is 200", true},
      {"zelo_tm.csv", "2\n0,0,0\n0,0,-4000\n",  // there and back
       "zelo_tm.csv: warning: the path has room for 2666 dancers; the first 1000 walk it", true},
      {"zelo_sct.csv", "2\n0,0,2,3\n500,1,1,4\n",
       "zelo_sct.csv:3: warning: no end marker (a row with a negative time); the table ends "
       "after this row", true},
      {"zelo_scc.csv", "4\n0,0,8,-20,0,1,0\n400,1,2,3,0,0,0\n300,1,2,3,0,0,0\n-1,0,0,0,0,0,0\n",
       "zelo_scc.csv:4: warning: time 300 is before the previous row's 400; this row is taken "
       "at once", true},
      {"zelo_sct.csv", "0\n0,0,2,3\n", "zelo_sct.csv:1: error: first line is not a positive row "
                                       "count; the show cannot start", false},
      {"zelo_scc.csv", "3\n", "zelo_scc.csv:1: error: declares 3 rows, holds none; the show "
                              "cannot start", false},
      {"zelo_scc.csv", "", "zelo_scc.csv: error: is a directory, not a file; the show cannot "
                           "start", false},
      {"zelo_xh.x", "xof 0303txt 0032\nMesh { 3;", "zelo_xh.x:2: warning: does not load as a .x "
                                                   "mesh (expected a number); this part is not "
                                                   "drawn", true},
      {"zelo_xh.x", std::string("xof 0303bin 0032\x99\x00", 18),
       "zelo_xh.x: warning: does not load as a .x mesh (byte 0: unknown binary token 153); this "
       "part is not drawn", true},
      {"zelo_xh.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 0; }",
       "zelo_xh.x: warning: does not load as a .x mesh (no triangle); this part is not drawn",
       true},
      {"zelo_t_palette.png", "\x89PNG\r\n", "zelo_t_palette.png: warning: does not load as an "
                                            "image; named by zelo_xb.x, drawn untextured", true},
      {"zelo_t_palette.png", std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x01\x20\x01\0\x20\0", 18),
       "zelo_t_palette.png: warning: is larger than 8192 texels a side; named by zelo_xb.x, "
       "drawn untextured", true},
      {"music.wav", "RIFF....WAVE", "music.wav: warning: does not decode as music; the show runs "
                                    "silent", true},
  };
  // Each case damages its own copy of dir, so one case's damage never shows in the next and dir
  // stays intact.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TempDir copy;
    fs::copy(dir.path(), copy.path(), fs::copy_options::recursive);
    // The old file is removed first because a file already at the path would stop the directory
    // being created.
    if (c.contents.empty()) {
      fs::remove(copy.path() / c.file);
      fs::create_directory(copy.path() / c.file);
    } else {
      copy.write(c.file, c.contents);
    }
    // Every case expects exactly one line, so a second complaint caused by the same damage also
    // fails the case.
    const DataCheckReport report = check_show_data(copy.path().string() + "/");
    EXPECT_EQ(lines(report), std::vector<std::string>{c.line});
    EXPECT_EQ(report.show_can_start(), c.can_start);
  }
}

TEST_F(DataCheckTest, SettingsThatAreNotNumbersNameTheKeyAndWhatTheShowReads) {
  // The expected lines show how the profile reader takes each value: "lots" reads as 0, "12s" as
  // its leading 12, and "1.4.5" as 1.4.
  set_ini("ss", "max", "lots");
  set_ini("ss", "eye_sec", "12s");
  set_ini("mob", "head_y", "1.4.5");
  set_ini("ss", "sec", "+40");  // a number, as the profile reader takes it
  const DataCheckReport report = check_show_data(data());
  EXPECT_EQ(lines(report),
            (std::vector<std::string>{
                "zelo.ini: warning: [ss] max = \"lots\" is not a whole number; the show reads 0",
                "zelo.ini: warning: [ss] eye_sec = \"12s\" is not a whole number; the show reads "
                "12",
                "zelo.ini: warning: [mob] head_y = \"1.4.5\" is not a number; the show reads 1.4",
            }));
  // Unreadable settings are warnings only; the show still starts with what it reads.
  EXPECT_TRUE(report.show_can_start());
}

// 200 is the largest crowd the formations draw, so 200 passes silently and both 500 and -5 are
// named.
TEST_F(DataCheckTest, ALargestCrowdAboveWhatTheFormationsDrawIsNamed) {
  struct Case {
    const char* max;
    std::vector<std::string> lines;
  } const cases[] = {
      {"200", {}},
      {"500", {"zelo.ini: warning: [ss] max = 500 is outside 0-200; the crowd grows to at most "
               "200"}},
      {"-5", {"zelo.ini: warning: [ss] max = -5 is outside 0-200; the crowd grows to at most "
              "200"}},
  };
  for (const Case& c : cases) {
    // Each case overwrites the same key, so no earlier value carries into the next check.
    set_ini("ss", "max", c.max);
    EXPECT_EQ(lines(check_show_data(data())), c.lines) << c.max;
  }
}

// A file that is only odd rows gets a handful of lines and a count, not thousands of lines.
TEST_F(DataCheckTest, ManyBadRowsAreCountedAfterTheFirstFew) {
  // The declared count matches the 100 rows, so the only complaint is the field count of 4 instead
  // of 30.
  std::string rows = "100\n";
  for (int i = 0; i < 100; ++i) rows += "1,2,3,4\n";
  dir.write("zelo_m1.csv", rows);
  const std::vector<std::string> found = lines(check_show_data(data()));
  ASSERT_EQ(found.size(), 6u);
  EXPECT_EQ(found[0], "zelo_m1.csv:2: warning: 4 fields, motion rows have 30");
  EXPECT_EQ(found[4], "zelo_m1.csv:6: warning: 4 fields, motion rows have 30");
  EXPECT_EQ(found[5], "zelo_m1.csv:7: warning: this and 94 more rows have other than 30 fields");
}

// Every file empty, then every file a directory: each is reported, the show cannot start.
TEST_F(DataCheckTest, EveryFileEmptyOrADirectoryIsReportedWithoutACrash) {
  // Runs the same checks first with every file empty, then with every file a directory.
  for (const bool as_directories : {false, true}) {
    SCOPED_TRACE(as_directories ? "directories" : "empty files");
    TempDir broken;
    for (const std::string& name : show_files) {
      if (as_directories) fs::create_directory(broken.path() / name);
      else broken.write(name, "");
    }
    const DataCheckReport report = check_show_data(broken.path().string() + "/");
    std::set<std::string> reported;
    for (const DataProblem& problem : report.problems) reported.insert(problem.file);
    for (const std::string& name : show_files) {
      // An empty zelo.ini is a valid one, and it names the default music file instead.
      if (name == "zelo.ini" && !as_directories) continue;
      // Neither pass writes the music file named in an intact zelo.ini, and with zelo.ini broken
      // the default music file is the one looked for, so that default name is expected instead.
      if (name == "music.wav") continue;
      EXPECT_TRUE(reported.count(name)) << name;
    }
    // The default music file is absent from the broken directory and must be reported.
    EXPECT_TRUE(reported.count("Orvaskendal_zelo.mp3"));
    EXPECT_FALSE(report.show_can_start());
  }
}

// A user's own part: a file of several meshes whose texture names were written on Windows.
TEST_F(DataCheckTest, EachMeshFileSaysWhatWasReadAndWhichTexturesAreMissing) {
  // Each quad is 4 vertices and one 4-index face; the two meshes give 4 triangles in the summary,
  // so each quad counts as two triangles.
  const std::string quad = "4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 1; 4; 0,1,2,3;; ";
  dir.write("zelo_xh.x",
            "xof 0303txt 0032\nMesh { " + quad +
                "MeshMaterialList { 2; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; "
                "TextureFilename { \"Textures\\Face.PNG\"; } } Material { 1;1;1;1;; 0; "
                "0;0;0;; 0;0;0;; TextureFilename { \"lost.png\"; } } } }\nMesh { " + quad + "}\n");
  // The directory and file are lower case while the mesh names "Textures\\Face.PNG", yet the
  // summary reports it as found, so the lookup takes the backslash as a separator and ignores
  // case.
  fs::create_directory(dir.path() / "textures");
  fs::copy_file(dir.path() / "zelo_t_palette.png", dir.path() / "textures" / "face.png");
  const DataCheckReport report = check_show_data(data());
  const auto head = std::find_if(report.meshes.begin(), report.meshes.end(),
                                 [](const MeshSummary& m) { return m.file == "zelo_xh.x"; });
  ASSERT_NE(head, report.meshes.end());
  EXPECT_EQ(describe(*head),
            "zelo_xh.x: read 2 meshes, 4 triangles, 3 materials; textures found: "
            "Textures\\Face.PNG; missing: lost.png");
  // Only the texture that cannot be found becomes a problem line; the found one appears only in
  // the mesh summary.
  EXPECT_EQ(lines(report), std::vector<std::string>{"lost.png: warning: missing; named by "
                                                    "zelo_xh.x, drawn untextured"});
}

// Shares DataCheckTest's set-up so the program runs on the same intact copy with music.
class DataCheckProgram : public DataCheckTest {};

// What the check printed after its 21 lines of meshes read.
std::string after_the_meshes(const std::string& out) {
  std::size_t at = 0;
  // Moves past 21 newlines, one for each mesh summary line the check prints, and returns the text
  // that follows.
  for (int line = 0; line < 21 && at != std::string::npos; ++line) at = out.find('\n', at) + 1;
  return at == std::string::npos ? "" : out.substr(at);
}

TEST_F(DataCheckProgram, ExitCodeSaysWhetherTheShowCanStart) {
  // Each setting is printed with its value and the file it came from; lod is not in the show's
  // zelo.ini, so it is marked default.
  const std::string settings =
      "[ss] max = 50 (zelo.ini)\n"
      "[ss] sec = 30 (zelo.ini)\n"
      "[ss] eye_sec = 100 (zelo.ini)\n"
      "[ss] windowed = 1 (zelo.ini)\n"
      "[ss] rand = 0 (zelo.ini)\n"
      "[ss] mp3 = music.wav (zelo.ini)\n"
      "[ss] lod = 1 (default)\n";
  const ProgramResult intact = run_zelo({"--check", "--dir", data()});
  EXPECT_EQ(intact.exit_code, 0) << intact.out << intact.err;
  ASSERT_TRUE(intact.out.starts_with(
      settings +
      "zelo_xb.x: read 1 mesh, 12 triangles, 1 material; textures found: zelo_t_palette.png\n"))
      << intact.out;
  // 44 files are the 41 in show_files plus the 3 the intact test adds.
  EXPECT_EQ(after_the_meshes(intact.out.substr(settings.size())),
            "0 errors, 0 warnings in 44 files: the show can start\n");

  // One declared row of 2 fields gives a warning, and an empty zelo_scc.csv gives an error, which
  // makes the exit code 1.
  dir.write("zelo_m2.csv", "1\n1,2\n");
  dir.write("zelo_scc.csv", "");
  const ProgramResult broken = run_zelo({"--check", "--dir", data()});
  EXPECT_EQ(broken.exit_code, 1);
  ASSERT_TRUE(broken.out.starts_with(settings)) << broken.out;
  EXPECT_EQ(after_the_meshes(broken.out.substr(settings.size())),
            "zelo_m2.csv:2: warning: 2 fields, motion rows have 30\n"
            "zelo_scc.csv: error: is empty; the show cannot start\n"
            "1 error, 1 warning in 44 files: the show cannot start\n");
}

// Without --dir the user's zelo.ini, found from the environment, stands before the program's key
// by key, and the check names the file each setting came from.
TEST(DataCheckUserSettings, NamesTheFileEachSettingCameFrom) {
  TempDir home;
  const std::string conf = home.path() / "conf";
  struct Case {
    const char* what;
    std::vector<std::string> env;
    std::string user_file;
    bool is_directory;
  } cases[] = {
      {"XDG_CONFIG_HOME", {"XDG_CONFIG_HOME=" + conf, "HOME=/nonexistent"},
       conf + "/zelo/zelo.ini", false},
      {"HOME, past a relative XDG_CONFIG_HOME",
       {"XDG_CONFIG_HOME=conf", "HOME=" + home.path().string()},
       home.file(".config/zelo/zelo.ini"), false},
      {"a user's file that is a directory", {"XDG_CONFIG_HOME=" + conf},
       conf + "/zelo/zelo.ini", true},
  };
  for (const Case& c : cases) {
    // Clears both config locations so the previous case's user file or directory cannot be picked
    // up.
    fs::remove_all(home.path() / "conf");
    fs::remove_all(home.path() / ".config");
    fs::create_directories(fs::path(c.user_file).parent_path());
    if (c.is_directory) {
      fs::create_directory(c.user_file);
    } else {
      // The path is made relative to home because home.write takes a name inside the temporary
      // directory.
      home.write(fs::relative(c.user_file, home.path()), "[ss]\nmax=7\nsec=lots\n");
    }
    // Runs the program without --dir and with only the given environment, so the user file is
    // found through XDG_CONFIG_HOME or HOME alone.
    ChildProcess check({ZELO_BINARY, "--check"}, c.env);
    EXPECT_EQ(check.wait(120), 0) << c.what << ": " << check.errors();
    const std::string out = check.output();
    const std::string from_user = " (" + c.user_file + ")\n";
    // A readable user file overrides max and sec key by key, while eye_sec still comes from the
    // program's zelo.ini; a directory in its place is reported, and the program's values stand.
    const std::vector<std::string> lines =
        c.is_directory
            ? std::vector<std::string>{"[ss] max = 50 (zelo.ini)\n",
                                       c.user_file + ": warning: is a directory, not a file; " +
                                           "the settings come from zelo.ini and the defaults\n"}
            : std::vector<std::string>{"[ss] max = 7" + from_user, "[ss] sec = 0" + from_user,
                                       "[ss] eye_sec = 100 (zelo.ini)\n",
                                       c.user_file + ": warning: [ss] sec = \"lots\" is not a " +
                                           "whole number; the show reads 0\n"};
    for (const std::string& line : lines) {
      EXPECT_NE(out.find(line), std::string::npos) << c.what << ": " << line << "in\n" << out;
    }
  }
}

// Random bytes in every file: the check ends normally with its summary, whatever it finds.
TEST_F(DataCheckProgram, RandomBytesInEveryFileNeverCrashIt) {
  // A fixed seed makes every run write the same bytes, so a failure can be repeated.
  std::mt19937 random(20261212);
  for (int round = 0; round < 3; ++round) {
    TempDir noise;
    for (const std::string& name : show_files) {
      // Each file gets between 0 and 3000 random bytes.
      std::string bytes(std::uniform_int_distribution<int>(0, 3000)(random), '\0');
      for (char& b : bytes) b = static_cast<char>(random());
      // Half the files open like the format they stand for, to get past the first check.
      if (round == 1 && name.ends_with(".x")) bytes = "xof 0303txt 0032\n" + bytes;
      if (round == 2 && name.ends_with(".csv")) bytes = "40\n" + bytes;
      noise.write(name, bytes);
    }
    const ProgramResult run = run_zelo({"--check", "--dir", noise.path().string()});
    // Only 0 or 1 counts as a normal end; any other code, such as a crash, fails the test.
    EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1) << run.exit_code << run.err;
    // The summary line must be printed whatever the check found.
    EXPECT_NE(run.out.find(" files: the show can"), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace zelo::test
