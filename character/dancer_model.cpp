// The dancer model: part table from zelo.ini, the eighteen meshes, the motion slots, and
// draw_figure with the planar shadow made from each part's shade mesh.
#include "character/dancer_model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "character/detail_level.h"
#include "platform/crt/crt.h"
#include "platform/win32/profile.h"
#include "resources/show_files.h"

namespace zelo {

namespace {

static_assert(show_files::part_files.size() == part_count);

std::string profile_text(const char* section, const std::string& key, const char* fallback,
                         const std::string& settings_path) {
  std::string value;
  GetPrivateProfileStringA(section, key.c_str(), fallback, &value, settings_path.c_str());
  return value;
}

float profile_real(const std::string& key, const std::string& settings_path) {
  return static_cast<float>(atof(profile_text("mob", key, nullptr, settings_path).c_str()));
}

PartOffsets part_offsets(const PartTable& table) {
  PartOffsets offsets;
  for (int p = 0; p < part_count; ++p) offsets[p] = table[p].part_offset;
  return offsets;
}

std::unique_ptr<MeshResource> load_mesh(IDirect3DDevice9* device, const std::string& path) {
  auto mesh = std::make_unique<MeshResource>();
  mesh->load(device, path);
  return mesh;
}

// The shadow leans by a fixed tilt in world orientation, is flattened onto y = 0 and lifted
// 0.1 so it is not drawn into the floor.
D3DXMATRIX fixed_shadow_drop() {
  D3DXMATRIX lean, flatten, lift, drop;
  D3DXMatrixRotationYawPitchRoll(&lean, 0.0f, 0.5f, 0.3f);
  D3DXMatrixScaling(&flatten, 1.0f, 0.0f, 1.0f);
  D3DXMatrixTranslation(&lift, 0.0f, 0.1f, 0.0f);
  D3DXMatrixMultiply(&drop, &lean, &flatten);
  D3DXMatrixMultiply(&drop, &drop, &lift);
  return drop;
}

// Every mesh's levels but the flag's, which would lose its stick first.
void build_levels(PartId part, MeshResource& mesh) {
  if (part != negi) mesh.build_levels(detail_level_faces);
}

float height_of(const std::array<std::unique_ptr<MeshResource>, part_count>& meshes) {
  float low = std::numeric_limits<float>::max(), high = std::numeric_limits<float>::lowest();
  for (const auto& mesh : meshes) {
    D3DXVECTOR3 a, b;
    if (!mesh->bounds(&a, &b)) continue;
    low = std::min(low, a.y);
    high = std::max(high, b.y);
  }
  return high > low ? high - low : 0.0f;
}

const D3DXMATRIX& rest_pose() {
  static const D3DXMATRIX identity = [] {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
  }();
  return identity;
}

struct Sphere {
  D3DXVECTOR3 centre;
  float radius = 0.0f;
};


// The sphere round the box of a mesh's positions at every level (a simpler level's rounded
// pieces are grown back a little, so they may stand out of the full mesh's box); none for an
// empty or missing mesh.
std::optional<Sphere> mesh_sphere(const MeshResource& mesh) {
  D3DXVECTOR3 low, high;
  if (!mesh.bounds(&low, &high)) return std::nullopt;
  for (int level = 1; level < static_cast<int>(detail_level_faces.size()); ++level) {
    D3DXVECTOR3 level_low, level_high;
    if (!mesh.bounds(&level_low, &level_high, level)) continue;
    low = {std::min(low.x, level_low.x), std::min(low.y, level_low.y),
           std::min(low.z, level_low.z)};
    high = {std::max(high.x, level_high.x), std::max(high.y, level_high.y),
            std::max(high.z, level_high.z)};
  }
  const D3DXVECTOR3 diagonal = high - low;
  return Sphere{(low + high) * 0.5f, D3DXVec3Length(&diagonal) * 0.5f};
}

// At most how much `m` lengthens a vector: its largest singular value, bounded by the largest
// absolute row sum of its rows' dot products. For a turn, as the poses are, that is 1; for
// rows at right angles, the longest row.
float largest_stretch(const D3DXMATRIX& m) {
  float largest = 0.0f;
  for (int i = 0; i < 3; ++i) {
    float row_sum = 0.0f;
    for (int j = 0; j < 3; ++j)
      row_sum += std::fabs(m(i, 0) * m(j, 0) + m(i, 1) * m(j, 1) + m(i, 2) * m(j, 2));
    largest = std::max(largest, row_sum);
  }
  return std::sqrt(largest);
}

// How far from the figure's origin a point of `sphere` can lie once posed by `pose`, which
// stretches by at most `stretch`.
float posed_reach(const Sphere& sphere, const D3DXMATRIX& pose, float stretch) {
  D3DXVECTOR4 centre;
  D3DXVec3Transform(&centre, &sphere.centre, &pose);
  const D3DXVECTOR3 moved(centre.x, centre.y, centre.z);
  return D3DXVec3Length(&moved) + sphere.radius * stretch;
}

}  // namespace

PartTable read_part_table(const std::string& settings_path) {
  PartTable table;
  for (int p = 0; p < part_count; ++p) {
    const show_files::PartFiles& part = show_files::part_files[p];
    PartTableRow& row = table[p];
    row.main_file = profile_text("mob_file", part_names[p], part.main_file, settings_path);
    row.shade_file = profile_text("mob_shade", part_names[p], part.shade_file, settings_path);
    const std::string stem = part_names[p];
    row.part_offset.x = profile_real(stem + "_x", settings_path);
    row.part_offset.y = profile_real(stem + "_y", settings_path);
    row.part_offset.z = profile_real(stem + "_z", settings_path);
  }
  return table;
}

DancerModel::DancerModel(IDirect3DDevice9* device, const std::string& exe_dir)
    : device_(device), part_table_(read_part_table(exe_dir + show_files::settings)),
      shadow_drop_(fixed_shadow_drop()) {
  for (int p = 0; p < part_count; ++p) {
    part_meshes_[p] = load_mesh(device_, exe_dir + part_table_[p].main_file);
    shade_meshes_[p] = load_mesh(device_, exe_dir + part_table_[p].shade_file);
    build_levels(static_cast<PartId>(p), *part_meshes_[p]);
    build_levels(static_cast<PartId>(p), *shade_meshes_[p]);
  }
  standing_height_ = height_of(part_meshes_);
  reach_ = farthest_reach();
}

DancerModel::~DancerModel() {
  for (auto& motion : motions_) motion.reset();
  for (int p = 0; p < part_count; ++p) {
    part_meshes_[p].reset();
    shade_meshes_[p].reset();
  }
}

int DancerModel::load_motion(const std::string& path) {
  if (motion_count_ >= motion_slots) return 0;
  auto clip = std::make_unique<MotionClip>();
  clip->load(path);
  clip->build_poses(part_offsets(part_table_));
  motions_[motion_count_] = std::move(clip);
  ++motion_count_;
  reach_ = farthest_reach();
  return motion_count_;
}

// The figure's turn keeps lengths, so a posed point lies as far from the figure's origin as from
// the pose's; its shadow point is that one through the shadow's drop, which stretches by at most
// its largest stretch and moves by its lift.
float DancerModel::farthest_reach() const {
  std::array<std::optional<Sphere>, part_count> parts, shades;
  for (int p = 0; p < part_count; ++p) {
    parts[p] = mesh_sphere(*part_meshes_[p]);
    shades[p] = mesh_sphere(*shade_meshes_[p]);
  }
  const float drop_stretch = largest_stretch(shadow_drop_);
  const D3DXVECTOR3 lift_by(shadow_drop_(3, 0), shadow_drop_(3, 1), shadow_drop_(3, 2));
  const float lift = D3DXVec3Length(&lift_by);
  float reach = 0.0f;
  // Not a number comes of a pose that cannot be bounded.
  const auto consider = [&](float d) {
    reach = std::isnan(d) ? std::numeric_limits<float>::infinity() : std::max(reach, d);
  };
  const auto take_pose = [&](int p, const D3DXMATRIX& pose) {
    const float stretch = largest_stretch(pose);
    if (parts[p]) consider(posed_reach(*parts[p], pose, stretch));
    if (shades[p]) consider(drop_stretch * posed_reach(*shades[p], pose, stretch) + lift);
  };
  for (int p = 0; p < part_count; ++p) take_pose(p, rest_pose());
  for (const auto& clip : motions_) {
    if (clip == nullptr) continue;
    for (int f = 0; f < clip->frame_count(); ++f) {
      const D3DXMATRIX* poses = clip->frame_poses(static_cast<unsigned>(f));
      for (int p = 0; p < part_count; ++p) take_pose(p, poses[p]);
    }
  }
  return reach;
}

int DancerModel::slot_for(int motion_index) const {
  return motion_index < 0 || motion_index >= motion_count_ ? 0 : motion_index;
}

const MotionClip* DancerModel::clip_for(int motion_index) const {
  const MotionClip* clip = motions_[slot_for(motion_index)].get();
  return clip != nullptr && clip->frame_count() > 0 ? clip : nullptr;
}

const MotionClip* DancerModel::clip(int slot) const {
  return slot >= 0 && slot < motion_count_ ? motions_[slot].get() : nullptr;
}

// The pictures are a texel to a pixel where a dancer becomes one, so crossing over changes as
// little as can be.
bool DancerModel::build_impostors() {
  impostors_.reset();
  auto atlas = std::make_unique<ImpostorAtlas>(device_, *this, impostor_below_px);
  if (atlas->ok()) impostors_ = std::move(atlas);
  return has_impostors();
}

void DancerModel::draw_far_field() const {
  if (impostors_) impostors_->draw_far_field(device_);
}

int DancerModel::frame_count(int motion_index) const {
  const MotionClip* clip = clip_for(motion_index);
  return clip != nullptr ? clip->frame_count() : 0;
}

void DancerModel::draw_figure(float x, float y, float z, float pitch, float yaw, float roll,
                              int motion_index, unsigned frame) const {
  const float height = height_on_screen(x, y, z);
  D3DXMATRIX place, turn, figure, shadow;
  D3DXMatrixRotationYawPitchRoll(&turn, yaw, pitch, roll);
  if (impostors_ && detail_levels_ && height < impostor_below_px) {
    add_far_dancer(x, y, z, turn, yaw, motion_index, frame);
    return;
  }
  const MotionClip* clip = clip_for(motion_index);
  D3DXMatrixTranslation(&place, x, y, z);
  D3DXMatrixMultiply(&figure, &turn, &place);
  // The lean comes after the turn, so the shadow's shape turns with the figure but its
  // direction does not.
  D3DXMatrixMultiply(&shadow, &turn, &shadow_drop_);
  D3DXMatrixMultiply(&shadow, &shadow, &place);

  const D3DXMATRIX* poses = clip != nullptr ? clip->frame_poses(frame) : nullptr;
  const int level = detail_level(height, detail_levels_);
  D3DXMATRIX world;
  for (int p = 0; p < part_count; ++p) {
    const D3DXMATRIX& pose = poses != nullptr ? poses[p] : rest_pose();
    part_meshes_[p]->draw(device_, *D3DXMatrixMultiply(&world, &pose, &figure), level);
    shade_meshes_[p]->draw(device_, *D3DXMatrixMultiply(&world, &pose, &shadow), level);
  }
}

int DancerModel::detail_level_at(float x, float y, float z) const {
  return detail_level(height_on_screen(x, y, z), detail_levels_);
}

// By where the figure stands, not how it is posed, so a dance cannot flip it between levels.
float DancerModel::height_on_screen(float x, float y, float z) const {
  constexpr float unknown = std::numeric_limits<float>::infinity();
  if (!detail_levels_ || device_ == nullptr) return unknown;  // and no need to ask the device
  D3DXMATRIX view, projection;
  D3DVIEWPORT9 viewport{};
  if (FAILED(device_->GetTransform(D3DTS_VIEW, &view)) ||
      FAILED(device_->GetTransform(D3DTS_PROJECTION, &projection)) ||
      FAILED(device_->GetViewport(&viewport)))
    return unknown;
  const float depth = x * view.m[0][2] + y * view.m[1][2] + z * view.m[2][2] + view.m[3][2];
  return projected_height(standing_height_, depth, projection.m[1][1],
                          static_cast<float>(viewport.Height));
}

// The eye is where the view's inverse takes the origin: the view's rows are the camera's axes,
// so it is minus the view's translation turned back by them.
void DancerModel::add_far_dancer(float x, float y, float z, const D3DXMATRIX& turn, float yaw,
                                 int motion_index, unsigned frame) const {
  D3DXMATRIX view;
  if (FAILED(device_->GetTransform(D3DTS_VIEW, &view))) return;
  FarDancer dancer{{x, y, z}, turn, yaw, slot_for(motion_index), frame, {}};
  float eye[3];
  for (int i = 0; i < 3; ++i)
    eye[i] = -(view(3, 0) * view(i, 0) + view(3, 1) * view(i, 1) + view(3, 2) * view(i, 2));
  dancer.eye = {eye[0], eye[1], eye[2]};
  impostors_->add(dancer);
}

}  // namespace zelo
