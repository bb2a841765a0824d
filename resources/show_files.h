// The show's data set: every file the show reads, by the name it looks for, in the order start-up
// reads them, and the spacing of the dancers on every path. The saver, --check, the tests and the
// data generator all take the names from here.
#pragma once

#include <array>

namespace zelo::show_files {

// Settings, and each part's meshes when it names none; read first, tables before any window.
constexpr const char* settings = "zelo.ini";
constexpr const char* schedule = "zelo_sct.csv";
constexpr const char* cameras = "zelo_scc.csv";

// A part's main mesh and its shade mesh, the one its shadow is drawn from.
struct PartFiles {
  const char* main_file;
  const char* shade_file;
};

// The meshes each part has when zelo.ini names none, in the order of the dancer's parts.
constexpr std::array<PartFiles, 9> part_files = {{
    {"zelo_xb.x", "zelo_sb.x"},
    {"zelo_xla.x", "zelo_sla.x"},
    {"zelo_xll.x", "zelo_sll.x"},
    {"zelo_xra.x", "zelo_sra.x"},
    {"zelo_xrl.x", "zelo_srl.x"},
    {"zelo_xng.x", "zelo_sng.x"},
    {"zelo_xh.x", "zelo_sh.x"},
    {"zelo_xlh.x", "zelo_slh.x"},
    {"zelo_xrh.x", "zelo_srh.x"},
}};

// The order fixes the slot, and so the variation, each dance is danced for.
constexpr std::array<const char*, 5> motions = {"zelo_m0.csv", "zelo_m1.csv", "zelo_m2.csv",
                                                "zelo_m3.csv", "zelo_m4.csv"};

// The stage, the night round the sphere, one item of the sphere.
constexpr std::array<const char*, 3> backgrounds = {"zelo_xbs.x", "zelo_xb2.x", "zelo_xb3.x"};

// Formation 3's four paths, then formation 4's seven.
constexpr std::array<const char*, 4> scene_3_tracks = {"zelo_tm.csv", "zelo_ti.csv",
                                                       "zelo_tk.csv", "zelo_tu.csv"};
constexpr std::array<const char*, 7> scene_4_tracks = {
    "zelo_th1.csv", "zelo_th2.csv", "zelo_th3.csv", "zelo_th4.csv",
    "zelo_th5.csv", "zelo_th6.csv", "zelo_th7.csv"};
constexpr float track_spacing = 3.0f;

// The music when zelo.ini names none; last, once everything that is drawn is loaded.
constexpr const char* music = "Orvaskendal_zelo.mp3";

}  // namespace zelo::show_files
