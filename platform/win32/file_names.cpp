// Windows file names on a case-sensitive file system: an exact name costs one stat; only a
// name that is not there exactly is matched element by element against directory listings.
#include "platform/win32/file_names.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace zelo {
namespace {

namespace fs = std::filesystem;

// Resolves a Windows-style name to an existing path. Backslashes become slashes, and an exact hit
// costs one existence check. Otherwise the path is rebuilt element by element, and each element
// not found as written is replaced by a case-insensitive match from its directory's listing.
// read_windows_file reads the whole file at the resolved name. Names of different lengths never
// match; the others are compared byte by byte with std::tolower.
bool same_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Any error, such as a denied search permission, counts as not existing.
bool exists(const std::string& path) {
  std::error_code ignored;
  return fs::exists(path, ignored);
}

// The entry of `directory` named `element` in any letter case, or nothing.
std::optional<std::string> match_in(const std::string& directory, std::string_view element) {
  std::error_code error;
  fs::directory_iterator entries(directory.empty() ? "." : directory, error);
  if (error) return std::nullopt;
  std::optional<std::string> best;
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (same_ignoring_case(name, element) && (!best || name < *best)) best = name;
  }
  return best;
}

}  // namespace

std::string windows_file_name(std::string_view name) {
  std::string path(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty() || exists(path)) return path;

  std::string resolved = path.front() == '/' ? "/" : "";
  std::size_t at = 0;
  while (at < path.size()) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    const std::string_view element = std::string_view(path).substr(at, end - at);
    at = end + 1;
    // Doubled or trailing separators give empty elements, which are skipped.
    if (element.empty()) continue;
    std::string candidate = resolved + std::string(element);
    // "." and ".." are kept as written.
    if (element != "." && element != ".." && !exists(candidate)) {
      const std::optional<std::string> match = match_in(resolved, element);
      // One element without a match gives up on the whole name.
      if (!match) return path;
      candidate = resolved + *match;
    }
    resolved = end < path.size() ? candidate + "/" : candidate;
  }
  return resolved;
}

std::optional<std::string> read_windows_file(std::string_view name) {
  // Opened in binary so that the bytes come back unchanged.
  std::ifstream in(windows_file_name(name), std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace zelo
