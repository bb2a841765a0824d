// Private to the d3d9 backend: the shader pairs that stand in for the fixed-function pipeline
// the show uses (unlit vertices, texture stage 0 modulating the vertex colour): one for draws
// made one at a time, one for recorded draws submitted as instances.
#pragma once

#include <epoxy/gl.h>

namespace zelo {

// Attribute slots shared by the programs and the vertex layouts. A batched vertex also carries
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
  GLint target_size = -1;            // vec2: target size for screen-pixel positions
  GLint rows_down = -1;              // float: -1 drawing into a texture, else 1
  GLint textured = -1;               // bool: stage 0 has a texture
  GLint alpha_function = -1;         // int: a D3DCMPFUNC, D3DCMP_ALWAYS with no alpha test
  GLint alpha_reference = -1;        // float: 0 to 255
};

// Batched draws are white, placed in space and textured per vertex, and never alpha-tested (the
// device draws those one at a time), so their program leaves out the colour and the branches:
// the software rasteriser runs it for every vertex of the crowd, and its main thread is what
// bounds a frame.
struct BatchedProgram {
  GLuint program = 0;
  GLint view = -1;
  GLint projection = -1;
  GLint batch_first = -1;   // int: the first instance's first matrix in batch_matrices
  GLint batch_period = -1;  // int: matrices per instance
  GLint rows_down = -1;     // float: as the fixed-function program's
};

// Zero `program` when the driver refuses to build it.
FixedFunctionProgram build_fixed_function_program();
BatchedProgram build_batched_program();

}  // namespace zelo
