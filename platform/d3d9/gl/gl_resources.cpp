// GL textures, the framebuffers that draw into them, buffers and depth renderbuffers.
#include "platform/d3d9/gl/gl_resources.h"

#include <epoxy/gl.h>

namespace zelo {

std::uint32_t GlResources::make_texture(UINT width, UINT height, const std::uint8_t* texels) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // Point sampling without mip filtering, wrapping: the fixed sampler the show draws with.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width),
               static_cast<GLsizei>(height), 0, GL_BGRA, GL_UNSIGNED_BYTE, texels);
  return name;
}

void GlResources::upload_texture(std::uint32_t name, UINT width, UINT height,
                                 const std::uint8_t* texels) {
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width),
                  static_cast<GLsizei>(height), GL_BGRA, GL_UNSIGNED_BYTE, texels);
}

void GlResources::delete_texture(std::uint32_t name) { glDeleteTextures(1, &name); }

// Made aside, leaving the device's framebuffers bound as they were.
std::uint32_t GlResources::make_target(std::uint32_t texture) {
  GLint drawn = 0, read = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  GLuint name = 0;
  glGenFramebuffers(1, &name);
  glBindFramebuffer(GL_FRAMEBUFFER, name);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glDeleteFramebuffers(1, &name);
    name = 0;
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawn));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
  return name;
}

void GlResources::delete_target(std::uint32_t name) { glDeleteFramebuffers(1, &name); }

std::uint32_t GlResources::make_buffer() {
  GLuint name = 0;
  glGenBuffers(1, &name);
  return name;
}

void GlResources::upload_buffer(std::uint32_t name, std::span<const std::uint8_t> bytes) {
  // Bound through the copy target so no vertex-array state is disturbed.
  glBindBuffer(GL_COPY_WRITE_BUFFER, name);
  glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(bytes.size()), bytes.data(),
               GL_STATIC_DRAW);
}

void GlResources::delete_buffer(std::uint32_t name) { glDeleteBuffers(1, &name); }

std::uint32_t GlResources::make_depth(UINT width, UINT height) {
  GLuint name = 0;
  glGenRenderbuffers(1, &name);
  glBindRenderbuffer(GL_RENDERBUFFER, name);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, static_cast<GLsizei>(width),
                        static_cast<GLsizei>(height));
  return name;
}

void GlResources::delete_depth(std::uint32_t name) { glDeleteRenderbuffers(1, &name); }

}  // namespace zelo
