// The mix bus: notes added into a circular buffer of the loop's length, a ping-pong echo and a DC
// block that are run round the loop twice so their tails wrap too, then one gain to a -1 dBFS peak.
#include "tools/music/mixdown.h"

#include <cmath>
#include <cstddef>

#include "tools/music/instruments.h"
#include "tools/music/track_form.h"

namespace zelo::music {
namespace {

constexpr int echo_delay = 3 * samples_per_step;  // a dotted eighth
constexpr double echo_to_right = 0.7;  // each bounce to the right is quieter,
constexpr double echo_to_left = 0.5;   // and each bounce back quieter still
constexpr double echo_return = 0.6;
constexpr double dc_block_keep = 0.999;  // a one-pole high-pass at about 7 Hz
constexpr double peak_level = 0.891;     // -1 dBFS

std::size_t wrap(long long sample) {
  return static_cast<std::size_t>(((sample % total_samples) + total_samples) % total_samples);
}

void add_note(const Note& note, Stereo& dry, Stereo& echo_send) {
  const VoiceMix mix = mix_of(note.voice);
  const Stereo sound = sound_of(note, note.length * samples_per_step);
  const double dry_gain = mix.gain * note.velocity;
  const double send_gain = dry_gain * mix.echo_send;
  const long long start = static_cast<long long>(note.start) * samples_per_step;
  for (std::size_t i = 0; i < sound.left.size(); ++i) {
    const std::size_t at = wrap(start + static_cast<long long>(i));
    dry.left[at] += sound.left[i] * dry_gain;
    dry.right[at] += sound.right[i] * dry_gain;
    echo_send.left[at] += sound.left[i] * send_gain;
    echo_send.right[at] += sound.right[i] * send_gain;
  }
}

// Echoes bounce left, right, left ...; the second lap hears the end of the first.
void add_echo(const Stereo& send, Stereo& dry) {
  std::vector<double> left_tap(total_samples, 0.0), right_tap(total_samples, 0.0);
  for (int lap = 0; lap < 2; ++lap) {
    for (long long n = 0; n < total_samples; ++n) {
      const std::size_t now = wrap(n), before = wrap(n - echo_delay);
      left_tap[now] = 0.5 * (send.left[before] + send.right[before]) +
                      echo_to_left * right_tap[before];
      right_tap[now] = echo_to_right * left_tap[before];
    }
  }
  for (std::size_t n = 0; n < dry.left.size(); ++n) {
    dry.left[n] += echo_return * left_tap[n];
    dry.right[n] += echo_return * right_tap[n];
  }
}

// Drums and decaying tones leave a little DC; taken off round the loop like the echo.
void block_dc(std::vector<double>& side) {
  const std::vector<double> input = side;
  for (int lap = 0; lap < 2; ++lap) {
    for (long long n = 0; n < total_samples; ++n) {
      const std::size_t now = wrap(n), before = wrap(n - 1);
      side[now] = input[now] - input[before] + dc_block_keep * side[before];
    }
  }
}

double peak_of(const Stereo& mix) {
  double peak = 0.0;
  for (const auto* side : {&mix.left, &mix.right}) {
    for (double v : *side) peak = std::fmax(peak, std::fabs(v));
  }
  return peak;
}

}  // namespace

std::vector<std::int16_t> mix_down(const std::vector<Note>& notes) {
  Stereo dry{std::vector<double>(total_samples, 0.0), std::vector<double>(total_samples, 0.0)};
  Stereo echo_send = dry;
  for (const Note& note : notes) add_note(note, dry, echo_send);
  add_echo(echo_send, dry);
  block_dc(dry.left);
  block_dc(dry.right);
  const double peak = peak_of(dry);
  const double gain = peak > 0.0 ? peak_level / peak : 0.0;
  std::vector<std::int16_t> samples;
  samples.reserve(static_cast<std::size_t>(total_samples) * channels);
  for (std::size_t n = 0; n < dry.left.size(); ++n) {
    samples.push_back(static_cast<std::int16_t>(std::lround(dry.left[n] * gain * 32767.0)));
    samples.push_back(static_cast<std::int16_t>(std::lround(dry.right[n] * gain * 32767.0)));
  }
  return samples;
}

}  // namespace zelo::music
