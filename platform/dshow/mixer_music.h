// Private to the platform: one piece of music decoded by SDL2_mixer, and the one output all
// pieces share, open while any piece exists.
#pragma once

#include <memory>
#include <string>

#include <SDL2/SDL_mixer.h>

#include "platform/dshow/dshow.h"

namespace zelo {

class MixerMusic {
 public:
  // Null, with the reason in `result`, when the file cannot be opened, no audio output can be
  // opened, or SDL2_mixer cannot decode the file or tell its length.
  static std::unique_ptr<MixerMusic> load(const std::string& path, HRESULT* result);
  ~MixerMusic();
  MixerMusic(const MixerMusic&) = delete;
  MixerMusic& operator=(const MixerMusic&) = delete;

  LONGLONG length() const { return length_; }
  // Starts the piece at `position` (0 ... length) and plays it once; any other piece stops.
  void play_from(LONGLONG position);
  // Where playback is; the length once the piece has finished; where it stopped when another
  // piece took the output; 0 before it ever played.
  LONGLONG position() const;

 private:
  MixerMusic(Mix_Music* music, LONGLONG length) : music_(music), length_(length) {}

  Mix_Music* music_;
  LONGLONG length_;
  LONGLONG position_when_silent_ = 0;
};

}  // namespace zelo
