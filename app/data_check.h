// zelo --check: reads every file the show uses, through the show's own readers, and lists what
// is missing or malformed, so a broken data directory is found before the show goes blank.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zelo {

// An error stops the show from starting; with a warning it runs on its written fallback.
enum class Severity { warning, error };

struct DataProblem {
  Severity severity;
  std::string file;  // as the show names it: relative to the data directory, or as configured
  int line;          // 0 when the problem is the whole file (or a zelo.ini key)
  std::string message;
};

// Where one [ss] setting the show starts with comes from.
struct SettingSource {
  std::string key;
  std::string value;  // as the show reads it
  std::string file;   // "zelo.ini" for the program's, the user's file by its path; empty: default
};

// What was read from one mesh file that loads: "1 mesh, 212 triangles, 2 materials; textures
// found: zelo_t_palette.png".
struct MeshSummary {
  std::string file;  // as the show names it
  std::string read;
};

struct DataCheckReport {
  std::vector<SettingSource> settings;
  std::vector<DataProblem> problems;
  std::vector<MeshSummary> meshes;  // in the order the show loads them
  int files_checked = 0;

  bool show_can_start() const;
};

// Checks the show data in `dir` (ending in '/', or empty for the current directory).
DataCheckReport check_show_data(const std::string& dir);

// "zelo_m2.csv:17: warning: 29 fields, motion rows have 30".
std::string describe(const DataProblem& problem);
// "[ss] max = 50 (zelo.ini)", "[ss] sec = 30 (default)".
std::string describe(const SettingSource& setting);
// "zelo_xb.x: read 1 mesh, 212 triangles, 2 materials; textures found: zelo_t_palette.png".
std::string describe(const MeshSummary& mesh);
// "2 errors, 1 warning in 48 files: the show cannot start".
std::string summary(const DataCheckReport& report);

// The whole --check run: one line per setting, one per mesh file read, one per problem and the
// summary on `out`; the exit code, 0 when the show can start and 1 when it cannot.
int run_data_check(const std::string& dir, std::FILE* out);

}  // namespace zelo
