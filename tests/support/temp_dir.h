// A scratch directory per test, removed afterwards, with a helper to write small files into it.
#pragma once

#include <filesystem>
#include <string>

namespace zelo::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Full path of `name` inside the directory, as a string for the C-style interfaces.
  std::string file(const std::string& name) const;
  // Writes `contents` byte for byte and returns the full path.
  std::string write(const std::string& name, const std::string& contents) const;
  std::string read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace zelo::test
