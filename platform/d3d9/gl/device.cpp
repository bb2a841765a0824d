// IDirect3DDevice9 on OpenGL 3.3 core: the fixed-function subset, batched submission,
// presentation.
#include "platform/d3d9/gl/device.h"

#include <algorithm>

#include "platform/d3d9/gl/gl_resources.h"
#include "platform/d3d9/resources.h"
#include "platform/mm/clock.h"

namespace zelo {

namespace {

// Only D3DFMT_R5G6B5 keeps 16 bits, as GL_RGB565; every other back-buffer format gets 32-bit
// GL_RGBA8.
GLenum colour_format(D3DFORMAT format) {
  return format == D3DFMT_R5G6B5 ? GL_RGB565 : GL_RGBA8;
}

}  // namespace

// Returns null, with nothing left behind, when the context cannot be created or made current, or
// when either shader program fails to build; the device needs both programs.
GlDevice* GlDevice::create(const D3DPRESENT_PARAMETERS& parameters, bool software) {
  auto context = std::make_shared<GlContext>(parameters.hDeviceWindow, software);
  if (!context->created() || !context->make_current()) return nullptr;
  const BatchedProgram batched = build_batched_program();
  const FixedFunctionProgram program = build_fixed_function_program();
  // A failed build leaves that program 0, and GL ignores glDeleteProgram(0), so deleting both is
  // correct whichever one failed.
  if (program.program == 0 || batched.program == 0) {
    glDeleteProgram(batched.program);
    glDeleteProgram(program.program);
    return nullptr;
  }
  return new GlDevice(std::move(context), parameters, program, batched);
}

// Windowed false makes the context cover the desktop. The swap interval is 1 only for
// D3DPRESENT_INTERVAL_ONE.
GlDevice::GlDevice(std::shared_ptr<GlContext> context, const D3DPRESENT_PARAMETERS& parameters,
                   FixedFunctionProgram program, BatchedProgram batched)
    : TrackedDevice(std::make_unique<GlResources>(context)), context_(std::move(context)),
      pacer_(context_->refresh_rate()), parameters_(parameters), program_(program) {
  if (!parameters_.Windowed) context_->cover_desktop();
  context_->set_swap_interval(waits_for_refresh() ? 1 : 0);
  // These GL names are made once here and deleted in the destructor. The colour renderbuffer is
  // made later, by make_back_buffer.
  glGenFramebuffers(1, &framebuffer_);
  glGenVertexArrays(1, &vertex_array_);
  glGenVertexArrays(1, &user_vertex_array_);
  glGenBuffers(1, &user_vertices_);
  submitter_ = std::make_unique<InstancedSubmitter>(batched);
  // Must come after glGenFramebuffers, because it attaches the colour buffer to framebuffer_.
  make_back_buffer();
}

// GL names belong to the context, so they are deleted only when that context can be made current
// again.
GlDevice::~GlDevice() {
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

// No reference count is kept: the first Release destroys the device, and callers must not use it
// afterwards.
DWORD GlDevice::Release() {
  delete this;
  return 0;
}

// Runs at construction and on Reset. The renderbuffer is generated once and its storage is
// reallocated each time, so framebuffer_ keeps the same name.
void GlDevice::make_back_buffer() {
  if (colour_buffer_ == 0) glGenRenderbuffers(1, &colour_buffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, colour_buffer_);
  // Sizes are clamped to at least 1, so a zero width or height still gets 1-pixel storage.
  glRenderbufferStorage(GL_RENDERBUFFER, colour_format(parameters_.BackBufferFormat),
                        static_cast<GLsizei>(std::max(1u, parameters_.BackBufferWidth)),
                        static_cast<GLsizei>(std::max(1u, parameters_.BackBufferHeight)));
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_buffer_);
  cover_back_buffer(parameters_.BackBufferWidth, parameters_.BackBufferHeight, framebuffer_);
}

// A render-target texture's surface is addressed in GL from its top row; the back buffer, which
// has no texture, is addressed from its bottom row.
bool GlDevice::target_upside_down() const { return state_.target->texture() != nullptr; }

// The depth surface is attached to whichever target is drawn into, each time it becomes so.
void GlDevice::bind_target() {
  // The viewport always covers the whole target. The fixed-function program is bound again here
  // because submit leaves its own program in use between draws.
  glBindFramebuffer(GL_FRAMEBUFFER, state_.target->target());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                            state_.depth ? state_.depth->name() : 0);
  glViewport(0, 0, static_cast<GLsizei>(state_.target->width()),
             static_cast<GLsizei>(state_.target->height()));
  glUseProgram(program_.program);
  glUniform1f(program_.rows_down, rows_down());
  // Raster state depends on whether a depth surface is attached and on the target's orientation,
  // and either may have changed, so it is reapplied at the next draw.
  state_.dirty |= dirty_raster;
}

HRESULT GlDevice::Clear(DWORD rect_count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                        float z, DWORD) {
  if (!context_->make_current()) return D3DERR_DEVICELOST;
  // This is flagged before anything is cleared, so draws batched so far reach the target ahead of
  // the clear.
  before_change(dirty_recorded);
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) {
    // D3DCOLOR is ARGB. For 0xFF336699 this gives r 0.2, g 0.4, b 0.6 and a 1.0.
    glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f,
                 (color & 0xFF) / 255.0f, ((color >> 24) & 0xFF) / 255.0f);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  // Depth is cleared only when a depth surface is set. glClear obeys the depth write mask, so
  // writes are forced on, and the raster state is marked to restore the render state's setting
  // afterwards.
  if ((flags & D3DCLEAR_ZBUFFER) && state_.depth) {
    raster_.write_depth();
    glClearDepth(z);
    mask |= GL_DEPTH_BUFFER_BIT;
    before_change(dirty_raster);
  }
  const auto height = static_cast<GLint>(state_.target->height());
  // With no rectangles, or a null array, the whole target is cleared without scissoring.
  if (rect_count == 0 || rects == nullptr) {
    glClear(mask);
    return S_OK;
  }
  // Rectangles are in the target's pixels from the top; GL counts the back buffer's rows from
  // the bottom.
  glEnable(GL_SCISSOR_TEST);
  for (DWORD i = 0; i < rect_count; ++i) {
    const D3DRECT& r = rects[i];
    // Example: a back buffer 600 rows tall and a rectangle with y1 10 and y2 50 give a scissor
    // from row 550, 40 rows high; a texture target starts at row 10.
    glScissor(r.x1, target_upside_down() ? r.y1 : height - r.y2, r.x2 - r.x1, r.y2 - r.y1);
    glClear(mask);
  }
  glDisable(GL_SCISSOR_TEST);
  return S_OK;
}

// Returns 0 if GL writes nothing into the query.
UINT GlDevice::largest_texture_side() {
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  return static_cast<UINT>(largest);
}

// Rebinds, so a new render target or depth surface takes effect straight away.
void GlDevice::attachments_changed() {
  if (context_->make_current()) bind_target();
}

// Each scene starts by binding the current target, which reattaches the depth surface and resets
// the viewport.
HRESULT GlDevice::begin_scene() {
  if (!context_->make_current()) return D3DERR_DEVICELOST;
  bind_target();
  return S_OK;
}

// A software rasteriser keeps the memory it bins a scene's triangles in, and without a flush it
// bins every scene drawn into one target together: the impostor pictures, 64 scenes to a
// texture, grew the process by 70 MiB more without it.
void GlDevice::scene_ended() {
  if (context_->make_current()) glFlush();
}

// Combines the render states with the depth surface's presence and the target's orientation.
void GlDevice::apply_raster_state() {
  raster_.apply(gl_raster(state_.render_states, state_.depth != nullptr, target_upside_down()));
}

void GlDevice::apply_state() {
  // A change to either the world or the camera uploads all three matrices together.
  if (state_.dirty & (dirty_world | dirty_camera)) {
    glUniformMatrix4fv(program_.world, 1, GL_FALSE, &state_.world.m[0][0]);
    glUniformMatrix4fv(program_.view, 1, GL_FALSE, &state_.view.m[0][0]);
    glUniformMatrix4fv(program_.projection, 1, GL_FALSE, &state_.projection.m[0][0]);
  }
  if (state_.dirty & dirty_raster) {
    apply_raster_state();
    const auto& rs = state_.render_states;
    // With alpha testing off the shader gets D3DCMP_ALWAYS, so every fragment passes. The
    // reference is the low byte only, so 0x180 becomes 128.
    glUniform1i(program_.alpha_function,
                rs[D3DRS_ALPHATESTENABLE] != 0 ? static_cast<GLint>(rs[D3DRS_ALPHAFUNC])
                                               : GLint{D3DCMP_ALWAYS});
    glUniform1f(program_.alpha_reference, static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF));
  }
  if (state_.dirty & dirty_texture) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, state_.texture ? state_.texture->name() : 0);
    glUniform1i(program_.textured, state_.texture != nullptr);
  }
  // Every dirty bit except dirty_vertices is cleared here; that bit is handled by the indexed
  // path, whose layout differs from the user-pointer path.
  state_.dirty &= dirty_vertices;
}

// Walks the FVF fields in Direct3D's order. For XYZ|NORMAL|TEX1 with a 32-byte stride: position at
// byte 0, normal skipped, texture coordinates at byte 24.
void GlDevice::bind_vertex_layout(DWORD fvf, GLuint buffer, std::uintptr_t offset,
                                  GLsizei stride) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const bool pretransformed = (fvf & D3DFVF_XYZRHW) != 0;
  // XYZRHW positions carry a fourth float.
  const GLint position_size = pretransformed ? 4 : 3;
  glEnableVertexAttribArray(attribute_position);
  glVertexAttribPointer(attribute_position, position_size, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offset));
  offset += position_size * sizeof(float);
  if (fvf & D3DFVF_NORMAL) offset += 3 * sizeof(float);  // unlit: normals are not needed

  // Missing fields take the values unlit Direct3D uses: white, and texture coordinate 0.
  if (fvf & D3DFVF_DIFFUSE) {
    glEnableVertexAttribArray(attribute_diffuse);
    // Passing GL_BGRA as the size reads the D3DCOLOR's bytes so that red lands in the red channel,
    // normalised to 0 to 1.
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
  // Sent with every layout so the program can handle pretransformed positions against the current
  // target's size.
  glUniform1i(program_.pretransformed, pretransformed);
  glUniform2f(program_.target_size, static_cast<float>(state_.target->width()),
              static_cast<float>(state_.target->height()));
}

// State is applied first so the batch sees the current raster and texture settings. The
// fixed-function program is restored afterwards for immediate draws.
SubmittedDraws GlDevice::submit(const DrawRecorder& recorder) {
  apply_state();
  const SubmittedDraws submitted =
      submitter_->submit(recorder, state_.view, state_.projection, rows_down());
  glUseProgram(program_.program);
  return submitted;
}

void GlDevice::draw_indexed_now(INT base_vertex, UINT start_index, UINT primitive_count) {
  apply_state();
  glBindVertexArray(vertex_array_);
  // The layout and index buffer are rebound only when the stream or FVF changed, or when a
  // user-pointer draw overwrote the layout uniforms.
  if (state_.dirty & dirty_vertices) {
    bind_vertex_layout(state_.fvf, state_.stream->name(), state_.stream_offset,
                       static_cast<GLsizei>(state_.stream_stride));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, state_.indices->name());
    state_.dirty &= ~dirty_vertices;
  }
  // Byte offset into the index buffer: for example, start index 300 with 2-byte indices gives 600.
  // Indices are 32-bit only when index_size is 4; otherwise 16-bit.
  const std::uintptr_t first = std::uintptr_t{start_index} * state_.indices->index_size();
  const GLenum index_type = state_.indices->index_size() == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
  glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(primitive_count * 3), index_type,
                           reinterpret_cast<const void*>(first), base_vertex);
}

// Copies the caller's vertices into one reused buffer on every call: 2 triangles with a 28-byte
// stride upload 168 bytes. A separate vertex array keeps the stream's bindings intact.
void GlDevice::draw_user_now(UINT primitive_count, const void* vertices, UINT stride) {
  apply_state();
  glBindVertexArray(user_vertex_array_);
  const GLsizei vertex_count = static_cast<GLsizei>(primitive_count * 3);
  glBindBuffer(GL_ARRAY_BUFFER, user_vertices_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertex_count) * stride, vertices,
               GL_STREAM_DRAW);
  bind_vertex_layout(state_.fvf, user_vertices_, 0, static_cast<GLsizei>(stride));
  glDrawArrays(GL_TRIANGLES, 0, vertex_count);
  state_.dirty |= dirty_vertices;  // the stream's layout uniforms were overwritten
}

// Any other presentation interval presents without waiting for the display.
bool GlDevice::waits_for_refresh() const {
  return parameters_.PresentationInterval == D3DPRESENT_INTERVAL_ONE;
}

HRESULT GlDevice::Present(const RECT*, const RECT*, HWND, const void*) {
  if (!context_->make_current()) return D3DERR_DEVICELOST;
  // Batched draws are flagged before the copy, so the window shows the whole scene.
  before_change(dirty_recorded);
  blit_to_window();
  context_->swap();
  // A capture on the virtual clock has no display to keep pace with: it draws flat out.
  if (waits_for_refresh() && !virtual_time_on()) pacer_.frame_presented();
  // The blit left framebuffer 0 bound for drawing, so the current target is bound again for the
  // next draws.
  glBindFramebuffer(GL_FRAMEBUFFER, state_.target->target());
  return S_OK;
}

// Without rectangles D3D9 stretches the whole back buffer onto the whole client area, whatever
// size the window has by now (a window manager's, a screen's new size): linear filtering when
// the sizes differ, an exact copy when they match.
void GlDevice::blit_to_window() {
  // Example: an 800 by 600 back buffer in a 1600 by 1200 window is stretched with GL_LINEAR
  // filtering.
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

// Refused inside a scene. Only the back-buffer size, format and presentation interval are taken;
// other fields, such as Windowed, keep their creation values. Everything is marked dirty so the
// next draw reapplies all state.
HRESULT GlDevice::Reset(D3DPRESENT_PARAMETERS* parameters) {
  if (parameters == nullptr || in_scene()) return D3DERR_INVALIDCALL;
  if (!context_->make_current()) return D3DERR_DEVICELOST;
  parameters_.BackBufferWidth = parameters->BackBufferWidth;
  parameters_.BackBufferHeight = parameters->BackBufferHeight;
  parameters_.BackBufferFormat = parameters->BackBufferFormat;
  parameters_.PresentationInterval = parameters->PresentationInterval;
  make_back_buffer();
  context_->set_swap_interval(waits_for_refresh() ? 1 : 0);
  state_.dirty = dirty_all;
  return S_OK;
}

// Reads the back buffer whatever target is current. A pack alignment of 1 keeps rows exactly width
// × 4 bytes, and rows are flipped so that, with 600 rows, output row 0 is GL row 599.
HRESULT GlDevice::read_back_buffer(UINT* width, UINT* height, std::vector<std::uint8_t>* rgba) {
  if (width == nullptr || height == nullptr || rgba == nullptr) return D3DERR_INVALIDCALL;
  if (!context_->make_current()) return D3DERR_DEVICELOST;
  before_change(dirty_recorded);
  const UINT w = parameters_.BackBufferWidth, h = parameters_.BackBufferHeight;
  // Computed in size_t so the product of width, 4 and height does not wrap in UINT.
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

// as_ours yields null for any device not created here, so those devices get D3DERR_INVALIDCALL.
HRESULT set_draw_submission(IDirect3DDevice9* device, DrawSubmission submission) {
  auto* gl_device = as_ours<GlDevice>(device);
  if (gl_device == nullptr) return D3DERR_INVALIDCALL;
  gl_device->set_submission(submission);
  return S_OK;
}

// The counts cover the scene since the last BeginScene. A null output pointer is refused as well
// as a foreign device.
HRESULT get_draw_counts(IDirect3DDevice9* device, DrawCounts* counts) {
  auto* gl_device = as_ours<GlDevice>(device);
  if (gl_device == nullptr || counts == nullptr) return D3DERR_INVALIDCALL;
  *counts = gl_device->draw_counts();
  return S_OK;
}

}  // namespace zelo
