// The generator's oscillators, filter and envelopes. Time constants use keep = 1 − 1/(τ·rate),
// the first-order form of e^(−1/(τ·rate)): it needs no exp and is close enough at audio rates.
#include "tools/music/dsp.h"

#include <cmath>

#include "tools/music/track_form.h"

namespace zelo::music {
namespace {

constexpr double pi = 3.141592653589793;
constexpr double semitone = 1.0594630943592953;  // 2^(1/12)

// When τ·rate is 100 samples, keep is 0.99, so each sample keeps 99% of the remaining distance.
double keep_for(double seconds) { return 1.0 - 1.0 / (seconds * sample_rate); }

// The PolyBLEP correction around a jump of the waveform at phase 0.
double blep(double phase, double step) {
  // Just after the jump, t runs from 0 to 1 and the correction from −1 to 0; just before it, t
  // runs from −1 to 0 and the correction from 0 to 1, spreading the step over two samples.
  if (phase < step) {
    const double t = phase / step;
    return t + t - t * t - 1.0;
  }
  if (phase > 1.0 - step) {
    const double t = (phase - 1.0) / step;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

}  // namespace

double sine_cycle(double phase) {
  // Folds the phase into −0.25 ... 0.25 so the series only sees |a| ≤ π/2: phase 0.4 becomes 0.1,
  // since sin(0.8π) = sin(0.2π).
  double x = phase - std::floor(phase);  // 0 ... 1
  if (x > 0.5) x -= 1.0;                 // −0.5 ... 0.5
  if (x > 0.25) {
    x = 0.5 - x;  // sin(π − a) = sin(a)
  } else if (x < -0.25) {
    x = -0.5 - x;
  }
  const double a = 2.0 * pi * x;  // −π/2 ... π/2: the Taylor series to a¹¹ is within 6e-8
  const double a2 = a * a;
  // Horner form of a − a³/3! + a⁵/5! − …: each level divides by the next two integers' product (6
  // = 2·3, 20 = 4·5, and so on up to 110 = 10·11).
  return a * (1.0 - a2 / 6.0 * (1.0 - a2 / 20.0 * (1.0 - a2 / 42.0 *
                                (1.0 - a2 / 72.0 * (1.0 - a2 / 110.0)))));
}

double note_frequency(int midi_note) {
  double frequency = 440.0;
  // Plain repeated multiplication instead of pow: note 81 multiplies by the semitone twelve times,
  // giving about 880 Hz.
  for (int n = 69; n < midi_note; ++n) frequency *= semitone;
  for (int n = 69; n > midi_note; --n) frequency /= semitone;
  return frequency;
}

double Noise::next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  // state_ / 2^31 lies in [0, 2), so the result lies in [−1, 1).
  return static_cast<double>(state_) / 2147483648.0 - 1.0;
}

double Phase::advance(double step) {
  const double before = value_;
  value_ += step;
  // A single subtraction keeps the phase in 0 ... 1 only for steps under 1.
  if (value_ >= 1.0) value_ -= 1.0;
  return before;
}

// The naive saw rises from −1 to 1; subtracting blep smooths its drop back at phase 0.
double saw(double phase, double step) { return 2.0 * phase - 1.0 - blep(phase, step); }

double pulse(double phase, double step, double width) {
  // Shifts the phase so the falling edge at `width` lands at 0, where blep acts: width 0.25 at
  // phase 0.25 gives falling 0.
  double falling = phase + 1.0 - width;
  if (falling >= 1.0) falling -= 1.0;
  const double naive = phase < width ? 1.0 : -1.0;
  const double mean = 2.0 * width - 1.0;  // taken off so narrow pulses carry no DC
  return naive - mean + blep(phase, step) - blep(falling, step);
}

void Filter::tune(double cutoff_hz, double resonance) {
  // The Chamberlin coefficient 2·sin(π·fc/rate), taken as sine_cycle(fc / (2·rate)).
  frequency_ = 2.0 * sine_cycle(cutoff_hz / (2.0 * sample_rate));
  // Resonance 0 gives damping 2, and resonance 1 gives no damping.
  damping_ = 2.0 * (1.0 - resonance);
}

Filter::Outputs Filter::process(double input) {
  // Low is updated with the previous band, high from the new low, and band from the new high; this
  // order is the Chamberlin recurrence.
  low_ += frequency_ * band_;
  const double high = input - low_ - damping_ * band_;
  band_ += frequency_ * high;
  return {low_, band_, high};
}

Glide::Glide(double start, double target, double seconds)
    : level_(start), target_(target), keep_(keep_for(seconds)) {}

double Glide::next() {
  const double now = level_;
  // Each sample closes (1 − keep) of the gap to the target; the level from before the step is
  // returned.
  level_ = target_ + (level_ - target_) * keep_;
  return now;
}

Adsr::Adsr(double attack_s, double decay_s, double sustain, double release_s)
    : attack_step_(1.0 / (attack_s * sample_rate)),
      decay_keep_(keep_for(decay_s)),
      sustain_(sustain),
      release_keep_(keep_for(release_s)) {}

double Adsr::next(bool held) {
  if (!held) {
    level_ *= release_keep_;
  } else if (attacking_) {
    // A linear rise that reaches 1 after attack_s seconds. attacking_ is never set again, so after
    // a release, holding again decays towards sustain from the current level.
    level_ += attack_step_;
    if (level_ >= 1.0) {
      level_ = 1.0;
      attacking_ = false;
    }
  } else {
    level_ = sustain_ + (level_ - sustain_) * decay_keep_;
  }
  return level_;
}

// The cast truncates towards zero.
int seconds_to_samples(double seconds) { return static_cast<int>(seconds * sample_rate); }

}  // namespace zelo::music
