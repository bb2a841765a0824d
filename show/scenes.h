// The five formations of the crowd: rings round a centre dancer, a dancer on a sphere of rocking
// items under an orbiting camera, a square, and dancers filing along four or seven closed paths.
// Each frame every formation recomputes everything from the show state and draws.
#pragma once

#include <array>
#include <optional>

#include "character/dancer_model.h"
#include "platform/d3d9/d3d9.h"
#include "render/mesh_resource.h"
#include "show/director.h"
#include "show/path_track.h"

namespace zelo {

// What the formations draw with: made once, when start-up has loaded the show, and alive while
// the show runs.
struct SceneObjects {
  IDirect3DDevice9* device;
  const DancerModel& dancer_model;
  const MeshResource& background_xbs;
  const MeshResource& background_xb2;
  const MeshResource& background_xb3;
  std::array<const PathTrack*, 4> tracks_of_scene_3;  // tm, ti, tk, tu
  std::array<const PathTrack*, 7> tracks_of_scene_4;  // th1 ... th7
  // Dancers whose figure and shadow lie wholly outside the view are not drawn at all; off only
  // to hold a frame against the same frame with every dancer drawn.
  bool skip_unseen_dancers = true;
};

// The back buffer's size, which the owner of a daemon's window may change while the show runs.
struct ScreenSize {
  int width;
  int height;
};

using Formation = void (*)(const ShowState& state, const SceneObjects& objects, ScreenSize screen);

// Rings, sphere, square, four tracks, seven tracks.
void draw_scene_0(const ShowState& state, const SceneObjects& objects, ScreenSize screen);
void draw_scene_1(const ShowState& state, const SceneObjects& objects, ScreenSize screen);
void draw_scene_2(const ShowState& state, const SceneObjects& objects, ScreenSize screen);
void draw_scene_3(const ShowState& state, const SceneObjects& objects, ScreenSize screen);
void draw_scene_4(const ShowState& state, const SceneObjects& objects, ScreenSize screen);

// The eye and look-at that formation `scene` builds its view from; none for a scene number that
// draws nothing.
std::optional<CameraPose> formation_camera(int scene, const ShowState& state);

// The formation `scene` names; any other number draws nothing at all.
void draw_scene(int scene, const ShowState& state, const SceneObjects& objects, ScreenSize screen);

}  // namespace zelo
