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
#include "script.h"
#include "stage.h"

namespace zelo::show_data {

namespace {

// The part names and default file names the saver looks for, by PartId.
struct PartFiles {
  const char* name;
  const char* main_file;
  const char* shade_file;
};

constexpr PartFiles part_files[part_count] = {
    {"body", "zelo_xb.x", "zelo_sb.x"},     {"l_arm", "zelo_xla.x", "zelo_sla.x"},
    {"l_leg", "zelo_xll.x", "zelo_sll.x"},  {"r_arm", "zelo_xra.x", "zelo_sra.x"},
    {"r_leg", "zelo_xrl.x", "zelo_srl.x"},  {"negi", "zelo_xng.x", "zelo_sng.x"},
    {"head", "zelo_xh.x", "zelo_sh.x"},     {"l_head", "zelo_xlh.x", "zelo_slh.x"},
    {"r_head", "zelo_xrh.x", "zelo_srh.x"},
};

class Writer {
 public:
  explicit Writer(std::filesystem::path dir) : dir_(std::move(dir)) {}

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Remembers the first failure; later writes still run so one message names it.
  void check(bool written, const std::string& name) {
    if (!written && failed_.empty()) failed_ = path(name);
  }
  const std::string& failed() const { return failed_; }

 private:
  std::filesystem::path dir_;
  std::string failed_;
};

void write_textures(Writer& out, const std::vector<std::pair<std::string, Image>>& textures) {
  for (const auto& [name, image] : textures) out.check(image.write_png(out.path(name)), name);
}

void write_figure(Writer& out, const Figure& figure) {
  for (int p = 0; p < part_count; ++p) {
    const PartFiles& files = part_files[p];
    out.check(write_x_file(out.path(files.main_file), figure.main[p],
                           std::string("zelo's ") + files.name),
              files.main_file);
    out.check(write_x_file(out.path(files.shade_file), figure.shade[p],
                           std::string("zelo's ") + files.name + ", shadow stand-in"),
              files.shade_file);
  }
  write_textures(out, figure_textures());
}

void write_dances(Writer& out, const Figure& figure) {
  const std::vector<Dance> dances = the_dances();
  for (std::size_t i = 0; i < dances.size(); ++i) {
    const std::string name = "zelo_m" + std::to_string(i) + ".csv";
    out.check(write_motion(out.path(name), dances[i], figure), name);
  }
}

void write_paths(Writer& out) {
  std::vector<NamedPath> paths = scene_3_paths();
  for (NamedPath& p : scene_4_paths()) paths.push_back(std::move(p));
  for (const NamedPath& p : paths) {
    std::vector<std::string> rows;
    for (const D3DXVECTOR3& v : p.points) rows.push_back(number_row({v.x, v.y, v.z}, 3));
    out.check(write_number_file(out.path(p.file), rows), p.file);
  }
}

void write_backgrounds(Writer& out) {
  out.check(write_x_file(out.path("zelo_xbs.x"), stage_floor(), "the stage"), "zelo_xbs.x");
  out.check(write_x_file(out.path("zelo_xb2.x"), night_surroundings(),
                         "the night round the sphere of stars"),
            "zelo_xb2.x");
  out.check(write_x_file(out.path("zelo_xb3.x"), star_item(), "one star of the sphere"),
            "zelo_xb3.x");
  write_textures(out, stage_textures());
}

void write_script(Writer& out) {
  const Script script = the_script();
  out.check(write_number_file(out.path("zelo_sct.csv"), script.schedule_rows()), "zelo_sct.csv");
  out.check(write_number_file(out.path("zelo_scc.csv"), script.camera_rows()), "zelo_scc.csv");
}

// The start-up settings in the order the settings dialog writes them, the part files under
// their usual names, and the pivots.
std::string settings_text(const Figure& figure) {
  std::string text =
      "; zelo's settings, and the parts and joints of its dancer.\n"
      "[ss]\nsec=30\nmax=50\neye_sec=100\nwindowed=0\nrand=0\nmp3=Orvaskendal_zelo.mp3\n";
  text += "\n[mob_file]\n";
  for (const PartFiles& p : part_files) text += std::string(p.name) + "=" + p.main_file + "\n";
  text += "\n[mob_shade]\n";
  for (const PartFiles& p : part_files) text += std::string(p.name) + "=" + p.shade_file + "\n";
  text += "\n; Joints: hips, shoulders, hip joints, the flag's grip, neck, antenna roots.\n[mob]\n";
  for (int p = 0; p < part_count; ++p) {
    const D3DXVECTOR3& pivot = figure.pivots[p];
    const std::string name = part_files[p].name;
    text += name + "_x=" + number(pivot.x, 3) + "\n";
    text += name + "_y=" + number(pivot.y, 3) + "\n";
    text += name + "_z=" + number(pivot.z, 3) + "\n";
  }
  return text;
}

void write_settings(Writer& out, const Figure& figure) {
  std::FILE* f = std::fopen(out.path("zelo.ini").c_str(), "wb");
  const std::string text = settings_text(figure);
  const bool written = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  out.check(f != nullptr && std::fclose(f) == 0 && written, "zelo.ini");
}

}  // namespace

int run(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  std::error_code error;
  std::filesystem::create_directories(argv[1], error);
  Writer out(argv[1]);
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
