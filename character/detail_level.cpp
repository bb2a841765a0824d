// The thresholds where simplified meshes stop showing: measured on the shipped dancer at
// 640 x 480 (crowd_bench's closing lines: the frame time against the share of pixels that
// change), where a tenth of the faces still reads as a dancer below 6 px.
#include "character/detail_level.h"

#include <limits>

namespace zelo {

int detail_level(float height_px, bool lod) {
  if (!lod || height_px > 36.0f) return 0;
  if (height_px > 16.0f) return 1;
  if (height_px > 6.0f) return 2;
  return 3;
}

float projected_height(float height, float depth, float projection_y_scale, float viewport_height) {
  if (depth <= 0.0f) return std::numeric_limits<float>::infinity();
  return height * projection_y_scale / depth * viewport_height / 2.0f;
}

}  // namespace zelo
