// Fuzz target: the private-profile functions on a fuzzed file. Any file reads without fault; a
// write then a read returns the value written and leaves every other line as it was.
//
// What "every other line" means here. The file is an optional UTF-8 BOM followed by lines, each
// ending at its terminator: a CR LF, a LF or a lone CR.
// A successful write makes exactly one of these changes, and every other line keeps its bytes
// and its place, duplicates of the changed line included:
//   - the first matching key line of the first matching section is rewritten after its first
//     '=': the key text before it and the line's terminator stay;
//   - one or two new whole lines (the key, or a header and the key) are inserted between lines;
//     when they go after a last line without a terminator, that line first gains one.
// Writing the value a key already holds changes nothing. A refused write changes nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/win32/profile.h"
#include "scratch_file.h"

namespace zelo::test {
namespace {

constexpr std::string_view bom = "\xEF\xBB\xBF";

std::string_view trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == s.npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool same_name(std::string_view a, std::string_view b) {
  a = trim(a);
  b = trim(b);
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// The names a C string can carry: up to the first NUL.
std::string c_string(std::string_view s) { return std::string(s.substr(0, s.find('\0'))); }

// Lines with their terminators, after the BOM.
std::vector<std::string_view> lines_of(std::string_view text) {
  if (text.starts_with(bom)) text.remove_prefix(bom.size());
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = std::min(text.find_first_of("\r\n"), text.size() - 1) + 1;
    if (text.substr(end - 1, 2) == "\r\n") ++end;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return lines;
}

std::string_view terminator(std::string_view line) {
  if (line.ends_with("\r\n")) return "\r\n";
  if (line.ends_with('\n')) return "\n";
  return line.ends_with('\r') ? "\r" : "";
}

// Section and key names found in the file, so writes often meet existing keys, plus fresh ones.
struct Names {
  std::vector<std::string> sections = {"ss", "New Section"};
  std::vector<std::string> keys = {"sec", "new_key"};
};

Names names_in(std::string_view text) {
  Names names;
  for (std::string_view line : lines_of(text)) {
    const std::size_t open = line.find('[');
    const std::size_t close = line.rfind(']');
    if (open != line.npos && close != line.npos && open < close) {
      names.sections.push_back(c_string(line.substr(open + 1, close - open - 1)));
    }
    if (const std::size_t eq = line.find('='); eq != line.npos) {
      names.keys.push_back(c_string(line.substr(0, eq)));
    }
  }
  return names;
}

// The low seven bits choose the name, the top bit shouts it.
std::string pick(std::uint8_t choice, const std::vector<std::string>& from) {
  std::string name = from[(choice & 0x7F) % from.size()];
  if (choice & 0x80) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return name;
}

std::string read_value(const std::string& section, const std::string& key,
                       const std::string& file) {
  std::string value;
  GetPrivateProfileStringA(section.c_str(), key.c_str(), "<no value>", &value, file.c_str());
  (void)GetPrivateProfileIntA(section.c_str(), key.c_str(), -7, file.c_str());
  return value;
}

// Names and values no reasonable profile writer may refuse.
bool plain_name(std::string_view name) {
  return !trim(name).empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ' ' || c == '.';
  });
}
bool plain_value(std::string_view value) { return value.find_first_of("\r\n") == value.npos; }
// A value that reads back exactly: no blanks to trim, no enclosing quotes to strip.
bool reads_back_whole(std::string_view value) {
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                      value.back() == value.front();
  return plain_value(value) && trim(value) == value && !quoted;
}

bool is_last_unterminated(const std::vector<std::string_view>& lines, std::size_t at) {
  return at + 1 == lines.size() && terminator(lines[at]).empty();
}

bool all_terminated(const std::vector<std::string_view>& lines, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    if (terminator(lines[i]).empty()) return false;
  }
  return true;
}

// The changed block between the longest common run of leading and of trailing lines must be one
// of the changes described at the top of this file.
void check_only_one_change(std::string_view before, std::string_view after) {
  fuzz_check(before.starts_with(bom) == after.starts_with(bom), "the BOM stays");
  const auto old_lines = lines_of(before);
  const auto new_lines = lines_of(after);
  const std::size_t shorter = std::min(old_lines.size(), new_lines.size());
  std::size_t head = 0;
  while (head < shorter && old_lines[head] == new_lines[head]) ++head;
  std::size_t tail = 0;
  while (head + tail < shorter &&
         old_lines[old_lines.size() - 1 - tail] == new_lines[new_lines.size() - 1 - tail]) {
    ++tail;
  }
  const std::size_t old_changed = old_lines.size() - head - tail;
  const std::size_t new_changed = new_lines.size() - head - tail;
  if (old_changed == 0 && new_changed == 0) return;

  if (old_changed == 1 && new_changed == 1) {
    const std::string_view old_line = old_lines[head];
    const std::string_view new_line = new_lines[head];
    const std::size_t eq = old_line.find('=');
    fuzz_check(eq != old_line.npos && new_line.substr(0, eq + 1) == old_line.substr(0, eq + 1),
               "a rewritten key line keeps its key text");
    fuzz_check(terminator(new_line) == terminator(old_line),
               "a rewritten key line keeps its terminator");
    return;
  }
  if (old_changed == 0) {
    fuzz_check(new_changed <= 2 && all_terminated(new_lines, head, head + new_changed),
               "one or two whole lines are inserted");
    return;
  }
  fuzz_check(old_changed == 1 && is_last_unterminated(old_lines, head),
             "only an unterminated last line may change beside an insertion");
  const std::string_view old_last = old_lines[head];
  const std::string_view new_last = new_lines[head];
  fuzz_check(new_changed >= 2 && new_changed <= 3 &&
                 (new_last == std::string(old_last) + "\n" ||
                  new_last == std::string(old_last) + "\r\n") &&
                 all_terminated(new_lines, head, head + new_changed),
             "an unterminated last line gains only its terminator before an insertion");
}

}  // namespace
}  // namespace zelo::test

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelo;
  using namespace zelo::test;
  FuzzedDataProvider input(data, size);
  // Choices come from the input's end, the value from its start, and the file is the rest, so
  // a plain profile is a useful seed as it is.
  const bool file_missing = input.ConsumeIntegralInRange<int>(0, 15) == 0;
  const std::size_t value_size = input.ConsumeIntegralInRange<std::size_t>(0, 24);
  const std::uint8_t pick_section = input.ConsumeIntegral<std::uint8_t>();
  const std::uint8_t pick_key = input.ConsumeIntegral<std::uint8_t>();
  const std::uint8_t pick_other = input.ConsumeIntegral<std::uint8_t>();
  const std::string value = c_string(input.ConsumeBytesAsString(value_size));
  const std::string before = input.ConsumeRemainingBytesAsString();

  const std::string file = write_scratch_file(
      "zelo.ini", reinterpret_cast<const std::uint8_t*>(before.data()), before.size());
  if (file_missing) std::filesystem::remove(file);
  const std::string_view existing = file_missing ? std::string_view() : before;

  const Names names = names_in(existing);
  const std::string section = pick(pick_section, names.sections);
  const std::string key = pick(pick_key, names.keys);
  const std::string other_section = pick(pick_other, names.sections);
  const std::string other_key = pick(static_cast<std::uint8_t>(pick_other + pick_key), names.keys);
  const bool other_is_same = same_name(section, other_section) && same_name(key, other_key);

  (void)read_value(section, key, file);
  const std::string other_before = read_value(other_section, other_key, file);

  const bool written =
      WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str());
  const std::string after = file_missing && !written ? std::string() : read_scratch_file(file);
  if (!written) {
    fuzz_check(!(plain_name(section) && plain_name(key) && plain_value(value)),
               "a plain name and value are written");
    fuzz_check(after == existing, "a refused write leaves the file as it was");
    return 0;
  }
  if (reads_back_whole(value)) {
    fuzz_check(read_value(section, key, file) == value, "a read returns the value written");
  }
  if (!other_is_same) {
    fuzz_check(read_value(other_section, other_key, file) == other_before,
               "other keys keep their values");
  }
  check_only_one_change(existing, after);
  return 0;
}
