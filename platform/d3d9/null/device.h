// IDirect3DDevice9 without GL: the state tracking, checks and draw recording the GL device has,
// resources kept in memory, nothing drawn. For tests and benchmarks that run the show's calls
// on the device model without a window; an optional log sees every call as it arrives.
#pragma once

#include <memory>

#include "platform/d3d9/tracked_device.h"

namespace zelo {

// One call as it reached the device, before the device acted on it. What it points to lives for
// the length of the call only.
struct DeviceCall {
  const char* name = "";
  // Transform or render-state slot, stage or stream, clear flags, first index, device type,
  // width of a texture or depth surface, index format.
  DWORD state = 0;
  // Render-state value, FVF, stride, clear colour, primitive count, creation flags, height of a
  // texture or depth surface, length of a buffer.
  DWORD value = 0;
  const D3DMATRIX* matrix = nullptr;
  // Texture, buffer or surface; a user draw's vertices; presentation parameters.
  const void* object = nullptr;
  // The rest of an indexed draw, and a user draw's vertex size.
  INT base_vertex = 0;
  UINT min_index = 0;
  UINT vertex_count = 0;
  UINT stride = 0;
  HWND window = nullptr;  // focus window of a device's creation, window presented to
};

class DeviceCallLog {
 public:
  // S_OK lets the device carry on; a failure is what the call answers instead, untouched, so a
  // test can make a named call fail as a driver might.
  virtual HRESULT called(const DeviceCall& call) = 0;
  // What the call just logged made, when it made something.
  virtual void made(IDirect3DResource9* /*resource*/) {}

 protected:
  ~DeviceCallLog() = default;
};

class NullDevice final : public TrackedDevice {
 public:
  // `log`, when given, must outlive the device. Texture rows may be padded, as a driver may
  // align them, so that a caller that ignores the pitch it is given shows.
  explicit NullDevice(DeviceCallLog* log = nullptr, UINT texture_row_padding = 0);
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
                                    D3DMULTISAMPLE_TYPE multisample, DWORD quality, BOOL discard,
                                    IDirect3DSurface9** surface, HANDLE* shared) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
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
                               UINT vertex_count, UINT start_index, UINT primitive_count) override;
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
  friend class NullDirect3D;
  NullDevice(std::shared_ptr<int> live_resources, DeviceCallLog* log, UINT texture_row_padding);

  UINT largest_texture_side() override;
  void attachments_changed() override {}
  HRESULT begin_scene() override { return S_OK; }
  void scene_ended() override {}
  SubmittedDraws submit(const DrawRecorder&) override { return {}; }
  void draw_indexed_now(INT, UINT, UINT) override {}
  void draw_user_now(UINT, const void*, UINT) override {}

  // What the log answers for the call `describe` gives; described only when there is a log, as
  // the benchmark times the show on this device without one.
  template <class Describe>
  HRESULT note(Describe describe) {
    return log_ != nullptr ? log_->called(describe()) : S_OK;
  }
  // The result of a creation, told to the log when it made something.
  template <class Resource>
  HRESULT tell_made(HRESULT result, Resource** resource) {
    if (log_ != nullptr && SUCCEEDED(result)) log_->made(*resource);
    return result;
  }

  std::shared_ptr<int> live_resources_;
  DeviceCallLog* log_;
};

// A Direct3D object whose one device is a given NullDevice, so that what builds a device (and
// the saver with it) runs without GL. It reports a display mode of the format given; its
// CreateDevice is logged like a device call. It deletes itself on Release.
class NullDirect3D final : public IDirect3D9 {
 public:
  // `device` and `log`, when given, must outlive it.
  explicit NullDirect3D(NullDevice* device, D3DFORMAT display_format = D3DFMT_X8R8G8B8,
                        DeviceCallLog* log = nullptr)
      : device_(device), display_format_(display_format), log_(log) {}
  DWORD Release() override;
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus_window, DWORD behavior_flags,
                       D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override;

 private:
  ~NullDirect3D() = default;
  NullDevice* device_;
  D3DFORMAT display_format_;
  DeviceCallLog* log_;
};

}  // namespace zelo
