// PathTrack::sample after a moment and after days of show time: the offset is reduced modulo the
// path's length, so both cost the same. The walk's length depends on where in the lap the
// dancers stand, so each iteration samples every dancer at 64 moments spread over one lap.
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
  constexpr int moments = 64;
  const double start = static_cast<double>(state.range(0));
  const double step = track.total_length() / moments;
  zelo::D3DXVECTOR3 position, heading;
  for (auto _ : state) {
    for (int moment = 0; moment < moments; ++moment) {
      for (int index = 0; index < track.figure_count(); ++index) {
        track.sample(start + moment * step, index, &position, &heading);
        benchmark::DoNotOptimize(position);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * moments * track.figure_count());
}

}  // namespace

BENCHMARK(sample_every_dancer)->Arg(10)->Arg(10000)->Arg(10'000'000)->Arg(10'000'000'000);
