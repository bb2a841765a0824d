// A look over a .x file before Assimp reads it: Assimp 5.2 trusts the counts and indices inside
// a mesh and crashes, reads past its arrays or allocates without bound when they are wrong.
#pragma once

#include <string_view>

namespace zelo {

// True for a text .x file (version 3.2 or 3.3) whose meshes, normals and material lists hold the
// data their counts declare, with every index inside what it indexes, no face without corners,
// a face of normals with the corners of each face and at least one material in every list. Binary and compressed .x files are refused: their indices cannot be
// checked without decoding them, and the show's own files are all text.
bool is_safe_x_text(std::string_view file);

}  // namespace zelo
