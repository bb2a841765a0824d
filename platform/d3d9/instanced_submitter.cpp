// Instanced submission of a recorded scene: patterns built from the meshes' CPU copies, world
// matrices through a buffer texture, one instanced draw per run.
#include "platform/d3d9/instanced_submitter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/d3d9/resources.h"

namespace zelo {

namespace {

// The longest pattern looked for: a dancer of nine parts and nine shadows is 18 draws.
constexpr std::size_t max_period = 64;
// Matrices in the buffer texture at once: 16 MB, and no more than the driver can address.
constexpr std::size_t preferred_matrix_capacity = 1u << 18;

// 24 bytes: position and texcoord as floats, then the draw's slot in the pattern and its texture
// unit, read by the vertex shader as the integer pair batch_slot.
struct BatchVertex {
  float x, y, z, u, v;
  GLshort slot, unit;
};

// Seeded with the length, then each kind is xored in and multiplied, so full kind lists are
// compared only when hashes match.
std::uint64_t pattern_hash(std::span<const std::uint32_t> kinds) {
  std::uint64_t h = kinds.size();
  for (std::uint32_t k : kinds) h = (h ^ k) * 0x100000001B3ull;
  return h;
}

// Reads index i as 32 or 16 bits by the buffer's index size; memcpy lets an index sit at any
// alignment in the byte copy.
std::uint32_t index_at(const GlIndexBuffer& indices, std::size_t i) {
  const std::uint8_t* bytes = indices.store().bytes().data();
  if (indices.index_size() == 4) {
    std::uint32_t v;
    std::memcpy(&v, bytes + i * 4, 4);
    return v;
  }
  std::uint16_t v;
  std::memcpy(&v, bytes + i * 2, 2);
  return v;
}

// Appends the draw's triangles corner by corner, as DrawIndexedPrimitive would fetch them.
void append_draw(const DrawKind& kind, GLshort slot, GLshort unit,
                 std::vector<BatchVertex>* out) {
  const DrawKey& key = kind.key;
  const std::uint8_t* bytes = kind.vertices->store().bytes().data();
  // Texcoords follow the three position floats, and the three normal floats when the FVF has them:
  // with XYZ, NORMAL and TEX1 they start at byte 24.
  const std::size_t uv_at = 3 * sizeof(float) + ((key.fvf & D3DFVF_NORMAL) ? 3 * sizeof(float) : 0);
  // Each triangle takes three indices, so start_index 30 with 10 primitives reads indices 30 to
  // 59.
  const std::size_t end = std::size_t{key.start_index} + std::size_t{key.primitive_count} * 3;
  for (std::size_t i = key.start_index; i < end; ++i) {
    // Computed in 64 bits so base_vertex plus an index cannot wrap before it is scaled by the
    // stride.
    const std::int64_t vertex = std::int64_t{key.base_vertex} + index_at(*kind.indices, i);
    const std::uint8_t* at = bytes + key.stream_offset + vertex * key.stride;
    // A draw without TEX1 keeps texcoord (0, 0).
    BatchVertex v{0, 0, 0, 0, 0, slot, unit};
    std::memcpy(&v.x, at, 3 * sizeof(float));
    if (key.fvf & D3DFVF_TEX1) std::memcpy(&v.u, at + uv_at, 2 * sizeof(float));
    out->push_back(v);
  }
}

}  // namespace

InstancedSubmitter::InstancedSubmitter() {
  GLint texels = 0;
  glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &texels);
  // Each matrix fills four RGBA32F texels, so a driver limit of 65536 texels allows 16384
  // matrices; the smaller of that and the preferred 2^18 is kept.
  matrix_capacity_ = std::min(preferred_matrix_capacity, static_cast<std::size_t>(texels) / 4);
  glGenBuffers(1, &matrix_buffer_);
  glBindBuffer(GL_TEXTURE_BUFFER, matrix_buffer_);
  glBufferData(GL_TEXTURE_BUFFER,
               static_cast<GLsizeiptr>(matrix_capacity_ * sizeof(D3DMATRIX)), nullptr,
               GL_STREAM_DRAW);
  glGenTextures(1, &matrix_texture_);
  // The buffer texture sits on batch_matrix_unit, past the pattern textures' units, and unit 0 is
  // made active again afterwards.
  glActiveTexture(GL_TEXTURE0 + batch_matrix_unit);
  glBindTexture(GL_TEXTURE_BUFFER, matrix_texture_);
  glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, matrix_buffer_);
  glActiveTexture(GL_TEXTURE0);
}

void InstancedSubmitter::delete_gl_objects() {
  forget_patterns();
  glDeleteTextures(1, &matrix_texture_);
  glDeleteBuffers(1, &matrix_buffer_);
  // Zeroed so a second call deletes nothing.
  matrix_texture_ = matrix_buffer_ = 0;
}

void InstancedSubmitter::forget_patterns() {
  for (Pattern& p : patterns_) {
    glDeleteVertexArrays(1, &p.vertex_array);
    glDeleteBuffers(1, &p.vertices);
  }
  patterns_.clear();
}

unsigned InstancedSubmitter::submit(const DrawRecorder& recorder,
                                    const FixedFunctionProgram& program) {
  // A new generation means kind numbers may name other draws, so every cached pattern is dropped.
  if (recorder.generation() != generation_) {
    forget_patterns();
    generation_ = recorder.generation();
  }
  // The uploaded window is keyed by addresses into the recorder's worlds, which a new scene may
  // reuse, so each submit uploads afresh.
  window_count_ = 0;
  glUniform1i(program.batched, 1);
  glUniform1i(program.pretransformed, 0);
  glVertexAttrib4f(attribute_diffuse, 1.0f, 1.0f, 1.0f, 1.0f);  // unlit: white

  const std::span<const std::uint32_t> kinds = recorder.kinds();
  const std::span<const D3DMATRIX> worlds = recorder.worlds();
  find_runs(kinds, max_period, &runs_);
  unsigned calls = 0;
  for (const DrawRun& run : runs_) {
    const Pattern& pattern = pattern_for(kinds.subspan(run.first, run.period), recorder);
    // A pattern needing more textures than units is drawn draw by draw, each as a one-kind
    // pattern, which samples at most one texture and so always fits.
    if (pattern.fits_units) {
      calls += draw(pattern, run.first, run.repeats, worlds, program);
      continue;
    }
    for (std::size_t d = run.first; d < run.first + run.period * run.repeats; ++d) {
      calls += draw(pattern_for(kinds.subspan(d, 1), recorder), d, 1, worlds, program);
    }
  }
  glUniform1i(program.batched, 0);
  glActiveTexture(GL_TEXTURE0);
  return calls;
}

InstancedSubmitter::Pattern& InstancedSubmitter::pattern_for(
    std::span<const std::uint32_t> kinds, const DrawRecorder& recorder) {
  // Linear search: hash first, then the kind lists themselves, so a hash collision never returns
  // the wrong pattern.
  const std::uint64_t hash = pattern_hash(kinds);
  for (Pattern& p : patterns_) {
    if (p.hash == hash && std::ranges::equal(p.kinds, kinds)) return p;
  }
  Pattern& made = patterns_.emplace_back();
  made.hash = hash;
  made.kinds.assign(kinds.begin(), kinds.end());
  build(made, recorder);
  return made;
}

void InstancedSubmitter::build(Pattern& pattern, const DrawRecorder& recorder) {
  std::vector<BatchVertex> vertices;
  int texture_count = 0;
  std::array<const GlTexture*, batch_texture_units> units{};
  // Textures are numbered in order of first use, so a texture used by several draws of the pattern
  // shares one unit.
  for (std::size_t slot = 0; slot < pattern.kinds.size(); ++slot) {
    const DrawKind& kind = recorder.kind(pattern.kinds[slot]);
    GLshort unit = batch_untextured;
    if (kind.texture != nullptr) {
      const auto used = std::find(units.begin(), units.begin() + texture_count, kind.texture);
      if (used == units.begin() + texture_count) {
        // A ninth distinct texture stops the build with no GL objects made; the pattern stays
        // cached, marked as not fitting.
        if (texture_count == batch_texture_units) {
          pattern.fits_units = false;
          return;
        }
        units[texture_count] = kind.texture;
        pattern.textures[texture_count++] = kind.texture->name();
      }
      unit = static_cast<GLshort>(used - units.begin());
    }
    append_draw(kind, static_cast<GLshort>(slot), unit, &vertices);
  }
  pattern.vertex_count = static_cast<GLsizei>(vertices.size());
  glGenVertexArrays(1, &pattern.vertex_array);
  glGenBuffers(1, &pattern.vertices);
  glBindVertexArray(pattern.vertex_array);
  glBindBuffer(GL_ARRAY_BUFFER, pattern.vertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(BatchVertex)),
               vertices.data(), GL_STATIC_DRAW);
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
  // Diffuse then comes from the constant white that submit sets, not from a per-vertex array.
  glDisableVertexAttribArray(attribute_diffuse);
}

GLint InstancedSubmitter::window_on(std::span<const D3DMATRIX> worlds, std::size_t first,
                                    std::size_t count) {
  const D3DMATRIX* wanted = worlds.data() + first;
  // The window is reused only when the whole range lies inside the last upload; the shader then
  // starts at the offset from the window start.
  if (window_count_ > 0 && wanted >= window_start_ &&
      wanted + count <= window_start_ + window_count_) {
    return static_cast<GLint>(wanted - window_start_);
  }
  window_start_ = wanted;
  // Otherwise up to matrix_capacity_ worlds are uploaded from `first` on, so later calls reading
  // further along may find theirs already there.
  window_count_ = std::min(matrix_capacity_, worlds.size() - first);
  glBindBuffer(GL_TEXTURE_BUFFER, matrix_buffer_);
  glBufferSubData(GL_TEXTURE_BUFFER, 0, static_cast<GLsizeiptr>(window_count_ * sizeof(D3DMATRIX)),
                  window_start_);
  return 0;
}

unsigned InstancedSubmitter::draw(const Pattern& pattern, std::size_t first, std::size_t repeats,
                                  std::span<const D3DMATRIX> worlds,
                                  const FixedFunctionProgram& program) {
  const std::size_t period = pattern.kinds.size();
  // Units were filled from 0 without gaps, so the first zero name ends the list.
  for (std::size_t u = 0; u < batch_texture_units && pattern.textures[u] != 0; ++u) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
    glBindTexture(GL_TEXTURE_2D, pattern.textures[u]);
  }
  glBindVertexArray(pattern.vertex_array);
  glUniform1i(program.batch_period, static_cast<GLint>(period));
  // As many instances at a time as the buffer texture holds matrices for.
  const std::size_t most = std::max<std::size_t>(1, matrix_capacity_ / period);
  unsigned calls = 0;
  for (std::size_t done = 0; done < repeats;) {
    const std::size_t now = std::min(most, repeats - done);
    const std::size_t at = first + done * period;
    // batch_first is this call's first matrix as an index into the uploaded window.
    glUniform1i(program.batch_first, window_on(worlds, at, now * period));
    glDrawArraysInstanced(GL_TRIANGLES, 0, pattern.vertex_count, static_cast<GLsizei>(now));
    ++calls;
    done += now;
  }
  return calls;
}

}  // namespace zelo
