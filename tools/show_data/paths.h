// The eleven closed paths the dancers file along: four night-sky shapes in a row for scene 3
// (a star, a heart, a crescent moon and a quaver) and a six-petalled flower for scene 4.
#pragma once

#include <string>
#include <vector>

#include "platform/d3dx9/math.h"

namespace zelo::show_data {

struct NamedPath {
  std::string file;
  std::vector<D3DXVECTOR3> points;  // corners on the floor (y = 0), in walking order
};

// "zelo_tm.csv", "zelo_ti.csv", "zelo_tk.csv", "zelo_tu.csv", left to right as seen from -z.
std::vector<NamedPath> scene_3_paths();
// "zelo_th1.csv": the flower's heart; "zelo_th2.csv" ... "zelo_th7.csv": its petals.
std::vector<NamedPath> scene_4_paths();

// Where scene 3's shapes lie, 0 ... 3 from left to right, for the camera keys that frame them.
// Scene 4's flower is centred on the origin.
D3DXVECTOR3 scene_3_shape_centre(int shape);

}  // namespace zelo::show_data
