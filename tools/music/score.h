// The composition of the saver's track "Orvaskendal": an A-minor dance tune for lead, bell,
// pad, bass and drums, as a list of notes on a grid of sixteenths.
#pragma once

#include <vector>

namespace zelo::music {

enum class Voice { lead, bell, pad, bass, kick, snare, closed_hat, open_hat, crash };

struct Note {
  Voice voice;
  int start;        // in sixteenths from the top of the piece
  int length;       // in sixteenths: how long the note is held
  int pitch;        // MIDI note number; drums ignore it
  double velocity;  // 0 ... 1
};

// Every note of the piece, in the order the score is written.
std::vector<Note> compose();

}  // namespace zelo::music
