// SDL2_mixer as the graph's decoder and renderer. SDL2_mixer has a single music stream, so the
// piece that last started owns it; the audio output opens with the first piece and closes with
// the last, which also lets every test choose its own SDL audio driver.
#include "platform/dshow/mixer_music.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/dshow/sound_output.h"

namespace zelo {
namespace {

constexpr int output_rate = 44100;
constexpr int output_channels = 2;
constexpr int output_buffer_frames = 2048;  // about 46 ms: latency does not matter for music
constexpr double units_per_second = 1e7;

int pieces_alive = 0;
MixerMusic* piece_on_output = nullptr;

bool open_output() {
  return pieces_alive > 0 ||
         open_sound_output(output_rate, MIX_DEFAULT_FORMAT, output_channels, output_buffer_frames);
}

void close_output() {
  if (pieces_alive == 0) close_sound_output();
}

bool file_readable(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

LONGLONG to_units(double seconds) { return std::llround(seconds * units_per_second); }

}  // namespace

std::unique_ptr<MixerMusic> MixerMusic::load(const std::string& path, HRESULT* result) {
  if (!file_readable(path)) {
    *result = VFW_E_NOT_FOUND;
    return nullptr;
  }
  if (!open_output()) {
    *result = VFW_E_NO_AUDIO_HARDWARE;
    return nullptr;
  }
  Mix_Music* music = Mix_LoadMUS(path.c_str());
  const double seconds = music ? Mix_MusicDuration(music) : -1.0;
  // A piece of no length would end as soon as it started, over and over.
  if (!(seconds > 0.0)) {
    if (music) Mix_FreeMusic(music);
    close_output();
    *result = VFW_E_UNSUPPORTED_STREAM;
    return nullptr;
  }
  ++pieces_alive;
  *result = S_OK;
  return std::unique_ptr<MixerMusic>(new MixerMusic(music, to_units(seconds)));
}

MixerMusic::~MixerMusic() {
  if (piece_on_output == this) {
    Mix_HaltMusic();
    piece_on_output = nullptr;
  }
  Mix_FreeMusic(music_);
  --pieces_alive;
  close_output();
}

void MixerMusic::play_from(LONGLONG position) {
  if (piece_on_output != nullptr && piece_on_output != this) {
    piece_on_output->position_when_silent_ = piece_on_output->position();
  }
  piece_on_output = this;
  if (Mix_FadeInMusicPos(music_, 1, 0, static_cast<double>(position) / units_per_second) != 0) {
    // The decoder would not start there: the piece counts as finished rather than stuck.
    Mix_HaltMusic();
  }
}

LONGLONG MixerMusic::position() const {
  if (piece_on_output != this) return position_when_silent_;
  if (!Mix_PlayingMusic()) return length_;
  const double seconds = Mix_GetMusicPosition(music_);
  return seconds < 0.0 ? 0 : std::min(to_units(seconds), length_);
}

}  // namespace zelo
