// The show's data set as start-up loads it, from one directory in the catalog's order and under
// the names the show gives it: the tables, the dancer and its dances, the three backgrounds, the
// eleven path tracks and the music; and the formations' inputs, made from them once.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "audio/music_player.h"
#include "character/dancer_model.h"
#include "platform/d3d9/d3d9.h"
#include "render/mesh_resource.h"
#include "show/director.h"
#include "show/path_track.h"
#include "show/scenes.h"

namespace zelo {

// Start-up's first reads, before any window: the schedule and the camera table into `state`.
// Both or nothing: false, with the line naming the table the show lacks and why in `problem`.
bool read_show_tables(const std::string& dir, ShowState& state, std::string* problem);

class ShowAssets {
 public:
  // Loads the dancer with its part table from `dir` (ending in '/', or empty) and its dances;
  // the rest waits for the steps below, which start-up takes in their order with the show's
  // first values between them. Files that do not load leave their object empty. `device` is
  // used, not owned.
  ShowAssets(IDirect3DDevice9* device, std::string dir);
  ShowAssets(const ShowAssets&) = delete;
  ShowAssets& operator=(const ShowAssets&) = delete;

  void load_backgrounds();
  void load_tracks();
  // The music named by the setting `mp3`: a full path as given, a bare name beside the data.
  void start_music(const std::string& mp3);

  const SceneObjects& scene_objects() const { return scene_objects_; }

  // Freed in reverse: tracks, music, backgrounds, dancer.
  DancerModel dancer_model;
  MeshResource background_xbs, background_xb2, background_xb3;
  std::unique_ptr<MusicPlayer> music_player;  // none until start_music
  PathTrack track_tm, track_ti, track_tk, track_tu;
  std::array<PathTrack, 7> track_th;

 private:
  IDirect3DDevice9* device_;
  std::string dir_;
  SceneObjects scene_objects_;
};

// Everything the formations draw, loaded in start-up's order: for drawing the show without a
// saver.
std::unique_ptr<ShowAssets> load_drawn_assets(IDirect3DDevice9* device, const std::string& dir);

}  // namespace zelo
