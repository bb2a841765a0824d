// The GL-free device: every call logged when asked, then checked and tracked as the GL device
// does, and nothing drawn.
#include "platform/d3d9/null/device.h"

namespace zelo {

namespace {

// Resources' objects are only counted: their contents stay in the resources' own copies.
class NullResources final : public ResourceBackend {
 public:
  explicit NullResources(std::shared_ptr<int> live) : live_(std::move(live)) {}

  bool ready() override { return true; }
  std::uint32_t make_texture(UINT, UINT, const std::uint8_t*) override { return made(); }
  void upload_texture(std::uint32_t, UINT, UINT, const std::uint8_t*) override {}
  void delete_texture(std::uint32_t) override { --*live_; }
  std::uint32_t make_buffer() override { return made(); }
  void upload_buffer(std::uint32_t, std::span<const std::uint8_t>) override {}
  void delete_buffer(std::uint32_t) override { --*live_; }
  std::uint32_t make_depth(UINT, UINT) override { return made(); }
  void delete_depth(std::uint32_t) override { --*live_; }

 private:
  std::uint32_t made() {
    ++*live_;
    return ++last_name_;
  }

  std::shared_ptr<int> live_;
  std::uint32_t last_name_ = 0;
};

}  // namespace

NullDevice::NullDevice(DeviceCallLog* log) : NullDevice(std::make_shared<int>(0), log) {}

NullDevice::NullDevice(std::shared_ptr<int> live_resources, DeviceCallLog* log)
    : TrackedDevice(std::make_unique<NullResources>(live_resources)),
      live_resources_(std::move(live_resources)), log_(log) {}

NullDevice::~NullDevice() = default;

// As large as a GL 3.3 driver allows in practice.
UINT NullDevice::largest_texture_side() { return 16384; }

DWORD NullDevice::Release() {
  note({"Release"});
  return 0;
}

HRESULT NullDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multisample, DWORD quality,
                                              BOOL discard, IDirect3DSurface9** surface,
                                              HANDLE* shared) {
  note({"CreateDepthStencilSurface"});
  return TrackedDevice::CreateDepthStencilSurface(width, height, format, multisample, quality,
                                                  discard, surface, shared);
}

HRESULT NullDevice::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  note({"SetDepthStencilSurface", 0, 0, nullptr, surface});
  return TrackedDevice::SetDepthStencilSurface(surface);
}

HRESULT NullDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                  D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture,
                                  HANDLE* shared) {
  note({"CreateTexture"});
  return TrackedDevice::CreateTexture(width, height, levels, usage, format, pool, texture,
                                      shared);
}

HRESULT NullDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** buffer, HANDLE* shared) {
  note({"CreateVertexBuffer"});
  return TrackedDevice::CreateVertexBuffer(length, usage, fvf, pool, buffer, shared);
}

HRESULT NullDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9** buffer, HANDLE* shared) {
  note({"CreateIndexBuffer"});
  return TrackedDevice::CreateIndexBuffer(length, usage, format, pool, buffer, shared);
}

HRESULT NullDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  note({"SetRenderState", static_cast<DWORD>(state), value});
  return TrackedDevice::SetRenderState(state, value);
}

HRESULT NullDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  note({"SetTransform", static_cast<DWORD>(state), 0, matrix});
  return TrackedDevice::SetTransform(state, matrix);
}

HRESULT NullDevice::SetMaterial(const D3DMATERIAL9* material) {
  note({"SetMaterial"});
  return TrackedDevice::SetMaterial(material);
}

HRESULT NullDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  note({"SetTexture", stage, 0, nullptr, texture});
  return TrackedDevice::SetTexture(stage, texture);
}

HRESULT NullDevice::SetFVF(DWORD fvf) {
  note({"SetFVF", 0, fvf});
  return TrackedDevice::SetFVF(fvf);
}

HRESULT NullDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                    UINT stride) {
  note({"SetStreamSource", stream, stride, nullptr, buffer});
  return TrackedDevice::SetStreamSource(stream, buffer, offset, stride);
}

HRESULT NullDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
  note({"SetIndices", 0, 0, nullptr, buffer});
  return TrackedDevice::SetIndices(buffer);
}

HRESULT NullDevice::BeginScene() {
  note({"BeginScene"});
  return TrackedDevice::BeginScene();
}

HRESULT NullDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base_vertex, UINT min_index,
                                         UINT vertex_count, UINT start_index,
                                         UINT primitive_count) {
  note({"DrawIndexedPrimitive", start_index, primitive_count});
  return TrackedDevice::DrawIndexedPrimitive(type, base_vertex, min_index, vertex_count,
                                             start_index, primitive_count);
}

HRESULT NullDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count,
                                    const void* vertices, UINT stride) {
  note({"DrawPrimitiveUP", 0, primitive_count});
  return TrackedDevice::DrawPrimitiveUP(type, primitive_count, vertices, stride);
}

HRESULT NullDevice::EndScene() {
  note({"EndScene"});
  return TrackedDevice::EndScene();
}

HRESULT NullDevice::Clear(DWORD, const D3DRECT*, DWORD flags, D3DCOLOR color, float, DWORD) {
  note({"Clear", flags, color});
  before_change(dirty_recorded);
  return S_OK;
}

HRESULT NullDevice::Present(const RECT*, const RECT*, HWND, const void*) {
  note({"Present"});
  before_change(dirty_recorded);
  return S_OK;
}

HRESULT NullDevice::Reset(D3DPRESENT_PARAMETERS* parameters) {
  note({"Reset"});
  return parameters == nullptr || in_scene() ? D3DERR_INVALIDCALL : S_OK;
}

HRESULT NullDevice::read_back_buffer(UINT* width, UINT* height, std::vector<std::uint8_t>* rgba) {
  note({"read_back_buffer"});
  if (width == nullptr || height == nullptr || rgba == nullptr) return D3DERR_INVALIDCALL;
  before_change(dirty_recorded);
  *width = *height = 0;
  rgba->clear();
  return S_OK;
}

}  // namespace zelo
