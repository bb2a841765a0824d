// The scripted pass: when each formation, dance and crowd size comes on, and the camera keys
// that frame them. Both tables are written ending with their end-marker row.
#pragma once

#include <string>
#include <vector>

#include "platform/d3dx9/math.h"

namespace zelo::show_data {

class Script {
 public:
  // From `second` on, show `scene` with dance `variation` and crowd size `crowd`.
  Script& show(double second, int scene, int variation, int crowd);
  // The camera arrives at this eye and look-at point at `second`.
  Script& camera(double second, const D3DXVECTOR3& eye, const D3DXVECTOR3& look);
  // The camera stays where its last key put it until `second`.
  Script& hold(double second);

  // Rows of "zelo_sct.csv" and "zelo_scc.csv", each table closed by its end marker.
  std::vector<std::string> schedule_rows() const;
  std::vector<std::string> camera_rows() const;

 private:
  struct Show {
    int ticks, scene, variation, crowd;
  };
  struct Key {
    int ticks;
    D3DXVECTOR3 eye, look;
  };
  std::vector<Show> shows_;
  std::vector<Key> keys_;
};

// One pass of three and a half minutes: the rings grow round the centre dancer, the square,
// the four shapes, the sphere, the flower, and the rings again with a large crowd.
Script the_script();

}  // namespace zelo::show_data
