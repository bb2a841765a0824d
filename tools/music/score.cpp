// "Orvaskendal", 36 bars in A minor at 125 beats a minute:
//   intro 4 | A 8 | B 8 | break 4 | A again 8 | outro 4
// The outro's last bar turns back to A minor with a snare fill, so the loop closes on a bar line.
// Melodies are written one bar per string: "E5/3" is E5 held three sixteenths, "r/2" a rest.
#include "tools/music/score.h"

#include <array>
#include <span>
#include <string_view>

#include "tools/music/track_form.h"

namespace zelo::music {
namespace {

constexpr int intro_bar = 0, a_bar = 4, b_bar = 12, break_bar = 20, a_again_bar = 24,
              outro_bar = 32;

constexpr std::array<std::string_view, bars> progression = {
    "Am", "F", "C", "G",                             // intro
    "Am", "F", "C", "G", "Am", "F", "G", "E",        // A
    "F", "G", "Am", "Am", "Dm", "G", "C", "E",       // B
    "Am", "F", "C", "G",                             // break
    "Am", "F", "C", "G", "Am", "F", "G", "E",        // A again
    "Am", "F", "G", "E",                             // outro
};

// The hook: a 3-3-2 rising figure on each chord, answered by a run down.
constexpr std::array<std::string_view, 8> melody_a = {
    "E5/3 A4/3 C5/2 E5/2 D5/2 C5/2 B4/2",
    "C5/3 A4/3 F4/2 A4/6 r/2",
    "G4/3 C5/3 E5/2 G5/2 E5/2 D5/2 C5/2",
    "D5/6 B4/2 G4/4 r/4",
    "E5/3 A4/3 C5/2 E5/2 A5/2 G5/2 E5/2",
    "F5/3 E5/3 C5/2 A4/4 C5/2 D5/2",
    "D5/3 B4/3 G4/2 B4/2 D5/2 G5/2 F5/2",
    "E5/4 G#4/4 B4/4 E5/2 r/2",
};

// Longer notes, higher: the tune opens up before the break.
constexpr std::array<std::string_view, 8> melody_b = {
    "A5/4 G5/2 F5/2 E5/4 C5/4",
    "D5/4 E5/2 F5/2 G5/6 r/2",
    "E5/4 D5/2 C5/2 A4/4 C5/4",
    "E5/12 r/4",
    "F5/4 E5/2 D5/2 A5/4 F5/4",
    "G5/3 F5/3 D5/2 B4/4 D5/4",
    "E5/3 G5/3 C6/2 B5/2 G5/2 E5/4",
    "G#5/4 E5/4 B4/4 D5/2 G#4/2",
};

// The hook's first figure once more, walking down to the leading tone at the end.
constexpr std::array<std::string_view, 4> melody_outro = {
    "A5/3 E5/3 C5/2 E5/8",
    "F5/3 C5/3 A4/2 C5/8",
    "G5/3 D5/3 B4/2 D5/4 F5/4",
    "E5/4 D5/2 C5/2 B4/4 G#4/4",
};

// One bar of drums per row, a character per sixteenth: '.' silent, '1' ... '9' the velocity.
struct DrumBar {
  std::string_view kick, snare, closed_hat, open_hat;
};
constexpr DrumBar sparse = {"9...9...9...9...", "................", "..6...6...6...6.",
                            "................"};
constexpr DrumBar groove = {"9...9...9...9...", "....8.......8...", "3262326232623262",
                            "................"};
constexpr DrumBar lifted = {"9...9...9...9...", "....8.......8...", "32.232.232.232.2",
                            "..6...6...6...6."};
constexpr DrumBar breakdown = {"................", "............5...", "2.5.2.5.2.5.2.5.",
                               "................"};
constexpr DrumBar build = {"9...9...9...9...", "........34567899", "2.5.2.5.2.5.2.5.",
                           "................"};
constexpr DrumBar fill = {"9...9...9...9...", "....8...5.6.7899", "3262326232......",
                          "................"};

constexpr int letter_semitone(char letter) {
  constexpr int semitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  return semitones[letter - 'A'];
}

struct Token {
  bool rest;
  int pitch;
  int length;
};

// One "E5/3" or "r/2"; `text` is consumed up to the next token.
constexpr Token next_token(std::string_view& text) {
  while (text.front() == ' ') text.remove_prefix(1);
  Token token{text.front() == 'r', 0, 0};
  if (!token.rest) {
    int semitone = letter_semitone(text.front());
    text.remove_prefix(1);
    if (text.front() == '#') semitone += 1, text.remove_prefix(1);
    if (text.front() == 'b') semitone -= 1, text.remove_prefix(1);
    const int octave = text.front() - '0';
    token.pitch = 12 * (octave + 1) + semitone;
  }
  text.remove_prefix(text.find('/') + 1);
  while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
    token.length = token.length * 10 + (text.front() - '0');
    text.remove_prefix(1);
  }
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return token;
}

constexpr int phrase_length(std::string_view phrase) {
  int length = 0;
  while (!phrase.empty()) length += next_token(phrase).length;
  return length;
}

template <std::size_t n>
constexpr bool every_bar_full(const std::array<std::string_view, n>& melody) {
  for (std::string_view bar : melody) {
    if (phrase_length(bar) != steps_per_bar) return false;
  }
  return true;
}
static_assert(every_bar_full(melody_a) && every_bar_full(melody_b) &&
              every_bar_full(melody_outro));

// The chord of `bar` as MIDI pitches of root, third and fifth, the root the lowest note at or
// above `floor`.
std::array<int, 3> triad(int bar, int floor) {
  const std::string_view symbol = progression[static_cast<std::size_t>(bar)];
  int root = letter_semitone(symbol.front());
  while (root < floor) root += 12;
  const int third = symbol.ends_with('m') ? 3 : 4;
  return {root, root + third, root + 7};
}

class Score {
 public:
  std::vector<Note> notes;

  void melody(Voice voice, int first_bar, std::span<const std::string_view> bars_of_phrase,
              double velocity) {
    int step = first_bar * steps_per_bar;
    for (std::string_view bar : bars_of_phrase) {
      while (!bar.empty()) {
        const Token token = next_token(bar);
        if (!token.rest) notes.push_back({voice, step, token.length, token.pitch, velocity});
        step += token.length;
      }
    }
  }

  // Pad chords voiced close above G3, held for the whole bar.
  void pad(int bar, double velocity) {
    for (int pitch : triad(bar, 0)) {
      while (pitch < 55) pitch += 12;
      notes.push_back({Voice::pad, bar * steps_per_bar, steps_per_bar, pitch, velocity});
    }
  }

  // Octave-jumping eighths: root, octave, root, octave ..., the fifth before the last octave.
  void bass_octaves(int bar) {
    constexpr int above_root[] = {0, 12, 0, 12, 0, 12, 7, 12};
    const int root = triad(bar, 36)[0];
    for (int eighth = 0; eighth < 8; ++eighth) {
      const bool on_root = above_root[eighth] == 0;
      notes.push_back({Voice::bass, bar * steps_per_bar + eighth * 2, on_root ? 2 : 1,
                       root + above_root[eighth], on_root ? 0.9 : 0.7});
    }
  }

  void bass_held(int bar) {
    notes.push_back({Voice::bass, bar * steps_per_bar, steps_per_bar, triad(bar, 36)[0], 0.6});
  }

  // Chord tones in turn, `pattern` indexing root, third, fifth and then the octave above.
  void arpeggio(int bar, int floor, int step_length, std::span<const int> pattern,
                double velocity) {
    const std::array<int, 3> chord = triad(bar, floor);
    int step = bar * steps_per_bar;
    for (int index : pattern) {
      const int pitch = chord[static_cast<std::size_t>(index % 3)] + 12 * (index / 3);
      notes.push_back({Voice::bell, step, step_length, pitch, velocity});
      step += step_length;
    }
  }

  void drums(int bar, const DrumBar& pattern) {
    hits(bar, Voice::kick, pattern.kick);
    hits(bar, Voice::snare, pattern.snare);
    hits(bar, Voice::closed_hat, pattern.closed_hat);
    hits(bar, Voice::open_hat, pattern.open_hat);
  }

  // A crash marks the top of a section.
  void crash(int bar) { notes.push_back({Voice::crash, bar * steps_per_bar, 8, 0, 1.0}); }

 private:
  void hits(int bar, Voice voice, std::string_view row) {
    for (int step = 0; step < steps_per_bar; ++step) {
      const char c = row[static_cast<std::size_t>(step)];
      if (c == '.') continue;
      notes.push_back({voice, bar * steps_per_bar + step, 2, 0, (c - '0') / 9.0});
    }
  }
};

const DrumBar& drums_of_bar(int bar) {
  if (bar < intro_bar + 2) return sparse;
  if (bar >= b_bar && bar < break_bar) return lifted;
  if (bar >= break_bar && bar < a_again_bar - 1) return breakdown;
  if (bar == a_again_bar - 1) return build;
  if (bar >= a_again_bar && bar < outro_bar) return lifted;
  if (bar == bars - 1) return fill;
  return groove;
}

void write_rhythm_section(Score& score) {
  for (int bar = 0; bar < bars; ++bar) {
    const bool in_break = bar >= break_bar && bar < a_again_bar;
    score.pad(bar, in_break ? 0.8 : bar < a_bar ? 0.45 : 0.6);
    if (in_break) {
      score.bass_held(bar);
    } else {
      score.bass_octaves(bar);
    }
    score.drums(bar, drums_of_bar(bar));
  }
  for (int bar : {intro_bar, a_bar, b_bar, break_bar, a_again_bar, outro_bar}) score.crash(bar);
}

void write_bells(Score& score) {
  constexpr int rising[] = {0, 1, 2, 3, 2, 1, 2, 1};
  constexpr int rolling[] = {0, 2, 3, 2, 1, 2, 3, 4, 3, 2, 3, 2, 1, 2, 4, 5};
  constexpr int answering[] = {3, 2, 1, 2, 4, 3, 2, 1};
  for (int bar = intro_bar + 2; bar < a_bar; ++bar) score.arpeggio(bar, 69, 2, rising, 0.35);
  for (int bar = break_bar; bar < a_again_bar; ++bar) score.arpeggio(bar, 69, 1, rolling, 0.55);
  for (int bar = a_again_bar; bar < outro_bar; ++bar) {
    score.arpeggio(bar, 72, 2, answering, 0.4);
  }
  for (int bar = outro_bar; bar < bars; ++bar) score.arpeggio(bar, 69, 2, rising, 0.3);
}

void write_lead(Score& score) {
  score.melody(Voice::lead, a_bar, melody_a, 0.8);
  score.melody(Voice::lead, b_bar, melody_b, 0.85);
  score.melody(Voice::lead, a_again_bar, melody_a, 0.9);
  score.melody(Voice::lead, outro_bar, melody_outro, 0.8);
}

}  // namespace

std::vector<Note> compose() {
  Score score;
  write_rhythm_section(score);
  write_bells(score);
  write_lead(score);
  return score.notes;
}

}  // namespace zelo::music
