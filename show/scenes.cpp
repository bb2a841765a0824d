// The five formations. Scatter values are dealt in a fixed order per frame, so every dancer
// keeps its own offsets from frame to frame; nothing here allocates.
#include "show/scenes.h"

#include <cmath>
#include <numbers>
#include <span>

#include "render/view_frustum.h"
#include "show/angles.h"
#include "show/scatter.h"

namespace zelo {

namespace {

constexpr int centre_motion = 1;

const D3DXMATRIX& identity() {
  static const D3DXMATRIX m = [] {
    D3DXMATRIX i;
    D3DXMatrixIdentity(&i);
    return i;
  }();
  return m;
}

// Angles that grow with the clock are reduced to one turn in double precision before they
// become floats; in single precision they would move in visible jumps after a day or so.
float within_one_turn(double radians) {
  return static_cast<float>(std::fmod(radians, 2.0 * std::numbers::pi));
}

// One motion frame per 60 ms.
unsigned motion_frame(const ShowState& state) { return state.now_ms / 60u; }

// The director bounds the crowd where it enters; a state set by other hands is held to the same
// bound, since the written loops would run for hours on a crowd of millions.
unsigned formation_rows(const ShowState& state) { return bounded_crowd(state.crowd_count); }

void draw_background(const MeshResource& background, const SceneObjects& objects) {
  background.draw(objects.device, identity());
}

// The dancers of one frame, drawn through the camera the formation has set. Most of a large
// crowd stands outside the view, and making a figure's eighteen matrices costs more than
// asking whether its reach is in sight. A skipped dancer has already been dealt its scatter
// values, so every other keeps its own. Every dancer is drawn when the device cannot tell its
// view and projection. The far field gathered on the way is drawn when the drawer goes.
class DancerDrawer {
 public:
  explicit DancerDrawer(const SceneObjects& objects) : model_(objects.dancer_model) {
    if (!objects.skip_unseen_dancers) return;
    D3DXMATRIX view, projection;
    if (FAILED(objects.device->GetTransform(D3DTS_VIEW, &view)) ||
        FAILED(objects.device->GetTransform(D3DTS_PROJECTION, &projection)))
      return;
    frustum_ = view_frustum(view * projection);
  }
  ~DancerDrawer() { model_.draw_far_field(); }
  DancerDrawer(const DancerDrawer&) = delete;
  DancerDrawer& operator=(const DancerDrawer&) = delete;

  void draw_figure(float x, float y, float z, float pitch, float yaw, float roll, int motion_index,
                   unsigned frame) const {
    if (frustum_ && sphere_outside(*frustum_, {x, y, z}, model_.reach())) return;
    model_.draw_figure(x, y, z, pitch, yaw, roll, motion_index, frame);
  }

 private:
  const DancerModel& model_;
  std::optional<ViewFrustum> frustum_;
};

// Every formation but the sphere: the director's camera over the floor.
void begin_on_floor(const ShowState& state, const SceneObjects& objects, ScreenSize screen) {
  apply_camera(state, objects.device, screen.width, screen.height);
  draw_background(objects.background_xbs, objects);
}

// Rings turn by half a figure spacing per second, except under variation 4.
float ring_turn(float step, const ShowState& state) {
  if (state.variation == 4) return 0.0f;
  const double tenths = state.now_ms / 100.0;
  return within_one_turn(step * tenths / 20.0);
}

// Ring i holds 5 (i + 1) figures at radius 2.5 (i + 1), each facing along the ring. Each
// figure takes two scatter values: its angle jitter, then its frame offset.
void draw_ring(unsigned ring, const ShowState& state, const DancerDrawer& dancers,
               float offset_scale) {
  const float radius = static_cast<float>(ring + 1) * 2.5f;
  const unsigned figures = 5 * (ring + 1);
  const float step = two_pi / static_cast<float>(figures);
  const float turn = ring_turn(step, state);
  const D3DXVECTOR3 start(radius, 0.0f, 0.0f);
  for (unsigned j = 0; j < figures; ++j) {
    const float angle = static_cast<float>(j) * step + turn + scatter_next(step / 2.0f);
    D3DXMATRIX around;
    D3DXMatrixRotationY(&around, angle);
    D3DXVECTOR4 position;
    D3DXVec3Transform(&position, &start, &around);
    const auto offset = static_cast<unsigned>(static_cast<int>(scatter_next(offset_scale)));
    dancers.draw_figure(position.x, position.y, position.z, 0.0f, angle, 0.0f, state.variation,
                        motion_frame(state) + offset);
  }
}

// Scene 1's camera circles the sphere once in about 16 s, looking at a point above its centre.
CameraPose orbit_camera(const ShowState& state) {
  const float theta = within_one_turn(state.now_ms * static_cast<double>(pi) / 8000.0);
  D3DXMATRIX around;
  D3DXMatrixRotationY(&around, theta);
  const D3DXVECTOR3 start(0.0f, 20.0f, -20.0f);
  CameraPose pose;
  D3DXVec3Transform(&pose.eye, &start, &around);
  pose.look = {0.0f, 5.0f, 0.0f, 1.0f};
  return pose;
}

void set_orbit_camera(const ShowState& state, const SceneObjects& objects, ScreenSize screen) {
  const CameraPose pose = orbit_camera(state);
  const D3DXVECTOR3 eye(pose.eye.x, pose.eye.y, pose.eye.z),
      at(pose.look.x, pose.look.y, pose.look.z), up(0.0f, 1.0f, 0.0f);
  D3DXMATRIX view;
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  objects.device->SetTransform(D3DTS_VIEW, &view);
  apply_projection(objects.device, screen.width, screen.height);
}

// All items rock together through -10, -5, 0, 5, 10, 10, 5, 0, -5, -10 degrees each second.
float rocking_tilt(const ShowState& state) {
  int s = static_cast<int>((state.now_ms / 100u) % 10u);
  if (s >= 5) s = 9 - s;
  return static_cast<float>(s - 2) * 5.0f * pi / 180.0f;
}

// The items of one circle of the sphere; scatter values in the order spin, polar, around.
void draw_item_ring(int ring, const D3DXMATRIX& rock, const SceneObjects& objects) {
  const float polar = static_cast<float>(ring + 1) * pi * 2.0f / 102.0f;
  D3DXMATRIX tilt_to_ring;
  D3DXMatrixRotationZ(&tilt_to_ring, polar);
  const D3DXVECTOR3 top(0.0f, 10.0f, 0.0f);
  D3DXVECTOR4 p;
  D3DXVec3Transform(&p, &top, &tilt_to_ring);
  // A fraction of an item still makes one.
  const float items = 6.0f * std::fabs(p.x);
  const float step = two_pi / items;

  D3DXMATRIX lift;
  D3DXMatrixTranslation(&lift, 0.0f, 10.0f, 0.0f);
  D3DXMATRIX spin, to_polar, around, world;
  for (int j = 0; static_cast<float>(j) < items; ++j) {
    D3DXMatrixRotationY(&spin, scatter_next(two_pi));
    D3DXMatrixRotationZ(&to_polar, scatter_next(step / 2.0f) + polar);
    D3DXMatrixRotationY(&around, static_cast<float>(j) * step + scatter_next(step / 2.0f));
    D3DXMatrixMultiply(&world, &rock, &spin);
    D3DXMatrixMultiply(&world, &world, &lift);
    D3DXMatrixMultiply(&world, &world, &to_polar);
    D3DXMatrixMultiply(&world, &world, &around);
    objects.background_xb3.draw(objects.device, world);
  }
}

// Dancers file along each track, 3 units apart, at 2 units per second, all in step.
void walk_tracks(std::span<const PathTrack* const> tracks, const ShowState& state,
                 const SceneObjects& objects) {
  const DancerDrawer dancers(objects);
  const double offset = state.now_ms / 500.0;
  for (const PathTrack* track : tracks) {
    for (int k = 0; k < track->figure_count(); ++k) {
      D3DXVECTOR3 position, heading;
      if (!track->sample(offset, k, &position, &heading)) continue;
      dancers.draw_figure(position.x, position.y, position.z, heading.x, heading.y, heading.z,
                          state.variation, motion_frame(state));
    }
  }
}

}  // namespace

void draw_scene_0(const ShowState& state, const SceneObjects& objects, ScreenSize screen) {
  begin_on_floor(state, objects, screen);
  const DancerDrawer dancers(objects);
  dancers.draw_figure(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, centre_motion, motion_frame(state));
  scatter_reset();
  // Each dancer starts its dance at its own frame of the crowd's clip.
  const auto offset_scale = static_cast<float>(objects.dancer_model.frame_count(state.variation));
  const unsigned rings = formation_rows(state);
  for (unsigned i = 0; i < rings; ++i) draw_ring(i, state, dancers, offset_scale);
}

void draw_scene_1(const ShowState& state, const SceneObjects& objects, ScreenSize screen) {
  set_orbit_camera(state, objects, screen);
  draw_background(objects.background_xb2, objects);
  DancerDrawer(objects).draw_figure(0.0f, 10.0f, 0.0f, 0.0f, 2.1f, 0.0f, state.variation,
                                    motion_frame(state));
  scatter_reset();
  D3DXMATRIX rock;
  D3DXMatrixRotationX(&rock, rocking_tilt(state));
  for (int ring = 0; ring < 100; ++ring) draw_item_ring(ring, rock, objects);
}

void draw_scene_2(const ShowState& state, const SceneObjects& objects, ScreenSize screen) {
  begin_on_floor(state, objects, screen);
  scatter_reset();
  const DancerDrawer dancers(objects);
  const unsigned rows = formation_rows(state);
  for (unsigned i = 0; i < rows; ++i) {
    for (unsigned j = 0; j < rows; ++j) {
      dancers.draw_figure(-3.0f * static_cast<float>(i), 0.0f, 3.0f * static_cast<float>(j),
                          0.0f, 0.0f, 0.0f, state.variation, motion_frame(state));
    }
  }
}

void draw_scene_3(const ShowState& state, const SceneObjects& objects, ScreenSize screen) {
  begin_on_floor(state, objects, screen);
  walk_tracks(objects.tracks_of_scene_3, state, objects);
}

void draw_scene_4(const ShowState& state, const SceneObjects& objects, ScreenSize screen) {
  begin_on_floor(state, objects, screen);
  walk_tracks(objects.tracks_of_scene_4, state, objects);
}

std::optional<CameraPose> formation_camera(int scene, const ShowState& state) {
  if (scene == 1) return orbit_camera(state);
  if (scene < 0 || scene > 4) return std::nullopt;
  return camera_view(state);
}

void draw_scene(int scene, const ShowState& state, const SceneObjects& objects,
                ScreenSize screen) {
  static constexpr std::array<Formation, 5> formations = {
      draw_scene_0, draw_scene_1, draw_scene_2, draw_scene_3, draw_scene_4,
  };
  if (scene < 0 || scene >= static_cast<int>(formations.size())) return;
  formations[scene](state, objects, screen);
}

}  // namespace zelo
