// Private to the d3d9 backend: IDirect3DDevice9 on OpenGL 3.3 core. The device draws into a
// framebuffer object of the back-buffer size (so the depth surface is the one the show asked
// for) and Present blits it to the window.
#pragma once

#include <memory>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/gl/draw_recorder.h"
#include "platform/d3d9/gl/gl_context.h"
#include "platform/d3d9/gl/instanced_submitter.h"
#include "platform/d3d9/gl/present_pacer.h"
#include "platform/d3d9/gl/program.h"
#include "platform/d3d9/gl/raster_state.h"
#include "platform/d3d9/gl/resource_host.h"
#include "platform/d3d9/state.h"

namespace zelo {

class GlDevice final : public IDirect3DDevice9, private ResourceListener {
 public:
  // Null when no GL 3.3 context or program can be had for the window.
  static GlDevice* create(const D3DPRESENT_PARAMETERS& parameters, bool software);

  DWORD Release() override;

  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                    D3DMULTISAMPLE_TYPE multisample, DWORD quality,
                                    BOOL discard, IDirect3DSurface9** surface,
                                    HANDLE* shared) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer9** buffer, HANDLE* shared) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer9** buffer, HANDLE* shared) override;

  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT SetMaterial(const D3DMATERIAL9* material) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
  HRESULT SetFVF(DWORD fvf) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                          UINT stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;

  HRESULT Clear(DWORD rect_count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                DWORD stencil) override;
  HRESULT BeginScene() override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base_vertex, UINT min_index,
                               UINT vertex_count, UINT start_index,
                               UINT primitive_count) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices,
                          UINT stride) override;
  HRESULT EndScene() override;
  HRESULT Present(const RECT* source, const RECT* dest, HWND window,
                  const void* dirty_region) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
  HRESULT read_back_buffer(UINT* width, UINT* height, std::vector<std::uint8_t>* rgba) override;

  void set_submission(DrawSubmission submission);
  const DrawCounts& draw_counts() const { return counts_; }

 private:
  GlDevice(std::shared_ptr<GlContext> context, const D3DPRESENT_PARAMETERS& parameters,
           FixedFunctionProgram program, BatchedProgram batched);
  ~GlDevice();

  void resource_changing() override;
  void texture_unit_taken() override;

  // The one seam every change passes: marks `groups` dirty, and first draws what was recorded
  // when they hold anything recorded draws do not carry with them.
  void before_change(unsigned groups);
  // Stores `value` in `slot` through the seam; a value equal to the stored one changes nothing.
  template <class T>
  void change(T& slot, const T& value, unsigned groups);
  // The same for a bound resource, of which the device holds a reference as Direct3D does.
  template <class T>
  void bind(T*& slot, T* resource, unsigned groups);

  void make_back_buffer();
  bool waits_for_refresh() const;
  void attach_depth();
  void apply_state();
  void apply_raster_state();
  void bind_vertex_layout(DWORD fvf, GLuint buffer, std::uintptr_t offset, GLsizei stride);
  bool recording() const { return in_scene_ && submission_ == DrawSubmission::batched; }
  bool record_draw(INT base_vertex, UINT start_index, UINT primitive_count);
  // Draws what was recorded, with the state it was recorded under.
  void submit_recorded();
  void draw_indexed_now(INT base_vertex, UINT start_index, UINT primitive_count);
  void blit_to_window();

  std::shared_ptr<GlContext> context_;
  std::shared_ptr<ResourceHost> resource_host_;
  PresentPacer pacer_;
  D3DPRESENT_PARAMETERS parameters_;
  FixedFunctionProgram program_;
  GLuint framebuffer_ = 0;
  GLuint colour_buffer_ = 0;
  GLuint vertex_array_ = 0;       // for the bound stream and indices
  GLuint user_vertex_array_ = 0;  // for DrawPrimitiveUP's vertices
  GLuint user_vertices_ = 0;
  DeviceState state_;
  RasterCache raster_;
  bool in_scene_ = false;
  DrawSubmission submission_ = DrawSubmission::batched;
  DrawRecorder recorder_;
  std::unique_ptr<InstancedSubmitter> submitter_;
  DrawCounts counts_;
};

}  // namespace zelo
