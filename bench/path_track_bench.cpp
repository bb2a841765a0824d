// PathTrack::sample after a moment and after days of show time: the offset is reduced modulo the
// path's length, so both cost the same.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "show/path_track.h"

namespace {

// A 64-corner closed loop, about the size of the shipped paths.
zelo::PathTrack make_track() {
  std::vector<zelo::D3DXVECTOR3> points;
  for (int i = 0; i < 64; ++i) {
    const float a = 6.28318f * static_cast<float>(i) / 64.0f;
    points.emplace_back(40.0f * std::cos(a), 0.0f, 25.0f * std::sin(a) + 3.0f * std::sin(5 * a));
  }
  zelo::PathTrack track;
  track.build(points, 3.0f);
  return track;
}

void sample_every_dancer(benchmark::State& state) {
  const zelo::PathTrack track = make_track();
  const double offset = static_cast<double>(state.range(0));
  zelo::D3DXVECTOR3 position, heading;
  for (auto _ : state) {
    for (int index = 0; index < track.figure_count(); ++index) {
      track.sample(offset, index, &position, &heading);
      benchmark::DoNotOptimize(position);
    }
  }
  state.SetItemsProcessed(state.iterations() * track.figure_count());
}

}  // namespace

BENCHMARK(sample_every_dancer)->Arg(10)->Arg(10'000'000);
