// The C runtime subset: the 15-bit generator the show's formulas assume, and the path helpers.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/crt/crt.h"
#include "temp_dir.h"

namespace zelo {
namespace {

// Seed 1 pins the first five values, so any change to how the generator steps or forms its output
// fails here.
TEST(Rand, SeedOneGivesTheClassicSequence) {
  srand(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int value : expected) EXPECT_EQ(rand(), value);
}

// Reseeding with the same value must replay all 100 values exactly.
TEST(Rand, SameSeedSameSequenceAndFifteenBitRange) {
  srand(12345);
  int first[100];
  for (int& v : first) v = rand();
  srand(12345);
  int max_seen = 0;
  for (int v : first) {
    EXPECT_EQ(rand(), v);
    max_seen = std::max(max_seen, v);
  }
  // A long run must stay inside 0..crt_rand_max and, below, reach values above 32000.
  for (int i = 0; i < 100000; ++i) {
    const int v = rand();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, crt_rand_max);
    max_seen = std::max(max_seen, v);
  }
  EXPECT_GT(max_seen, 32000);  // the whole 15-bit range is used, not a narrower one
}

// The qualified calls are the C library's and the unqualified ones the runtime's own; drawing from
// the runtime between the C library's reseed and its first draw must not move the C library's
// sequence.
TEST(Rand, DoesNotDisturbTheCLibraryGenerator) {
  ::srand(7);
  const int c_first = ::rand();
  ::srand(7);
  srand(99);
  rand();
  EXPECT_EQ(::rand(), c_first);
}

// The cases fix where parsing stops: at '.', 'e' or any non-digit for atoi, "0x10" reads as 0 for
// both, "inf" and "nan" are not read, and integers beyond 32 bits clamp to INT32_MAX or INT32_MIN.
TEST(Conversion, AtoiAndAtofReadTheLeadingDecimalNumber) {
  struct Case {
    const char* text;
    std::int32_t as_int;
    double as_real;
  } cases[] = {
      {"42", 42, 42.0},
      {"  -7,", -7, -7.0},
      {"+3.75\n", 3, 3.75},
      {"1e3", 1, 1000.0},
      {".5", 0, 0.5},
      {"-.25e-1", 0, -0.025},
      {"12abc", 12, 12.0},
      {"abc", 0, 0.0},
      {"", 0, 0.0},
      {"-", 0, 0.0},
      {".", 0, 0.0},
      {"inf", 0, 0.0},
      {"nan", 0, 0.0},
      {"0x10", 0, 0.0},
      {"99999999999", INT32_MAX, 99999999999.0},
      {"-99999999999", INT32_MIN, -99999999999.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(atoi(c.text), c.as_int) << '"' << c.text << '"';
    EXPECT_DOUBLE_EQ(atof(c.text), c.as_real) << '"' << c.text << '"';
  }
  // A real too large for a double gives infinity rather than a clamp.
  EXPECT_TRUE(std::isinf(atof("1e999")));
}

// Only the last dot of the last component starts the extension: a dot in a directory or a hidden
// name's leading dot does not, so "archive.tar.gz" splits as "archive.tar" and ".gz".
TEST(SplitPath, SplitsDirectoryNameAndExtension) {
  struct Case {
    const char* path;
    const char* dir;
    const char* fname;
    const char* ext;
  } cases[] = {
      {"/usr/lib/zelo/zelo", "/usr/lib/zelo/", "zelo", ""},
      {"/opt/z/zelo.bin", "/opt/z/", "zelo", ".bin"},
      {"/a.b/c", "/a.b/", "c", ""},
      {"/d/archive.tar.gz", "/d/", "archive.tar", ".gz"},
      {"/d/.hidden", "/d/", ".hidden", ""},
      {"zelo", "", "zelo", ""},
      {"/", "/", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    // drive starts as "x" so the check below proves the call clears it; these paths never carry a
    // drive.
    std::string drive = "x", dir, fname, ext;
    _splitpath(c.path, &drive, &dir, &fname, &ext);
    EXPECT_EQ(drive, "") << c.path;
    EXPECT_EQ(dir, c.dir) << c.path;
    EXPECT_EQ(fname, c.fname) << c.path;
    EXPECT_EQ(ext, c.ext) << c.path;
  }
}

TEST(SplitPath, KeepsLongPathsWholeAndSkipsUnwantedParts) {
  const std::string dir = "/" + std::string(300, 'd') + "/";
  std::string got;
  // A 300-character directory comes back whole, and the null outputs for drive, name and extension
  // are skipped.
  _splitpath((dir + "zelo").c_str(), nullptr, &got, nullptr, nullptr);
  EXPECT_EQ(got, dir);
}

TEST(ChangeDirectory, EntersExistingDirectoriesOnly) {
  const std::filesystem::path before = std::filesystem::current_path();
  test::TempDir temp;
  // Empty, null and missing paths return -1 and leave the working directory where it was.
  EXPECT_EQ(_chdir(""), -1);
  EXPECT_EQ(_chdir(nullptr), -1);
  EXPECT_EQ(_chdir(temp.file("missing").c_str()), -1);
  EXPECT_EQ(std::filesystem::current_path(), before);
  EXPECT_EQ(_chdir(temp.path().c_str()), 0);
  // Compared with canonical because the temporary directory's path may run through a symbolic
  // link.
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(temp.path()));
  // The working directory is process-wide, so it is put back for the tests that follow.
  std::filesystem::current_path(before);
}

}  // namespace
}  // namespace zelo
