// Private to the d3d9 backend: submits a recorded scene as instanced draws. Each run's pattern of
// meshes becomes one vertex buffer (built once, kept while its draws are known) whose vertices
// name their draw within the pattern; an instance draws the whole pattern with its own world
// matrices. Instances and primitives are drawn in order, so every fragment meets the depth test
// in the order the scene drew it, and LESSEQUAL ties resolve as they did.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/d3d9/draw_recorder.h"
#include "platform/d3d9/program.h"

namespace zelo {

class InstancedSubmitter {
 public:
  // Makes its GL objects on the current context.
  InstancedSubmitter();
  InstancedSubmitter(const InstancedSubmitter&) = delete;
  InstancedSubmitter& operator=(const InstancedSubmitter&) = delete;

  // Draws what `recorder` holds, with the program in use and its other state already applied;
  // returns the GL draw calls made. Leaves texture unit 0 active and `batched` off.
  unsigned submit(const DrawRecorder& recorder, const FixedFunctionProgram& program);

  // Deletes the GL objects; only while the context is current (a lost window took them along).
  void delete_gl_objects();

 private:
  struct Pattern {
    std::uint64_t hash = 0;
    std::vector<std::uint32_t> kinds;
    GLuint vertex_array = 0;
    GLuint vertices = 0;
    GLsizei vertex_count = 0;
    std::array<GLuint, batch_texture_units> textures{};
    bool fits_units = true;  // false: more distinct textures than units; drawn draw by draw
  };

  Pattern& pattern_for(std::span<const std::uint32_t> kinds, const DrawRecorder& recorder);
  void build(Pattern& pattern, const DrawRecorder& recorder);
  void forget_patterns();
  // Draws `repeats` instances of the pattern whose first matrix is world number `first`.
  unsigned draw(const Pattern& pattern, std::size_t first, std::size_t repeats,
                std::span<const D3DMATRIX> worlds, const FixedFunctionProgram& program);
  // Makes worlds [first, first + count) readable by the shader; returns the first's index there.
  GLint window_on(std::span<const D3DMATRIX> worlds, std::size_t first, std::size_t count);

  std::vector<Pattern> patterns_;
  std::vector<DrawRun> runs_;
  std::uint64_t generation_ = 0;
  GLuint matrix_buffer_ = 0;
  GLuint matrix_texture_ = 0;
  std::size_t matrix_capacity_ = 0;  // matrices the buffer texture can address
  const D3DMATRIX* window_start_ = nullptr;  // the worlds uploaded, as this scene's addresses
  std::size_t window_count_ = 0;
};

}  // namespace zelo
