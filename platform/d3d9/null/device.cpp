// The GL-free device: every call logged when asked, then checked and tracked as the GL device
// does, and nothing drawn.
#include "platform/d3d9/null/device.h"

namespace zelo {

namespace {

// Resources' objects are only counted: their contents stay in the resources' own copies.
class NullResources final : public ResourceBackend {
 public:
  // Takes a counter shared with the NullDevice and the row padding it hands back to each
  // DeviceTexture that asks for it.
  NullResources(std::shared_ptr<int> live, UINT texture_row_padding)
      : live_(std::move(live)), texture_row_padding_(texture_row_padding) {}

  // Always true. Resource destructors therefore always reach the delete calls below, which keeps
  // the count exact, and Unlock never answers D3DERR_DEVICELOST.
  bool ready() override { return true; }
  UINT texture_row_padding() override { return texture_row_padding_; }
  // The texels are dropped. A lockable texture keeps its own copy, so nothing is lost.
  std::uint32_t make_texture(UINT, UINT, const std::uint8_t*) override { return made(); }
  void upload_texture(std::uint32_t, UINT, UINT, const std::uint8_t*) override {}
  void delete_texture(std::uint32_t) override { --*live_; }
  // The name returned is never 0, so every render target made here counts as usable.
  std::uint32_t make_target(std::uint32_t) override { return made(); }
  void delete_target(std::uint32_t) override { --*live_; }
  std::uint32_t make_buffer() override { return made(); }
  void upload_buffer(std::uint32_t, std::span<const std::uint8_t>) override {}
  void delete_buffer(std::uint32_t) override { --*live_; }
  std::uint32_t make_depth(UINT, UINT) override { return made(); }
  void delete_depth(std::uint32_t) override { --*live_; }

 private:
  // Each object made adds one to the shared count and gets the next name. For example, a
  // render-target texture takes name 1 and its framebuffer takes name 2, and the count rises by
  // two. Its destructor then calls delete_target and delete_texture, which bring the count back
  // down by two.
  std::uint32_t made() {
    ++*live_;
    return ++last_name_;
  }

  // A shared_ptr is used because the backend lives inside a ResourceHost that resources may hold
  // after the device is gone. Either side can then be destroyed without the other losing the
  // count.
  std::shared_ptr<int> live_;
  UINT texture_row_padding_;
  std::uint32_t last_name_ = 0;
};

}  // namespace

// A public device starts with a count of its own at zero.
NullDevice::NullDevice(DeviceCallLog* log, UINT texture_row_padding)
    : NullDevice(std::make_shared<int>(0), log, texture_row_padding) {}

// The base is built before the members. So live_resources is copied into the backend here, before
// the member initialiser moves it. Reversing that order would hand the backend an empty pointer.
NullDevice::NullDevice(std::shared_ptr<int> live_resources, DeviceCallLog* log,
                       UINT texture_row_padding)
    : TrackedDevice(std::make_unique<NullResources>(live_resources, texture_row_padding)),
      live_resources_(std::move(live_resources)),
      log_(log) {
  // 640 by 480 matches the display mode NullDirect3D reports.
  cover_back_buffer(640, 480, 0);  // a windowed show's back buffer, until a Reset says otherwise
}

NullDevice::~NullDevice() = default;

// As large as a GL 3.3 driver allows in practice.
UINT NullDevice::largest_texture_side() { return 16384; }

// The call is logged but nothing is freed, and the answer is always 0.
DWORD NullDevice::Release() {
  note([&] { return DeviceCall{"Release"}; });
  return 0;
}

HRESULT NullDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multisample, DWORD quality,
                                              BOOL discard, IDirect3DSurface9** surface,
                                              HANDLE* shared) {
  // A failure from the log is returned at once. No surface is made, the count is unchanged, and
  // `made` is not called.
  const HRESULT logged = note([&] {
    return DeviceCall{"CreateDepthStencilSurface", width, height};
  });
  if (FAILED(logged)) return logged;
  // The log hears of the new surface only when the tracked device succeeded.
  return tell_made(TrackedDevice::CreateDepthStencilSurface(width, height, format, multisample,
                                                            quality, discard, surface, shared),
                   surface);
}

HRESULT NullDevice::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  const HRESULT logged = note([&] {
    return DeviceCall{"SetDepthStencilSurface", 0, 0, nullptr, surface};
  });
  return FAILED(logged) ? logged : TrackedDevice::SetDepthStencilSurface(surface);
}

HRESULT NullDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
  const HRESULT logged = note([&] {
    return DeviceCall{"SetRenderTarget", index, 0, nullptr, surface};
  });
  return FAILED(logged) ? logged : TrackedDevice::SetRenderTarget(index, surface);
}

HRESULT NullDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                  D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture,
                                  HANDLE* shared) {
  const HRESULT logged = note([&] { return DeviceCall{"CreateTexture", width, height}; });
  if (FAILED(logged)) return logged;
  return tell_made(
      TrackedDevice::CreateTexture(width, height, levels, usage, format, pool, texture, shared),
      texture);
}

HRESULT NullDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** buffer, HANDLE* shared) {
  // The length goes in `value`, matching where a texture's height goes; `state` stays 0.
  const HRESULT logged = note([&] { return DeviceCall{"CreateVertexBuffer", 0, length}; });
  if (FAILED(logged)) return logged;
  return tell_made(TrackedDevice::CreateVertexBuffer(length, usage, fvf, pool, buffer, shared),
                   buffer);
}

HRESULT NullDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9** buffer, HANDLE* shared) {
  const HRESULT logged = note([&] {
    // The index format is recorded in `state` so a test can tell 16-bit from 32-bit buffers.
    return DeviceCall{"CreateIndexBuffer", static_cast<DWORD>(format), length};
  });
  if (FAILED(logged)) return logged;
  return tell_made(TrackedDevice::CreateIndexBuffer(length, usage, format, pool, buffer, shared),
                   buffer);
}

HRESULT NullDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  const HRESULT logged = note([&] {
    return DeviceCall{"SetRenderState", static_cast<DWORD>(state), value};
  });
  return FAILED(logged) ? logged : TrackedDevice::SetRenderState(state, value);
}

HRESULT NullDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  const HRESULT logged = note([&] {
    return DeviceCall{"SetTransform", static_cast<DWORD>(state), 0, matrix};
  });
  return FAILED(logged) ? logged : TrackedDevice::SetTransform(state, matrix);
}

HRESULT NullDevice::SetMaterial(const D3DMATERIAL9* material) {
  const HRESULT logged = note([&] { return DeviceCall{"SetMaterial"}; });
  return FAILED(logged) ? logged : TrackedDevice::SetMaterial(material);
}

HRESULT NullDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  const HRESULT logged = note([&] { return DeviceCall{"SetTexture", stage, 0, nullptr, texture}; });
  return FAILED(logged) ? logged : TrackedDevice::SetTexture(stage, texture);
}

HRESULT NullDevice::SetFVF(DWORD fvf) {
  const HRESULT logged = note([&] { return DeviceCall{"SetFVF", 0, fvf}; });
  return FAILED(logged) ? logged : TrackedDevice::SetFVF(fvf);
}

HRESULT NullDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                    UINT stride) {
  const HRESULT logged = note([&] {
    // The stride is logged but the offset is not.
    return DeviceCall{"SetStreamSource", stream, stride, nullptr, buffer};
  });
  return FAILED(logged) ? logged : TrackedDevice::SetStreamSource(stream, buffer, offset, stride);
}

HRESULT NullDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
  const HRESULT logged = note([&] { return DeviceCall{"SetIndices", 0, 0, nullptr, buffer}; });
  return FAILED(logged) ? logged : TrackedDevice::SetIndices(buffer);
}

HRESULT NullDevice::BeginScene() {
  const HRESULT logged = note([&] { return DeviceCall{"BeginScene"}; });
  return FAILED(logged) ? logged : TrackedDevice::BeginScene();
}

HRESULT NullDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base_vertex, UINT min_index,
                                         UINT vertex_count, UINT start_index,
                                         UINT primitive_count) {
  const HRESULT logged = note([&] {
    // An indexed draw needs more fields than `state` and `value`. The first index and primitive
    // count use those two, and the rest have fields of their own.
    return DeviceCall{.name = "DrawIndexedPrimitive",
                      .state = start_index,
                      .value = primitive_count,
                      .base_vertex = base_vertex,
                      .min_index = min_index,
                      .vertex_count = vertex_count};
  });
  // This goes through TrackedDevice's checks and recording. The overrides submit and draw_*_now do
  // nothing, so nothing is drawn.
  return FAILED(logged)
             ? logged
             : TrackedDevice::DrawIndexedPrimitive(type, base_vertex, min_index, vertex_count,
                                                   start_index, primitive_count);
}

HRESULT NullDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count,
                                    const void* vertices, UINT stride) {
  const HRESULT logged = note([&] {
    return DeviceCall{
        .name = "DrawPrimitiveUP", .value = primitive_count, .object = vertices, .stride = stride};
  });
  return FAILED(logged) ? logged
                        : TrackedDevice::DrawPrimitiveUP(type, primitive_count, vertices, stride);
}

HRESULT NullDevice::EndScene() {
  const HRESULT logged = note([&] { return DeviceCall{"EndScene"}; });
  return FAILED(logged) ? logged : TrackedDevice::EndScene();
}

// Clear does not reach TrackedDevice::Clear. It only passes dirty_recorded to before_change. The
// rects, depth and stencil values are neither logged nor used.
HRESULT NullDevice::Clear(DWORD, const D3DRECT*, DWORD flags, D3DCOLOR color, float, DWORD) {
  const HRESULT logged = note([&] { return DeviceCall{"Clear", flags, color}; });
  if (FAILED(logged)) return logged;
  before_change(dirty_recorded);
  return S_OK;
}

HRESULT NullDevice::Present(const RECT*, const RECT*, HWND window, const void*) {
  // Present likewise stops at before_change; the rectangles and dirty region are ignored.
  const HRESULT logged = note([&] { return DeviceCall{.name = "Present", .window = window}; });
  if (FAILED(logged)) return logged;
  before_change(dirty_recorded);
  return S_OK;
}

HRESULT NullDevice::Reset(D3DPRESENT_PARAMETERS* parameters) {
  // The log sees the call before the checks below. So a logged Reset may still come back
  // D3DERR_INVALIDCALL.
  const HRESULT logged = note([&] { return DeviceCall{.name = "Reset", .object = parameters}; });
  if (FAILED(logged)) return logged;
  // A Reset between BeginScene and EndScene is refused and leaves the back buffer's size as it
  // was.
  if (parameters == nullptr || in_scene()) return D3DERR_INVALIDCALL;
  // Only the width and height of the new parameters are taken. For example, a Reset with 1920 by
  // 1080 replaces the 640 by 480 set at construction.
  cover_back_buffer(parameters->BackBufferWidth, parameters->BackBufferHeight, 0);
  return S_OK;
}

HRESULT NullDevice::read_back_buffer(UINT* width, UINT* height, std::vector<std::uint8_t>* rgba) {
  const HRESULT logged = note([&] { return DeviceCall{"read_back_buffer"}; });
  if (FAILED(logged)) return logged;
  // Null outputs are checked only after logging, so the log records even an invalid call.
  if (width == nullptr || height == nullptr || rgba == nullptr) return D3DERR_INVALIDCALL;
  // The image is always 0 by 0 with no bytes, whatever size the back buffer covers.
  before_change(dirty_recorded);
  *width = *height = 0;
  rgba->clear();
  return S_OK;
}

// The NullDirect3D object deletes itself, but not the NullDevice, which stays with whoever made
// it.
DWORD NullDirect3D::Release() {
  delete this;
  return 0;
}

// The adapter is ignored. The mode is always 640 by 480 at 60 Hz in the format given at
// construction.
HRESULT NullDirect3D::GetAdapterDisplayMode(UINT, D3DDISPLAYMODE* mode) {
  if (mode == nullptr) return D3DERR_INVALIDCALL;
  *mode = {640, 480, 60, display_format_};
  return S_OK;
}

HRESULT NullDirect3D::CreateDevice(UINT, D3DDEVTYPE type, HWND focus_window, DWORD behavior_flags,
                                   D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) {
  // NullDirect3D has no `note`, so the call is built even when there is no log to hear it.
  const DeviceCall call{.name = "CreateDevice",
                        .state = static_cast<DWORD>(type),
                        .value = behavior_flags,
                        .object = parameters,
                        .window = focus_window};
  // This log is the NullDirect3D's own and may differ from the device's log.
  const HRESULT logged = log_ != nullptr ? log_->called(call) : S_OK;
  if (FAILED(logged)) return logged;
  // As with Reset, the log has already seen the call before these null checks.
  if (parameters == nullptr || device == nullptr) return D3DERR_INVALIDCALL;
  // Every successful CreateDevice resizes and returns the same device. Calling it twice therefore
  // hands out one object sized by the later parameters.
  device_->cover_back_buffer(parameters->BackBufferWidth, parameters->BackBufferHeight, 0);
  *device = device_;
  return S_OK;
}

}  // namespace zelo
