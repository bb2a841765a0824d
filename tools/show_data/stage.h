// The three background meshes: the stage floor every formation but the sphere stands on, the
// night the sphere scene floats in, and the little gold star that the sphere is made of.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "mesh.h"
#include "texture.h"

namespace zelo::show_data {

// Half the stage's side: room for the square of 50 x 50 (150 units from the origin towards -x
// and +z) and the outer ring of 125 units, with a margin.
constexpr float stage_half_side = 200.0f;

// The sky round the stage: a sphere about the origin that holds every eye the director can
// choose (the highest, the overhead view of the largest crowd, at 1007 units) with all of it
// nearer any of them than the far plane at 5000.
constexpr float stage_sky_radius = 1500.0f;

// "zelo_xbs.x": a square platform, its top at y = 0, with soft square tiles of 40 units, under a
// sky seen from inside.
Mesh stage_floor();
// "zelo_xb2.x": a dark sea far below the sphere under a dome of sky, both seen from inside.
Mesh night_surroundings();
// "zelo_xb3.x": a puffy five-pointed star about one unit across, lying in the local xz plane
// with its top at y = 0, so items on the sphere's surface make a floor.
Mesh star_item();

// The textures these meshes name, with their file names.
std::vector<std::pair<std::string, Image>> stage_textures();

}  // namespace zelo::show_data
