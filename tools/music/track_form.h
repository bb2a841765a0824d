// The form of the saver's music track: its rate, tempo, metre and length, shared by the
// generator that composes it and the tests that check what the build produced.
#pragma once

namespace zelo::music {

constexpr int sample_rate = 44100;
constexpr int channels = 2;
// 125 beats a minute: a beat lasts 480 ms, eight of the dancers' 60 ms motion frames.
constexpr int beat_ms = 480;
constexpr int samples_per_beat = sample_rate * beat_ms / 1000;  // exactly 21168
constexpr int steps_per_beat = 4;                               // the score counts sixteenths
constexpr int samples_per_step = samples_per_beat / steps_per_beat;
constexpr int beats_per_bar = 4;
constexpr int steps_per_bar = steps_per_beat * beats_per_bar;
constexpr int bars = 36;
constexpr int total_steps = bars * steps_per_bar;
constexpr int total_samples = total_steps * samples_per_step;  // 69.12 s, ending on a bar line

static_assert(sample_rate * beat_ms % 1000 == 0 && samples_per_beat % steps_per_beat == 0,
              "a sixteenth must be a whole number of samples for the loop to close exactly");

}  // namespace zelo::music
