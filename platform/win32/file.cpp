// MoveFileExA on POSIX rename: a rename needs only the folder's permission, so a file the caller
// may not write would be replaced behind its back; it is checked first.
#include "platform/win32/file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zelo {

namespace {

bool read_only(const char* path) {
  struct stat st;
  if (::stat(path, &st) != 0) return false;  // nothing there to protect
  if ((st.st_mode & 0222) == 0) return true;
  return ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0 && errno != ENOENT;
}

}  // namespace

BOOL MoveFileExA(const char* existing, const char* new_name, DWORD flags) {
  if (existing == nullptr || new_name == nullptr) return false;
  if ((flags & MOVEFILE_REPLACE_EXISTING) == 0) {
    return ::renameat2(AT_FDCWD, existing, AT_FDCWD, new_name, RENAME_NOREPLACE) == 0;
  }
  return !read_only(new_name) && ::rename(existing, new_name) == 0;
}

}  // namespace zelo
