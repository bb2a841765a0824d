// MP3 encoding of the finished track with libmp3lame.
#pragma once

#include <cstdint>
#include <vector>

namespace zelo::music {

// Interleaved 16-bit stereo at the track's rate as 128 kbps constant-bit-rate MP3. The first
// frame is LAME's info frame with the encoder delay and padding, so decoders that read it (mpg123,
// and SDL2_mixer through it) give back exactly the samples encoded. Empty when LAME fails.
std::vector<unsigned char> encode_mp3(std::vector<std::int16_t> interleaved);

}  // namespace zelo::music
