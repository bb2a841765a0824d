// The fuzz targets' scratch directory: made on first use, removed when the process exits.
#include "scratch_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace zelo::test {

namespace {

namespace fs = std::filesystem;

// Makes one scratch directory per process on first use, under TMPDIR when it is set and not empty,
// else /dev/shm when that is a directory, else /tmp, and deletes it with everything inside when
// the process exits. write_scratch_file truncates and writes a named file there and returns its
// path; read_scratch_file returns a file's bytes unchanged. Any failure prints a message and
// aborts.
fs::path scratch_parent() {
  if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') return tmp;
  return fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
}

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (scratch_parent() / "zelo_fuzz.XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the pattern's own buffer, so pattern holds the created path
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) fail("cannot make a scratch directory");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of a destructor at exit.
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

  [[noreturn]] static void fail(const char* what) {
    std::fprintf(stderr, "fuzz scratch: %s\n", what);
    std::abort();
  }

 private:
  fs::path path_;
};

const ScratchDir& scratch_dir() {
  // A function-local static is built on first call and destroyed at exit, which removes the
  // directory.
  static const ScratchDir dir;
  return dir;
}

}  // namespace

std::string write_scratch_file(const std::string& name, const std::uint8_t* data,
                               std::size_t size) {
  const std::string path = (scratch_dir().path() / name).string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  // Checked after close, so an error that only shows when the buffer is flushed also aborts.
  if (!out) ScratchDir::fail("cannot write a scratch file");
  return path;
}

std::string read_scratch_file(const std::string& path) {
  // Binary mode, so CR LF and other bytes come back exactly as written.
  std::ifstream in(path, std::ios::binary);
  if (!in) ScratchDir::fail("cannot read a scratch file back");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zelo::test
