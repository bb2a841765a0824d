// The five dances: key poses on the beat, smooth looping curves between them, and the motion
// files written from them with the dancer's feet put on the floor in every frame.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "character.h"
#include "character/part_id.h"
#include "platform/d3dx9/math.h"

namespace zelo::show_data {

// 125 beats per minute: a beat of 480 ms is eight motion frames of 60 ms.
constexpr int frames_per_beat = 8;

struct Key {
  double beat;
  D3DXVECTOR3 value;
};

// Three values that loop over `loop_beats`: cubic through the keys and across the loop's end,
// so the last frame flows into the first. `per_loop` is added on each lap, for a turn that
// ends a whole revolution further on (2 pi looks the same as 0).
class LoopCurve {
 public:
  LoopCurve() = default;
  LoopCurve(double loop_beats, std::vector<Key> keys, D3DXVECTOR3 per_loop = {});

  D3DXVECTOR3 at(double beat) const;

 private:
  // Key i of the endless repetition, for any i.
  Key key(long i) const;

  double loop_beats_ = 0.0;
  std::vector<Key> keys_;
  D3DXVECTOR3 per_loop_;
};

// One dance: the turn of each part, the figure's sideways shift and its hops, over a whole
// number of beats.
class Dance {
 public:
  explicit Dance(int beats) : beats_(beats) {}

  // Keys of a part's (pitch, yaw, roll); a part without keys keeps its rest pose.
  Dance& turn(PartId part, std::vector<Key> keys, D3DXVECTOR3 per_loop = {});
  // Keys of the flag's turn as seen from the body, whatever the arm holding it does: the prop's
  // own turn is worked out to undo the arm's. Takes the place of keys given with turn(negi).
  Dance& flag(std::vector<Key> keys, D3DXVECTOR3 per_loop = {});
  // Keys of the figure's offset on the floor (x, z; y is ignored).
  Dance& shift(std::vector<Key> keys);
  // A jump off the floor from `beat`, lasting `beats`, peaking at `height`.
  Dance& hop(double beat, double beats, float height);

  int frame_count() const { return beats_ * frames_per_beat; }
  // The pose of frame f: (t, then the nine parts' turns) with t.y the height of any hop.
  std::array<D3DXVECTOR3, 1 + part_count> frame(int f) const;

 private:
  struct Hop {
    double beat, beats;
    float height;
  };

  int beats_;
  std::array<LoopCurve, part_count> turns_;
  std::array<bool, part_count> turning_{};
  LoopCurve flag_;
  bool flag_steered_ = false;
  LoopCurve shift_;
  bool shifting_ = false;
  std::vector<Hop> hops_;
};

// Motion slots 0 ... 4. Slot 1 is the centre dancer's signature dance with the flag swinging.
std::vector<Dance> the_dances();

// Writes `dance` as a motion file. Each frame is first posed without lift, through the show's
// own pose code and the figure's pivots; then the figure is raised or lowered so its lowest point
// rests on the floor, plus the height of any hop.
bool write_motion(const std::string& path, const Dance& dance, const Figure& figure);

}  // namespace zelo::show_data
