// The one nine-part dancer every figure on screen is drawn from: its part table, a main and a
// shade mesh per part, up to five dance motions, and the drawing of a placed, posed figure with
// its flattened shadow.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "character/impostor_atlas.h"
#include "character/motion_clip.h"
#include "character/part_id.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/math.h"
#include "render/mesh_resource.h"

namespace zelo {

struct PartTableRow {
  std::string main_file;   // relative to the program's directory
  std::string shade_file;  // ditto
  D3DXVECTOR3 part_offset;  // the part's pivot in model space
};

using PartTable = std::array<PartTableRow, part_count>;

// The part table from the settings file: "mob_file" and "mob_shade" name each part's meshes
// (key = part name, built-in names when missing), "mob" holds the pivots ("body_x" ...; 0 when
// missing or not a number). A configured file name is used whole, at any length.
PartTable read_part_table(const std::string& settings_path);

class DancerModel {
 public:
  static constexpr int motion_slots = 5;

  // Reads the part table from exe_dir + "zelo.ini" and loads the eighteen meshes from exe_dir.
  // A mesh that does not load stays empty: that part, or its shadow, is not seen. `device` is
  // used, not owned.
  DancerModel(IDirect3DDevice9* device, const std::string& exe_dir);
  ~DancerModel();
  DancerModel(const DancerModel&) = delete;
  DancerModel& operator=(const DancerModel&) = delete;

  // Loads a motion file into the next slot and builds its poses from the part pivots. The slot
  // is taken even when the file does not load (that slot then shows the rest pose), so later
  // files keep their slot numbers. Returns the new motion_count, or 0 when all slots are taken.
  int load_motion(const std::string& path);

  // Draws the nine parts, each followed by its shadow: the posed part turned by yaw, pitch and
  // roll and moved to (x, y, z); the shadow flattened onto the plane 0.1 above y, leaning the
  // same way whatever the figure's heading. A slot outside the filled ones dances slot 0; the
  // motion loops over `frame`. With detail levels on, a figure standing small on screen (by the
  // device's view, projection and viewport) is drawn from simplified meshes; the flag stays
  // whole, since it is thin enough to vanish when simplified. Smaller still, with impostors
  // built, it joins the far field instead.
  void draw_figure(float x, float y, float z, float pitch, float yaw, float roll,
                   int motion_index, unsigned frame) const;

  // Frames of the motion draw_figure dances for `motion_index`; 0 when that is the rest pose.
  int frame_count(int motion_index) const;

  // On by default; off draws every figure from its full meshes.
  void use_detail_levels(bool on) { detail_levels_ = on; }
  // Once the motions are loaded: with detail levels on, a figure standing smaller on screen
  // than impostor_below_px is then added to the far field instead of drawn, for
  // draw_far_field. False, and every figure drawn from meshes, when the pictures cannot be
  // made (a part mesh missing, a slot without frames, a render target refused).
  bool build_impostors();
  bool has_impostors() const { return impostors_ != nullptr; }
  const ImpostorAtlas* impostors() const { return impostors_.get(); }
  // Draws the far field gathered since the last call, through the same camera.
  void draw_far_field() const;
  // The level draw_figure takes for a figure standing at (x, y, z).
  int detail_level_at(float x, float y, float z) const;
  // How tall a figure standing at (x, y, z) is on screen, in pixels; infinite when the device
  // cannot tell.
  float height_on_screen(float x, float y, float z) const;
  // From the lowest point of the part meshes to the highest, in the rest pose.
  float standing_height() const { return standing_height_; }
  const MeshResource& part_mesh(PartId part) const { return *part_meshes_[part]; }
  const MeshResource& shade_mesh(PartId part) const { return *shade_meshes_[part]; }
  // The motion in `slot`; null for a slot not taken.
  const MotionClip* clip(int slot) const;
  // The shadow's fixed lean, flattening and lift, the same for every part of every figure.
  const D3DXMATRIX& shadow_drop() const { return shadow_drop_; }

  const PartTable& part_table() const { return part_table_; }
  int motion_count() const { return motion_count_; }
  // How far from (x, y, z) any part or shadow draw_figure draws can reach, whatever the turn,
  // in the rest pose and every pose of the loaded motions. Infinite when that is not known.
  float reach() const { return reach_; }

 private:
  // The slot that motion_index dances: itself, or 0 when no such slot is filled.
  int slot_for(int motion_index) const;
  // The clip that motion_index dances, after the fallback to slot 0; null for the rest pose.
  const MotionClip* clip_for(int motion_index) const;
  void add_far_dancer(float x, float y, float z, const D3DXMATRIX& turn, float yaw,
                      int motion_index, unsigned frame) const;
  float farthest_reach() const;

  IDirect3DDevice9* device_;
  PartTable part_table_;
  std::array<std::unique_ptr<MeshResource>, part_count> part_meshes_;
  std::array<std::unique_ptr<MeshResource>, part_count> shade_meshes_;
  std::array<std::unique_ptr<MotionClip>, motion_slots> motions_;
  int motion_count_ = 0;
  D3DXMATRIX shadow_drop_;
  float standing_height_ = 0.0f;
  bool detail_levels_ = true;
  float reach_ = 0.0f;
  std::unique_ptr<ImpostorAtlas> impostors_;  // gathers the far field while drawing
};

}  // namespace zelo
