// The shipped show's dancer, backgrounds and path tracks loaded onto one device the way start-up
// loads them, for tests and benchmarks that draw the formations without a whole saver.
#pragma once

#include <string>

#include "character/dancer_model.h"
#include "render/mesh_resource.h"
#include "resources/show_files.h"
#include "show/path_track.h"
#include "show/scenes.h"

namespace zelo::test {

struct ShowSet {
  ShowSet(IDirect3DDevice9* device, const std::string& exe_dir)
      : model(device, exe_dir), device(device) {
    for (const char* name : show_files::motions) model.load_motion(exe_dir + name);
    xbs.load(device, exe_dir + show_files::backgrounds[0]);
    xb2.load(device, exe_dir + show_files::backgrounds[1]);
    xb3.load(device, exe_dir + show_files::backgrounds[2]);
    for (int k = 0; k < 4; ++k)
      tracks_3[k].load(exe_dir + show_files::scene_3_tracks[k], show_files::track_spacing);
    for (int k = 0; k < 7; ++k)
      tracks_4[k].load(exe_dir + show_files::scene_4_tracks[k], show_files::track_spacing);
  }

  SceneObjects objects(int width, int height) const {
    return {device, width, height, model, xbs, xb2, xb3,
            {&tracks_3[0], &tracks_3[1], &tracks_3[2], &tracks_3[3]},
            {&tracks_4[0], &tracks_4[1], &tracks_4[2], &tracks_4[3], &tracks_4[4],
             &tracks_4[5], &tracks_4[6]}};
  }

  DancerModel model;
  IDirect3DDevice9* device;
  MeshResource xbs, xb2, xb3;
  PathTrack tracks_3[4], tracks_4[7];
};

}  // namespace zelo::test
