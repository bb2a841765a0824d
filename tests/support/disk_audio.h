// Audio tests through SDL's disk driver: what the platform plays lands in a raw file that the
// test reads back, and short tone files to play.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"

namespace zelo::test {

// While it lives, SDL audio opened by the platform goes to `dir`/output.raw as fast as the
// machine allows (about 40 times real time). Reading back is for after the player is gone: the
// driver writes through a buffer until the output closes.
class DiskAudio {
 public:
  explicit DiskAudio(const TempDir& dir);
  ~DiskAudio();
  DiskAudio(const DiskAudio&) = delete;
  DiskAudio& operator=(const DiskAudio&) = delete;

  // Signed 16-bit stereo frames at 44.1 kHz, left then right: the mixer's output format.
  std::vector<std::int16_t> samples() const;

 private:
  struct SavedVariable {
    std::string name;
    std::optional<std::string> value;
  };
  void set(const std::string& name, const std::string& value);

  std::string output_;
  std::vector<SavedVariable> saved_;
};

// Points SDL at an audio driver that does not exist, as on a machine without sound, until it
// goes out of scope.
class NoAudioDevice {
 public:
  NoAudioDevice();
  ~NoAudioDevice();
  NoAudioDevice(const NoAudioDevice&) = delete;
  NoAudioDevice& operator=(const NoAudioDevice&) = delete;

 private:
  std::optional<std::string> saved_;
};

// Writes a WAV file of a 440 Hz sine at half scale, `seconds` long (0 gives a file with no
// samples), 44.1 kHz 16-bit stereo, and returns its path.
std::string write_tone(const std::string& path, double seconds);

// How long the output sounds: the total of 10 ms windows whose level is above -40 dBFS.
double sounding_seconds(std::span<const std::int16_t> samples);
// RMS level in dBFS of all samples; very low for silence.
double rms_dbfs(std::span<const std::int16_t> samples);

// Polls `done` every millisecond until it is true or `timeout_s` has passed; whether it became
// true.
template <typename Condition>
bool wait_until(Condition done, double timeout_s = 20.0) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace zelo::test
