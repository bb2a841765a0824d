// The nine parts of the dancer, in the order shared by the part table, the meshes, the pose
// matrices of a motion frame and the drawing.
#pragma once

#include <array>

#include "platform/d3dx9/math.h"

namespace zelo {

enum PartId { body, l_arm, l_leg, r_arm, r_leg, negi, head, l_head, r_head };

constexpr int part_count = 9;

// Each part's key in zelo.ini's "mob_file" and "mob_shade", and the stem of its "mob" keys.
constexpr std::array<const char*, part_count> part_names = {
    "body", "l_arm", "l_leg", "r_arm", "r_leg", "negi", "head", "l_head", "r_head",
};

// Each part hangs on its parent's pivot; the body is the root.
constexpr int root_part = -1;
constexpr std::array<int, part_count> part_parent = {
    root_part, body, body, body, body, r_arm, body, head, head,
};

// Pivot of each part in model space, by PartId.
using PartOffsets = std::array<D3DXVECTOR3, part_count>;

}  // namespace zelo
