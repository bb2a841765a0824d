// Instanced submission of a recorded scene: patterns built from the meshes' CPU copies, world
// matrices through a buffer texture, one instanced draw per run.
#include "platform/d3d9/gl/instanced_submitter.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/d3d9/resources.h"
#include "platform/d3d9/view_volume.h"

namespace zelo {

namespace {

// The longest pattern looked for: a dancer of nine parts and nine shadows is 18 draws.
constexpr std::size_t max_period = 64;
// Matrices in the buffer texture at once: 16 MB, and no more than the driver can address.
constexpr std::size_t preferred_matrix_capacity = 1u << 18;
// Patterns kept at most; a scene that keeps making new ones starts the cache afresh.
constexpr std::size_t max_patterns = 256;

struct BatchVertex {
  float x, y, z, u, v;
  GLshort slot, unit;
};

std::uint64_t pattern_hash(std::span<const std::uint32_t> kinds) {
  std::uint64_t h = kinds.size();
  for (std::uint32_t k : kinds) h = (h ^ k) * 0x100000001B3ull;
  return h;
}

// Appends the draw's triangles corner by corner, as DrawIndexedPrimitive would fetch them.
void append_draw(const DrawKind& kind, GLshort slot, GLshort unit,
                 std::vector<BatchVertex>* out) {
  const DrawKey& key = kind.key;
  const std::uint8_t* bytes = kind.vertices->store().bytes().data();
  const std::size_t uv_at = 3 * sizeof(float) + ((key.fvf & D3DFVF_NORMAL) ? 3 * sizeof(float) : 0);
  const std::size_t end = std::size_t{key.start_index} + std::size_t{key.primitive_count} * 3;
  for (std::size_t i = key.start_index; i < end; ++i) {
    const std::int64_t vertex = std::int64_t{key.base_vertex} + kind.indices->index_at(i);
    const std::uint8_t* at = bytes + key.stream_offset + vertex * key.stride;
    BatchVertex v{0, 0, 0, 0, 0, slot, unit};
    std::memcpy(&v.x, at, 3 * sizeof(float));
    if (key.fvf & D3DFVF_TEX1) std::memcpy(&v.u, at + uv_at, 2 * sizeof(float));
    out->push_back(v);
  }
}

// Identical corners once, and the corners in their order as indices: the same triangles in the
// same order, so the same pixels, with each distinct corner's vertex work done once per instance
// where the driver keeps what it shaded (a dancer's 2,772 corners are 855 vertices).
struct IndexedCorners {
  std::vector<BatchVertex> vertices;
  std::vector<std::uint32_t> indices;
};

IndexedCorners indexed(const std::vector<BatchVertex>& corners) {
  static_assert(sizeof(BatchVertex) == 5 * sizeof(float) + 2 * sizeof(GLshort),
                "corners are compared byte by byte: no padding");
  std::vector<unsigned> remap(corners.size());
  const std::size_t unique = meshopt_generateVertexRemap(
      remap.data(), nullptr, corners.size(), corners.data(), corners.size(), sizeof(BatchVertex));
  IndexedCorners out{std::vector<BatchVertex>(unique), {remap.begin(), remap.end()}};
  meshopt_remapVertexBuffer(out.vertices.data(), corners.data(), corners.size(),
                            sizeof(BatchVertex), remap.data());
  return out;
}

}  // namespace

InstancedSubmitter::InstancedSubmitter(BatchedProgram program) : program_(program) {
  GLint texels = 0;
  glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &texels);
  matrix_capacity_ = std::min(preferred_matrix_capacity, static_cast<std::size_t>(texels) / 4);
  glGenBuffers(1, &matrix_buffer_);
  glBindBuffer(GL_TEXTURE_BUFFER, matrix_buffer_);
  glBufferData(GL_TEXTURE_BUFFER,
               static_cast<GLsizeiptr>(matrix_capacity_ * sizeof(D3DMATRIX)), nullptr,
               GL_STREAM_DRAW);
  glGenTextures(1, &matrix_texture_);
  glActiveTexture(GL_TEXTURE0 + batch_matrix_unit);
  glBindTexture(GL_TEXTURE_BUFFER, matrix_texture_);
  glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, matrix_buffer_);
  glActiveTexture(GL_TEXTURE0);
}

void InstancedSubmitter::delete_gl_objects() {
  forget_patterns();
  glDeleteTextures(1, &matrix_texture_);
  glDeleteBuffers(1, &matrix_buffer_);
  glDeleteProgram(program_.program);
  matrix_texture_ = matrix_buffer_ = program_.program = 0;
}

void InstancedSubmitter::forget_patterns() {
  for (Pattern& p : patterns_) {
    glDeleteVertexArrays(1, &p.vertex_array);
    glDeleteBuffers(1, &p.vertices);
    glDeleteBuffers(1, &p.indices);
  }
  patterns_.clear();
}

SubmittedDraws InstancedSubmitter::submit(const DrawRecorder& recorder, const D3DMATRIX& view,
                                          const D3DMATRIX& projection, float rows_down) {
  if (recorder.generation() != generation_ || patterns_.size() > max_patterns) {
    forget_patterns();
    generation_ = recorder.generation();
  }
  view_volume_ = ViewVolume(view, projection);
  const std::span<const std::uint32_t> kinds = recorder.kinds();
  const std::span<const D3DMATRIX> worlds = recorder.worlds();
  find_runs(kinds, max_period, &runs_);
  visible_worlds_.clear();
  batches_.clear();
  for (const DrawRun& run : runs_) {
    const std::size_t pattern = pattern_for(kinds.subspan(run.first, run.period), recorder);
    if (patterns_[pattern].fits_units) {
      gather(pattern, run.first, run.repeats, worlds);
      continue;
    }
    for (std::size_t d = run.first; d < run.first + run.period * run.repeats; ++d) {
      gather(pattern_for(kinds.subspan(d, 1), recorder), d, 1, worlds);
    }
  }

  window_count_ = 0;
  glUseProgram(program_.program);
  glUniformMatrix4fv(program_.view, 1, GL_FALSE, &view.m[0][0]);
  glUniformMatrix4fv(program_.projection, 1, GL_FALSE, &projection.m[0][0]);
  glUniform1f(program_.rows_down, rows_down);
  SubmittedDraws submitted;
  for (const Batch& batch : batches_) {
    const SubmittedDraws drawn = draw(batch);
    submitted.calls += drawn.calls;
    submitted.triangles += drawn.triangles;
  }
  glActiveTexture(GL_TEXTURE0);
  return submitted;
}

void InstancedSubmitter::gather(std::size_t pattern, std::size_t first, std::size_t repeats,
                                std::span<const D3DMATRIX> worlds) {
  const Pattern& p = patterns_[pattern];
  const std::size_t period = p.kinds.size();
  for (std::size_t r = 0; r < repeats; ++r) {
    const D3DMATRIX* instance = worlds.data() + first + r * period;
    if (!view_volume_.may_show(p.bounds, instance)) continue;
    if (batches_.empty() || batches_.back().pattern != pattern ||
        batches_.back().first + batches_.back().instances * period != visible_worlds_.size()) {
      batches_.push_back({pattern, visible_worlds_.size(), 0});
    }
    visible_worlds_.insert(visible_worlds_.end(), instance, instance + period);
    ++batches_.back().instances;
  }
}

std::size_t InstancedSubmitter::pattern_for(std::span<const std::uint32_t> kinds,
                                            const DrawRecorder& recorder) {
  const std::uint64_t hash = pattern_hash(kinds);
  for (std::size_t i = 0; i < patterns_.size(); ++i) {
    if (patterns_[i].hash == hash && std::ranges::equal(patterns_[i].kinds, kinds)) return i;
  }
  Pattern& made = patterns_.emplace_back();
  made.hash = hash;
  made.kinds.assign(kinds.begin(), kinds.end());
  build(made, recorder);
  return patterns_.size() - 1;
}

void InstancedSubmitter::build(Pattern& pattern, const DrawRecorder& recorder) {
  std::vector<BatchVertex> vertices;
  int texture_count = 0;
  std::array<const DeviceTexture*, batch_texture_units> units{};
  for (std::size_t slot = 0; slot < pattern.kinds.size(); ++slot) {
    const DrawKind& kind = recorder.kind(pattern.kinds[slot]);
    GLshort unit = batch_untextured;
    if (kind.texture) {
      const auto used =
          std::find(units.begin(), units.begin() + texture_count, kind.texture.get());
      if (used == units.begin() + texture_count) {
        if (texture_count == batch_texture_units) {
          pattern.fits_units = false;
          return;
        }
        units[texture_count] = kind.texture.get();
        pattern.textures[texture_count++] = kind.texture->name();
      }
      unit = static_cast<GLshort>(used - units.begin());
    }
    const std::size_t before = vertices.size();
    append_draw(kind, static_cast<GLshort>(slot), unit, &vertices);
    pattern.bounds.push_back(bounding_sphere(std::span<const BatchVertex>(vertices).subspan(before)));
  }
  const IndexedCorners corners = indexed(vertices);
  pattern.index_count = static_cast<GLsizei>(corners.indices.size());
  glGenVertexArrays(1, &pattern.vertex_array);
  glGenBuffers(1, &pattern.vertices);
  glGenBuffers(1, &pattern.indices);
  glBindVertexArray(pattern.vertex_array);
  glBindBuffer(GL_ARRAY_BUFFER, pattern.vertices);
  glBufferData(GL_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(corners.vertices.size() * sizeof(BatchVertex)),
               corners.vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pattern.indices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(corners.indices.size() * sizeof(std::uint32_t)),
               corners.indices.data(), GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(BatchVertex));
  glEnableVertexAttribArray(attribute_position);
  glVertexAttribPointer(attribute_position, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(BatchVertex, x)));
  glEnableVertexAttribArray(attribute_texcoord);
  glVertexAttribPointer(attribute_texcoord, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(BatchVertex, u)));
  glEnableVertexAttribArray(attribute_batch_slot);
  glVertexAttribIPointer(attribute_batch_slot, 2, GL_SHORT, stride,
                         reinterpret_cast<const void*>(offsetof(BatchVertex, slot)));
  glDisableVertexAttribArray(attribute_diffuse);
}

GLint InstancedSubmitter::window_on(std::size_t first, std::size_t count) {
  if (window_count_ > 0 && first >= window_first_ &&
      first + count <= window_first_ + window_count_) {
    return static_cast<GLint>(first - window_first_);
  }
  window_first_ = first;
  window_count_ = std::min(matrix_capacity_, visible_worlds_.size() - first);
  glBindBuffer(GL_TEXTURE_BUFFER, matrix_buffer_);
  glBufferSubData(GL_TEXTURE_BUFFER, 0,
                  static_cast<GLsizeiptr>(window_count_ * sizeof(D3DMATRIX)),
                  visible_worlds_.data() + window_first_);
  return 0;
}

SubmittedDraws InstancedSubmitter::draw(const Batch& batch) {
  const Pattern& pattern = patterns_[batch.pattern];
  const std::size_t period = pattern.kinds.size();
  for (std::size_t u = 0; u < batch_texture_units && pattern.textures[u] != 0; ++u) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
    glBindTexture(GL_TEXTURE_2D, pattern.textures[u]);
  }
  glBindVertexArray(pattern.vertex_array);
  glUniform1i(program_.batch_period, static_cast<GLint>(period));
  // As many instances at a time as the buffer texture holds matrices for.
  const std::size_t most = std::max<std::size_t>(1, matrix_capacity_ / period);
  SubmittedDraws submitted;
  for (std::size_t done = 0; done < batch.instances;) {
    const std::size_t now = std::min(most, batch.instances - done);
    const std::size_t at = batch.first + done * period;
    glUniform1i(program_.batch_first, window_on(at, now * period));
    glDrawElementsInstanced(GL_TRIANGLES, pattern.index_count, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(now));
    ++submitted.calls;
    submitted.triangles += std::uint64_t{now} * static_cast<std::uint64_t>(pattern.index_count) / 3;
    done += now;
  }
  return submitted;
}

}  // namespace zelo
