// IDirect3DDevice9 without GL: the state tracking, checks and draw recording the GL device has,
// resources kept in memory, nothing drawn. For tests and benchmarks that run the show's calls
// on the device model without a window; an optional log sees every call as it arrives.
#pragma once

#include <memory>

#include "platform/d3d9/tracked_device.h"

namespace zelo {

// One call as it reached the device, before the device acted on it.
struct DeviceCall {
  const char* name = "";
  DWORD state = 0;  // transform or render-state slot, stage or stream, clear flags, first index
  DWORD value = 0;  // render-state value, FVF, stride, clear colour, primitive count
  const D3DMATRIX* matrix = nullptr;  // for the length of the call only
  const void* object = nullptr;       // texture, buffer or surface
};

class DeviceCallLog {
 public:
  virtual void called(const DeviceCall& call) = 0;

 protected:
  ~DeviceCallLog() = default;
};

class NullDevice final : public TrackedDevice {
 public:
  // `log`, when given, must outlive the device.
  explicit NullDevice(DeviceCallLog* log = nullptr);
  ~NullDevice();
  NullDevice(const NullDevice&) = delete;
  NullDevice& operator=(const NullDevice&) = delete;

  // Textures, buffers and surfaces made and not yet released.
  int live_resources() const { return *live_resources_; }

  // The device belongs to whoever made it; Release leaves it be.
  DWORD Release() override;
  // Every call is logged, then handled as the GL device handles it. The GL device has no log: a
  // test for one on its every call would cost the show a tenth of its recording time.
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
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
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
  HRESULT Clear(DWORD rect_count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                DWORD stencil) override;
  HRESULT Present(const RECT* source, const RECT* dest, HWND window,
                  const void* dirty_region) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
  // No back buffer is kept: an empty image.
  HRESULT read_back_buffer(UINT* width, UINT* height, std::vector<std::uint8_t>* rgba) override;

 private:
  NullDevice(std::shared_ptr<int> live_resources, DeviceCallLog* log);

  UINT largest_texture_side() override;
  void depth_changed() override {}
  HRESULT begin_scene() override { return S_OK; }
  unsigned submit(const DrawRecorder&) override { return 0; }
  void draw_indexed_now(INT, UINT, UINT) override {}
  void draw_user_now(UINT, const void*, UINT) override {}

  void note(const DeviceCall& call) {
    if (log_ != nullptr) log_->called(call);
  }

  std::shared_ptr<int> live_resources_;
  DeviceCallLog* log_;
};

}  // namespace zelo
