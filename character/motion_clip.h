// A dance motion: its rows as read, and for every frame the final matrix of each of the nine
// parts, so drawing a posed part needs only a look-up.
#pragma once

#include <string>
#include <vector>

#include "character/part_id.h"
#include "platform/d3dx9/math.h"
#include "resources/number_file.h"

namespace zelo {

class MotionClip {
 public:
  // Matrices stored per frame: the figure's translation, then one per part.
  static constexpr int matrices_per_frame = 1 + part_count;

  MotionClip() = default;

  // Reads the motion file. False, leaving the clip empty, when no row could be read.
  bool load(const std::string& path);
  // Computes every frame's part matrices from the rows and the parts' pivots.
  void build_poses(const PartOffsets& part_offsets);

  int frame_count() const { return frame_count_; }
  // The matrix of `part` in the frame that `frame_counter` falls on (the motion loops).
  // Only for a clip with frames.
  const D3DXMATRIX& part_pose(unsigned frame_counter, PartId part) const;
  // The nine part matrices of that frame in PartId order, found once for a whole figure.
  const D3DXMATRIX* frame_poses(unsigned frame_counter) const;
  // Matrix 0 of a frame: the translation of the whole figure.
  const D3DXMATRIX& figure_translation(int frame) const;

 private:
  std::vector<MotionRow> rows_;
  std::vector<D3DXMATRIX> poses_;
  int frame_count_ = 0;
};

}  // namespace zelo
