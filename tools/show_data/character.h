// The show's one character, built part by part in its rest pose: a big-headed little dancer in
// a coral tunic with two bobbled antennae, waving a small heart flag in its right hand.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "character/part_id.h"
#include "mesh.h"
#include "texture.h"

namespace zelo::show_data {

struct Figure {
  std::array<Mesh, part_count> main;   // by PartId
  std::array<Mesh, part_count> shade;  // simpler stand-ins, drawn flattened as the shadow
  PartOffsets pivots;                  // hips, shoulders, hip joints, grip, neck, antenna roots
};

// The figure faces -z and stands on y = 0; its left is +x.
Figure build_figure();

// The textures the figure's meshes name, with their file names.
std::vector<std::pair<std::string, Image>> figure_textures();

}  // namespace zelo::show_data
