// Private to the d3d9 backends: what the GL device and the GL-free one share, the state
// tracking, the validation of every call and the recording of draws. Every change passes one
// seam; a backend turns dirty groups into its own calls and draws what was recorded.
#pragma once

#include <memory>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/draw_recorder.h"
#include "platform/d3d9/resource_host.h"
#include "platform/d3d9/state.h"
#include "platform/win32/com_ptr.h"

namespace zelo {

class TrackedDevice : public IDirect3DDevice9, private ResourceListener {
 public:
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                    D3DMULTISAMPLE_TYPE multisample, DWORD quality,
                                    BOOL discard, IDirect3DSurface9** surface,
                                    HANDLE* shared) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
  HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
  HRESULT GetBackBuffer(UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE type,
                        IDirect3DSurface9** surface) override;
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer9** buffer, HANDLE* shared) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer9** buffer, HANDLE* shared) override;

  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
  HRESULT SetMaterial(const D3DMATERIAL9* material) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
  HRESULT SetFVF(DWORD fvf) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                          UINT stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;

  HRESULT BeginScene() override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base_vertex, UINT min_index,
                               UINT vertex_count, UINT start_index,
                               UINT primitive_count) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices,
                          UINT stride) override;
  HRESULT EndScene() override;

  void set_submission(DrawSubmission submission);
  const DrawCounts& draw_counts() const { return counts_; }

 protected:
  explicit TrackedDevice(std::unique_ptr<ResourceBackend> backend);
  ~TrackedDevice();

  // The one seam every change passes: marks `groups` dirty, and first draws what was recorded
  // when they hold anything recorded draws do not carry with them.
  void before_change(unsigned groups);
  bool in_scene() const { return in_scene_; }
  bool backend_ready() { return host_->backend().ready(); }
  // As Direct3D does when a device is made or reset: the back buffer, of the new size and drawn
  // through the backend's `framebuffer`, is the render target and the viewport covers it.
  void cover_back_buffer(UINT width, UINT height, std::uint32_t framebuffer);

  DeviceState state_;

 private:
  void resource_changing() override;
  void texture_uploaded() override;

  // What a backend does for the calls above.
  virtual UINT largest_texture_side() = 0;
  // The render target or the depth surface changed: draw into the new pair from now on.
  virtual void attachments_changed() = 0;
  virtual HRESULT begin_scene() = 0;
  // After the scene's draws are submitted: the backend may start on them, as a driver does.
  virtual void scene_ended() = 0;
  // Draws everything recorded under the state it was recorded with; what reached the backend.
  virtual SubmittedDraws submit(const DrawRecorder& recorder) = 0;
  virtual void draw_indexed_now(INT base_vertex, UINT start_index, UINT primitive_count) = 0;
  virtual void draw_user_now(UINT primitive_count, const void* vertices, UINT stride) = 0;

  // Stores `value` in `slot` through the seam; a value equal to the stored one changes nothing.
  template <class T>
  void change(T& slot, const T& value, unsigned groups);
  // The same for a bound resource, of which the device holds a reference as Direct3D does.
  template <class T>
  void bind(T*& slot, T* resource, unsigned groups);

  void target_changed();
  bool draw_is_defined() const;
  bool recording() const { return in_scene_ && submission_ == DrawSubmission::batched; }
  bool record_draw(INT base_vertex, UINT start_index, UINT primitive_count);
  void submit_recorded();

  std::shared_ptr<ResourceHost> host_;
  ComPtr<DeviceColourSurface> back_buffer_;
  bool in_scene_ = false;
  DrawSubmission submission_ = DrawSubmission::batched;
  DrawRecorder recorder_;
  DrawCounts counts_;
};

}  // namespace zelo
