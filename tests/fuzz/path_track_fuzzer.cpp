// Fuzz target: a path track built from a fuzzed path file, then sampled as the show samples it,
// at the start of the show, hours in, across the millisecond clock's wrap, and before time zero.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "scratch_file.h"
#include "show/path_track.h"

namespace zelo::test {
namespace {

// The show's figure spacing, and its walk: now_ms / 500 units.
constexpr float show_spacing = 3.0f;
constexpr double walk_offsets[] = {0.0, 1.0 / 500.0, 3600000.0 / 500.0, 4294967295.0 / 500.0,
                                   -1.25};

bool finite(const D3DXVECTOR3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void check_place(const PathTrack& track, double offset, int index) {
  D3DXVECTOR3 position, heading;
  fuzz_check(track.sample(offset, index, &position, &heading), "every dancer has a place");
  fuzz_check(finite(position) && finite(heading), "a dancer's place and heading are finite");
}

void check_track(const PathTrack& track) {
  fuzz_check(std::isfinite(track.total_length()) && track.total_length() >= 0.0f,
             "a built track has a finite length");
  const int count = track.figure_count();
  fuzz_check(count >= 0, "a built track has no negative dancer count");
  D3DXVECTOR3 position, heading;
  fuzz_check(
      !track.sample(0.0, -1, &position, &heading) && !track.sample(0.0, count, &position, &heading),
      "indices outside the dancers are refused");
  if (count == 0) return;
  // A frame of the show places every dancer; the other moments check the walk's ends.
  for (int index = 0; index < count; ++index) check_place(track, walk_offsets[2], index);
  for (const double offset : walk_offsets) {
    check_place(track, offset, 0);
    check_place(track, offset, count - 1);
  }
}

}  // namespace
}  // namespace zelo::test

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelo;
  using namespace zelo::test;
  const std::string path = write_scratch_file("path.csv", data, size);
  PathTrack track;
  if (track.load(path, show_spacing)) {
    check_track(track);
  } else {
    fuzz_check(track.figure_count() == 0 && track.point_count() == 0,
               "a track that failed to load is empty");
  }
  return 0;
}
