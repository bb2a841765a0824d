// The floor's capture of a scene and its drawing with raw GL.
#include "bench/crowd_floor.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/d3d9/draw_recorder.h"

namespace zelo {

namespace {

// As the device: the longest pattern looked for.
constexpr std::size_t max_period = 64;

// Reads a whole buffer the GL-free device keeps in memory.
template <class Buffer>
std::vector<std::uint8_t> bytes_of(const void* buffer, UINT length) {
  // Locks the whole buffer (offset and size 0) and copies the length recorded when it was made. A
  // failed lock gives an empty vector, which the range checks in append_corners then treat as no
  // data.
  auto* ours = static_cast<Buffer*>(const_cast<void*>(buffer));
  void* data = nullptr;
  if (FAILED(ours->Lock(0, 0, &data, 0))) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::vector<std::uint8_t> copy(bytes, bytes + length);
  ours->Unlock();
  return copy;
}

// Each vertex carries its slot within the pattern, and instance i reads matrix first + i * period
// + slot as four texels. For example, first 10, period 3, instance 2 and slot 1 give matrix 17,
// texels 68 to 71. D3D stores row-vector matrices row by row; read as GL columns they become their
// transposes, so matrix times column vector matches D3D's vector times matrix. Setting z to 2z - w
// maps D3D's 0..w depth range onto GL's -w..w.
const char* const vertex_source = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in int slot;
uniform mat4 view_projection;  // D3D's row-vector matrices as stored
uniform samplerBuffer worlds;  // four texels per matrix
uniform int period;
uniform int first;
void main() {
  int at = (first + gl_InstanceID * period + slot) * 4;
  mat4 world = mat4(texelFetch(worlds, at), texelFetch(worlds, at + 1),
                    texelFetch(worlds, at + 2), texelFetch(worlds, at + 3));
  vec4 clip = view_projection * (world * vec4(position, 1.0));
  clip.z = clip.z * 2.0 - clip.w;
  gl_Position = clip;
}
)";

// Every fragment is plain white: the floor times triangles, not shading.
const char* const fragment_source = R"(#version 330 core
out vec4 colour;
void main() { colour = vec4(1.0); }
)";

// Returns 0 when compilation fails, after deleting the shader; the log is never read.
GLuint compiled(GLenum type, const char* source) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  glDeleteShader(shader);
  return 0;
}

// Attaches only the shaders that compiled and deletes both right after linking, so they are freed
// with the program. The result is 0 unless both compiled and the link succeeded.
GLuint linked_program() {
  const GLuint vertex = compiled(GL_VERTEX_SHADER, vertex_source);
  const GLuint fragment = compiled(GL_FRAGMENT_SHADER, fragment_source);
  GLuint program = glCreateProgram();
  if (vertex != 0) glAttachShader(program, vertex);
  if (fragment != 0) glAttachShader(program, fragment);
  glLinkProgram(program);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok && vertex != 0 && fragment != 0) return program;
  glDeleteProgram(program);
  return 0;
}

}  // namespace

HRESULT SceneCapture::called(const DeviceCall& call) {
  const std::string_view name = call.name;
  // Every call is kept so that made() can tell which create call produced the resource it receives
  // next.
  last_ = call;
  // A new scene empties the per-frame lists but keeps shapes_ and shape_ids_, so a shape keeps its
  // id from frame to frame and the floor's patterns, compared by id, still match.
  if (name == "BeginScene") {
    shapes_drawn_.clear();
    worlds_.clear();
  } else if (name == "SetStreamSource" && call.state == 0) {
    bound_.vertices = call.object;
    bound_.stride = call.value;
  } else if (name == "SetIndices") {
    bound_.indices = call.object;
  } else if (name == "SetTransform" && call.matrix != nullptr) {
    // Transforms are only held here; each draw copies the world in force at that moment.
    if (call.state == D3DTS_WORLD) world_ = *call.matrix;
    if (call.state == D3DTS_VIEW) view_ = *call.matrix;
    if (call.state == D3DTS_PROJECTION) projection_ = *call.matrix;
  } else if (name == "DrawIndexedPrimitive") {
    draw_called(call);
  }
  return S_OK;
}

void SceneCapture::made(IDirect3DResource9* resource) {
  const std::string_view made_by = last_.name;
  // Relies on made() following the create call that produced the resource: the length comes from
  // that call's value and an index buffer's format from its state.
  if (made_by == "CreateVertexBuffer") buffers_[resource] = {last_.value, D3DFMT_UNKNOWN};
  if (made_by == "CreateIndexBuffer")
    buffers_[resource] = {last_.value, static_cast<D3DFORMAT>(last_.state)};
}

// A shape is the bound buffers plus this draw's base vertex, start index and primitive count.
// try_emplace gives an identical shape its existing id and a new one the next index: draws A, B, A
// get ids 0, 1, 0.
void SceneCapture::draw_called(const DeviceCall& call) {
  Shape shape = bound_;
  shape.base_vertex = call.base_vertex;
  shape.start_index = call.state;
  shape.primitive_count = call.value;
  const auto [at, added] =
      shape_ids_.try_emplace(shape, static_cast<std::uint32_t>(shapes_.size()));
  if (added) shapes_.push_back(shape);
  shapes_drawn_.push_back(at->second);
  worlds_.push_back(world_);
}

// Expands the shape's triangles into unindexed corners carrying positions only, from the first 12
// bytes of each vertex. Unknown buffers add nothing, and the first index or vertex out of range
// stops the walk.
void SceneCapture::append_corners(std::uint32_t shape, std::int32_t slot,
                                  std::vector<FloorVertex>* out) const {
  const Shape& s = shapes_[shape];
  const auto vertices = buffers_.find(s.vertices);
  const auto indices = buffers_.find(s.indices);
  if (vertices == buffers_.end() || indices == buffers_.end()) return;
  const std::vector<std::uint8_t> vertex_bytes =
      bytes_of<IDirect3DVertexBuffer9>(s.vertices, vertices->second.length);
  const std::vector<std::uint8_t> index_bytes =
      bytes_of<IDirect3DIndexBuffer9>(s.indices, indices->second.length);
  const std::size_t index_size = indices->second.format == D3DFMT_INDEX32 ? 4 : 2;
  // Three indices per triangle: start 6 with 2 triangles reads indices 6 to 11.
  const std::size_t end = std::size_t{s.start_index} + std::size_t{s.primitive_count} * 3;
  if (end * index_size > index_bytes.size()) return;
  for (std::size_t i = s.start_index; i < end; ++i) {
    std::uint32_t index = 0;
    std::memcpy(&index, index_bytes.data() + i * index_size, index_size);
    // Computed in 64 bits so that a negative base vertex gives a negative offset, which the next
    // check rejects.
    const std::int64_t at = (std::int64_t{s.base_vertex} + index) * s.stride;
    if (at < 0 || static_cast<std::size_t>(at) + 3 * sizeof(float) > vertex_bytes.size()) return;
    FloorVertex v;
    std::memcpy(&v.x, vertex_bytes.data() + at, 3 * sizeof(float));
    v.slot = slot;
    out->push_back(v);
  }
}

// Each setup step returns early on failure and skips the rest.
CrowdFloor::CrowdFloor(int width, int height) : width_(width), height_(height) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  window_ =
      SDL_CreateWindow("crowd_floor", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (window_ == nullptr) return;
  context_ = SDL_GL_CreateContext(window_);
  if (context_ == nullptr || SDL_GL_MakeCurrent(window_, context_) != 0) return;
  program_ = linked_program();
  if (program_ == 0) return;
  glUseProgram(program_);
  view_projection_ = glGetUniformLocation(program_, "view_projection");
  period_ = glGetUniformLocation(program_, "period");
  first_ = glGetUniformLocation(program_, "first");
  // The buffer texture is read through unit 0, which the matrix texture is bound to below.
  glUniform1i(glGetUniformLocation(program_, "worlds"), 0);
  // The device's back buffer: 32-bit colour, 16-bit depth.
  glGenRenderbuffers(1, &colour_);
  glBindRenderbuffer(GL_RENDERBUFFER, colour_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  glGenBuffers(1, &matrix_buffer_);
  glGenTextures(1, &matrix_texture_);
  glActiveTexture(GL_TEXTURE0);
  glBindBuffer(GL_TEXTURE_BUFFER, matrix_buffer_);
  glBindTexture(GL_TEXTURE_BUFFER, matrix_texture_);
  glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, matrix_buffer_);
  // As the scene's default culling: counter-clockwise triangles on screen are left out.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  glViewport(0, 0, width, height);
  // Packs read-back rows tightly, matching pixels_ at 4 bytes per pixel: 640 x 480 gives 1,228,800
  // bytes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  pixels_.resize(std::size_t(width) * height * 4);
}

CrowdFloor::~CrowdFloor() {
  // GL objects are deleted only when the context can be made current; the context goes before its
  // window.
  if (context_ != nullptr && SDL_GL_MakeCurrent(window_, context_) == 0) {
    for (Pattern& p : patterns_) {
      glDeleteVertexArrays(1, &p.vertex_array);
      glDeleteBuffers(1, &p.vertices);
      glDeleteBuffers(1, &p.indices);
    }
    glDeleteTextures(1, &matrix_texture_);
    glDeleteBuffers(1, &matrix_buffer_);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &depth_);
    glDeleteRenderbuffers(1, &colour_);
    glDeleteProgram(program_);
  }
  if (context_ != nullptr) SDL_GL_DeleteContext(context_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

// Existing patterns are searched linearly by their shape sequence. A new one is built once, and
// its GL objects live as long as the floor.
std::size_t CrowdFloor::pattern_for(std::span<const std::uint32_t> shapes,
                                    const SceneCapture& scene) {
  for (std::size_t i = 0; i < patterns_.size(); ++i) {
    if (std::ranges::equal(patterns_[i].shapes, shapes)) return i;
  }
  Pattern& p = patterns_.emplace_back();
  p.shapes.assign(shapes.begin(), shapes.end());
  std::vector<FloorVertex> corners;
  for (std::size_t slot = 0; slot < shapes.size(); ++slot) {
    const std::size_t before = corners.size();
    scene.append_corners(shapes[slot], static_cast<std::int32_t>(slot), &corners);
    const std::span<const FloorVertex> drawn = std::span(corners).subspan(before);
    // A slot whose shape gave no corners gets a default sphere rather than bounds of nothing.
    p.bounds.push_back(drawn.empty() ? BoundingSphere{} : bounding_sphere(drawn));
  }
  // Identical corners once: the minimal indexed mesh of the same triangles.
  std::vector<unsigned> remap(corners.size());
  // Corners match only when every byte matches, slot included, so a position shared by two slots
  // stays two vertices. Because the corners were unindexed, remap serves directly as the index
  // list: two triangles sharing an edge give 6 corners, 4 vertices and indices such as
  // 0,1,2,2,1,3.
  const std::size_t unique = meshopt_generateVertexRemap(
      remap.data(), nullptr, corners.size(), corners.data(), corners.size(), sizeof(FloorVertex));
  std::vector<FloorVertex> vertices(unique);
  meshopt_remapVertexBuffer(vertices.data(), corners.data(), corners.size(), sizeof(FloorVertex),
                            remap.data());
  p.index_count = static_cast<GLsizei>(remap.size());
  glGenVertexArrays(1, &p.vertex_array);
  glGenBuffers(1, &p.vertices);
  glGenBuffers(1, &p.indices);
  // The vertex array is bound first because it records the element buffer bound after it.
  glBindVertexArray(p.vertex_array);
  glBindBuffer(GL_ARRAY_BUFFER, p.vertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(FloorVertex)),
               vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p.indices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(remap.size() * sizeof(unsigned)),
               remap.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(FloorVertex), nullptr);
  glEnableVertexAttribArray(1);
  // The integer pointer keeps the slot an int in the shader instead of converting it to float.
  glVertexAttribIPointer(1, 1, GL_INT, sizeof(FloorVertex),
                         reinterpret_cast<const void*>(offsetof(FloorVertex, slot)));
  return patterns_.size() - 1;
}

// The instances of every run that may show, their world matrices in order.
void CrowdFloor::gather(const SceneCapture& scene) {
  // Each run's repeat r covers draws first + r * period through the next period draws.
  std::vector<DrawRun> runs;
  find_runs(scene.shapes_drawn(), max_period, &runs);
  const ViewVolume volume(scene.view(), scene.projection());
  worlds_.clear();
  batches_.clear();
  for (const DrawRun& run : runs) {
    const std::size_t pattern =
        pattern_for(scene.shapes_drawn().subspan(run.first, run.period), scene);
    Batch batch{pattern, worlds_.size(), 0};
    for (std::size_t r = 0; r < run.repeats; ++r) {
      const D3DMATRIX* placed = scene.worlds().data() + run.first + r * run.period;
      // A repeat that cannot show is skipped; visible repeats' matrices are appended back to back,
      // so instance i of the batch finds its matrices at batch.first + i * period, as the shader
      // expects. For example, first 4, period 2, repeats 3 with repeat 1 hidden appends draws 4,
      // 5, 8 and 9 and counts 2 instances.
      if (!volume.may_show(patterns_[pattern].bounds, placed)) continue;
      worlds_.insert(worlds_.end(), placed, placed + run.period);
      ++batch.instances;
    }
    if (batch.instances > 0) batches_.push_back(batch);
  }
}

CrowdFloor::Frame CrowdFloor::draw(const SceneCapture& scene) {
  Frame frame;
  if (!ready() || SDL_GL_MakeCurrent(window_, context_) != 0) return frame;
  // Capture walking, culling and any new pattern's upload happen in gather, before the clock
  // starts.
  gather(scene);
  const auto start = std::chrono::steady_clock::now();
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glBindBuffer(GL_TEXTURE_BUFFER, matrix_buffer_);
  // The matrix buffer is re-specified each frame at this frame's size; the texture stays attached
  // to the buffer object and so reads the new contents.
  glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(worlds_.size() * sizeof(D3DMATRIX)),
               worlds_.data(), GL_STREAM_DRAW);
  const D3DMATRIX view_projection = product(scene.view(), scene.projection());
  glUniformMatrix4fv(view_projection_, 1, GL_FALSE, &view_projection.m[0][0]);
  for (const Batch& batch : batches_) {
    const Pattern& p = patterns_[batch.pattern];
    glBindVertexArray(p.vertex_array);
    glUniform1i(period_, static_cast<GLint>(p.shapes.size()));
    glUniform1i(first_, static_cast<GLint>(batch.first));
    glDrawElementsInstanced(GL_TRIANGLES, p.index_count, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(batch.instances));
    // Counts indices over three per instance: 50 instances of 1,200 indices give 20,000 triangles.
    frame.triangles +=
        std::uint64_t{batch.instances} * static_cast<std::uint64_t>(p.index_count) / 3;
  }
  // Reading the pixels waits for GL to finish, so the time includes the GPU's work and not only
  // its submission.
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
  frame.ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return frame;
}

}  // namespace zelo
