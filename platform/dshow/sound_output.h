// Private to the platform: the one sound output all pieces of music share, opened quietly. A
// machine without sound gets silence, not a screenful of the audio libraries' complaints in a
// daemon's log, and no files left behind by probing for a sound server.
#pragma once

#include <SDL2/SDL_stdinc.h>

namespace zelo {

// Opens SDL2_mixer's output on the first sound system that answers; false when none does.
bool open_sound_output(int rate, Uint16 format, int channels, int buffer_frames);
void close_sound_output();

}  // namespace zelo
