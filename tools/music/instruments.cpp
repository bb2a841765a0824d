// Subtractive and FM voices and synthesised drums. Every voice is generated sample by sample from
// the dsp blocks; noise is seeded from the note itself, so a note always sounds the same.
#include "tools/music/instruments.h"

#include <cstddef>
#include <cstdint>

#include "tools/music/dsp.h"
#include "tools/music/track_form.h"

namespace zelo::music {
namespace {

// A fixed-length stereo buffer that each voice fills sample by sample, with the pan applied as
// each sample is written. Pan only turns down the opposite side. With pan 0.1 the left side is
// scaled by 0.9 and the right stays at 1.0. With pan -0.35 the right side is scaled by 0.65. At 0
// both sides are left at full level.
struct Rendering {
  Stereo sound;
  double pan;  // −1 left ... 1 right

  // Both sides start silent, and their shared size is the count that samples() reports. Every put
  // index must lie below it.
  Rendering(int samples, double pan_position) : pan(pan_position) {
    sound.left.assign(static_cast<std::size_t>(samples), 0.0);
    sound.right.assign(static_cast<std::size_t>(samples), 0.0);
  }
  int samples() const { return static_cast<int>(sound.left.size()); }
  void put(int i, double value) { put(i, value, value); }
  void put(int i, double left, double right) {
    sound.left[static_cast<std::size_t>(i)] = left * (pan > 0.0 ? 1.0 - pan : 1.0);
    sound.right[static_cast<std::size_t>(i)] = right * (pan < 0.0 ? 1.0 + pan : 1.0);
  }
};

// The seed mixes the note's start step and voice, so hits at different steps or on different drums
// get different noise, while the same note always gets the same noise. The unsigned arithmetic
// wraps modulo 2^32 instead of overflowing. The +1 keeps the seed nonzero even for a lead note at
// step 0, which gives a seed of exactly 1.
std::uint32_t noise_seed(const Note& note) {
  return static_cast<std::uint32_t>(note.start) * 2654435761u +
         static_cast<std::uint32_t>(note.voice) * 40503u + 1u;
}

// Two detuned pulses through a closing low-pass, with vibrato once the note has settled.
Stereo lead(const Note& note, int held) {
  // The 0.4 s added past the held length leaves room for the envelope's release after the gate
  // closes.
  Rendering out(held + seconds_to_samples(0.4), 0.1);
  const double frequency = note_frequency(note.pitch);
  Phase wide, narrow, vibrato;
  Glide cutoff(6000.0, 2200.0, 0.15);
  Adsr envelope(0.005, 0.2, 0.7, 0.08);
  Filter filter;
  const int vibrato_delay = seconds_to_samples(0.15);
  for (int i = 0; i < out.samples(); ++i) {
    // Vibrato stays off for the first 0.15 s. After that it swings the frequency by ±0.4% at 5.5
    // Hz. The vibrato phase keeps running during the delay, so the vibrato starts partway through
    // a cycle.
    const double depth = i < vibrato_delay ? 0.0 : 0.004;
    const double f = frequency * (1.0 + depth * sine_cycle(vibrato.advance(5.5 / sample_rate)));
    // Both oscillator steps are recomputed every sample because the vibrato moves f.
    const double step_wide = f * cents_up_6 / sample_rate;
    const double step_narrow = f * cents_down_6 / sample_rate;
    const double raw = 0.5 * (pulse(wide.advance(step_wide), step_wide, 0.5) +
                              pulse(narrow.advance(step_narrow), step_narrow, 0.3));
    // The filter is retuned every sample while the cutoff glides from 6000 Hz towards 2200 Hz.
    filter.tune(cutoff.next(), 0.3);
    // The gate is open while i < held, and the release runs through the tail after it.
    out.put(i, filter.process(raw).low * envelope.next(i < held));
  }
  return out.sound;
}

// Two-operator FM with a falling index: a struck, glassy tone.
Stereo bell(const Note& note, int held) {
  Rendering out(held + seconds_to_samples(0.6), -0.35);
  const double frequency = note_frequency(note.pitch);
  Phase carrier, modulator;
  Glide index(0.45, 0.05, 0.2);
  Glide level(1.0, 0.0, 0.35);
  Adsr release(0.002, 1.0, 1.0, 0.12);
  for (int i = 0; i < out.samples(); ++i) {
    // The modulator runs at twice the carrier's frequency. Its index glides from 0.45 to 0.05, so
    // the tone loses its brightness as it rings.
    const double modulator_step = 2.0 * frequency / sample_rate;
    const double modulation = index.next() * sine_cycle(modulator.advance(modulator_step));
    const double tone = sine_cycle(carrier.advance(frequency / sample_rate) + modulation);
    // The level glide fades the tone out over time even while the note is held. The Adsr, with
    // sustain 1.0, only cuts the tone off once the note is released.
    out.put(i, tone * level.next() * release.next(i < held));
  }
  return out.sound;
}

// Saws detuned apart on the two sides, softened, swelling in and out.
Stereo pad(const Note& note, int held) {
  Rendering out(held + seconds_to_samples(0.8), 0.0);
  const double frequency = note_frequency(note.pitch);
  // The sharp saw starts half a cycle ahead, so the two sides do not begin in phase.
  Phase centre, flat, sharp(0.5);
  Filter left_filter, right_filter;
  // The cutoff is fixed here, so each filter is tuned once, before the loop.
  left_filter.tune(1400.0, 0.1);
  right_filter.tune(1400.0, 0.1);
  Adsr envelope(0.12, 1.0, 0.8, 0.35);
  const double step = frequency / sample_rate;
  for (int i = 0; i < out.samples(); ++i) {
    const double common = 0.5 * saw(centre.advance(step), step);
    // A shared centre saw sits at half level on both sides. The flat saw is added on the left and
    // the sharp saw on the right, which widens the pad.
    const double left = common + saw(flat.advance(step * cents_down_6), step * cents_down_6);
    const double right = common + saw(sharp.advance(step * cents_up_6), step * cents_up_6);
    const double level = envelope.next(i < held);
    out.put(i, left_filter.process(left).low * level, right_filter.process(right).low * level);
  }
  return out.sound;
}

// Saw and square with a plucked, resonant low-pass.
Stereo bass(const Note& note, int held) {
  Rendering out(held + seconds_to_samples(0.2), 0.0);
  const double step = note_frequency(note.pitch) / sample_rate;
  Phase saw_phase, square_phase;
  Glide cutoff(1800.0, 350.0, 0.08);
  Adsr envelope(0.003, 0.15, 0.55, 0.04);
  Filter filter;
  for (int i = 0; i < out.samples(); ++i) {
    const double raw = 0.6 * saw(saw_phase.advance(step), step) +
                       0.4 * pulse(square_phase.advance(step), step, 0.5);
    filter.tune(cutoff.next(), 0.45);
    out.put(i, filter.process(raw).low * envelope.next(i < held));
  }
  return out.sound;
}

// A sine falling fast in pitch, with a short click of noise on top.
Stereo kick(const Note& note, int) {
  // The length is fixed at 0.5 s, so how long the note is held makes no difference. The same holds
  // for every drum below.
  Rendering out(seconds_to_samples(0.5), 0.0);
  Phase phase;
  // The pitch drops from 160 Hz to 45 Hz. The noise click starts at 0.3 and is gone within a few
  // milliseconds.
  Glide pitch(160.0, 45.0, 0.035), level(1.0, 0.0, 0.22), click(0.3, 0.0, 0.002);
  Noise noise(noise_seed(note));
  for (int i = 0; i < out.samples(); ++i) {
    const double body = sine_cycle(phase.advance(pitch.next() / sample_rate)) * level.next();
    out.put(i, body + noise.next() * click.next());
  }
  return out.sound;
}

// A short drum tone under band-passed noise.
Stereo snare(const Note& note, int) {
  Rendering out(seconds_to_samples(0.45), 0.05);
  Phase phase;
  Glide tone_level(0.5, 0.0, 0.06), noise_level(0.8, 0.0, 0.13);
  Noise noise(noise_seed(note));
  Filter filter;
  filter.tune(3000.0, 0.2);
  for (int i = 0; i < out.samples(); ++i) {
    const Filter::Outputs rattle = filter.process(noise.next());
    // The tone stays at 185 Hz whatever the note's pitch. The noise is heard through the band-pass
    // plus half of the high-pass output.
    const double tone = sine_cycle(phase.advance(185.0 / sample_rate)) * tone_level.next();
    out.put(i, tone + (rattle.band + 0.5 * rattle.high) * noise_level.next());
  }
  return out.sound;
}

// High-passed noise; `decay_s` makes it closed or open.
Stereo hat(const Note& note, double decay_s, double seconds) {
  // `seconds` sets the buffer length and `decay_s` sets how fast the level glides out. The closed
  // hat uses 0.025 s in 0.15 s, and the open hat 0.15 s in 0.6 s.
  Rendering out(seconds_to_samples(seconds), 0.3);
  Glide level(1.0, 0.0, decay_s);
  Noise noise(noise_seed(note));
  Filter filter;
  filter.tune(6000.0, 0.2);
  for (int i = 0; i < out.samples(); ++i) {
    out.put(i, filter.process(noise.next()).high * level.next());
  }
  return out.sound;
}

Stereo closed_hat(const Note& note, int) { return hat(note, 0.025, 0.15); }
Stereo open_hat(const Note& note, int) { return hat(note, 0.15, 0.6); }

// A long wash of bright noise, different on each side.
Stereo crash(const Note& note, int) {
  Rendering out(seconds_to_samples(2.5), -0.2);
  Glide level(1.0, 0.0, 0.7);
  // Xoring the seed gives the right side noise that differs from the left but is still fixed by
  // the note.
  Noise left_noise(noise_seed(note)), right_noise(noise_seed(note) ^ 0x5bd1e995u);
  Filter left_filter, right_filter;
  left_filter.tune(4500.0, 0.3);
  // The slightly different cutoffs pull the two sides further apart.
  right_filter.tune(4700.0, 0.3);
  for (int i = 0; i < out.samples(); ++i) {
    const double l = level.next();
    out.put(i, left_filter.process(left_noise.next()).high * l,
            right_filter.process(right_noise.next()).high * l);
  }
  return out.sound;
}

struct VoiceTable {
  Stereo (*sound)(const Note&, int held);
  VoiceMix mix;
};

// In the order of Voice.
constexpr VoiceTable voices[] = {
    {lead, {0.30, 0.25}},       {bell, {0.22, 0.35}},       {pad, {0.10, 0.0}},
    {bass, {0.32, 0.0}},        {kick, {0.85, 0.0}},        {snare, {0.40, 0.0}},
    {closed_hat, {0.12, 0.0}},  {open_hat, {0.10, 0.0}},    {crash, {0.12, 0.0}},
};

// The Voice value is used directly as the index into voices.
const VoiceTable& table_of(Voice voice) { return voices[static_cast<std::size_t>(voice)]; }

}  // namespace

Stereo sound_of(const Note& note, int held_samples) {
  return table_of(note.voice).sound(note, held_samples);
}

VoiceMix mix_of(Voice voice) { return table_of(voice).mix; }

}  // namespace zelo::music
