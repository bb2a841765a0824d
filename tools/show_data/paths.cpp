// Path shapes. Shapes are drawn in a plane (x to the right, y up as seen from a camera at -z),
// then laid on the floor with their y along +z, so they read upright from the front.
#include "paths.h"

#include <cmath>
#include <numbers>

#include "resources/show_files.h"

namespace zelo::show_data {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

struct Point {
  float x, y;
};

using Outline = std::vector<Point>;

std::vector<D3DXVECTOR3> on_floor(const Outline& outline, const D3DXVECTOR3& centre) {
  std::vector<D3DXVECTOR3> points;
  for (const Point& p : outline) points.push_back({centre.x + p.x, 0.0f, centre.z + p.y});
  return points;
}

// A five-pointed star, one point straight up.
Outline star(float outer, float inner) {
  Outline outline;
  for (int i = 0; i < 10; ++i) {
    const float angle = pi / 2.0f - static_cast<float>(i) * pi / 5.0f;
    const float r = i % 2 == 0 ? outer : inner;
    outline.push_back({r * std::cos(angle), r * std::sin(angle)});
  }
  return outline;
}

// The classic heart curve, scaled to `size` across.
Outline heart(float size, int corners) {
  Outline outline;
  const float scale = size / 32.0f;
  for (int i = 0; i < corners; ++i) {
    const float t = 2.0f * pi * static_cast<float>(i) / static_cast<float>(corners);
    const float x = 16.0f * std::pow(std::sin(t), 3.0f);
    const float y =
        13.0f * std::cos(t) - 5.0f * std::cos(2 * t) - 2.0f * std::cos(3 * t) - std::cos(4 * t);
    outline.push_back({x * scale, (y + 2.0f) * scale});
  }
  return outline;
}

// A crescent with its horns up and to the right: the outer circle's arc round the left, then
// back along a second circle, shifted towards the horns, that bites the moon's inner edge.
Outline crescent(float radius, int corners_per_arc) {
  const float bite_radius = radius * 0.86f;
  const Point bite{radius * 0.36f, radius * 0.26f};
  auto in_bite = [&](const Point& p) {
    const float dx = p.x - bite.x, dy = p.y - bite.y;
    return dx * dx + dy * dy < bite_radius * bite_radius;
  };
  auto on_moon = [&](float a) { return Point{radius * std::cos(a), radius * std::sin(a)}; };
  // The horns: where the outer circle leaves the bite, either side of the bite's middle.
  const float middle = std::atan2(bite.y, bite.x);
  float top = middle, bottom = middle;
  while (in_bite(on_moon(top))) top += 0.001f;
  while (in_bite(on_moon(bottom))) bottom -= 0.001f;

  Outline outline;
  const float outer_sweep = bottom + 2.0f * pi - top;
  for (int i = 0; i <= corners_per_arc; ++i) {
    outline.push_back(on_moon(top + outer_sweep * static_cast<float>(i) / corners_per_arc));
  }
  // The inner edge runs from the lower horn back to the upper one the short way, past the
  // bite's left side.
  const Point lower = outline.back(), upper = outline.front();
  const float from = std::atan2(lower.y - bite.y, lower.x - bite.x);
  float to = std::atan2(upper.y - bite.y, upper.x - bite.x);
  if (to > from) to -= 2.0f * pi;
  for (int i = 1; i < corners_per_arc; ++i) {
    const float a = from + (to - from) * static_cast<float>(i) / corners_per_arc;
    outline.push_back({bite.x + bite_radius * std::cos(a), bite.y + bite_radius * std::sin(a)});
  }
  return outline;
}

// A point of an ellipse turned by `tilt`.
Point on_ellipse(const Point& centre, float rx, float ry, float tilt, float a) {
  const float x = rx * std::cos(a), y = ry * std::sin(a);
  return {centre.x + x * std::cos(tilt) - y * std::sin(tilt),
          centre.y + x * std::sin(tilt) + y * std::cos(tilt)};
}

// A quaver: a tilted oval head at the lower left, a stem rising from its right side and a flag
// sweeping down to the right from the stem's top. The stem is wide enough for its two sides to
// read as two files of dancers.
Outline quaver(float height) {
  const float s = height / 30.0f;
  const Point head{-4.0f * s, -11.0f * s};
  const float rx = 6.0f * s, ry = 4.2f * s, tilt = 0.35f, top = 17.0f * s;
  auto at = [&](float a) { return on_ellipse(head, rx, ry, tilt, a); };
  // The stem's right side stands on the head's rightmost point, its left side meets the head's
  // upper edge.
  float right = 0.0f;
  for (float a = -pi; a < pi; a += 0.001f) {
    if (at(a).x > at(right).x) right = a;
  }
  const float stem_right = at(right).x, stem_left = stem_right - 3.6f * s;
  float join = right;
  while (at(join).x > stem_left) join += 0.001f;

  Outline outline;
  const int corners = 16;
  const float sweep = 2.0f * pi - (join - right);  // under the head, the long way round
  for (int i = 0; i <= corners; ++i) outline.push_back(at(right - sweep * i / corners));
  outline.push_back({stem_left, top});
  outline.push_back({stem_right, top});
  outline.push_back({stem_right + 4.0f * s, top - 3.0f * s});
  outline.push_back({stem_right + 7.0f * s, top - 8.0f * s});
  outline.push_back({stem_right + 6.0f * s, top - 14.0f * s});
  outline.push_back({stem_right + 4.0f * s, top - 9.0f * s});
  outline.push_back({stem_right, top - 8.0f * s});
  return outline;
}

Outline ellipse(float rx, float ry, float tilt, int corners) {
  Outline outline;
  for (int i = 0; i < corners; ++i) {
    outline.push_back(on_ellipse({0.0f, 0.0f}, rx, ry, tilt,
                                 2.0f * pi * static_cast<float>(i) / static_cast<float>(corners)));
  }
  return outline;
}

Outline moved(const Outline& outline, const Point& by) {
  Outline out;
  for (const Point& p : outline) out.push_back({p.x + by.x, p.y + by.y});
  return out;
}

}  // namespace

D3DXVECTOR3 scene_3_shape_centre(int shape) {
  return {-45.0f + 30.0f * static_cast<float>(shape), 0.0f, 14.0f};
}

std::vector<NamedPath> scene_3_paths() {
  const auto& files = show_files::scene_3_tracks;
  return {{files[0], on_floor(star(13.5f, 5.5f), scene_3_shape_centre(0))},
          {files[1], on_floor(heart(25.0f, 40), scene_3_shape_centre(1))},
          {files[2], on_floor(crescent(13.0f, 20), scene_3_shape_centre(2))},
          {files[3], on_floor(quaver(30.0f), scene_3_shape_centre(3))}};
}

std::vector<NamedPath> scene_4_paths() {
  const float heart_radius = 5.5f, petal_length = 12.0f, petal_width = 6.5f;
  std::vector<NamedPath> paths;
  const auto& files = show_files::scene_4_tracks;
  paths.push_back({files[0], on_floor(ellipse(heart_radius, heart_radius, 0.0f, 24), {})});
  const float petal_centre = heart_radius + 3.5f + petal_length;
  for (int i = 0; i < 6; ++i) {
    const float angle = pi / 2.0f + static_cast<float>(i) * pi / 3.0f;
    const Outline petal = moved(ellipse(petal_length, petal_width, angle, 24),
                                {petal_centre * std::cos(angle), petal_centre * std::sin(angle)});
    paths.push_back({files[i + 1], on_floor(petal, {})});
  }
  return paths;
}

}  // namespace zelo::show_data
