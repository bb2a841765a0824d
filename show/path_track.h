// A closed path that dancers file along, spacing apart, each turned the way its segment runs.
// Segment lengths and headings are computed once; sampling is a short walk and a blend.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/d3dx9/math.h"
#include "resources/number_file.h"

namespace zelo {

class PathTrack {
 public:
  PathTrack() = default;

  // The most dancers one track draws: a longer path walks its first this many. Seven tracks of
  // 1000 are about the 6,376 dancers of the rings at the default crowd of 50, where a far-flung
  // path would ask for millions a frame.
  static constexpr int max_figures = 1000;

  // Reads a path file (a number file of x, y, z rows) and builds the track from the points read.
  // False, with the track left empty, when the file cannot be read or makes no usable path.
  // `layout` is for the data check.
  bool load(const std::string& path, float spacing, NumberFileLayout* layout = nullptr);
  // Segment i runs from point i to point i + 1, the last one back to point 0.
  bool build(std::span<const D3DXVECTOR3> points, float spacing);

  // Places dancer `index` (0 ... figure_count - 1) at distance index x spacing + offset along the
  // path. The offset is reduced modulo the path's length first, so the cost and the precision do
  // not depend on how long the show has run. False, leaving the results alone, for an index
  // outside the track's dancers.
  bool sample(double offset, int index, D3DXVECTOR3* position, D3DXVECTOR3* heading) const;

  int figure_count() const { return figure_count_; }
  int point_count() const { return static_cast<int>(points_.size()); }
  float spacing() const { return spacing_; }
  float total_length() const { return total_length_; }
  std::span<const D3DXVECTOR3> points() const { return points_; }
  std::span<const D3DXVECTOR3> headings() const { return headings_; }  // x pitch, y yaw, z roll
  std::span<const float> segment_lengths() const { return segment_lengths_; }

 private:
  void clear();

  std::vector<D3DXVECTOR3> points_;
  std::vector<D3DXVECTOR3> headings_;
  std::vector<float> segment_lengths_;
  float spacing_ = 0.0f;
  float total_length_ = 0.0f;
  int figure_count_ = 0;
};

}  // namespace zelo
