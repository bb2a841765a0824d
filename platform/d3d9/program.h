// Private to the d3d9 backend: the one shader pair that stands in for the fixed-function
// pipeline the show uses (unlit vertices, texture stage 0 modulating the vertex colour).
#pragma once

#include <epoxy/gl.h>

namespace zelo {

// Attribute slots shared by the program and the vertex layouts. A batched vertex also carries
// its draw's place in the repeated pattern and the texture unit that draw samples.
enum : GLuint {
  attribute_position = 0,
  attribute_diffuse = 1,
  attribute_texcoord = 2,
  attribute_batch_slot = 3,
};

// Texture units a batched pattern may sample; the world matrices come through the next one.
constexpr GLint batch_texture_units = 8;
constexpr GLint batch_matrix_unit = batch_texture_units;
// A batched vertex whose draw had no texture.
constexpr GLshort batch_untextured = -1;

struct FixedFunctionProgram {
  GLuint program = 0;
  GLint world = -1;  // mat4s: the D3D row-vector matrices as stored
  GLint view = -1;
  GLint projection = -1;
  GLint pretransformed = -1;         // bool: positions are already screen pixels
  GLint target_size = -1;            // vec2: back-buffer size for screen-pixel positions
  GLint textured = -1;               // bool: stage 0 has a texture
  GLint batched = -1;                // bool: world matrices per instance from batch_matrices
  GLint batch_first = -1;            // int: the first instance's first matrix
  GLint batch_period = -1;           // int: matrices per instance
};

// Zero `program` when the driver refuses to build it.
FixedFunctionProgram build_fixed_function_program();

}  // namespace zelo
