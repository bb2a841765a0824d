// Path tracks: building segment lengths and headings, and walking to a dancer's place.
#include "show/path_track.h"

#include <cmath>

#include "resources/number_file.h"
#include "show/angles.h"

namespace zelo {

namespace {

float arc_tangent(float ratio) { return static_cast<float>(std::atan(ratio)); }

// The yaw that turns the figure's -z onto the segment's horizontal direction.
float yaw_of(float dx, float dz) {
  if (dz < 0.0f) return dx != 0.0f ? arc_tangent(dx / dz) : 0.0f;
  if (dz > 0.0f) {
    if (dx < 0.0f) return arc_tangent(dx / dz) + pi;
    if (dx > 0.0f) return arc_tangent(dx / dz) - pi;
    return pi;
  }
  if (dx > 0.0f) return -half_pi;
  if (dx < 0.0f) return half_pi;
  return 0.0f;
}

// The climb of the segment against its horizontal run: pitched by it, then turned by the yaw,
// the figure's -z follows the segment up or down and its up stands square to the path. A flat
// segment has pitch 0 exactly.
float pitch_of(float dx, float dy, float dz) {
  if (dy == 0.0f) return 0.0f;
  const float run = std::sqrt(dx * dx + dz * dz);
  if (run == 0.0f) return dy > 0.0f ? half_pi : -half_pi;
  return arc_tangent(dy / run);
}

}  // namespace

bool PathTrack::load(const std::string& path, float spacing, NumberFileLayout* layout) {
  const auto points = read_number_rows(path, [](FieldCursor& fields) {
    return fields.next_vector();
  }, layout);
  if (!points) {
    clear();
    return false;
  }
  return build(*points, spacing);
}

bool PathTrack::build(std::span<const D3DXVECTOR3> points, float spacing) {
  clear();
  const std::size_t n = points.size();
  std::vector<D3DXVECTOR3> headings(n);
  std::vector<float> lengths(n);
  float total = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const D3DXVECTOR3 d = points[(i + 1) % n] - points[i];
    lengths[i] = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    total += lengths[i];
    headings[i] = {pitch_of(d.x, d.y, d.z), yaw_of(d.x, d.z), 0.0f};
  }

  // No points, points too far-flung to measure or non-numeric, or a spacing that is not
  // positive make no usable track.
  if (n == 0 || !(spacing > 0.0f) || !std::isfinite(total)) return false;
  const float count = std::fmin(std::floor(total / spacing), static_cast<float>(max_figures));
  points_.assign(points.begin(), points.end());
  headings_ = std::move(headings);
  segment_lengths_ = std::move(lengths);
  spacing_ = spacing;
  total_length_ = total;
  figure_count_ = static_cast<int>(count);
  return true;
}

bool PathTrack::sample(double offset, int index, D3DXVECTOR3* position,
                       D3DXVECTOR3* heading) const {
  if (index < 0 || index >= figure_count_) return false;
  const double lap = total_length_;
  // One division rather than fmod, whose cost grows with offset / lap.
  double lap_offset = offset - std::floor(offset / lap) * lap;
  if (lap_offset < 0.0) lap_offset += lap;
  if (lap_offset >= lap) lap_offset -= lap;

  const int n = point_count();
  float dist = static_cast<float>(index) * spacing_ + static_cast<float>(lap_offset);
  int i = 0;
  while (dist >= segment_lengths_[i]) {
    dist -= segment_lengths_[i];
    i = i + 1 == n ? 0 : i + 1;
  }
  const int next = i + 1 == n ? 0 : i + 1;
  const float f = dist / segment_lengths_[i];
  *position = (points_[next] - points_[i]) * f + points_[i];
  *heading = headings_[i];
  return true;
}

void PathTrack::clear() {
  points_.clear();
  headings_.clear();
  segment_lengths_.clear();
  spacing_ = 0.0f;
  total_length_ = 0.0f;
  figure_count_ = 0;
}

}  // namespace zelo
