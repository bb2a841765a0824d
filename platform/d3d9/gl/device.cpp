// IDirect3DDevice9 on OpenGL 3.3 core: state tracking, the fixed-function subset, presentation.
#include "platform/d3d9/gl/device.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d9/gl/resources.h"
#include "platform/mm/clock.h"

namespace zelo {

namespace {

// Render states the device starts with, as Direct3D 9 defines them.
DeviceState default_state() {
  DeviceState s;
  auto& rs = s.render_states;
  rs[D3DRS_ZENABLE] = D3DZB_FALSE;  // no automatic depth buffer is ever asked for
  rs[D3DRS_ZWRITEENABLE] = 1;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_LIGHTING] = 1;
  for (D3DMATRIX* m : {&s.world, &s.view, &s.projection}) {
    for (int i = 0; i < 4; ++i) m->m[i][i] = 1.0f;
  }
  return s;
}

GLenum colour_format(D3DFORMAT format) {
  return format == D3DFMT_R5G6B5 ? GL_RGB565 : GL_RGBA8;
}

// Swaps in a new bound resource, keeping a reference as Direct3D does.
template <class T>
void rebind(T*& slot, T* resource) {
  if (resource) resource->AddRef();
  if (slot) slot->Release();
  slot = resource;
}

// Bitwise, so a matrix holding a NaN equals itself.
template <class T>
bool same_value(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool has_position(DWORD fvf) { return (fvf & (D3DFVF_XYZ | D3DFVF_XYZRHW)) != 0; }

}  // namespace

GlDevice* GlDevice::create(const D3DPRESENT_PARAMETERS& parameters, bool software) {
  auto context = std::make_shared<GlContext>(parameters.hDeviceWindow, software);
  if (!context->created() || !context->make_current()) return nullptr;
  const BatchedProgram batched = build_batched_program();
  const FixedFunctionProgram program = build_fixed_function_program();
  if (program.program == 0 || batched.program == 0) {
    glDeleteProgram(batched.program);
    glDeleteProgram(program.program);
    return nullptr;
  }
  return new GlDevice(std::move(context), parameters, program, batched);
}

GlDevice::GlDevice(std::shared_ptr<GlContext> context, const D3DPRESENT_PARAMETERS& parameters,
                   FixedFunctionProgram program, BatchedProgram batched)
    : context_(std::move(context)), resource_host_(std::make_shared<ResourceHost>(context_)),
      pacer_(context_->refresh_rate()), parameters_(parameters), program_(program),
      state_(default_state()) {
  if (!parameters_.Windowed) context_->cover_desktop();
  context_->set_swap_interval(waits_for_refresh() ? 1 : 0);
  glGenFramebuffers(1, &framebuffer_);
  make_back_buffer();
  glGenVertexArrays(1, &vertex_array_);
  glGenVertexArrays(1, &user_vertex_array_);
  glGenBuffers(1, &user_vertices_);
  glUseProgram(program_.program);
  submitter_ = std::make_unique<InstancedSubmitter>(batched);
  resource_host_->set_listener(this);
}

GlDevice::~GlDevice() {
  resource_host_->set_listener(nullptr);
  recorder_.forget_kinds();
  rebind<GlTexture>(state_.texture, nullptr);
  rebind<GlVertexBuffer>(state_.stream, nullptr);
  rebind<GlIndexBuffer>(state_.indices, nullptr);
  rebind<GlDepthSurface>(state_.depth, nullptr);
  if (context_->make_current()) {
    submitter_->delete_gl_objects();
    glDeleteBuffers(1, &user_vertices_);
    glDeleteVertexArrays(1, &user_vertex_array_);
    glDeleteVertexArrays(1, &vertex_array_);
    glDeleteRenderbuffers(1, &colour_buffer_);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteProgram(program_.program);
  }
}

DWORD GlDevice::Release() {
  delete this;
  return 0;
}

void GlDevice::before_change(unsigned groups) {
  if (groups & ~recorded_with_each_draw) submit_recorded();
  state_.dirty |= groups;
}

template <class T>
void GlDevice::change(T& slot, const T& value, unsigned groups) {
  if (same_value(slot, value)) return;  // the show sets the same state for every mesh it draws
  before_change(groups);
  slot = value;
}

template <class T>
void GlDevice::bind(T*& slot, T* resource, unsigned groups) {
  if (slot == resource) return;
  before_change(groups);
  rebind(slot, resource);
}

// The recorded draws read the resource's old contents, and the kinds made from it are stale.
void GlDevice::resource_changing() {
  before_change(dirty_recorded);
  recorder_.forget_kinds();
}

void GlDevice::texture_unit_taken() { before_change(dirty_texture); }

void GlDevice::make_back_buffer() {
  if (colour_buffer_ == 0) glGenRenderbuffers(1, &colour_buffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, colour_buffer_);
  glRenderbufferStorage(GL_RENDERBUFFER, colour_format(parameters_.BackBufferFormat),
                        static_cast<GLsizei>(std::max(1u, parameters_.BackBufferWidth)),
                        static_cast<GLsizei>(std::max(1u, parameters_.BackBufferHeight)));
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_buffer_);
}

void GlDevice::attach_depth() {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                            state_.depth ? state_.depth->name() : 0);
  state_.dirty |= dirty_raster;
}

HRESULT GlDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                            D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                            IDirect3DSurface9** surface, HANDLE*) {
  if (surface == nullptr || format != D3DFMT_D16 || width == 0 || height == 0) {
    return D3DERR_INVALIDCALL;
  }
  if (!context_->make_current()) return D3DERR_DEVICELOST;
  *surface = new GlDepthSurface(resource_host_, width, height);
  return S_OK;
}

HRESULT GlDevice::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  auto* depth = as_gl<GlDepthSurface>(surface);
  if (surface != nullptr && depth == nullptr) return D3DERR_INVALIDCALL;
  if (depth == state_.depth) return S_OK;
  bind(state_.depth, depth, dirty_recorded | dirty_raster);
  if (context_->make_current()) attach_depth();
  return S_OK;
}

HRESULT GlDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD, D3DFORMAT format,
                                D3DPOOL, IDirect3DTexture9** texture, HANDLE*) {
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  if (texture == nullptr || width == 0 || height == 0 || levels > 1 ||
      width > static_cast<UINT>(largest) || height > static_cast<UINT>(largest) ||
      (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8)) {
    return D3DERR_INVALIDCALL;
  }
  if (!context_->make_current()) return D3DERR_DEVICELOST;
  *texture = new GlTexture(resource_host_, width, height);
  return S_OK;
}

HRESULT GlDevice::CreateVertexBuffer(UINT length, DWORD, DWORD, D3DPOOL,
                                     IDirect3DVertexBuffer9** buffer, HANDLE*) {
  if (buffer == nullptr || length == 0) return D3DERR_INVALIDCALL;
  if (!context_->make_current()) return D3DERR_DEVICELOST;
  *buffer = new GlVertexBuffer(resource_host_, length);
  return S_OK;
}

HRESULT GlDevice::CreateIndexBuffer(UINT length, DWORD, D3DFORMAT format, D3DPOOL,
                                    IDirect3DIndexBuffer9** buffer, HANDLE*) {
  if (buffer == nullptr || length == 0 ||
      (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
    return D3DERR_INVALIDCALL;
  }
  if (!context_->make_current()) return D3DERR_DEVICELOST;
  *buffer = new GlIndexBuffer(resource_host_, length, format);
  return S_OK;
}

HRESULT GlDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  if (static_cast<std::size_t>(state) >= state_.render_states.size()) return D3DERR_INVALIDCALL;
  change(state_.render_states[state], value, dirty_raster);
  return S_OK;
}

HRESULT GlDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (value == nullptr || static_cast<std::size_t>(state) >= state_.render_states.size()) {
    return D3DERR_INVALIDCALL;
  }
  *value = state_.render_states[state];
  return S_OK;
}

HRESULT GlDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  if (matrix == nullptr) return D3DERR_INVALIDCALL;
  switch (state) {
    case D3DTS_WORLD: change(state_.world, *matrix, dirty_world); break;
    case D3DTS_VIEW: change(state_.view, *matrix, dirty_camera); break;
    case D3DTS_PROJECTION: change(state_.projection, *matrix, dirty_camera); break;
    default: return D3DERR_INVALIDCALL;
  }
  return S_OK;
}

// Lighting is off in every scene and nothing reads a material back, so there is nothing to
// keep: the show sets one for every mesh it draws.
HRESULT GlDevice::SetMaterial(const D3DMATERIAL9* material) {
  return material == nullptr ? D3DERR_INVALIDCALL : S_OK;
}

HRESULT GlDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  auto* gl_texture = as_gl<GlTexture>(texture);
  if (stage != 0 || (texture != nullptr && gl_texture == nullptr)) return D3DERR_INVALIDCALL;
  bind(state_.texture, gl_texture, dirty_texture);
  return S_OK;
}

HRESULT GlDevice::SetFVF(DWORD fvf) {
  change(state_.fvf, fvf, dirty_vertices);
  return S_OK;
}

HRESULT GlDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                  UINT stride) {
  auto* gl_buffer = as_gl<GlVertexBuffer>(buffer);
  if (stream != 0 || (buffer != nullptr && gl_buffer == nullptr)) return D3DERR_INVALIDCALL;
  bind(state_.stream, gl_buffer, dirty_vertices);
  change(state_.stream_offset, offset, dirty_vertices);
  change(state_.stream_stride, stride, dirty_vertices);
  return S_OK;
}

HRESULT GlDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
  auto* gl_buffer = as_gl<GlIndexBuffer>(buffer);
  if (buffer != nullptr && gl_buffer == nullptr) return D3DERR_INVALIDCALL;
  bind(state_.indices, gl_buffer, dirty_vertices);
  return S_OK;
}

HRESULT GlDevice::Clear(DWORD rect_count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                        float z, DWORD) {
  if (!context_->make_current()) return D3DERR_DEVICELOST;
  before_change(dirty_recorded);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) {
    glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f,
                 (color & 0xFF) / 255.0f, ((color >> 24) & 0xFF) / 255.0f);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if ((flags & D3DCLEAR_ZBUFFER) && state_.depth) {
    raster_.write_depth();
    glClearDepth(z);
    mask |= GL_DEPTH_BUFFER_BIT;
    before_change(dirty_raster);
  }
  const GLint height = static_cast<GLint>(parameters_.BackBufferHeight);
  if (rect_count == 0 || rects == nullptr) {
    glClear(mask);
    return S_OK;
  }
  // Rectangles are in back-buffer pixels from the top; GL counts rows from the bottom.
  glEnable(GL_SCISSOR_TEST);
  for (DWORD i = 0; i < rect_count; ++i) {
    const D3DRECT& r = rects[i];
    glScissor(r.x1, height - r.y2, r.x2 - r.x1, r.y2 - r.y1);
    glClear(mask);
  }
  glDisable(GL_SCISSOR_TEST);
  return S_OK;
}

HRESULT GlDevice::BeginScene() {
  if (in_scene_) return D3DERR_INVALIDCALL;
  if (!context_->make_current()) return D3DERR_DEVICELOST;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, static_cast<GLsizei>(parameters_.BackBufferWidth),
             static_cast<GLsizei>(parameters_.BackBufferHeight));
  glUseProgram(program_.program);
  in_scene_ = true;
  counts_ = {};
  return S_OK;
}

void GlDevice::apply_raster_state() {
  raster_.apply(gl_raster(state_.render_states, state_.depth != nullptr));
}

void GlDevice::apply_state() {
  if (state_.dirty & (dirty_world | dirty_camera)) {
    glUniformMatrix4fv(program_.world, 1, GL_FALSE, &state_.world.m[0][0]);
    glUniformMatrix4fv(program_.view, 1, GL_FALSE, &state_.view.m[0][0]);
    glUniformMatrix4fv(program_.projection, 1, GL_FALSE, &state_.projection.m[0][0]);
  }
  if (state_.dirty & dirty_raster) apply_raster_state();
  if (state_.dirty & dirty_texture) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, state_.texture ? state_.texture->name() : 0);
    glUniform1i(program_.textured, state_.texture != nullptr);
  }
  state_.dirty &= dirty_vertices;
}

void GlDevice::bind_vertex_layout(DWORD fvf, GLuint buffer, std::uintptr_t offset,
                                  GLsizei stride) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const bool pretransformed = (fvf & D3DFVF_XYZRHW) != 0;
  const GLint position_size = pretransformed ? 4 : 3;
  glEnableVertexAttribArray(attribute_position);
  glVertexAttribPointer(attribute_position, position_size, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offset));
  offset += position_size * sizeof(float);
  if (fvf & D3DFVF_NORMAL) offset += 3 * sizeof(float);  // unlit: normals are not needed

  // Missing fields take the values unlit Direct3D uses: white, and texture coordinate 0.
  if (fvf & D3DFVF_DIFFUSE) {
    glEnableVertexAttribArray(attribute_diffuse);
    glVertexAttribPointer(attribute_diffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offset));
    offset += 4;
  } else {
    glDisableVertexAttribArray(attribute_diffuse);
    glVertexAttrib4f(attribute_diffuse, 1.0f, 1.0f, 1.0f, 1.0f);
  }
  if (fvf & D3DFVF_TEX1) {
    glEnableVertexAttribArray(attribute_texcoord);
    glVertexAttribPointer(attribute_texcoord, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset));
  } else {
    glDisableVertexAttribArray(attribute_texcoord);
    glVertexAttrib2f(attribute_texcoord, 0.0f, 0.0f);
  }
  glUniform1i(program_.pretransformed, pretransformed);
  glUniform2f(program_.target_size, static_cast<float>(parameters_.BackBufferWidth),
              static_cast<float>(parameters_.BackBufferHeight));
}

HRESULT GlDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base_vertex, UINT, UINT,
                                       UINT start_index, UINT primitive_count) {
  if (type != D3DPT_TRIANGLELIST || !state_.stream || !state_.indices ||
      !has_position(state_.fvf) || state_.stream_stride == 0 ||
      std::uint64_t{start_index} + std::uint64_t{primitive_count} * 3 >
          state_.indices->index_count()) {
    return D3DERR_INVALIDCALL;
  }
  ++counts_.draws;
  if (recording()) {
    if (record_draw(base_vertex, start_index, primitive_count)) return S_OK;
    before_change(dirty_recorded);
  }
  draw_indexed_now(base_vertex, start_index, primitive_count);
  return S_OK;
}

bool GlDevice::record_draw(INT base_vertex, UINT start_index, UINT primitive_count) {
  DrawKey key;
  key.vertices = state_.stream->store().serial();
  key.indices = state_.indices->store().serial();
  key.texture = state_.texture ? state_.texture->serial() : 0;
  key.fvf = state_.fvf;
  key.stride = state_.stream_stride;
  key.stream_offset = state_.stream_offset;
  key.base_vertex = base_vertex;
  key.start_index = start_index;
  key.primitive_count = primitive_count;
  return recorder_.record(key, state_.stream, state_.indices, state_.texture, state_.world);
}

void GlDevice::submit_recorded() {
  if (recorder_.empty() || !context_->make_current()) return;
  apply_state();
  counts_.gl_draw_calls += submitter_->submit(recorder_, state_.view, state_.projection);
  glUseProgram(program_.program);
  recorder_.clear();
  if (recorder_.too_many_kinds()) recorder_.forget_kinds();
  state_.dirty = dirty_all;
}

void GlDevice::draw_indexed_now(INT base_vertex, UINT start_index, UINT primitive_count) {
  apply_state();
  glBindVertexArray(vertex_array_);
  if (state_.dirty & dirty_vertices) {
    bind_vertex_layout(state_.fvf, state_.stream->name(), state_.stream_offset,
                       static_cast<GLsizei>(state_.stream_stride));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, state_.indices->name());
    state_.dirty &= ~dirty_vertices;
  }
  const std::uintptr_t first = std::uintptr_t{start_index} * state_.indices->index_size();
  glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(primitive_count * 3),
                           state_.indices->index_type(), reinterpret_cast<const void*>(first),
                           base_vertex);
  ++counts_.gl_draw_calls;
}

HRESULT GlDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count,
                                  const void* vertices, UINT stride) {
  if (type != D3DPT_TRIANGLELIST || vertices == nullptr || stride == 0 ||
      !has_position(state_.fvf)) {
    return D3DERR_INVALIDCALL;
  }
  if (primitive_count == 0) return S_OK;
  ++counts_.draws;
  ++counts_.gl_draw_calls;
  before_change(dirty_recorded);
  apply_state();
  glBindVertexArray(user_vertex_array_);
  const GLsizei vertex_count = static_cast<GLsizei>(primitive_count * 3);
  glBindBuffer(GL_ARRAY_BUFFER, user_vertices_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertex_count) * stride, vertices,
               GL_STREAM_DRAW);
  bind_vertex_layout(state_.fvf, user_vertices_, 0, static_cast<GLsizei>(stride));
  glDrawArrays(GL_TRIANGLES, 0, vertex_count);
  state_.dirty |= dirty_vertices;  // the stream's layout uniforms were overwritten
  return S_OK;
}

HRESULT GlDevice::EndScene() {
  if (!in_scene_) return D3DERR_INVALIDCALL;
  before_change(dirty_recorded);
  in_scene_ = false;
  return S_OK;
}

bool GlDevice::waits_for_refresh() const {
  return parameters_.PresentationInterval == D3DPRESENT_INTERVAL_ONE;
}

HRESULT GlDevice::Present(const RECT*, const RECT*, HWND, const void*) {
  if (!context_->make_current()) return D3DERR_DEVICELOST;
  before_change(dirty_recorded);
  blit_to_window();
  context_->swap();
  // A capture on the virtual clock has no display to keep pace with: it draws flat out.
  if (waits_for_refresh() && !virtual_time_on()) pacer_.frame_presented();
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  return S_OK;
}

// Without rectangles D3D9 stretches the whole back buffer onto the whole client area, whatever
// size the window has by now (a window manager's, a screen's new size): linear filtering when
// the sizes differ, an exact copy when they match.
void GlDevice::blit_to_window() {
  int width = 0, height = 0;
  context_->drawable_size(&width, &height);
  const auto back_width = static_cast<GLint>(parameters_.BackBufferWidth);
  const auto back_height = static_cast<GLint>(parameters_.BackBufferHeight);
  const GLenum filter = width == back_width && height == back_height ? GL_NEAREST : GL_LINEAR;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, back_width, back_height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                    filter);
}

HRESULT GlDevice::Reset(D3DPRESENT_PARAMETERS* parameters) {
  if (parameters == nullptr || in_scene_) return D3DERR_INVALIDCALL;
  if (!context_->make_current()) return D3DERR_DEVICELOST;
  parameters_.BackBufferWidth = parameters->BackBufferWidth;
  parameters_.BackBufferHeight = parameters->BackBufferHeight;
  parameters_.BackBufferFormat = parameters->BackBufferFormat;
  parameters_.PresentationInterval = parameters->PresentationInterval;
  make_back_buffer();
  attach_depth();
  context_->set_swap_interval(waits_for_refresh() ? 1 : 0);
  state_.dirty = dirty_all;
  return S_OK;
}

HRESULT GlDevice::read_back_buffer(UINT* width, UINT* height, std::vector<std::uint8_t>* rgba) {
  if (width == nullptr || height == nullptr || rgba == nullptr) return D3DERR_INVALIDCALL;
  if (!context_->make_current()) return D3DERR_DEVICELOST;
  before_change(dirty_recorded);
  const UINT w = parameters_.BackBufferWidth, h = parameters_.BackBufferHeight;
  const std::size_t row = std::size_t{w} * 4;
  std::vector<std::uint8_t> bottom_up(row * h);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA, GL_UNSIGNED_BYTE,
               bottom_up.data());
  rgba->resize(bottom_up.size());
  for (UINT y = 0; y < h; ++y) {
    std::copy_n(bottom_up.data() + (h - 1 - y) * row, row, rgba->data() + y * row);
  }
  *width = w;
  *height = h;
  return S_OK;
}

void GlDevice::set_submission(DrawSubmission submission) {
  before_change(dirty_recorded);
  submission_ = submission;
}

HRESULT set_draw_submission(IDirect3DDevice9* device, DrawSubmission submission) {
  auto* gl_device = as_gl<GlDevice>(device);
  if (gl_device == nullptr) return D3DERR_INVALIDCALL;
  gl_device->set_submission(submission);
  return S_OK;
}

HRESULT get_draw_counts(IDirect3DDevice9* device, DrawCounts* counts) {
  auto* gl_device = as_gl<GlDevice>(device);
  if (gl_device == nullptr || counts == nullptr) return D3DERR_INVALIDCALL;
  *counts = gl_device->draw_counts();
  return S_OK;
}

}  // namespace zelo
