// Motion loading and the pose computation: a part turns about its own pivot, then follows its
// parent's turn about the parent's pivot, up to the body; then the whole figure moves by t.
#include "character/motion_clip.h"

namespace zelo {

namespace {

D3DXMATRIX translation(const D3DXVECTOR3& v) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, v.x, v.y, v.z);
  return m;
}

// Angles as stored: x pitch, y yaw, z roll.
D3DXMATRIX rotation(const D3DXVECTOR3& angles) {
  D3DXMATRIX m;
  D3DXMatrixRotationYawPitchRoll(&m, angles.y, angles.x, angles.z);
  return m;
}

// T(-P_p) R_p T(P_p - P_parent) R_parent ... R_body T(t) T(P_body), multiplied left to right
// from the frame's raw rotations.
D3DXMATRIX part_matrix(int part, const std::array<D3DXMATRIX, part_count>& rotations,
                       const D3DXVECTOR3& t, const PartOffsets& pivots) {
  D3DXMATRIX m = translation(-pivots[part]) * rotations[part];
  for (int child = part, parent = part_parent[part]; parent != root_part;
       child = parent, parent = part_parent[parent]) {
    m = m * translation(pivots[child] - pivots[parent]) * rotations[parent];
  }
  return m * translation(t) * translation(pivots[body]);
}

}  // namespace

bool MotionClip::load(const std::string& path) {
  CsvTable table = read_csv_table(path);
  rows_ = std::move(table.rows);
  frame_count_ = static_cast<int>(rows_.size());
  poses_.assign(rows_.size() * matrices_per_frame, D3DXMATRIX());
  return frame_count_ > 0;
}

void MotionClip::build_poses(const PartOffsets& part_offsets) {
  for (int f = 0; f < frame_count_; ++f) {
    const MotionRow& row = rows_[f];
    const D3DXVECTOR3& t = row[0];
    std::array<D3DXMATRIX, part_count> rotations;
    for (int p = 0; p < part_count; ++p) rotations[p] = rotation(row[1 + p]);

    D3DXMATRIX* frame = &poses_[static_cast<std::size_t>(f) * matrices_per_frame];
    frame[0] = translation(t);
    for (int p = 0; p < part_count; ++p) {
      frame[1 + p] = part_matrix(p, rotations, t, part_offsets);
    }
  }
}

const D3DXMATRIX& MotionClip::part_pose(unsigned frame_counter, PartId part) const {
  return frame_poses(frame_counter)[part];
}

const D3DXMATRIX* MotionClip::frame_poses(unsigned frame_counter) const {
  const unsigned frame = frame_counter % static_cast<unsigned>(frame_count_);
  return &poses_[static_cast<std::size_t>(frame) * matrices_per_frame + 1];
}

const D3DXMATRIX& MotionClip::figure_translation(int frame) const {
  return poses_[static_cast<std::size_t>(frame) * matrices_per_frame];
}

}  // namespace zelo
