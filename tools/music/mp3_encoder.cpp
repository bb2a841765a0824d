// LAME in its library form: constant bit rate, no ID3 tags, and the info frame written last over
// the placeholder LAME reserves at the start.
#include "tools/music/mp3_encoder.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstddef>

#include "tools/music/track_form.h"

namespace zelo::music {
namespace {

constexpr int bit_rate_kbps = 128;
constexpr int lame_quality = 2;  // 0 best ... 9 fastest; 2 is LAME's recommended high quality
constexpr int frames_per_call = 1152 * 16;

// LAME's own bound for one call's output: 1.25 × samples + 7200 bytes.
constexpr std::size_t output_bound(int frames) {
  return static_cast<std::size_t>(frames) * 5 / 4 + 7200;
}

bool configure(lame_t lame) {
  lame_set_in_samplerate(lame, sample_rate);
  lame_set_out_samplerate(lame, sample_rate);
  lame_set_num_channels(lame, channels);
  lame_set_mode(lame, JOINT_STEREO);
  lame_set_VBR(lame, vbr_off);
  lame_set_brate(lame, bit_rate_kbps);
  lame_set_quality(lame, lame_quality);
  lame_set_write_id3tag_automatic(lame, 0);
  lame_set_bWriteVbrTag(lame, 1);
  return lame_init_params(lame) >= 0;
}

bool encode_all(lame_t lame, std::vector<std::int16_t>& interleaved,
                std::vector<unsigned char>& mp3) {
  const int frames = static_cast<int>(interleaved.size() / channels);
  std::vector<unsigned char> chunk(output_bound(frames_per_call));
  for (int first = 0; first < frames; first += frames_per_call) {
    const int count = std::min(frames_per_call, frames - first);
    const int bytes = lame_encode_buffer_interleaved(
        lame, interleaved.data() + static_cast<std::size_t>(first) * channels, count,
        chunk.data(), static_cast<int>(chunk.size()));
    if (bytes < 0) return false;
    mp3.insert(mp3.end(), chunk.begin(), chunk.begin() + bytes);
  }
  const int bytes = lame_encode_flush(lame, chunk.data(), static_cast<int>(chunk.size()));
  if (bytes < 0) return false;
  mp3.insert(mp3.end(), chunk.begin(), chunk.begin() + bytes);
  return true;
}

// The info frame replaces the placeholder of the same size at the start of the stream.
bool write_info_frame(lame_t lame, std::vector<unsigned char>& mp3) {
  std::vector<unsigned char> frame(2880);
  const std::size_t size = lame_get_lametag_frame(lame, frame.data(), frame.size());
  if (size == 0 || size > frame.size() || size > mp3.size()) return false;
  std::copy_n(frame.begin(), size, mp3.begin());
  return true;
}

}  // namespace

std::vector<unsigned char> encode_mp3(std::vector<std::int16_t> interleaved) {
  lame_t lame = lame_init();
  if (lame == nullptr) return {};
  std::vector<unsigned char> mp3;
  const bool done = configure(lame) && encode_all(lame, interleaved, mp3) &&
                    write_info_frame(lame, mp3);
  lame_close(lame);
  return done ? mp3 : std::vector<unsigned char>{};
}

}  // namespace zelo::music
