// The data check: each file in the order start-up reads it, through the same readers, with what
// the show does about each problem. Nothing is read that is not a regular file, so a directory
// or a pipe in a file's place is reported rather than read (a pipe would block forever).
#include "app/data_check.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "app/settings.h"
#include "audio/music_player.h"
#include "character/dancer_model.h"
#include "platform/d3dx9/mesh.h"
#include "platform/d3dx9/texture.h"
#include "platform/d3dx9/x_file.h"
#include "platform/dshow/dshow.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/file_names.h"
#include "platform/win32/offscreen_window.h"
#include "platform/win32/profile.h"
#include "platform/win32/window.h"
#include "render/render_device.h"
#include "resources/number_file.h"
#include "resources/show_files.h"
#include "show/director.h"
#include "show/path_track.h"
#include "show/show_tables.h"

namespace zelo {

namespace {

namespace fs = std::filesystem;

// Row problems of one kind reported per file; the rest are counted in one more line.
constexpr int row_reports_per_file = 5;
// Scene numbers the schedule may name run from 0 to formations - 1.
constexpr int formations = 5;
// One dance per motion file; a schedule variation must be below this.
constexpr int dances = static_cast<int>(show_files::motions.size());
constexpr float path_spacing = show_files::track_spacing;

// Keys of section [ss] whose text must be a whole number.
constexpr const char* int_settings[] = {"max", "sec", "eye_sec", "windowed", "rand", "lod"};
// Suffixes joined to each part name to make the [mob] keys that must be real numbers.
constexpr const char* axes[] = {"_x", "_y", "_z"};

// A kind of number file: its rows' width, and how much an unusable file of it matters.
struct NumberFileKind {
  const char* rows;  // "motion rows"
  int fields;
  Severity severity;
};

// Schedule and camera files are errors because the show cannot start without them. An unusable
// motion or path file only loses that dance or that path.
constexpr NumberFileKind motion_kind{"motion rows", 30, Severity::warning};
constexpr NumberFileKind schedule_kind{"schedule rows", 4, Severity::error};
constexpr NumberFileKind camera_kind{"camera rows", 7, Severity::error};
constexpr NumberFileKind path_kind{"path rows", 3, Severity::warning};
constexpr const char* no_show = "the show cannot start";
constexpr const char* no_walkers = "nobody walks this path";
// Reads "outside 0-N", where N is max_crowd_count, for the crowd-range messages.
const std::string crowd_range = "outside 0-" + std::to_string(max_crowd_count);

// `text` is a copy, so stripping one leading '+' (which from_chars refuses) leaves the caller's
// string alone. "+12" and "-3" pass; "12 " and "1.5" fail.
bool whole_integer(std::string text) {
  if (!text.empty() && text[0] == '+') text.erase(0, 1);
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

// strtod must use up the whole string, and "inf" or "nan" are refused. The empty test matters:
// strtod on "" leaves end at the terminator, so *end == '\0' would pass without it.
bool finite_real(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && std::isfinite(value);
}

// A hidden window and the show's own device on it, for loading meshes and textures.
class CheckDevice {
 public:
  // Null when no device could be made; the caller then checks no meshes or textures.
  IDirect3DDevice9* device() const { return render_device_.device(); }

 private:
  // Declared before render_device_, so the window exists when the device is built on its handle,
  // and it outlives the device when both are destroyed.
  OffscreenWindow window_{"zelo_check", DefWindowProcA, 64, 64};
  RenderDevice render_device_{window_.handle(), 64, 64, 1};
};

// Adds the plural s unless n is 1: "1 file", "0 files", "3 files".
std::string counted(std::size_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// Collects problems, setting sources and mesh summaries into report_, file by file. run() moves
// the report out at the end, so each checker is meant to run once.
class DataChecker {
 public:
  explicit DataChecker(std::string dir) : dir_(std::move(dir)) {}

  // Settings come first, because the music file is named in them. The sort comes last, so each
  // file's problems end up together, ordered by line.
  DataCheckReport run() {
    const Settings settings = check_settings();
    check_part_meshes_and_backgrounds();
    for (int slot = 0; slot < dances; ++slot) check_motion(show_files::motions[slot], slot);
    check_schedule();
    check_cameras();
    for (const char* name : show_files::scene_3_tracks) check_path(name);
    for (const char* name : show_files::scene_4_tracks) check_path(name);
    check_music(settings.mp3);
    sort_by_file_and_line();
    return std::move(report_);
  }

 private:
  // The name is appended to dir_ as is, with no separator added, so dir_ must already end in one.
  // An absolute name, such as an mp3 path from the settings, is used unchanged.
  std::string path_of(const std::string& name) const {
    return fs::path(name).is_absolute() ? name : dir_ + name;
  }

  void add(Severity severity, const std::string& file, int line, const std::string& message) {
    report_.problems.push_back({severity, file, line, message});
  }

  // Counts the file and tells whether it can be read at all; reports it when it cannot.
  bool readable(const std::string& name, Severity severity, const std::string& fallback) {
    // `name` is what the report shows, and `path` is what is opened.
    return readable_at(name, path_of(name), severity, fallback);
  }

  // The same for a file named inside a data file, which the show finds as Windows would.
  bool readable_as_on_windows(const std::string& name, Severity severity,
                              const std::string& fallback) {
    // Resolves the name through windows_file_name, so the file is found the way the show finds
    // names written inside data files.
    return readable_at(name, windows_file_name(path_of(name)), severity, fallback);
  }

  // Every call counts toward files_checked, even when the file turns out to be missing.
  bool readable_at(const std::string& name, const std::string& path, Severity severity,
                   const std::string& fallback) {
    report_.files_checked += 1;
    std::error_code error;
    // Uses the error_code form, so a missing path gives a status that is not found rather than an
    // exception.
    const fs::file_status status = fs::status(path, error);
    std::string problem;
    if (!fs::exists(status)) {
      problem = "missing";
    } else if (fs::is_directory(status)) {
      problem = "is a directory, not a file";
    } else if (!fs::is_regular_file(status)) {
      problem = "is not a regular file";
    } else if (!std::ifstream(path, std::ios::binary)) {
      problem = std::string("cannot be read (") + std::strerror(errno) + ")";
    }
    if (problem.empty()) return true;
    add(severity, name, 0, problem + "; " + fallback);
    return false;
  }

  // What cannot be read gives defaults (or the user's values), as it does for the show.
  Settings check_settings() {
    // Every zelo.ini key below is read through this path, the same file the show reads.
    const std::string ini = path_of(show_files::settings);
    check_user_settings_file(ini);
    readable(show_files::settings, Severity::warning,
             "the show uses its built-in settings, part files and pivots");
    std::string value;
    for (const char* key : int_settings) {
      // A key that is absent or empty is skipped, because the show then uses its default.
      GetPrivateProfileStringA("ss", key, "", &value, ini.c_str());
      if (value.empty() || whole_integer(value)) continue;
      // The message also gives the number GetPrivateProfileIntA makes of the text, so the user
      // sees the value that takes effect.
      const UINT read = GetPrivateProfileIntA("ss", key, 0, ini.c_str());
      add(Severity::warning, source_of(ini, "ss", key), 0,
          "[ss] " + std::string(key) + " = \"" + value +
              "\" is not a whole number; the show reads " + std::to_string(read));
    }
    for (const char* part : part_names) {
      for (const char* axis : axes) {
        const std::string key = std::string(part) + axis;
        GetPrivateProfileStringA("mob", key.c_str(), "", &value, ini.c_str());
        if (value.empty() || finite_real(value)) continue;
        char read[32];
        // The message gives what atof makes of the text; for "1.5cm" that is 1.5, printed with %g.
        std::snprintf(read, sizeof read, "%g", std::atof(value.c_str()));
        add(Severity::warning, source_of(ini, "mob", key), 0,
            "[mob] " + key + " = \"" + value + "\" is not a number; the show reads " + read);
      }
    }
    // Read only after the per-key reports, so those come out in the order the keys were checked.
    const Settings settings = read_settings(ini);
    check_largest_crowd(ini);
    list_sources(ini, settings);
    return settings;
  }

  // Only text that is a whole number is checked here, since any other text was already reported.
  // The value is in range when bounded_crowd leaves it unchanged.
  void check_largest_crowd(const std::string& ini) {
    std::string value;
    GetPrivateProfileStringA("ss", "max", "", &value, ini.c_str());
    const UINT read = GetPrivateProfileIntA("ss", "max", 0, ini.c_str());
    if (value.empty() || !whole_integer(value) || read == bounded_crowd(read)) return;
    add(Severity::warning, source_of(ini, "ss", "max"), 0,
        "[ss] max = " + value + " is " + crowd_range + "; the crowd grows to at most " +
            std::to_string(max_crowd_count));
  }

  // A user's zelo.ini that is there but cannot be read leaves every key to the program's.
  void check_user_settings_file(const std::string& ini) {
    // symlink_status keeps a dangling link counted as present, so readable() reports it instead of
    // it being skipped. The check is skipped when the user file is the program's own zelo.ini.
    const std::string user_file = private_profile_write_path(ini.c_str());
    std::error_code error;
    if (user_file == ini || !fs::exists(fs::symlink_status(user_file, error))) return;
    readable(user_file, Severity::warning, "the settings come from zelo.ini and the defaults");
  }

  // The file a zelo.ini key is read from, as the report names it; empty for none.
  static std::string source_of(const std::string& ini, const char* section,
                               const std::string& key) {
    // The program's own zelo.ini is shown by its short name, so reports read "zelo.ini: …"; an
    // empty result means the default was used.
    const std::string file = private_profile_source(section, key.c_str(), ini.c_str());
    return file == ini ? show_files::settings : file;
  }

  // Records, for each [ss] key, its final value and the file it came from, for the report's
  // settings list.
  void list_sources(const std::string& ini, const Settings& s) {
    for (const char* key : setting_keys) {
      report_.settings.push_back({key, setting_text(s, key), source_of(ini, "ss", key)});
    }
  }

  // The part table is read from zelo.ini, the same file the settings come from.
  void check_part_meshes_and_backgrounds() {
    const PartTable parts = read_part_table(path_of(show_files::settings));
    // One hidden device serves every mesh and texture load below.
    CheckDevice check_device;
    // Reported once with no file, which describe prints as "zelo". No mesh or background is
    // counted or checked after this.
    if (check_device.device() == nullptr) {
      add(Severity::warning, "", 0, "no OpenGL device: meshes and textures are not checked");
      return;
    }
    for (const PartTableRow& part : parts) {
      check_mesh(check_device.device(), part.main_file, "this part is not drawn");
      check_mesh(check_device.device(), part.shade_file, "this part casts no shadow");
    }
    for (const char* name : show_files::backgrounds) {
      check_mesh(check_device.device(), name, "this background is not drawn");
    }
  }

  // What the reader makes of the file, with the first problem's place; then the load the show
  // makes, whose materials name the textures.
  void check_mesh(IDirect3DDevice9* device, const std::string& name, const char* fallback) {
    // The project's own .x reader runs first, because it can give the line of the first problem.
    // The D3DX load after it is the one the show makes, and it yields the material count and
    // texture names.
    if (!readable_as_on_windows(name, Severity::warning, fallback)) return;
    const std::optional<std::string> file = read_windows_file(path_of(name));
    const XFileReading reading = read_x_file(file.value_or(""));
    if (!reading.problem.empty()) {
      // The place is printed only when the reader gave no line; with a line, describe already puts
      // it in the "file:line" prefix.
      const std::string place = reading.line > 0 ? "" : reading.place + ": ";
      add(Severity::warning, name, reading.line,
          "does not load as a .x mesh (" + place + reading.problem + "); " + fallback);
      return;
    }
    ComPtr<ID3DXBuffer> materials;
    ComPtr<ID3DXMesh> mesh;
    DWORD count = 0;
    if (FAILED(D3DXLoadMeshFromXA(path_of(name).c_str(), D3DXMESH_VB_MANAGED, device, nullptr,
                                  materials.put(), nullptr, &count, mesh.put()))) {
      add(Severity::warning, name, 0,
          std::string("does not load as a .x mesh (no triangle); ") + fallback);
      return;
    }
    std::vector<std::string> textures;
    // The buffer holds `count` material records, one per material the load returned.
    const auto* records = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
    for (DWORD i = 0; i < count; ++i) {
      const char* texture = records[i].pTextureFilename;
      // A material with no texture name is drawn plain, so there is nothing to check for it.
      if (texture == nullptr || texture[0] == '\0') continue;
      textures.emplace_back(texture);
      check_texture(device, texture, name);
    }
    report_.meshes.push_back({name, what_was_read(reading.contents, count, textures)});
  }

  // "2 meshes, 120 triangles, 3 materials; textures found: a.png; missing: b.png".
  std::string what_was_read(const XFileContents& contents, DWORD materials,
                            std::vector<std::string> textures) const {
    // `textures` is a copy, so it can be sorted and made unique without touching the caller's
    // list. A texture counts as found when it is a regular file; this does not test that it
    // decodes.
    std::size_t triangles = 0;
    for (const XFileMesh& mesh : contents.meshes) triangles += mesh.triangle_count();
    const std::size_t meshes = contents.meshes.size();
    std::string text = std::to_string(meshes) + (meshes == 1 ? " mesh, " : " meshes, ") +
                       counted(triangles, "triangle") + ", " + counted(materials, "material");
    std::sort(textures.begin(), textures.end());
    textures.erase(std::unique(textures.begin(), textures.end()), textures.end());
    std::string found, missing;
    for (const std::string& texture : textures) {
      std::error_code ignored;
      std::string& list =
          fs::is_regular_file(windows_file_name(path_of(texture)), ignored) ? found : missing;
      list += (list.empty() ? "" : ", ") + texture;
    }
    if (!found.empty()) text += "; textures found: " + found;
    if (!missing.empty()) text += "; missing: " + missing;
    return text;
  }

  // Each texture once, however many meshes name it.
  void check_texture(IDirect3DDevice9* device, const std::string& name, const std::string& mesh) {
    // insert() returns false for a name already seen, so a texture named by two meshes is checked
    // and reported once, under the first mesh's name.
    if (!textures_seen_.insert(name).second) return;
    const std::string fallback = "named by " + mesh + ", drawn untextured";
    if (!readable_as_on_windows(name, Severity::warning, fallback)) return;
    ComPtr<IDirect3DTexture9> texture;
    const HRESULT loaded =
        D3DXCreateTextureFromFileA(device, path_of(name).c_str(), texture.put());
    // Running out of video memory on load is reported as the image being larger than
    // largest_texture_side.
    if (loaded == D3DERR_OUTOFVIDEOMEMORY) {
      add(Severity::warning, name, 0,
          "is larger than " + std::to_string(largest_texture_side) + " texels a side; " + fallback);
      return;
    }
    if (FAILED(loaded)) {
      add(Severity::warning, name, 0, "does not load as an image; " + fallback);
    }
  }

  // What every number file must be: a positive count, that many rows, rows of the kind's width.
  // `ends_table(i)`: row i is an end marker, after which nothing is read for the show.
  void check_layout(const std::string& name, const NumberFileLayout& layout,
                    const NumberFileKind& kind, const std::string& fallback,
                    const std::function<bool(std::size_t)>& ends_table) {
    // Each of the first four problems stops the file at one report with the kind's severity, since
    // nothing after it can be read.
    if (!layout.opened) {
      add(kind.severity, name, 0, "cannot be read; " + fallback);
      return;
    }
    if (!layout.has_first_line) {
      add(kind.severity, name, 0, "is empty; " + fallback);
      return;
    }
    if (layout.declared_rows <= 0) {
      add(kind.severity, name, 1, "first line is not a positive row count; " + fallback);
      return;
    }
    const std::size_t rows = layout.row_fields.size();
    if (rows == 0) {
      add(kind.severity, name, 1,
          "declares " + std::to_string(layout.declared_rows) + " rows, holds none; " + fallback);
      return;
    }
    // Fewer rows than declared is only a warning; the rows that are there still count.
    if (rows < static_cast<std::size_t>(layout.declared_rows)) {
      add(Severity::warning, name, 1,
          "declares " + std::to_string(layout.declared_rows) + " rows, holds " +
              std::to_string(rows));
    }
    // Counts rows of the wrong width, and remembers the line of the first one not reported on its
    // own.
    int odd_rows = 0, first_unreported_line = 0;
    for (std::size_t i = 0; i < rows && !ends_table(i); ++i) {
      if (layout.row_fields[i] == kind.fields) continue;
      const int line = static_cast<int>(i) + 2;
      // The first five odd rows are reported one by one. From the sixth on, only the count and the
      // sixth's line are kept.
      if (++odd_rows > row_reports_per_file) {
        if (first_unreported_line == 0) first_unreported_line = line;
        continue;
      }
      add(Severity::warning, name, line,
          std::to_string(layout.row_fields[i]) + " fields, " + kind.rows + " have " +
              std::to_string(kind.fields));
    }
    if (odd_rows > row_reports_per_file) {
      // With 8 odd rows, five are reported, the sixth's line is named, and 8 - 5 - 1 = 2 are
      // "more".
      add(Severity::warning, name, first_unreported_line,
          "this and " + std::to_string(odd_rows - row_reports_per_file - 1) +
              " more rows have other than " + std::to_string(kind.fields) + " fields");
    }
  }

  // Motion files have no end marker, so every row is checked; the slot number appears in the
  // fallback message.
  void check_motion(const std::string& name, int slot) {
    const std::string fallback = "dance " + std::to_string(slot) + " shows the rest pose";
    if (!readable(name, Severity::warning, fallback)) return;
    NumberFileLayout layout;
    read_csv_table(path_of(name), &layout);
    check_layout(name, layout, motion_kind, fallback, [](std::size_t) { return false; });
  }

  // Key times of the rows up to the end marker must not go back.
  template <class Row>
  void check_times(const std::string& name, const ShowTable<Row>& table) {
    // Compares each row with the one before it, starting with the second row.
    for (int i = 1; !table.at_end(i); ++i) {
      const std::int32_t before = table.rows[i - 1].time_ticks, now = table.rows[i].time_ticks;
      if (now < before) {
        add(Severity::warning, name, i + 2,
            "time " + std::to_string(now) + " is before the previous row's " +
                std::to_string(before) + "; this row is taken at once");
      }
    }
  }

  template <class Row>
  void check_end_marker(const std::string& name, const ShowTable<Row>& table) {
    // Any row with a negative time is an end marker. The warning goes on the last row's line: with
    // 4 rows, that is 4 + 1 = 5.
    for (const Row& row : table.rows) {
      if (row.time_ticks < 0) return;
    }
    add(Severity::warning, name, static_cast<int>(table.rows.size()) + 1,
        "no end marker (a row with a negative time); the table ends after this row");
  }

  void check_schedule() {
    const std::string name = show_files::schedule;
    if (!readable(name, schedule_kind.severity, no_show)) return;
    NumberFileLayout layout;
    // The layout is filled while the table is read, so check_layout sees the same rows the show
    // reads.
    const auto table = read_schedule_table(path_of(name), &layout);
    check_layout(name, layout, schedule_kind, no_show,
                 [&](std::size_t i) { return table->rows[i].time_ticks < 0; });
    // Column checks need parsed rows; when there are none, check_layout has already reported why.
    if (!table || table->rows.empty()) return;
    check_end_marker(name, *table);
    check_times(name, *table);
    // Only rows before the end marker are looked at, since rows after it are never read for the
    // show.
    for (int i = 0; !table->at_end(i); ++i) {
      const ScheduleEntry& row = table->rows[i];
      if (row.scene < 0 || row.scene >= formations) {
        add(Severity::warning, name, i + 2,
            "scene " + std::to_string(row.scene) + " is none of the formations 0-4; " +
                "only the status line is drawn");
      }
      if (row.variation < 0 || row.variation >= dances) {
        add(Severity::warning, name, i + 2,
            "variation " + std::to_string(row.variation) + " is none of the dances 0-4; " +
                "the crowd dances the first dance");
      }
      // Converting to unsigned makes any negative count far too large, so it fails the bound check
      // like any number that is too big.
      const auto crowd = static_cast<unsigned>(row.crowd_count);
      if (crowd != bounded_crowd(crowd)) {
        add(Severity::warning, name, i + 2,
            "crowd_count " + std::to_string(row.crowd_count) + " is " + crowd_range +
                "; the crowd is " + std::to_string(bounded_crowd(crowd)));
      }
    }
  }

  // Camera rows get the same layout, end-marker and time checks as the schedule, but no checks of
  // their columns.
  void check_cameras() {
    const std::string name = show_files::cameras;
    if (!readable(name, camera_kind.severity, no_show)) return;
    NumberFileLayout layout;
    const auto table = read_camera_table(path_of(name), &layout);
    check_layout(name, layout, camera_kind, no_show,
                 [&](std::size_t i) { return table->rows[i].time_ticks < 0; });
    if (!table || table->rows.empty()) return;
    check_end_marker(name, *table);
    check_times(name, *table);
  }

  void check_path(const std::string& name) {
    if (!readable(name, path_kind.severity, no_walkers)) return;
    NumberFileLayout layout;
    PathTrack track;
    // Loading with the show's own spacing gives the figure count and length that the show would
    // get.
    const bool loaded = track.load(path_of(name), path_spacing, &layout);
    check_layout(name, layout, path_kind, no_walkers, [](std::size_t) { return false; });
    // No rows: check_layout has already said why, so nothing more is reported.
    if (layout.row_fields.empty()) return;  // already reported
    if (!loaded) {
      add(Severity::warning, name, 0, "the points make no usable path; nobody walks it");
    } else if (track.figure_count() == 0) {
      char length[32];
      std::snprintf(length, sizeof length, "%g", track.total_length());
      add(Severity::warning, name, 0,
          std::string("the path is ") + length + " long, too short for one dancer (they walk " +
              "3 apart); nobody walks it");
    } else if (std::floor(track.total_length() / path_spacing) > PathTrack::max_figures) {
      char room[64];
      std::snprintf(room, sizeof room, "%.0f", std::floor(track.total_length() / path_spacing));
      add(Severity::warning, name, 0,
          std::string("the path has room for ") + room + " dancers; the first " +
              std::to_string(PathTrack::max_figures) + " walk it");
    }
  }

  // The name comes from the settings, and absolute paths are kept, as path_of does for any
  // absolute name.
  void check_music(const std::string& name) {
    const char* fallback = "the show runs silent";
    if (!readable(name, Severity::warning, fallback)) return;
    play_without_sound_device();  // the check decodes, it never plays
    // Only an unsupported stream is reported; any other render result passes without a message.
    if (MusicPlayer(path_of(name)).render_result() == VFW_E_UNSUPPORTED_STREAM) {
      add(Severity::warning, name, 0, std::string("does not decode as music; ") + fallback);
    }
  }

  // Files stay in the order they were checked; within a file, problems go by line.
  void sort_by_file_and_line() {
    // emplace keeps the first index given to each file, so files sort in the order their first
    // problem was added.
    std::map<std::string, std::size_t> file_order;
    for (const DataProblem& problem : report_.problems) {
      file_order.emplace(problem.file, file_order.size());
    }
    // A stable sort keeps problems with the same file and line in the order they were found.
    // Line-0 problems come first within their file.
    std::stable_sort(report_.problems.begin(), report_.problems.end(),
                     [&](const DataProblem& a, const DataProblem& b) {
                       return std::pair(file_order[a.file], a.line) <
                              std::pair(file_order[b.file], b.line);
                     });
  }

  std::string dir_;
  // Problems, setting sources, mesh summaries and the number of files checked.
  DataCheckReport report_;
  // Texture names already checked, so that check_texture looks at each name once.
  std::set<std::string> textures_seen_;
};

const char* severity_name(Severity severity) {
  return severity == Severity::error ? "error" : "warning";
}

}  // namespace

// One error-severity problem is enough to stop the show; warnings never stop it.
bool DataCheckReport::show_can_start() const {
  for (const DataProblem& problem : problems) {
    if (problem.severity == Severity::error) return false;
  }
  return true;
}

DataCheckReport check_show_data(const std::string& dir) { return DataChecker(dir).run(); }

std::string describe(const DataProblem& problem) {
  std::string text = problem.file.empty() ? "zelo" : problem.file;
  if (problem.line > 0) text += ":" + std::to_string(problem.line);
  return text + ": " + severity_name(problem.severity) + ": " + problem.message;
}

// An empty file means no settings file gave the key, and it prints as "(default)".
std::string describe(const SettingSource& setting) {
  return "[ss] " + setting.key + " = " + setting.value + " (" +
         (setting.file.empty() ? "default" : setting.file) + ")";
}

std::string summary(const DataCheckReport& report) {
  std::size_t errors = 0;
  // Each error adds true, which counts as 1; every other problem is a warning.
  for (const DataProblem& problem : report.problems) errors += problem.severity == Severity::error;
  return counted(errors, "error") + ", " + counted(report.problems.size() - errors, "warning") +
         " in " + counted(static_cast<std::size_t>(report.files_checked), "file") +
         (report.show_can_start() ? ": the show can start" : ": the show cannot start");
}

std::string describe(const MeshSummary& mesh) { return mesh.file + ": read " + mesh.read; }

// Prints the settings and their sources, then the mesh summaries, the problems and the summary
// line. It returns the exit status: 0 when the show can start, 1 when it cannot.
int run_data_check(const std::string& dir, std::FILE* out) {
  const DataCheckReport report = check_show_data(dir);
  for (const SettingSource& setting : report.settings) {
    std::fprintf(out, "%s\n", describe(setting).c_str());
  }
  for (const MeshSummary& mesh : report.meshes) std::fprintf(out, "%s\n", describe(mesh).c_str());
  for (const DataProblem& problem : report.problems) {
    std::fprintf(out, "%s\n", describe(problem).c_str());
  }
  std::fprintf(out, "%s\n", summary(report).c_str());
  return report.show_can_start() ? 0 : 1;
}

}  // namespace zelo
