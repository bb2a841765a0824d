// From notes to samples: every note rendered into one loop of the piece, an echo, and the master
// level, as interleaved 16-bit stereo.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/music/score.h"

namespace zelo::music {

// total_samples frames, left then right. The piece is treated as a loop: tails that run past the
// last bar line sound at the start, so the end joins the beginning without a seam.
std::vector<std::int16_t> mix_down(const std::vector<Note>& notes);

}  // namespace zelo::music
