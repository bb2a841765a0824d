// MoveFileExA: a rename that replaces only with leave to, and never a read-only file.
#include "platform/win32/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace zelo {
namespace {

namespace fs = std::filesystem;

TEST(MoveFileEx, ReplacesOnlyWhenAskedAndNeverAReadOnlyFile) {
  struct Case {
    const char* what;
    const char* existing_target;  // null: no file there
    mode_t target_mode;
    DWORD flags;
    bool moved;
  } cases[] = {
      {"onto nothing", nullptr, 0, 0, true},
      {"onto a file, not asked to replace it", "old", 0644, 0, false},
      {"onto a file, asked to replace it", "old", 0644, MOVEFILE_REPLACE_EXISTING, true},
      {"onto a file its owner may not write", "old", 0444, MOVEFILE_REPLACE_EXISTING, false},
      {"onto a file nobody may write", "old", 0, MOVEFILE_REPLACE_EXISTING, false},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const std::string from = dir.write("from", "new");
    const std::string to = dir.file("to");
    if (c.existing_target) {
      dir.write("to", c.existing_target);
      // Mode 0444 removes the owner's write permission and 0 removes every permission; the mode is
      // set after the content is written.
      ASSERT_EQ(::chmod(to.c_str(), c.target_mode), 0);
    }
    EXPECT_EQ(MoveFileExA(from.c_str(), to.c_str(), c.flags), c.moved) << c.what;
    // The source is gone exactly when the move happened.
    EXPECT_EQ(fs::exists(from), !c.moved) << c.what;
    if (c.moved || c.existing_target) {
      ::chmod(to.c_str(), 0644);
      EXPECT_EQ(dir.read("to"), c.moved ? "new" : c.existing_target) << c.what;
    }
  }
  test::TempDir dir;
  // A missing source and a null source both fail, even when replacing is allowed.
  EXPECT_FALSE(MoveFileExA(dir.file("missing").c_str(), dir.file("to").c_str(),
                           MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(MoveFileExA(nullptr, dir.file("to").c_str(), MOVEFILE_REPLACE_EXISTING));
}

}  // namespace
}  // namespace zelo
