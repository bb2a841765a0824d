// Loading the show's data set in start-up's order, and the one explanation of a table the show
// cannot start without.
#include "show/show_assets.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "resources/show_files.h"

namespace zelo {

namespace {

// Why a table the show needs gave it nothing: a file that cannot be opened says why, so the
// user is not sent looking for rows in a file that is not there.
std::string missing_table(const std::string& path, const char* what_is_missing) {
  errno = 0;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    std::fclose(file);
    return "cannot start: " + std::string(what_is_missing) + " in " + path;
  }
  return "cannot start: cannot read " + path + ": " + std::strerror(errno);
}

}  // namespace

bool read_show_tables(const std::string& dir, ShowState& state, std::string* problem) {
  const std::string schedule_path = dir + show_files::schedule;
  auto schedule = read_schedule_table(schedule_path);
  if (!schedule || schedule->rows.empty()) {
    *problem = missing_table(schedule_path, "no schedule rows");
    return false;
  }
  const std::string camera_path = dir + show_files::cameras;
  auto cameras = read_camera_table(camera_path);
  if (!cameras || cameras->rows.empty()) {
    *problem = missing_table(camera_path, "no camera keys");
    return false;
  }
  state.schedule_table = std::move(*schedule);
  state.camera_table = std::move(*cameras);
  return true;
}

// Every motion file takes its slot, loaded or not: the order fixes the slot each variation dances.
ShowAssets::ShowAssets(IDirect3DDevice9* device, std::string dir)
    : dancer_model(device, dir),
      device_(device),
      dir_(std::move(dir)),
      scene_objects_{device,
                     dancer_model,
                     background_xbs,
                     background_xb2,
                     background_xb3,
                     {&track_tm, &track_ti, &track_tk, &track_tu},
                     {&track_th[0], &track_th[1], &track_th[2], &track_th[3], &track_th[4],
                      &track_th[5], &track_th[6]}} {
  for (const char* name : show_files::motions) dancer_model.load_motion(dir_ + name);
}

void ShowAssets::load_backgrounds() {
  const auto& files = show_files::backgrounds;
  background_xbs.load(device_, dir_ + files[0]);
  background_xb2.load(device_, dir_ + files[1]);
  background_xb3.load(device_, dir_ + files[2]);
}

void ShowAssets::load_tracks() {
  const auto& scene_3 = show_files::scene_3_tracks;
  const float spacing = show_files::track_spacing;
  track_tm.load(dir_ + scene_3[0], spacing);
  track_ti.load(dir_ + scene_3[1], spacing);
  track_tk.load(dir_ + scene_3[2], spacing);
  track_tu.load(dir_ + scene_3[3], spacing);
  for (std::size_t i = 0; i < track_th.size(); ++i) {
    track_th[i].load(dir_ + show_files::scene_4_tracks[i], spacing);
  }
}

void ShowAssets::start_music(const std::string& mp3) {
  const std::string path = !mp3.empty() && mp3.front() == '/' ? mp3 : dir_ + mp3;
  music_player = std::make_unique<MusicPlayer>(path);
  music_player->rewind_and_play();
}

std::unique_ptr<ShowAssets> load_drawn_assets(IDirect3DDevice9* device, const std::string& dir) {
  auto assets = std::make_unique<ShowAssets>(device, dir);
  assets->load_backgrounds();
  assets->load_tracks();
  return assets;
}

}  // namespace zelo
