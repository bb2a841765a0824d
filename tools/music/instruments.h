// The track's instruments: how each voice sounds one note, and its level and echo in the mix.
#pragma once

#include <vector>

#include "tools/music/score.h"

namespace zelo::music {

struct Stereo {
  std::vector<double> left, right;
};

// One note as sound at full velocity: held for `held_samples`, then its own tail; placed in the
// stereo field by the instrument.
Stereo sound_of(const Note& note, int held_samples);

struct VoiceMix {
  double gain;
  double echo_send;  // share of the voice fed to the echo
};
VoiceMix mix_of(Voice voice);

}  // namespace zelo::music
