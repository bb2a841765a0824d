// Private to the GL backend: IDirect3DDevice9 on OpenGL 3.3 core. The device draws into a
// framebuffer object of the back-buffer size (so the depth surface is the one the show asked
// for) or a render-target texture's, and Present blits the back buffer's to the window.
#pragma once

#include <memory>

#include "platform/d3d9/gl/gl_context.h"
#include "platform/d3d9/gl/instanced_submitter.h"
#include "platform/d3d9/gl/present_pacer.h"
#include "platform/d3d9/gl/program.h"
#include "platform/d3d9/gl/raster_state.h"
#include "platform/d3d9/tracked_device.h"

namespace zelo {

class GlDevice final : public TrackedDevice {
 public:
  // Null when no GL 3.3 context or program can be had for the window.
  static GlDevice* create(const D3DPRESENT_PARAMETERS& parameters, bool software);

  DWORD Release() override;

  HRESULT Clear(DWORD rect_count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                DWORD stencil) override;
  HRESULT Present(const RECT* source, const RECT* dest, HWND window,
                  const void* dirty_region) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
  HRESULT read_back_buffer(UINT* width, UINT* height, std::vector<std::uint8_t>* rgba) override;

 private:
  GlDevice(std::shared_ptr<GlContext> context, const D3DPRESENT_PARAMETERS& parameters,
           FixedFunctionProgram program, BatchedProgram batched);
  ~GlDevice();

  UINT largest_texture_side() override;
  void attachments_changed() override;
  HRESULT begin_scene() override;
  void scene_ended() override;
  SubmittedDraws submit(const DrawRecorder& recorder) override;
  void draw_indexed_now(INT base_vertex, UINT start_index, UINT primitive_count) override;
  void draw_user_now(UINT primitive_count, const void* vertices, UINT stride) override;

  void make_back_buffer();
  bool waits_for_refresh() const;
  void bind_target();
  // A texture target holds its rows from the top, as Direct3D samples them.
  bool target_upside_down() const;
  float rows_down() const { return target_upside_down() ? -1.0f : 1.0f; }
  void apply_state();
  void apply_raster_state();
  void bind_vertex_layout(DWORD fvf, GLuint buffer, std::uintptr_t offset, GLsizei stride);
  void blit_to_window();

  std::shared_ptr<GlContext> context_;
  PresentPacer pacer_;
  D3DPRESENT_PARAMETERS parameters_;
  FixedFunctionProgram program_;
  GLuint framebuffer_ = 0;
  GLuint colour_buffer_ = 0;
  GLuint vertex_array_ = 0;       // for the bound stream and indices
  GLuint user_vertex_array_ = 0;  // for DrawPrimitiveUP's vertices
  GLuint user_vertices_ = 0;
  RasterCache raster_;
  std::unique_ptr<InstancedSubmitter> submitter_;
};

}  // namespace zelo
