// The private-profile (INI) reads and atomic, byte-preserving writes on POSIX files.
#include "platform/win32/profile.h"

#include "platform/win32/file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelo {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// One line of the file as offsets into its text.
struct Line {
  std::size_t begin;        // first byte
  std::size_t content_end;  // end of the text, before its CR LF, LF or lone CR
  std::size_t next;         // first byte of the following line
  bool terminated() const { return next > content_end; }
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// Splits after the BOM, so the BOM is never part of the first line yet stays in the text. A
// lone CR ends a line as CR LF and LF do, as Windows reads such files.
std::vector<Line> split_lines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t begin = text.starts_with(kBom) ? kBom.size() : 0;
  while (begin < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) {
      lines.push_back({begin, text.size(), text.size()});
      break;
    }
    const bool crlf = text.substr(end, 2) == "\r\n";
    lines.push_back({begin, end, end + (crlf ? 2 : 1)});
    begin = lines.back().next;
  }
  return lines;
}

std::string_view content(std::string_view text, const Line& line) {
  return text.substr(line.begin, line.content_end - line.begin);
}

std::optional<std::string_view> header_name(std::string_view line) {
  const std::string_view t = trim(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return std::nullopt;
  return trim(t.substr(1, t.size() - 2));
}

// A key line's trimmed name and where its value starts: after '=' and the blanks following it.
struct KeyLine {
  std::string_view key;
  std::size_t value_offset;
};

std::optional<KeyLine> key_line(std::string_view line) {
  const std::string_view t = trim(line);
  if (t.empty() || t.front() == ';') return std::nullopt;
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const std::string_view key = trim(line.substr(0, eq));
  if (key.empty()) return std::nullopt;
  std::size_t offset = eq + 1;
  while (offset < line.size() && is_blank(line[offset])) ++offset;
  return KeyLine{key, offset};
}

std::string_view unquote(std::string_view value) {
  value = trim(value);
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                      value.back() == value.front();
  return quoted ? value.substr(1, value.size() - 2) : value;
}

// What the file holds for section/key: only the first matching section counts, and in it only
// the first matching key.
struct Match {
  std::optional<std::size_t> section;      // header line of the section
  std::size_t last_filled = 0;             // last non-blank line of the section seen so far
  std::optional<std::size_t> value_begin;  // raw value text, up to the key line's content end
  std::size_t value_end = 0;
};

Match find_key(std::string_view text, const std::vector<Line>& lines, std::string_view section,
               std::string_view key) {
  Match match;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = content(text, lines[i]);
    if (const auto name = header_name(line)) {
      if (match.section) break;
      if (iequals(*name, section)) match.section = match.last_filled = i;
      continue;
    }
    if (!match.section) continue;
    if (!trim(line).empty()) match.last_filled = i;
    const auto entry = key_line(line);
    if (entry && iequals(entry->key, key)) {
      match.value_begin = lines[i].begin + entry->value_offset;
      match.value_end = lines[i].content_end;
      break;
    }
  }
  return match;
}

// The whole file; empty for a missing file, nothing when it exists but cannot be read or is
// no regular file (a pipe would block the reader for ever).
std::optional<std::string> read_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? std::optional<std::string>(std::string()) : std::nullopt;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (n < 0) return std::nullopt;
  return text;
}

// Profile files whose reads look in a user's file first, by their lexically normal path.
std::map<std::string, std::string>& user_files() {
  static std::map<std::string, std::string> files;
  return files;
}

std::string normal_path(const char* file_name) {
  return std::filesystem::path(file_name).lexically_normal().string();
}

// The files a read of `file_name` looks in, in order.
std::vector<std::string> files_read_for(const char* file_name) {
  const auto mapped = user_files().find(normal_path(file_name));
  if (mapped == user_files().end()) return {file_name};
  return {mapped->second, file_name};
}

std::optional<std::string> value_in_file(std::string_view section, std::string_view key,
                                         const std::string& file) {
  const std::optional<std::string> text = read_file(file);
  if (!text) return std::nullopt;
  const Match match = find_key(*text, split_lines(*text), section, key);
  if (!match.value_begin) return std::nullopt;
  const std::string_view raw =
      std::string_view(*text).substr(*match.value_begin, match.value_end - *match.value_begin);
  return std::string(unquote(raw));
}

struct Found {
  std::string value;
  std::string file;
};

// The value as both reads see it, from the first file that holds the key (a file that cannot
// be read holds nothing); nothing when no file, section or key matches.
std::optional<Found> find_value(const char* section, const char* key, const char* file_name) {
  if (section == nullptr || key == nullptr || file_name == nullptr) return std::nullopt;
  for (const std::string& file : files_read_for(file_name)) {
    if (auto value = value_in_file(trim(section), trim(key), file)) return Found{*value, file};
  }
  return std::nullopt;
}

// Digits add up modulo 2^32 and a minus sign negates the sum, as Windows parses: "4294967297"
// is 1 and "-4294967297" is 4294967295.
UINT leading_integer(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  UINT sum = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    sum = sum * 10u + static_cast<UINT>(c - '0');
  }
  return negative ? 0u - sum : sum;
}

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != s.npos; }

// Names that would not read back as written, or text that would start or end lines, are refused.
bool writable(std::string_view section, std::string_view key, std::string_view value) {
  return !section.empty() && !key.empty() && section.find(']') == section.npos &&
         key.find('=') == key.npos && key.front() != ';' && key.front() != '[' &&
         !has_line_break(section) && !has_line_break(key) && !has_line_break(value);
}

// New lines end as most lines of the file do; a lone CR counts as CR LF, which reads the same
// and, unlike a lone CR, cannot join a LF after it into one line end.
std::string dominant_line_ending(std::string_view text, const std::vector<Line>& lines) {
  std::size_t cr = 0;
  std::size_t lf = 0;
  for (const Line& line : lines) {
    if (!line.terminated()) continue;
    ++(text[line.content_end] == '\r' ? cr : lf);
  }
  return cr > lf ? "\r\n" : "\n";
}

// Inserts whole lines after `anchor` (at the end of the text when there is none), first ending
// the anchor line when it is the file's unterminated last line.
std::string insert_after(std::string text, const Line* anchor, const std::string& new_lines,
                         const std::string& eol) {
  const std::size_t at = anchor ? anchor->next : text.size();
  const bool needs_break = anchor && !anchor->terminated();
  return text.insert(at, needs_break ? eol + new_lines : new_lines);
}

std::string with_value(std::string text, std::string_view section, std::string_view key,
                       std::string_view value) {
  const std::vector<Line> lines = split_lines(text);
  const Match match = find_key(text, lines, section, key);
  if (match.value_begin) {
    return text.replace(*match.value_begin, match.value_end - *match.value_begin, value);
  }
  const std::string eol = dominant_line_ending(text, lines);
  const std::string entry = std::string(key) + "=" + std::string(value) + eol;
  if (match.section) return insert_after(std::move(text), &lines[match.last_filled], entry, eol);
  std::string header = "[";
  header.append(section).append("]").append(eol);
  return insert_after(std::move(text), lines.empty() ? nullptr : &lines.back(), header + entry,
                      eol);
}

// Through symlinks, so a linked profile is updated where it lives instead of being replaced.
std::string resolved_path(const char* file_name) {
  char* real = ::realpath(file_name, nullptr);
  if (real == nullptr) return file_name;
  std::string path = real;
  std::free(real);
  return path;
}

mode_t permission_bits(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0644;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A writer killed before its rename leaves its temporary file behind. The name carries the
// writer's process id, so a later writer can tell a dead writer's leftover from a file another
// process is still writing.
std::string temp_prefix(const std::string& path) { return path + ".tmp-"; }

// The writer's process id from "<prefix><pid>-XXXXXX"; 0 when `name` is not such a file.
pid_t temp_owner(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return 0;
  name.remove_prefix(prefix.size());
  const std::size_t dash = name.find('-');
  const bool shaped = dash != std::string_view::npos && dash >= 1 && dash <= 9 &&
                      name.size() == dash + 7 && name.find_first_not_of("0123456789") == dash;
  return shaped ? static_cast<pid_t>(std::stol(std::string(name.substr(0, dash)))) : 0;
}

// Removes the leftovers of writers that no longer run, and only those.
void remove_dead_writers_temps(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  const std::string prefix = temp_prefix(target.filename().string());
  std::error_code error;
  fs::directory_iterator entry(target.parent_path().empty() ? "." : target.parent_path(), error);
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
    const pid_t owner = temp_owner(entry->path().filename().string(), prefix);
    if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH) {
      std::error_code ignored;  // another writer may have removed it first
      fs::remove(entry->path(), ignored);
    }
  }
}

// Readers see the old file or the new one, never a partial write.
bool replace_file(const std::string& path, std::string_view contents, mode_t mode) {
  remove_dead_writers_temps(path);
  std::string temp = temp_prefix(path) + std::to_string(::getpid()) + "-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  const bool written = write_all(fd, contents) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (written && closed && MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return true;
  }
  ::unlink(temp.c_str());
  return false;
}

// The file that writes of `file_name` change, its text as it is and as `values` leave it;
// nothing when the file cannot be read or a name or value would break the line format.
struct ProfileEdit {
  std::string path;
  std::string before, after;
};

std::optional<ProfileEdit> edit_profile(const char* section, std::span<const ProfileValue> values,
                                        const char* file_name) {
  if (section == nullptr || file_name == nullptr) return std::nullopt;
  const std::string_view section_name = trim(section);
  ProfileEdit edit;
  edit.path = resolved_path(private_profile_write_path(file_name).c_str());
  std::optional<std::string> text = read_file(edit.path);
  if (!text) return std::nullopt;
  edit.before = *text;
  edit.after = std::move(*text);
  for (const ProfileValue& v : values) {
    if (v.key == nullptr || v.value == nullptr) return std::nullopt;
    const std::string_view key_name = trim(v.key);
    if (!writable(section_name, key_name, v.value)) return std::nullopt;
    edit.after = with_value(std::move(edit.after), section_name, key_name, v.value);
  }
  return edit;
}

bool replace_profile(const ProfileEdit& edit) {
  return replace_file(edit.path, edit.after, permission_bits(edit.path));
}

}  // namespace

UINT GetPrivateProfileIntA(const char* section, const char* key, INT default_value,
                           const char* file_name) {
  const std::optional<Found> found = find_value(section, key, file_name);
  if (!found || found->value.empty()) return static_cast<UINT>(default_value);
  return leading_integer(found->value);
}

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* default_value,
                               std::string* value, const char* file_name) {
  const std::optional<Found> found = find_value(section, key, file_name);
  if (found) {
    *value = found->value;
  } else {
    std::string_view fallback = default_value ? default_value : "";
    while (!fallback.empty() && is_blank(fallback.back())) fallback.remove_suffix(1);
    *value = fallback;
  }
  return static_cast<DWORD>(value->size());
}

BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* file_name) {
  const ProfileValue one{key, value};
  const std::optional<ProfileEdit> edit = edit_profile(section, {&one, 1}, file_name);
  return edit && (edit->after == edit->before || replace_profile(*edit));
}

BOOL write_private_profile_values(const char* section, std::span<const ProfileValue> values,
                                  const char* file_name) {
  const std::optional<ProfileEdit> edit = edit_profile(section, values, file_name);
  return edit && replace_profile(*edit);
}

void map_private_profile(const char* file_name, const char* user_file_name) {
  if (file_name == nullptr) return;
  if (user_file_name == nullptr || user_file_name[0] == '\0') {
    user_files().erase(normal_path(file_name));
  } else {
    user_files()[normal_path(file_name)] = user_file_name;
  }
}

std::string private_profile_write_path(const char* file_name) {
  return file_name ? files_read_for(file_name).front() : std::string();
}

std::string private_profile_source(const char* section, const char* key, const char* file_name) {
  const std::optional<Found> found = find_value(section, key, file_name);
  return found ? found->file : std::string();
}

}  // namespace zelo
