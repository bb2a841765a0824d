// The fixed-function stand-in. D3D's clip-space depth runs from 0 to w, GL's from -w to w;
// the vertex shader moves one onto the other. Uploading the row-major D3D matrix as GL's
// column-major one transposes it, so M * v in GLSL is the row-vector product v * M, and
// projection * view * world * p is p * World * View * Projection.
#include "platform/d3d9/program.h"

namespace zelo {

namespace {

const char* const vertex_source = R"(#version 330 core
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 diffuse;
layout(location = 2) in vec2 texcoord;
uniform mat4 world;
uniform mat4 view;
uniform mat4 projection;
uniform bool pretransformed;
uniform vec2 target_size;
out vec4 colour;
out vec2 uv;
void main() {
  vec4 clip;
  if (pretransformed) {
    clip = vec4(position.x / target_size.x * 2.0 - 1.0, 1.0 - position.y / target_size.y * 2.0,
                position.z, 1.0);
  } else {
    clip = projection * (view * (world * vec4(position.xyz, 1.0)));
  }
  clip.z = clip.z * 2.0 - clip.w;
  gl_Position = clip;
  colour = diffuse;
  uv = texcoord;
}
)";

const char* const fragment_source = R"(#version 330 core
in vec4 colour;
in vec2 uv;
uniform bool textured;
uniform sampler2D stage0;
out vec4 fragment;
void main() {
  fragment = textured ? colour * texture(stage0, uv) : colour;
}
)";

GLuint compile(GLenum kind, const char* source) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

FixedFunctionProgram build_fixed_function_program() {
  FixedFunctionProgram p;
  const GLuint vertex = compile(GL_VERTEX_SHADER, vertex_source);
  const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragment_source);
  if (vertex != 0 && fragment != 0) {
    p.program = glCreateProgram();
    glAttachShader(p.program, vertex);
    glAttachShader(p.program, fragment);
    glLinkProgram(p.program);
    GLint ok = GL_FALSE;
    glGetProgramiv(p.program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
      glDeleteProgram(p.program);
      p.program = 0;
    }
  }
  if (vertex != 0) glDeleteShader(vertex);
  if (fragment != 0) glDeleteShader(fragment);
  if (p.program == 0) return p;

  p.world = glGetUniformLocation(p.program, "world");
  p.view = glGetUniformLocation(p.program, "view");
  p.projection = glGetUniformLocation(p.program, "projection");
  p.pretransformed = glGetUniformLocation(p.program, "pretransformed");
  p.target_size = glGetUniformLocation(p.program, "target_size");
  p.textured = glGetUniformLocation(p.program, "textured");
  p.texture = glGetUniformLocation(p.program, "stage0");
  return p;
}

}  // namespace zelo
