// GetModuleFileNameA: the running program's own path, whole.
#include <errno.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/module.h"

namespace zelo {
namespace {

TEST(ModuleFileName, NamesTheRunningProgram) {
  std::string path;
  // With nullptr the call names the running program, and the length it returns must equal the text
  // it put in path.
  const DWORD length = GetModuleFileNameA(nullptr, &path);
  EXPECT_EQ(length, path.size());
  EXPECT_EQ(std::filesystem::path(path).filename(),
            std::filesystem::path(program_invocation_name).filename());
  EXPECT_TRUE(std::filesystem::path(path).is_absolute());
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

TEST(ModuleFileName, OtherModulesAreNotKnown) {
  std::string path = "stale";
  // A non-null handle gets 0, and the stale text placed in path beforehand must be cleared, not
  // left behind.
  EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(0x1), &path), 0u);
  EXPECT_EQ(path, "");
}

}  // namespace
}  // namespace zelo
