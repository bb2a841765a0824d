// The dancer model: part table from zelo.ini, the eighteen meshes, the motion slots, and
// draw_figure with the planar shadow made from each part's shade mesh.
#include "character/dancer_model.h"

#include <algorithm>
#include <limits>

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
D3DXMATRIX shadow_drop() {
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
      shadow_drop_(shadow_drop()) {
  for (int p = 0; p < part_count; ++p) {
    part_meshes_[p] = load_mesh(device_, exe_dir + part_table_[p].main_file);
    shade_meshes_[p] = load_mesh(device_, exe_dir + part_table_[p].shade_file);
    build_levels(static_cast<PartId>(p), *part_meshes_[p]);
    build_levels(static_cast<PartId>(p), *shade_meshes_[p]);
  }
  standing_height_ = height_of(part_meshes_);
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
  return ++motion_count_;
}

const MotionClip* DancerModel::clip_for(int motion_index) const {
  if (motion_index < 0 || motion_index >= motion_count_) motion_index = 0;
  const MotionClip* clip = motions_[motion_index].get();
  return clip != nullptr && clip->frame_count() > 0 ? clip : nullptr;
}

int DancerModel::frame_count(int motion_index) const {
  const MotionClip* clip = clip_for(motion_index);
  return clip != nullptr ? clip->frame_count() : 0;
}

void DancerModel::draw_figure(float x, float y, float z, float pitch, float yaw, float roll,
                              int motion_index, unsigned frame) const {
  const MotionClip* clip = clip_for(motion_index);
  D3DXMATRIX place, turn, figure, shadow;
  D3DXMatrixTranslation(&place, x, y, z);
  D3DXMatrixRotationYawPitchRoll(&turn, yaw, pitch, roll);
  D3DXMatrixMultiply(&figure, &turn, &place);
  // The lean comes after the turn, so the shadow's shape turns with the figure but its
  // direction does not.
  D3DXMatrixMultiply(&shadow, &turn, &shadow_drop_);
  D3DXMatrixMultiply(&shadow, &shadow, &place);

  const D3DXMATRIX* poses = clip != nullptr ? clip->frame_poses(frame) : nullptr;
  const int level = detail_level_at(x, y, z);
  D3DXMATRIX world;
  for (int p = 0; p < part_count; ++p) {
    const D3DXMATRIX& pose = poses != nullptr ? poses[p] : rest_pose();
    part_meshes_[p]->draw(device_, *D3DXMatrixMultiply(&world, &pose, &figure), level);
    shade_meshes_[p]->draw(device_, *D3DXMatrixMultiply(&world, &pose, &shadow), level);
  }
}

// By where the figure stands, not how it is posed, so a dance cannot flip it between levels.
int DancerModel::detail_level_at(float x, float y, float z) const {
  if (!detail_levels_ || device_ == nullptr) return 0;  // and no need to ask the device
  D3DXMATRIX view, projection;
  D3DVIEWPORT9 viewport{};
  if (FAILED(device_->GetTransform(D3DTS_VIEW, &view)) ||
      FAILED(device_->GetTransform(D3DTS_PROJECTION, &projection)) ||
      FAILED(device_->GetViewport(&viewport)))
    return 0;
  const float depth = x * view.m[0][2] + y * view.m[1][2] + z * view.m[2][2] + view.m[3][2];
  return detail_level(projected_height(standing_height_, depth, projection.m[1][1],
                                       static_cast<float>(viewport.Height)),
                      detail_levels_);
}

}  // namespace zelo
