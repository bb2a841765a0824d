// Scratch directories for tests that read and write real files.
#include "temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zelo::test {

TempDir::TempDir() {
  // mkdtemp replaces the trailing XXXXXX in place and creates the directory; it throws on failure,
  // so a constructed TempDir always has a directory.
  std::string pattern = (std::filesystem::temp_directory_path() / "zelo_test_XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Gives the owner full permissions on the top directory again, so a test that removed them does
  // not stop remove_all. Errors are ignored so the destructor does not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

// Only joins `name` under the directory; nothing is created.
std::string TempDir::file(const std::string& name) const { return (path_ / name).string(); }

std::string TempDir::write(const std::string& name, const std::string& contents) const {
  const std::string full = file(name);
  // Creates or truncates the file; a failure to open or write is not reported.
  std::ofstream out(full, std::ios::binary);
  out << contents;
  return full;
}

std::string TempDir::read(const std::string& name) const {
  // The whole file as bytes; empty when the file is missing.
  std::ifstream in(file(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zelo::test
