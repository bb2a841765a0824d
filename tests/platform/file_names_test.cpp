// Windows file names on Linux: '\' separators and letter case that does not match the disk.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/file_names.h"
#include "temp_dir.h"

namespace zelo {
namespace {

TEST(FileNamesTest, NamesResolveAsWindowsResolvesThem) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "misc" / "Deep");
  const std::string root = dir.path().string() + "/";
  dir.write("misc/Ground2.bmp", "g");
  dir.write("misc/Deep/stone.PNG", "s");
  dir.write("tiger.bmp", "t");
  // Both spellings exist: the exact one wins, and without it the first in byte order.
  dir.write("Same.png", "upper");
  dir.write("same.png", "lower");
  const struct {
    const char* name;
    const char* want;  // relative to the directory
  } cases[] = {
      {"misc\\ground2.bmp", "misc/Ground2.bmp"},
      {"MISC\\DEEP\\Stone.png", "misc/Deep/stone.PNG"},
      {"misc/./Deep\\\\stone.png", "misc/./Deep/stone.PNG"},
      {"Tiger.BMP", "tiger.bmp"},
      {"tiger.bmp", "tiger.bmp"},
      {"same.png", "same.png"},
      {"Same.png", "Same.png"},
      {"SAME.PNG", "Same.png"},
      {"misc\\missing.bmp", "misc/missing.bmp"},  // nothing matches: the name as written
      {"nowhere\\ground2.bmp", "nowhere/ground2.bmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(windows_file_name(root + c.name), root + c.want);
  }
  EXPECT_EQ(read_windows_file(root + "MISC\\Ground2.BMP"), "g");
  EXPECT_EQ(read_windows_file(root + "misc\\missing.bmp"), std::nullopt);
}

}  // namespace
}  // namespace zelo
