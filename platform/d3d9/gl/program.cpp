// The fixed-function stand-ins. D3D's clip-space depth runs from 0 to w, GL's from -w to w;
// the vertex shaders move one onto the other. Uploading the row-major D3D matrix as GL's
// column-major one transposes it, so M * v in GLSL is the row-vector product v * M, and
// projection * view * world * p is p * World * View * Projection. Both programs compute it in
// the same order, so a batched draw lands on exactly the pixels its immediate draw would.
// A texture's rows run down from v = 0, GL's framebuffer rows up from the bottom: drawing into
// a texture, both programs turn the picture upside down (rows_down -1, and 1 otherwise).
#include "platform/d3d9/gl/program.h"

#include <string>

#include "platform/d3d9/types.h"

namespace zelo {

namespace {

const char* const fixed_function_vertex_source = R"(#version 330 core
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 diffuse;
layout(location = 2) in vec2 texcoord;
uniform mat4 world;
uniform mat4 view;
uniform mat4 projection;
uniform bool pretransformed;
uniform vec2 target_size;
uniform float rows_down;
uniform bool textured;
out vec4 colour;
out vec2 uv;
flat out int unit;
void main() {
  vec4 clip;
  if (pretransformed) {
    clip = vec4(position.x / target_size.x * 2.0 - 1.0, 1.0 - position.y / target_size.y * 2.0,
                position.z, 1.0);
  } else {
    clip = projection * (view * (world * vec4(position.xyz, 1.0)));
  }
  clip.y *= rows_down;
  clip.z = clip.z * 2.0 - clip.w;
  gl_Position = clip;
  colour = diffuse;
  uv = texcoord;
  unit = textured ? 0 : -1;
}
)";

const char* const batched_vertex_source = R"(#version 330 core
layout(location = 0) in vec4 position;
layout(location = 2) in vec2 texcoord;
layout(location = 3) in ivec2 batch_slot;  // x: draw within the pattern, y: texture unit
uniform mat4 view;
uniform mat4 projection;
uniform samplerBuffer batch_matrices;  // four texels per matrix: its rows as stored
uniform int batch_first;
uniform int batch_period;
uniform float rows_down;
out vec2 uv;
flat out int unit;
void main() {
  int at = (batch_first + gl_InstanceID * batch_period + batch_slot.x) * 4;
  mat4 world = mat4(texelFetch(batch_matrices, at), texelFetch(batch_matrices, at + 1),
                    texelFetch(batch_matrices, at + 2), texelFetch(batch_matrices, at + 3));
  vec4 clip = projection * (view * (world * vec4(position.xyz, 1.0)));
  clip.y *= rows_down;
  clip.z = clip.z * 2.0 - clip.w;
  gl_Position = clip;
  uv = texcoord;
  unit = batch_slot.y;
}
)";

// GLSL 3.30 indexes sampler arrays with constants only, hence the switch. Point sampling
// without mip levels needs no derivatives, so sampling under the switch is exact.
const char* const texel_source = R"(#version 330 core
in vec2 uv;
flat in int unit;
uniform sampler2D stage[8];
out vec4 fragment;
vec4 texel() {
  switch (unit) {
    case 0: return texture(stage[0], uv);
    case 1: return texture(stage[1], uv);
    case 2: return texture(stage[2], uv);
    case 3: return texture(stage[3], uv);
    case 4: return texture(stage[4], uv);
    case 5: return texture(stage[5], uv);
    case 6: return texture(stage[6], uv);
    default: return texture(stage[7], uv);
  }
}
)";

// The alpha test compares the colour's alpha, in 0 to 255 as Direct3D holds it, with the
// reference by one of D3DCMPFUNC's functions; a fragment that fails is not drawn at all.
const char* const fixed_function_fragment_main = R"(
in vec4 colour;
uniform int alpha_function;
uniform float alpha_reference;
bool alpha_passes(float a) {
  switch (alpha_function) {
    case 1: return false;
    case 2: return a < alpha_reference;
    case 3: return a == alpha_reference;
    case 4: return a <= alpha_reference;
    case 5: return a > alpha_reference;
    case 6: return a != alpha_reference;
    case 7: return a >= alpha_reference;
    default: return true;
  }
}
void main() {
  fragment = unit < 0 ? colour : colour * texel();
  if (!alpha_passes(floor(fragment.a * 255.0 + 0.5))) discard;
}
)";

// The colour of a batched draw is white, and white times a texel is the texel.
const char* const batched_fragment_main = R"(
void main() {
  fragment = unit < 0 ? vec4(1.0) : texel();
}
)";

GLuint compile(GLenum kind, const std::string& source) {
  const GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// The linked program, in use, with its texture stages on units 0 to 7; 0 when refused.
GLuint link(const std::string& vertex_source, const std::string& fragment_source) {
  const GLuint vertex = compile(GL_VERTEX_SHADER, vertex_source);
  const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragment_source);
  GLuint program = 0;
  if (vertex != 0 && fragment != 0) {
    program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
      glDeleteProgram(program);
      program = 0;
    }
  }
  if (vertex != 0) glDeleteShader(vertex);
  if (fragment != 0) glDeleteShader(fragment);
  if (program == 0) return 0;
  glUseProgram(program);
  glUniform1f(glGetUniformLocation(program, "rows_down"), 1.0f);
  for (GLint u = 0; u < batch_texture_units; ++u) {
    const std::string name = "stage[" + std::to_string(u) + "]";
    glUniform1i(glGetUniformLocation(program, name.c_str()), u);
  }
  return program;
}

}  // namespace

FixedFunctionProgram build_fixed_function_program() {
  FixedFunctionProgram p;
  p.program = link(fixed_function_vertex_source,
                   std::string(texel_source) + fixed_function_fragment_main);
  if (p.program == 0) return p;
  p.world = glGetUniformLocation(p.program, "world");
  p.view = glGetUniformLocation(p.program, "view");
  p.projection = glGetUniformLocation(p.program, "projection");
  p.pretransformed = glGetUniformLocation(p.program, "pretransformed");
  p.target_size = glGetUniformLocation(p.program, "target_size");
  p.rows_down = glGetUniformLocation(p.program, "rows_down");
  p.textured = glGetUniformLocation(p.program, "textured");
  p.alpha_function = glGetUniformLocation(p.program, "alpha_function");
  p.alpha_reference = glGetUniformLocation(p.program, "alpha_reference");
  glUniform1i(p.alpha_function, D3DCMP_ALWAYS);
  return p;
}

BatchedProgram build_batched_program() {
  BatchedProgram p;
  p.program = link(batched_vertex_source, std::string(texel_source) + batched_fragment_main);
  if (p.program == 0) return p;
  p.view = glGetUniformLocation(p.program, "view");
  p.projection = glGetUniformLocation(p.program, "projection");
  p.batch_first = glGetUniformLocation(p.program, "batch_first");
  p.batch_period = glGetUniformLocation(p.program, "batch_period");
  p.rows_down = glGetUniformLocation(p.program, "rows_down");
  glUniform1i(glGetUniformLocation(p.program, "batch_matrices"), batch_matrix_unit);
  return p;
}

}  // namespace zelo
