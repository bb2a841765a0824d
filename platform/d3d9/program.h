// Private to the d3d9 backend: the one shader pair that stands in for the fixed-function
// pipeline the show uses (unlit vertices, texture stage 0 modulating the vertex colour).
#pragma once

#include <epoxy/gl.h>

namespace zelo {

// Attribute slots shared by the program and the vertex layouts.
enum : GLuint { attribute_position = 0, attribute_diffuse = 1, attribute_texcoord = 2 };

struct FixedFunctionProgram {
  GLuint program = 0;
  GLint world = -1;  // mat4s: the D3D row-vector matrices as stored
  GLint view = -1;
  GLint projection = -1;
  GLint pretransformed = -1;         // bool: positions are already screen pixels
  GLint target_size = -1;            // vec2: back-buffer size for screen-pixel positions
  GLint textured = -1;               // bool: stage 0 has a texture
  GLint texture = -1;                // sampler unit 0
};

// Zero `program` when the driver refuses to build it.
FixedFunctionProgram build_fixed_function_program();

}  // namespace zelo
