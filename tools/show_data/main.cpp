// zelo_show_data: writes the saver's whole data set (the character's meshes and textures, five
// dances, the script, eleven paths, the three backgrounds and zelo.ini) into one directory.
// The same bytes come out on every run: nothing depends on the clock, the machine or the order
// of a hash table.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "character.h"
#include "dances.h"
#include "number_text.h"
#include "paths.h"
#include "resources/show_files.h"
#include "script.h"
#include "show/show_settings.h"
#include "stage.h"

namespace zelo::show_data {

namespace {

// Writer joins file names onto the output directory and keeps the path of the first write that
// fails. Every write step below reports through check, so run can try every file and name one
// failure at the end.
class Writer {
 public:
  explicit Writer(std::filesystem::path dir) : dir_(std::move(dir)) {}

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Remembers the first failure; later writes still run so one message names it.
  void check(bool written, const std::string& name) {
    if (!written && failed_.empty()) failed_ = path(name);
  }
  // An empty string means every checked write so far succeeded; run tests exactly this.
  const std::string& failed() const { return failed_; }

 private:
  std::filesystem::path dir_;
  std::string failed_;
};

void write_textures(Writer& out, const std::vector<std::pair<std::string, Image>>& textures) {
  // Each texture is saved as a PNG under its own file name, and a failed write is recorded against
  // that name.
  for (const auto& [name, image] : textures) out.check(image.write_png(out.path(name)), name);
}

void write_figure(Writer& out, const Figure& figure) {
  for (int p = 0; p < part_count; ++p) {
    const show_files::PartFiles& files = show_files::part_files[p];
    out.check(write_x_file(out.path(files.main_file), figure.main[p],
                           std::string("zelo's ") + part_names[p]),
              files.main_file);
    out.check(write_x_file(out.path(files.shade_file), figure.shade[p],
                           std::string("zelo's ") + part_names[p] + ", shadow stand-in"),
              files.shade_file);
  }
  write_textures(out, figure_textures());
}

void write_dances(Writer& out, const Figure& figure) {
  const std::vector<Dance> dances = the_dances();
  // Dance i goes to motions[i], so the order of the_dances decides which dance fills each slot.
  // The figure is passed so write_motion can pose each frame and set its height.
  for (std::size_t i = 0; i < dances.size(); ++i) {
    const std::string name = show_files::motions[i];
    out.check(write_motion(out.path(name), dances[i], figure), name);
  }
}

void write_paths(Writer& out) {
  // Scene 3's paths come first, then scene 4's are moved onto the end. Each point becomes one row
  // of x, y, z with three decimals.
  std::vector<NamedPath> paths = scene_3_paths();
  for (NamedPath& p : scene_4_paths()) paths.push_back(std::move(p));
  for (const NamedPath& p : paths) {
    std::vector<std::string> rows;
    for (const D3DXVECTOR3& v : p.points) rows.push_back(number_row({v.x, v.y, v.z}, 3));
    out.check(write_number_file(out.path(p.file), rows), p.file);
  }
}

void write_backgrounds(Writer& out) {
  const auto& files = show_files::backgrounds;
  // The three background meshes sit at fixed indices 0, 1 and 2 of the backgrounds table. The
  // quoted strings are descriptions handed to write_x_file.
  out.check(write_x_file(out.path(files[0]), stage_floor(), "the stage"), files[0]);
  out.check(write_x_file(out.path(files[1]), night_surroundings(),
                         "the night round the sphere of stars"),
            files[1]);
  out.check(write_x_file(out.path(files[2]), star_item(), "one star of the sphere"), files[2]);
  write_textures(out, stage_textures());
}

void write_script(Writer& out) {
  // The script is built once, and both the schedule rows and the camera rows are taken from it.
  const Script script = the_script();
  out.check(write_number_file(out.path(show_files::schedule), script.schedule_rows()),
            show_files::schedule);
  out.check(write_number_file(out.path(show_files::cameras), script.camera_rows()),
            show_files::cameras);
}

// The start-up settings in the order the settings dialog writes them, the part files under
// their usual names, and the pivots.
std::string settings_text(const Figure& figure) {
  std::string text = "; zelo's settings, and the parts and joints of its dancer.\n[ss]\n";
  // A default-constructed Settings supplies the values, so the file holds the defaults, looked up
  // by key in the order listed.
  const Settings defaults;
  for (const char* key : {"sec", "max", "eye_sec", "windowed", "rand", "mp3"}) {
    text += std::string(key) + "=" + setting_text(defaults, key) + "\n";
  }
  text += "\n[mob_file]\n";
  for (int p = 0; p < part_count; ++p) {
    text += std::string(part_names[p]) + "=" + show_files::part_files[p].main_file + "\n";
  }
  text += "\n[mob_shade]\n";
  for (int p = 0; p < part_count; ++p) {
    text += std::string(part_names[p]) + "=" + show_files::part_files[p].shade_file + "\n";
  }
  text += "\n; Joints: hips, shoulders, hip joints, the flag's grip, neck, antenna roots.\n[mob]\n";
  // Each part's pivot becomes three keys, for example body_x, body_y and body_z, each with three
  // decimals.
  for (int p = 0; p < part_count; ++p) {
    const D3DXVECTOR3& pivot = figure.pivots[p];
    const std::string name = part_names[p];
    text += name + "_x=" + number(pivot.x, 3) + "\n";
    text += name + "_y=" + number(pivot.y, 3) + "\n";
    text += name + "_z=" + number(pivot.z, 3) + "\n";
  }
  return text;
}

void write_settings(Writer& out, const Figure& figure) {
  std::FILE* f = std::fopen(out.path(show_files::settings).c_str(), "wb");
  const std::string text = settings_text(figure);
  // If fopen fails, short-circuiting skips both fwrite and fclose. Otherwise the file is always
  // closed, and a short write or a failed close is recorded as a failure.
  const bool written = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  out.check(f != nullptr && std::fclose(f) == 0 && written, show_files::settings);
}

}  // namespace

int run(int argc, char** argv) {
  // Exit codes: 2 for wrong usage, 1 if any write failed, 0 otherwise.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  std::error_code error;
  // The error_code overload does not throw if the directory cannot be made. That failure then
  // surfaces as the first file write failing.
  std::filesystem::create_directories(argv[1], error);
  Writer out(argv[1]);
  // The figure is built once and used three times: for the part files, for the dances' floor
  // placement, and for the pivots in the settings.
  const Figure figure = build_figure();
  write_figure(out, figure);
  write_dances(out, figure);
  write_paths(out);
  write_backgrounds(out);
  write_script(out);
  write_settings(out, figure);
  if (!out.failed().empty()) {
    std::fprintf(stderr, "zelo_show_data: cannot write %s\n", out.failed().c_str());
    return 1;
  }
  return 0;
}

}  // namespace zelo::show_data

int main(int argc, char** argv) { return zelo::show_data::run(argc, argv); }
