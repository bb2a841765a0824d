// The looping curves, the five dances and the motion writer. Angles are radians: pitch turns
// about x (positive swings a hanging limb forwards), yaw about y (positive turns the figure to
// its right), roll about z (positive swings a hanging limb towards the figure's left, +x).
#include "dances.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "character/motion_clip.h"
#include "number_text.h"

namespace zelo::show_data {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

D3DXVECTOR3 pitch(float a) { return {a, 0.0f, 0.0f}; }
D3DXVECTOR3 yaw(float a) { return {0.0f, a, 0.0f}; }
D3DXVECTOR3 roll(float a) { return {0.0f, 0.0f, a}; }
D3DXVECTOR3 turn(float p, float y, float r) { return {p, y, r}; }

// The same gesture on the other side of the figure.
D3DXVECTOR3 mirror(const D3DXVECTOR3& v) { return {v.x, -v.y, -v.z}; }

std::vector<D3DXVECTOR3> mirror(const std::vector<D3DXVECTOR3>& poses) {
  std::vector<D3DXVECTOR3> out;
  for (const D3DXVECTOR3& v : poses) out.push_back(mirror(v));
  return out;
}

std::vector<Key> mirror(const std::vector<Key>& keys) {
  std::vector<Key> out;
  for (const Key& k : keys) out.push_back({k.beat, mirror(k.value)});
  return out;
}

// Keys `spacing` beats apart all round a loop of `beats`, cycling through `poses` with the first
// at `start`.
std::vector<Key> cycle(int beats, double spacing, const std::vector<D3DXVECTOR3>& poses,
                       double start = 0.0) {
  std::vector<Key> keys;
  const int count = static_cast<int>(std::lround(beats / spacing));
  for (int i = 0; i < count; ++i) {
    keys.push_back({std::fmod(start + i * spacing, beats), poses[i % poses.size()]});
  }
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.beat < b.beat; });
  return keys;
}

D3DXVECTOR3 hermite(const Key& k0, const Key& k1, const Key& k2, const Key& k3, double beat) {
  const double h = k2.beat - k1.beat;
  const double s = (beat - k1.beat) / h;
  const double h00 = 2 * s * s * s - 3 * s * s + 1, h10 = s * s * s - 2 * s * s + s;
  const double h01 = -2 * s * s * s + 3 * s * s, h11 = s * s * s - s * s;
  const D3DXVECTOR3 m1 = (k2.value - k0.value) * static_cast<float>(h / (k2.beat - k0.beat));
  const D3DXVECTOR3 m2 = (k3.value - k1.value) * static_cast<float>(h / (k3.beat - k1.beat));
  return k1.value * static_cast<float>(h00) + m1 * static_cast<float>(h10) +
         k2.value * static_cast<float>(h01) + m2 * static_cast<float>(h11);
}

// ---- the five dances --------------------------------------------------------------------------

// Slot 0: a side step each way, the trailing foot gathering in, and a clap as the feet meet.
Dance step_and_clap() {
  Dance d(8);
  const D3DXVECTOR3 open = turn(0.15f, 0.0f, 0.6f), clap = turn(1.25f, 0.0f, -0.85f);
  d.turn(l_arm, cycle(8, 1.0, {open, clap}));
  d.turn(r_arm, cycle(8, 1.0, mirror({open, clap})));
  // Half-beat keys over four beats: the left foot leads the step to the left, then gathers in
  // behind the right foot's step back, two beats later.
  const std::vector<D3DXVECTOR3> left_leg = {
      {}, turn(0.3f, 0.0f, 0.4f), roll(0.12f), roll(0.06f), {}, {}, {}, turn(0.25f, 0.0f, -0.2f)};
  d.turn(l_leg, cycle(8, 0.5, left_leg));
  d.turn(r_leg, cycle(8, 0.5, mirror(left_leg), 2.0));
  d.shift(cycle(8, 2.0, {{-0.16f, 0.0f, 0.0f}, {0.16f, 0.0f, 0.0f}}));
  d.turn(body, cycle(8, 2.0, {roll(-0.12f), roll(0.12f)}, 1.0));
  d.turn(head,
         cycle(8, 1.0,
               {turn(0.06f, 0.0f, 0.1f), pitch(-0.16f), turn(0.06f, 0.0f, -0.1f), pitch(-0.16f)}));
  d.turn(l_head, cycle(8, 1.0, {roll(-0.3f), roll(0.2f)}, 0.5));
  d.turn(r_head, cycle(8, 1.0, {roll(0.3f), roll(-0.2f)}, 0.5));
  // The flag swings outwards, away from the face, as the hands meet.
  d.flag(cycle(8, 1.0, {turn(0.6f, 0.0f, 0.4f), turn(0.2f, 0.0f, 1.1f)}, 0.15));
  return d;
}

// Slot 1, the centre dancer's own: marching on the spot, the flag held high and swung from side
// to side a quarter beat behind the arm, then twirled once round beside the body; the free arm
// pumps and the body turns to the crowd.
Dance flag_parade() {
  Dance d(8);
  const std::vector<D3DXVECTOR3> march = {{}, pitch(0.55f), {}, pitch(-0.06f)};
  d.turn(l_leg, cycle(8, 0.5, march));
  d.turn(r_leg, cycle(8, 0.5, march, 1.0));
  d.turn(r_arm, cycle(8, 1.0, {turn(0.3f, 0.0f, -1.35f), turn(0.5f, 0.0f, -1.0f)}));
  // High over the shoulder, out and back up, a quarter beat behind the arm; every other swing
  // dips forwards, so the flag draws a figure of eight. The twirl turns it a whole round
  // forwards about the shoulders' axis, leaning out so the pole stays clear of the body.
  std::vector<Key> flag = cycle(6, 1.0,
                                {turn(0.7f, 0.0f, 0.8f), turn(0.55f, 0.0f, -0.15f),
                                 turn(0.95f, 0.0f, 0.8f), turn(0.55f, 0.0f, -0.15f)},
                                0.25);
  flag.push_back({6.25, turn(0.7f + 2.0f * pi / 3.0f, 0.0f, 0.6f)});
  flag.push_back({7.25, turn(0.7f + 4.0f * pi / 3.0f, 0.0f, 0.6f)});
  d.flag(flag, pitch(2.0f * pi));
  d.turn(l_arm, cycle(8, 1.0, {turn(0.9f, 0.0f, 0.25f), turn(0.1f, 0.0f, 0.55f)}));
  d.turn(body, cycle(8, 2.0, {{}, yaw(0.35f), {}, yaw(-0.35f)}));
  d.turn(head, cycle(8, 1.0, {turn(0.05f, -0.12f, 0.12f), turn(-0.05f, 0.12f, -0.12f)}));
  d.turn(l_head, cycle(8, 0.5, {roll(0.25f), roll(-0.1f)}, 0.25));
  d.turn(r_head, cycle(8, 0.5, {roll(-0.1f), roll(0.25f)}, 0.25));
  return d;
}

// Slot 2: six beats of twisting at the hips with the feet kept pointing ahead, then a whole turn
// on the spot with the arms flung wide.
Dance twist_and_spin() {
  Dance d(8);
  const float twist = 0.5f;
  std::vector<Key> hips_turn, feet_turn, gaze;
  for (int i = 0; i < 6; ++i) {
    const float side = i % 2 == 0 ? twist : -twist;
    hips_turn.push_back({i + 0.5, yaw(side)});
    feet_turn.push_back({i + 0.5, yaw(-side)});
    gaze.push_back({i + 0.5, yaw(-0.6f * side)});
  }
  hips_turn.push_back({6.5, yaw(pi / 2.0f)});
  hips_turn.push_back({7.5, yaw(1.5f * pi)});
  for (double beat : {6.5, 7.5}) {
    feet_turn.push_back({beat, {}});
    gaze.push_back({beat, {}});
  }
  d.turn(body, hips_turn, yaw(2.0f * pi));
  d.turn(l_leg, feet_turn);
  d.turn(r_leg, feet_turn);
  d.turn(head, gaze);
  const D3DXVECTOR3 bent = turn(0.6f, 0.0f, 1.0f), wide = turn(0.1f, 0.0f, 1.45f);
  std::vector<Key> left_arm = cycle(6, 1.0, {bent, turn(0.2f, 0.0f, 0.8f)}, 0.5);
  left_arm.push_back({6.5, wide});
  left_arm.push_back({7.5, wide});
  d.turn(l_arm, left_arm);
  d.turn(r_arm, mirror(left_arm));
  std::vector<Key> flag = cycle(6, 1.0, {turn(0.7f, 0.0f, 0.6f), turn(0.6f, 0.0f, 0.1f)}, 0.5);
  flag.push_back({6.5, turn(0.3f, 0.0f, 1.1f)});
  flag.push_back({7.5, turn(0.3f, 0.0f, 1.1f)});
  d.flag(flag);
  d.turn(l_head, cycle(8, 1.0, {roll(0.3f), roll(-0.15f)}));
  d.turn(r_head, cycle(8, 1.0, {roll(0.15f), roll(-0.3f)}));
  return d;
}

// Slot 3: four bouncy hops pumping one arm and then the other, a crouch, and a star jump.
Dance hop_and_cheer() {
  Dance d(8);
  for (int beat = 0; beat < 4; ++beat) d.hop(beat, 0.5, 0.12f);
  d.hop(6.0, 1.0, 0.5f);
  const D3DXVECTOR3 up = turn(0.4f, 0.0f, 1.75f), down = turn(0.2f, 0.0f, 0.35f);
  const D3DXVECTOR3 back = turn(-0.6f, 0.0f, 0.3f), star = turn(0.25f, 0.0f, 1.65f);
  const std::vector<Key> left_arm = {{0.0, up},   {1.0, down}, {2.0, up},   {3.0, down},
                                     {4.5, back}, {5.5, back}, {6.5, star}, {7.5, down}};
  const std::vector<Key> right_arm = {{0.0, mirror(down)}, {1.0, mirror(up)},   {2.0, mirror(down)},
                                      {3.0, mirror(up)},   {4.5, mirror(back)}, {5.5, mirror(back)},
                                      {6.5, mirror(star)}, {7.5, mirror(down)}};
  d.turn(l_arm, left_arm);
  d.turn(r_arm, right_arm);
  // The crouch leans the body forwards with the legs kept upright; the star spreads the legs.
  d.turn(body, {{0.0, {}}, {4.0, {}}, {4.75, pitch(-0.25f)}, {5.5, pitch(-0.25f)}, {6.5, {}}});
  const std::vector<Key> left_leg = {
      {0.0, {}},           {0.25, pitch(0.25f)}, {0.5, {}}, {4.0, {}}, {4.75, pitch(0.25f)},
      {5.5, pitch(0.25f)}, {6.5, roll(0.35f)},   {7.0, {}}};
  d.turn(l_leg, left_leg);
  d.turn(r_leg, mirror(left_leg));
  d.turn(head, {{0.0, roll(0.12f)},
                {1.0, roll(-0.12f)},
                {2.0, roll(0.12f)},
                {3.0, roll(-0.12f)},
                {5.0, pitch(-0.12f)},
                {6.5, pitch(0.1f)},
                {7.5, {}}});
  d.turn(l_head, cycle(8, 0.5, {roll(-0.3f), roll(0.15f)}, 0.25));
  d.turn(r_head, cycle(8, 0.5, {roll(0.3f), roll(-0.15f)}, 0.25));
  d.flag({{0.0, turn(0.3f, 0.0f, 0.5f)},
          {1.0, turn(0.8f, 0.0f, 0.3f)},
          {2.0, turn(0.3f, 0.0f, 0.5f)},
          {3.0, turn(0.8f, 0.0f, 0.3f)},
          {5.0, turn(1.5f, 0.0f, 0.4f)},
          {6.5, turn(0.7f, 0.0f, 0.5f)},
          {7.5, turn(0.3f, 0.0f, 0.5f)}});
  return d;
}

// Slot 4: swaying from side to side with both hands raised, antennae trailing, then a bow.
Dance sway_and_bow() {
  Dance d(8);
  std::vector<Key> lean, legs_upright, left_arm, gaze;
  for (int i = 0; i < 6; ++i) {
    const float side = i % 2 == 0 ? 1.0f : -1.0f;
    lean.push_back({static_cast<double>(i), roll(0.14f * side)});
    legs_upright.push_back({static_cast<double>(i), roll(-0.14f * side)});
    left_arm.push_back({static_cast<double>(i), turn(0.3f, 0.0f, 1.35f - 0.2f * side)});
    gaze.push_back({static_cast<double>(i), roll(0.08f * side)});
  }
  lean.push_back({6.75, pitch(-0.4f)});
  legs_upright.push_back({6.75, pitch(0.4f)});
  left_arm.push_back({6.75, turn(0.2f, 0.0f, 0.9f)});
  gaze.push_back({6.75, pitch(-0.25f)});
  d.turn(body, lean);
  d.turn(l_leg, legs_upright);
  d.turn(r_leg, legs_upright);
  d.turn(l_arm, left_arm);
  d.turn(r_arm, mirror(left_arm));
  d.turn(head, gaze);
  d.shift(cycle(8, 1.0, {{-0.08f, 0.0f, 0.0f}, {0.08f, 0.0f, 0.0f}}));
  d.turn(l_head, cycle(8, 1.0, {roll(-0.35f), roll(0.35f)}, 0.4));
  d.turn(r_head, cycle(8, 1.0, {roll(-0.35f), roll(0.35f)}, 0.4));
  std::vector<Key> flag;
  for (int i = 0; i < 6; ++i)
    flag.push_back({i + 0.3, turn(0.7f, 0.0f, i % 2 == 0 ? 0.15f : 0.6f)});
  flag.push_back({6.9, turn(0.4f, 0.0f, 1.3f)});  // held out to the side for the bow
  d.flag(flag);
  return d;
}

D3DXMATRIX rotation(const D3DXVECTOR3& angles) {
  D3DXMATRIX m;
  D3DXMatrixRotationYawPitchRoll(&m, angles.y, angles.x, angles.z);
  return m;
}

D3DXMATRIX transposed(const D3DXMATRIX& m) {
  D3DXMATRIX t;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) t(i, j) = m(j, i);
  return t;
}

// (pitch, yaw, roll) of a rotation made as roll, then pitch, then yaw (Rz Rx Ry): its third row
// is (cos p sin y, -sin p, cos p cos y) and its second column (sin r cos p, cos r cos p, ...).
D3DXVECTOR3 angles_of(const D3DXMATRIX& m) {
  const float p = std::asin(std::clamp(-m(2, 1), -1.0f, 1.0f));
  return {p, std::atan2(m(2, 0), m(2, 2)), std::atan2(m(0, 1), m(1, 1))};
}

float lowest_point(const MotionClip& clip, int frame, const Figure& figure) {
  float lowest = INFINITY;
  for (int p = 0; p < part_count; ++p) {
    lowest = std::fmin(lowest, lowest_y(figure.main[p], clip.part_pose(frame, PartId(p))));
  }
  return lowest;
}

bool write_rows(const std::string& path,
                const std::vector<std::array<D3DXVECTOR3, 1 + part_count>>& frames) {
  std::vector<std::string> rows;
  for (const auto& frame : frames) {
    std::vector<double> values;
    for (const D3DXVECTOR3& v : frame) values.insert(values.end(), {v.x, v.y, v.z});
    rows.push_back(number_row(values, 4));
  }
  return write_number_file(path, rows);
}

}  // namespace

LoopCurve::LoopCurve(double loop_beats, std::vector<Key> keys, D3DXVECTOR3 per_loop)
    : loop_beats_(loop_beats), keys_(std::move(keys)), per_loop_(per_loop) {}

Key LoopCurve::key(long i) const {
  const long n = static_cast<long>(keys_.size());
  const long lap = i >= 0 ? i / n : -((-i + n - 1) / n);
  Key k = keys_[i - lap * n];
  k.beat += lap * loop_beats_;
  k.value = k.value + per_loop_ * static_cast<float>(lap);
  return k;
}

D3DXVECTOR3 LoopCurve::at(double beat) const {
  if (keys_.empty()) return {};
  const double laps = std::floor(beat / loop_beats_);
  const double within = beat - laps * loop_beats_;
  long i = -1;
  while (i + 1 < static_cast<long>(keys_.size()) && keys_[i + 1].beat <= within) ++i;
  return hermite(key(i - 1), key(i), key(i + 1), key(i + 2), within) +
         per_loop_ * static_cast<float>(laps);
}

Dance& Dance::turn(PartId part, std::vector<Key> keys, D3DXVECTOR3 per_loop) {
  turns_[part] = LoopCurve(beats_, std::move(keys), per_loop);
  turning_[part] = true;
  return *this;
}

Dance& Dance::flag(std::vector<Key> keys, D3DXVECTOR3 per_loop) {
  flag_ = LoopCurve(beats_, std::move(keys), per_loop);
  flag_steered_ = true;
  return *this;
}

Dance& Dance::shift(std::vector<Key> keys) {
  shift_ = LoopCurve(beats_, std::move(keys));
  shifting_ = true;
  return *this;
}

Dance& Dance::hop(double beat, double beats, float height) {
  hops_.push_back({beat, beats, height});
  return *this;
}

std::array<D3DXVECTOR3, 1 + part_count> Dance::frame(int f) const {
  const double beat = static_cast<double>(f) / frames_per_beat;
  std::array<D3DXVECTOR3, 1 + part_count> row{};
  if (shifting_) row[0] = shift_.at(beat);
  row[0].y = 0.0f;
  for (const Hop& h : hops_) {
    if (beat > h.beat && beat < h.beat + h.beats) {
      row[0].y = h.height * static_cast<float>(std::sin(pi * (beat - h.beat) / h.beats));
    }
  }
  for (int p = 0; p < part_count; ++p) {
    if (turning_[p]) row[1 + p] = turns_[p].at(beat);
  }
  if (flag_steered_) {
    // The flag turns by its own rotation and then by the arm's: own = wanted x arm^-1.
    const D3DXMATRIX own = rotation(flag_.at(beat)) * transposed(rotation(row[1 + r_arm]));
    row[1 + negi] = angles_of(own);
  }
  return row;
}

std::vector<Dance> the_dances() {
  return {step_and_clap(), flag_parade(), twist_and_spin(), hop_and_cheer(), sway_and_bow()};
}

bool write_motion(const std::string& path, const Dance& dance, const Figure& figure) {
  std::vector<std::array<D3DXVECTOR3, 1 + part_count>> frames;
  for (int f = 0; f < dance.frame_count(); ++f) frames.push_back(dance.frame(f));
  std::vector<float> lift(frames.size());
  for (std::size_t f = 0; f < frames.size(); ++f) {
    lift[f] = frames[f][0].y;
    frames[f][0].y = 0.0f;
  }
  // Pose the unlifted frames exactly as the saver will, from the numbers as written.
  if (!write_rows(path, frames)) return false;
  MotionClip clip;
  if (!clip.load(path)) return false;
  clip.build_poses(figure.pivots);
  for (std::size_t f = 0; f < frames.size(); ++f) {
    frames[f][0].y = lift[f] - lowest_point(clip, static_cast<int>(f), figure);
  }
  return write_rows(path, frames);
}

}  // namespace zelo::show_data
