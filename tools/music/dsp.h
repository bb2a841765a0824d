// Sound building blocks for the track generator: oscillators, noise, a filter and envelopes made
// of plain arithmetic only (no libm calls), so the same score gives the same samples on every run
// and every x86-64 machine.
#pragma once

#include <cstdint>

namespace zelo::music {

// sin(2π·phase) for any phase, within 1e-7.
double sine_cycle(double phase);

// Equal temperament from A4 = 440 Hz; `midi_note` 69 is A4.
double note_frequency(int midi_note);

// Frequency ratios for a small detune of a few cents.
constexpr double cents_up_6 = 1.0034717485095028;
constexpr double cents_down_6 = 1.0 / cents_up_6;

// White noise in [-1, 1) from a xorshift generator: a seed gives one fixed sequence.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed != 0 ? seed : 0x9E3779B9u) {}
  double next();

 private:
  std::uint32_t state_;
};

// A phase in cycles, 0 ... 1, stepped by frequency / sample rate.
class Phase {
 public:
  explicit Phase(double start = 0.0) : value_(start) {}
  // The phase before the step.
  double advance(double step);

 private:
  double value_;
};

// Band-limited (PolyBLEP) waveforms at `phase` for a phase step of `step` per sample.
double saw(double phase, double step);
double pulse(double phase, double step, double width);

// A state-variable filter (Chamberlin form), usable up to about a sixth of the sample rate.
class Filter {
 public:
  struct Outputs {
    double low, band, high;
  };
  // `resonance` 0 ... 1; above 0.9 the filter rings.
  void tune(double cutoff_hz, double resonance);
  Outputs process(double input);

 private:
  double frequency_ = 0.1, damping_ = 1.0;
  double low_ = 0.0, band_ = 0.0;
};

// A level that falls towards `target` with time constant `seconds`.
class Glide {
 public:
  Glide(double start, double target, double seconds);
  double next();

 private:
  double level_, target_, keep_;
};

// Attack, decay to sustain while the note is held, then release.
class Adsr {
 public:
  Adsr(double attack_s, double decay_s, double sustain, double release_s);
  double next(bool held);

 private:
  double attack_step_, decay_keep_, sustain_, release_keep_;
  double level_ = 0.0;
  bool attacking_ = true;
};

// Samples in `seconds`, rounded down.
int seconds_to_samples(double seconds);

}  // namespace zelo::music
