// Pictures of the dancer for the far field of a large crowd. At start-up every dance's frames
// (up to 64, evenly spaced) are drawn from 16 azimuths round the figure at 4 elevations, and its
// shadow from above for 16 headings, into one render-target texture per dance. A far dancer is
// then a camera-facing quad showing the nearest view at its current frame, and its shadow a
// quad on the floor: two alpha-tested quads instead of eighteen meshes. Each picture is only
// as large as what it shows, packed on shelves.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/math.h"
#include "platform/win32/com_ptr.h"

namespace zelo {

class DancerModel;
class MotionClip;

inline constexpr int impostor_azimuths = 16;
inline constexpr int impostor_elevations = 4;
inline constexpr int impostor_sizes = 1;
// Frames beyond this many are pictured every second (third ...) frame.
inline constexpr int impostor_frames_per_clip = 64;

// Which picture a far dancer is drawn from: the view nearest to where the camera stands, in the
// figure's own frame (its turn undone), and the pictured frame the dance is on.
struct ImpostorTile {
  int azimuth;    // 0 looks at the figure's front (+z), counting round through +x
  int elevation;  // 0 lowest
  int frame;      // pictured frame: the dance's frame over the clip's frame step
  bool operator==(const ImpostorTile&) const = default;
};

// `to_camera` from the figure to the eye in the figure's frame; `frame_counter` loops over
// `frame_count` frames, of which every `frame_step`-th is pictured.
ImpostorTile impostor_tile(const D3DXVECTOR3& to_camera, unsigned frame_counter, int frame_count,
                           int frame_step);

// Where a far dancer stands and how it is seen, for one pair of quads.
struct FarDancer {
  D3DXVECTOR3 position;
  D3DXMATRIX turn;  // the figure's yaw, pitch and roll
  float yaw;
  int clip;  // the motion slot it dances
  unsigned frame_counter;
  D3DXVECTOR3 eye;  // the camera's position
};

class ImpostorAtlas {
 public:
  // Draws the pictures of `model`, whose every part mesh is loaded and whose every loaded slot
  // has frames, showing it `height_px` tall, a texel to a pixel. Leaves the device's
  // target, depth surface, transforms and depth test as it found them. ok() is false when
  // anything is missing or refused; nothing is drawn from it then.
  ImpostorAtlas(IDirect3DDevice9* device, const DancerModel& model, float height_px);
  ~ImpostorAtlas();
  ImpostorAtlas(const ImpostorAtlas&) = delete;
  ImpostorAtlas& operator=(const ImpostorAtlas&) = delete;

  bool ok() const { return ok_; }
  // Texels held by all the pictures, four bytes each.
  std::size_t texel_count() const;

  // Adds a far dancer's quads; they are drawn by draw_far_field.
  void add(const FarDancer& dancer);
  // Draws the quads added since the last call, alpha-tested and depth-tested, one draw per
  // dance, and forgets them. Leaves the alpha test off and the world matrix the identity.
  void draw_far_field(IDirect3DDevice9* device);

  // One dance's pictures and the quads gathered for it; defined with the drawing.
  struct Clip;

 private:
  bool build_clip(IDirect3DDevice9* device, const DancerModel& model, int slot, Clip* clip) const;
  bool draw_pictures(IDirect3DDevice9* device, const DancerModel& model, const MotionClip& motion,
                     std::span<const D3DXMATRIX> body_turns,
                     std::span<const D3DXMATRIX> shadow_turns, const Clip& clip) const;

  float texels_per_unit_ = 0.0f;
  int level_ = 0;  // of the meshes the pictures are drawn from
  std::vector<std::unique_ptr<Clip>> clips_;  // by motion slot
  bool ok_ = false;
};

}  // namespace zelo
