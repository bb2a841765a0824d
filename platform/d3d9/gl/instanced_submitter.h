// Private to the d3d9 backend: submits a recorded scene as instanced draws. Each run's pattern of
// meshes becomes one indexed vertex buffer (built once, kept while its draws are known) whose
// vertices name their draw within the pattern; an instance draws the whole pattern with its own
// world matrices. Instances and primitives are drawn in order, so every fragment meets the depth test
// in the order the scene drew it, and LESSEQUAL ties resolve as they did. Instances that lie
// wholly outside one plane of the view volume would make no fragment and are left out.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/d3d9/draw_recorder.h"
#include "platform/d3d9/gl/program.h"
#include "platform/d3d9/view_volume.h"

namespace zelo {

class InstancedSubmitter {
 public:
  // Makes its GL objects on the current context; owns `program` from then on.
  explicit InstancedSubmitter(BatchedProgram program);
  InstancedSubmitter(const InstancedSubmitter&) = delete;
  InstancedSubmitter& operator=(const InstancedSubmitter&) = delete;

  // Draws what `recorder` holds under `view` and `projection` with its own program, the raster
  // state already applied, `rows_down` as the program's; returns the GL draw calls and
  // triangles. Leaves its program in use and texture unit 0 active.
  SubmittedDraws submit(const DrawRecorder& recorder, const D3DMATRIX& view,
                        const D3DMATRIX& projection, float rows_down);

  // Deletes the GL objects; only while the context is current (a lost window took them along).
  void delete_gl_objects();

 private:
  struct Pattern {
    std::uint64_t hash = 0;
    std::vector<std::uint32_t> kinds;
    GLuint vertex_array = 0;
    GLuint vertices = 0;
    GLuint indices = 0;
    GLsizei index_count = 0;
    std::array<GLuint, batch_texture_units> textures{};
    std::vector<BoundingSphere> bounds;  // per draw of the pattern, in its model space
    bool fits_units = true;  // false: more distinct textures than units; drawn draw by draw
  };

  // Instances of one pattern, their matrices from `first` on in visible_worlds_.
  struct Batch {
    std::size_t pattern = 0;
    std::size_t first = 0;
    std::size_t instances = 0;
  };

  std::size_t pattern_for(std::span<const std::uint32_t> kinds, const DrawRecorder& recorder);
  void build(Pattern& pattern, const DrawRecorder& recorder);
  void forget_patterns();
  // Keeps the instances that may show of `repeats` copies of the pattern from world `first`.
  void gather(std::size_t pattern, std::size_t first, std::size_t repeats,
              std::span<const D3DMATRIX> worlds);
  SubmittedDraws draw(const Batch& batch);
  // Makes visible worlds [first, first + count) readable by the shader; returns the first's
  // index there.
  GLint window_on(std::size_t first, std::size_t count);

  BatchedProgram program_;
  std::vector<Pattern> patterns_;
  std::vector<DrawRun> runs_;
  ViewVolume view_volume_;
  std::vector<D3DMATRIX> visible_worlds_;
  std::vector<Batch> batches_;
  std::uint64_t generation_ = 0;
  GLuint matrix_buffer_ = 0;
  GLuint matrix_texture_ = 0;
  std::size_t matrix_capacity_ = 0;  // matrices the buffer texture can address
  std::size_t window_first_ = 0;  // the visible worlds uploaded
  std::size_t window_count_ = 0;
};

}  // namespace zelo
