// Private to the d3d9 backends and the crowd benchmark: which instances of a repeated pattern of
// draws may show under a view and projection, so that the device and a program that mirrors it
// leave out exactly the same ones.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "platform/d3d9/types.h"

namespace zelo {

struct BoundingSphere {
  float x = 0, y = 0, z = 0, radius = 0;
};

// The smallest sphere about the box of the points (anything with x, y and z), with a little to
// spare for rounding. `points` must not be empty.
template <class Point>
BoundingSphere bounding_sphere(std::span<const Point> points) {
  float low[3] = {points[0].x, points[0].y, points[0].z};
  float high[3] = {low[0], low[1], low[2]};
  for (const Point& v : points) {
    const float p[3] = {v.x, v.y, v.z};
    for (int i = 0; i < 3; ++i) {
      low[i] = std::min(low[i], p[i]);
      high[i] = std::max(high[i], p[i]);
    }
  }
  BoundingSphere s{(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2, 0};
  float most = 0;
  for (const Point& v : points) {
    const float dx = v.x - s.x, dy = v.y - s.y, dz = v.z - s.z;
    most = std::max(most, dx * dx + dy * dy + dz * dz);
  }
  s.radius = std::sqrt(most) * 1.001f + 1e-4f;
  return s;
}

// a times b, D3D's row-vector order: a applies first.
D3DMATRIX product(const D3DMATRIX& a, const D3DMATRIX& b);

class ViewVolume {
 public:
  ViewVolume() = default;
  ViewVolume(const D3DMATRIX& view, const D3DMATRIX& projection);

  // False only when every draw of an instance (its bounds in model space, one per draw, placed
  // by `worlds`, as many) lies wholly outside one and the same plane.
  bool may_show(std::span<const BoundingSphere> bounds, const D3DMATRIX* worlds) const;

 private:
  // A clip plane as a function of world position: inside where a x + b y + c z + d >= 0.
  struct Plane {
    float a = 0, b = 0, c = 0, d = 0;
  };
  std::array<Plane, 6> planes_{};
};

}  // namespace zelo
