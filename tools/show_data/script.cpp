// The pass, second by second. A camera key is where the camera arrives at that time; it glides
// there in a straight line from the key before, so wherever a crowd stands the eye stays high
// above the dancers' heads or outside the crowd. Times are written in ticks of 10 ms.
#include "script.h"

#include <cmath>

#include "number_text.h"
#include "paths.h"

namespace zelo::show_data {

namespace {

enum Scene { rings = 0, sphere = 1, square = 2, shapes = 3, flower = 4 };
enum Variation {
  step_and_clap = 0,
  flag_parade = 1,
  twist_and_spin = 2,
  hop_and_cheer = 3,
  sway_and_bow = 4
};

int ticks(double second) { return static_cast<int>(std::lround(second * 100.0)); }

// The crowd grows round the lone centre dancer while the camera backs away and climbs.
void opening_rings(Script& s) {
  s.show(0, rings, flag_parade, 0)
      .show(4, rings, flag_parade, 1)
      .show(8, rings, flag_parade, 2)
      .show(12, rings, flag_parade, 3)
      .show(16, rings, step_and_clap, 4)
      .show(20, rings, step_and_clap, 5)
      .show(24, rings, step_and_clap, 6)
      .show(28, rings, sway_and_bow, 7)
      .show(32, rings, sway_and_bow, 8);
  // The first key shows the centre dancer face to face; in the first pass the camera rests on it
  // until the second key's time.
  s.camera(0, {0.0f, 2.0f, -5.5f}, {0.0f, 1.25f, 0.0f})
      .hold(3)
      .camera(7.5, {0.0f, 4.2f, -9.5f}, {0.0f, 1.2f, 0.0f})
      .camera(14, {-9.0f, 6.0f, -15.0f}, {0.0f, 1.0f, 0.0f})
      .camera(22, {10.0f, 9.0f, -19.0f}, {0.0f, 0.8f, 0.0f})
      .camera(30, {0.0f, 16.0f, -28.0f}, {0.0f, 0.0f, 0.0f})
      .camera(38, {-18.0f, 24.0f, -30.0f}, {0.0f, 0.0f, 0.0f});
}

// The square grows from the origin towards -x and +z; its dancers face the camera.
void square_block(Script& s) {
  s.show(40, square, hop_and_cheer, 6)
      .show(46, square, hop_and_cheer, 8)
      .show(52, square, twist_and_spin, 10)
      .show(60, square, twist_and_spin, 12);
  s.camera(39.5, {-8.0f, 6.0f, -11.0f}, {-8.0f, 1.0f, 7.0f})
      .camera(46, {-10.0f, 7.5f, -13.0f}, {-10.0f, 1.0f, 9.0f})
      .camera(52, {8.0f, 11.0f, -9.0f}, {-12.0f, 0.0f, 12.0f})
      .camera(60, {10.0f, 15.0f, -10.0f}, {-15.0f, 0.0f, 15.0f})
      .camera(67, {-16.0f, 30.0f, -22.0f}, {-16.0f, 0.0f, 14.0f});
}

// The four shapes from above, then one after another from close by, then all of them again.
void shape_parade(Script& s) {
  s.show(70, shapes, flag_parade, 0).show(88, shapes, step_and_clap, 0);
  s.camera(70, {0.0f, 82.0f, -28.0f}, {0.0f, 0.0f, 14.0f}).hold(76);
  for (int shape = 0; shape < 4; ++shape) {
    const D3DXVECTOR3 c = scene_3_shape_centre(shape);
    s.camera(82 + 6 * shape, {c.x, 20.0f, c.z - 24.0f}, {c.x, 0.0f, c.z + 1.0f});
  }
  s.camera(104, {20.0f, 45.0f, -35.0f}, {0.0f, 0.0f, 14.0f});
}

// The sphere scene has a camera of its own; meanwhile the director's camera moves to where the
// flower will be seen from.
void sphere_interlude(Script& s) {
  s.show(105, sphere, twist_and_spin, 0).show(116, sphere, sway_and_bow, 0);
  s.camera(127, {0.0f, 85.0f, -46.0f}, {0.0f, 0.0f, 3.0f});
}

// The flower from above, then round it, always from outside its petals.
void flower_block(Script& s) {
  s.show(128, flower, step_and_clap, 0).show(146, flower, sway_and_bow, 0);
  s.hold(134)
      .camera(142, {-50.0f, 30.0f, -22.0f}, {0.0f, 0.0f, 0.0f})
      .camera(150, {-22.0f, 26.0f, 48.0f}, {0.0f, 0.0f, 0.0f})
      .camera(157, {36.0f, 38.0f, 30.0f}, {0.0f, 0.0f, 0.0f})
      .camera(163, {0.0f, 45.0f, -60.0f}, {0.0f, 0.0f, 0.0f});
}

// The rings once more, growing to 1,501 dancers, seen from high and then low beyond their edge.
void finale_rings(Script& s) {
  s.show(165, rings, flag_parade, 10)
      .show(170, rings, flag_parade, 13)
      .show(175, rings, flag_parade, 16)
      .show(180, rings, step_and_clap, 19)
      .show(186, rings, step_and_clap, 22)
      .show(192, rings, sway_and_bow, 24);
  s.camera(175, {-40.0f, 40.0f, -55.0f}, {0.0f, 0.0f, 0.0f})
      .camera(185, {45.0f, 65.0f, -70.0f}, {0.0f, 0.0f, 0.0f})
      .camera(195, {0.0f, 100.0f, -100.0f}, {0.0f, 0.0f, 5.0f})
      .camera(205, {0.0f, 18.0f, -78.0f}, {0.0f, 0.0f, -5.0f})
      .hold(210);
}

}  // namespace

Script& Script::show(double second, int scene, int variation, int crowd) {
  shows_.push_back({ticks(second), scene, variation, crowd});
  return *this;
}

Script& Script::camera(double second, const D3DXVECTOR3& eye, const D3DXVECTOR3& look) {
  keys_.push_back({ticks(second), eye, look});
  return *this;
}

Script& Script::hold(double second) {
  const Key last = keys_.back();
  return camera(second, last.eye, last.look);
}

std::vector<std::string> Script::schedule_rows() const {
  std::vector<std::string> rows;
  for (const Show& s : shows_) {
    rows.push_back(number_row({static_cast<double>(s.ticks), static_cast<double>(s.scene),
                               static_cast<double>(s.variation), static_cast<double>(s.crowd)},
                              0));
  }
  rows.push_back("-1,0,0,0");
  return rows;
}

std::vector<std::string> Script::camera_rows() const {
  std::vector<std::string> rows;
  for (const Key& k : keys_) {
    rows.push_back(number(k.ticks, 0) + "," +
                   number_row({k.eye.x, k.eye.y, k.eye.z, k.look.x, k.look.y, k.look.z}, 2));
  }
  rows.push_back("-1,0,0,0,0,0,0");
  return rows;
}

Script the_script() {
  Script s;
  opening_rings(s);
  square_block(s);
  shape_parade(s);
  sphere_interlude(s);
  flower_block(s);
  finale_rings(s);
  return s;
}

}  // namespace zelo::show_data
