// SDL's disk audio driver and tone files for the music tests.
#include "disk_audio.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>

namespace zelo::test {
namespace {

// The tone files are 44.1 kHz, 16-bit stereo. The window size in sounding_seconds is derived from
// these same constants.
constexpr int rate = 44100;
constexpr int channels = 2;

// nullopt marks an unset variable, which restore() then unsets, so it is kept apart from one set
// to an empty string.
std::optional<std::string> current_value(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void restore(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

template <typename T>
void put(std::ofstream& out, T value) {
  out.write(reinterpret_cast<const char*>(&value), sizeof value);  // little-endian, as WAV is
}

}  // namespace

// SDL's disk driver writes raw mixed samples into output.raw inside the temporary directory, and
// samples() reads them back.
DiskAudio::DiskAudio(const TempDir& dir) : output_(dir.file("output.raw")) {
  set("SDL_AUDIODRIVER", "disk");
  set("SDL_DISKAUDIOFILE", output_);
  set("SDL_DISKAUDIODELAY", "1");  // ms between buffers of 2048 frames (46 ms of sound)
}

// Every variable set through set() goes back to the value it had before: it is reset, or unset if
// it was unset.
DiskAudio::~DiskAudio() {
  for (const SavedVariable& v : saved_) restore(v.name, v.value);
}

void DiskAudio::set(const std::string& name, const std::string& value) {
  saved_.push_back({name, current_value(name.c_str())});
  ::setenv(name.c_str(), value.c_str(), 1);
}

// The driver's output is read as interleaved little-endian 16-bit samples. A trailing odd byte is
// dropped by the integer division.
std::vector<std::int16_t> DiskAudio::samples() const {
  std::ifstream in(output_, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / sizeof(std::int16_t));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                           static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  return samples;
}

// Naming a driver that does not exist leaves SDL with no audio device to open.
NoAudioDevice::NoAudioDevice() : saved_(current_value("SDL_AUDIODRIVER")) {
  ::setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
}

NoAudioDevice::~NoAudioDevice() { restore("SDL_AUDIODRIVER", saved_); }

// This writes a 44-byte PCM WAV header and then a 440 Hz sine, with the same sample on both
// channels. For example, 1 s gives 44100 frames and 176400 data bytes, so the RIFF size is 176436.
std::string write_tone(const std::string& path, double seconds) {
  const auto frames = static_cast<std::uint32_t>(seconds * rate);
  const std::uint32_t data_bytes = frames * channels * 2;
  std::ofstream out(path, std::ios::binary);
  out.write("RIFF", 4);
  put<std::uint32_t>(out, 36 + data_bytes);
  out.write("WAVEfmt ", 8);
  put<std::uint32_t>(out, 16);
  put<std::uint16_t>(out, 1);  // PCM
  put<std::uint16_t>(out, channels);
  put<std::uint32_t>(out, rate);
  // The byte rate is 44100 × 2 × 2 = 176400 per second, and the block align on the next line is 4
  // bytes per frame.
  put<std::uint32_t>(out, rate * channels * 2);
  put<std::uint16_t>(out, channels * 2);
  put<std::uint16_t>(out, 16);
  out.write("data", 4);
  put<std::uint32_t>(out, data_bytes);
  for (std::uint32_t i = 0; i < frames; ++i) {
    const double phase = 2.0 * std::numbers::pi * 440.0 * i / rate;
    // An amplitude of 16383 is half of full scale, so the tone's RMS is about -9 dBFS, well above
    // the -40 dBFS threshold.
    const auto value = static_cast<std::int16_t>(16383.0 * std::sin(phase));
    put(out, value);
    put(out, value);
  }
  return path;
}

double sounding_seconds(std::span<const std::int16_t> samples) {
  // Each window is 441 frames × 2 channels = 882 samples, which is 10 ms of sound.
  constexpr std::size_t window = rate / 100 * channels;
  std::size_t loud_windows = 0;
  // A partial window at the end is not counted.
  for (std::size_t start = 0; start + window <= samples.size(); start += window) {
    if (rms_dbfs(samples.subspan(start, window)) > -40.0) ++loud_windows;
  }
  return loud_windows * 0.01;
}

double rms_dbfs(std::span<const std::int16_t> samples) {
  double sum = 0.0;
  for (std::int16_t s : samples) sum += static_cast<double>(s) * s;
  // An empty span is divided by 1 instead of 0, so it gives an RMS of 0.
  const double rms = std::sqrt(sum / static_cast<double>(samples.empty() ? 1 : samples.size()));
  // The 1e-12 keeps the logarithm finite for silence, where the result is -240 dBFS.
  return 20.0 * std::log10(rms / 32768.0 + 1e-12);
}

}  // namespace zelo::test
